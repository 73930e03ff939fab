import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, poner, textoVista, vista, aviso, impreso } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js'); // the areas registered, as the page has them
const { D, E, V, CAT, ponerModo, ponerUsuario } = await import('../data/estado.js');
const { ACCIONES, AL_CAMBIAR } = await import('../frame/registro.js');
const { correr } = await import('../frame/acciones.js');
const { errores } = await import('../frame/registro.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { vAjustes, editarAjuste, catNuevo, catBorrar } = await import('./ajustes.js');
const { escribirTarifa, dejarTarifa, moverSimulador, PAUSA_TARIFA } = await import('./editortarifa.js');
const { SOLO_NUBE } = await import('../frame/servidor.js');
const { GANCHOS } = await import('../frame/registro.js');
const { colores } = await import('../frame/util.js');

const celda = (edit, value) => ({ dataset: { edit }, value, type: 'text' });
// A committed cell, routed by the page's change rules as the dispatcher does.
const cambiar = (el) => correr(() => AL_CAMBIAR.find(([si]) => si(el))[1](el, {}), 'cambiar');
const celdaEn = (edit, value) => ({ ...celda(edit, value), hasAttribute: (a) => a === 'data-edit' });
// A tariff field as the screen draws it.
const campo = (t, value, tramo) => ({ dataset: tramo === undefined ? { t } : { t, tramo: String(tramo) }, value, id: 'tar-x' });
const sinMarcas = (h) => h.replace(/<[^>]*>/g, ' ').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: new Date('2026-12-16T17:00:00+01:00') });
  reiniciarPagina('#/ajustes');
  reiniciarEstado();
});
afterEach(() => mock.timers.reset());

test('editarAjuste: whole numbers, amounts and texts; unknown or missing cells store nothing', () => {
  const CASOS = [
    // [data-edit, typed, stored?, where, expected]
    ['parque:aforo', ' 45 ', true, () => D.parque.aforo, 45],
    ['parque:nombre', '  Brinco Sur  ', true, () => D.parque.nombre, 'Brinco Sur'],
    ['parque:nif', 'B12345678', true, () => D.parque.nif, 'B12345678'],
    ['cat:mesas', '60', true, () => CAT.mesas, 60],
    ['cat:mesas', '', true, () => CAT.mesas, 0],
    ['salas:0:capacidad', '0', true, () => CAT.salas[0].capacidad, 0],
    ['salas:0:color', '#123abc', true, () => CAT.salas[0].color, '#123abc'],
    ['paquetes:0:precio', '12,5', true, () => CAT.paquetes[0].precio, 1250],
    ['paquetes:0:fijo', '1.110,00', true, () => CAT.paquetes[0].fijo, 111000],
    ['paquetes:0:hasta', '10', true, () => CAT.paquetes[0].hasta, 10],
    ['paquetes:0:semi', '', true, () => CAT.paquetes[0].semi, 0],
    ['paquetes:0:grupo', ' cumple ', true, () => CAT.paquetes[0].grupo, 'cumple'],
    ['premios:0:puntos', '250', true, () => CAT.premios[0].puntos, 250],
    // nothing stored
    ['parque:ejemplo', 'no', false, () => D.parque.ejemplo, true],
    ['parque:__proto__', 'x', false, () => Object.getPrototypeOf(D.parque), Object.prototype],
    ['parque:persona', 'Otra', false, () => D.parque.persona, 'Marta'],
    ['salas:99:nombre', 'Fantasma', false, () => CAT.salas.length, 3],
    ['salas:0:id', 'x', false, () => CAT.salas[0].id, 's1'],
    ['salas:-1:nombre', 'x', false, () => CAT.salas.length, 3],
    ['proveedores:0:nombre', 'x', false, () => CAT.proveedores[0].nombre, D.proveedores[0].nombre],
    ['cat:salas', 'x', false, () => Array.isArray(CAT.salas), true],
  ];
  for (const [edit, texto, guarda, donde, esperado] of CASOS) {
    reiniciarEstado();
    assert.equal(CAT.salas.length, 3, 'demo rooms');
    assert.equal(editarAjuste(celda(edit, texto)), guarda, `${edit} ← ${texto}`);
    assert.deepEqual(donde(), esperado, `${edit} ← ${texto}`);
  }
});

test('a count or amount of a settings cell that is no plain number or out of bounds is refused and told; the park is unchanged', () => {
  const CASOS = [
    ['parque:aforo', '0', 'Aforo: escribe un número entre 1 y 10.000'],
    ['parque:aforo', 'muchos', 'Aforo: escribe solo cifras, como 12'],
    ['parque:aforo', '', 'Aforo: escribe un número'],
    ['parque:aforo', '1e9', 'Aforo: escribe solo cifras, como 12'],
    ['cat:mesas', '99', 'Mesas: escribe un número entre 0 y 60'],
    ['cat:mesas', '12.7', 'Mesas: escribe un número entero'],
    ['cat:mesas', '-4', 'Mesas: escribe un número entre 0 y 60'],
    ['salas:0:capacidad', '-3', 'Capacidad: escribe un número entre 0 y 1000'],
    ['salas:0:capacidad', '99999999999999999999999', 'Capacidad: escribe un número entre 0 y 1000'],
    ['paquetes:0:precio', '-5', 'Precio del paquete: escribe un importe entre 0,00 € y 10.000,00 €'],
    ['paquetes:0:precio', 'gratis', 'Precio del paquete: escribe solo cifras y la coma, como 12,50'],
    ['paquetes:0:precio', '99999999999999', 'Precio del paquete: escribe un importe entre 0,00 € y 10.000,00 €'],
    ['paquetes:0:fijo', '1e5', 'Precio fijo: escribe solo cifras y la coma, como 12,50'],
    ['paquetes:0:semi', '10.000,01', 'Media tarifa: escribe un importe entre 0,00 € y 10.000,00 €'],
    ['paquetes:0:hasta', '10 niños', 'Niños del paquete: escribe solo cifras, como 12'],
    ['paquetes:0:minimo', '201', 'Niños del paquete: escribe un número entre 0 y 200'],
    ['premios:0:puntos', '250 pts', 'Puntos: escribe solo cifras, como 12'],
    ['premios:0:puntos', '1e6', 'Puntos: escribe solo cifras, como 12'],
  ];
  for (const [edit, texto, error] of CASOS) {
    reiniciarEstado();
    const antes = JSON.stringify([D.parque, CAT]);
    cambiar(celdaEn(edit, texto));
    assert.equal(aviso(), error, `${edit} ← ${texto}`);
    assert.equal(JSON.stringify([D.parque, CAT]), antes, `${edit} ← ${texto}: nothing stored`);
  }
});

test('tariff fields: stored when left or after a pause, never a value still being typed', () => {
  V.tarifaEdit = 'laborable';
  const t = D.tarifas.laborable;
  // 1, 12, 120 typed one after the other: nothing stored while typing.
  const f = campo('precio', '', 0);
  for (const v of ['1', '12', '12,']) {
    f.value = v;
    escribirTarifa(f);
    mock.timers.tick(PAUSA_TARIFA - 1);
    assert.equal(t.tramos[0].precio, 550, v);
  }
  mock.timers.tick(1);
  assert.equal(t.tramos[0].precio, 1200, 'after the pause');
  // Leaving the field stores at once and shows what was stored.
  const g = campo('extraCada', '0');
  escribirTarifa(g);
  dejarTarifa(g);
  assert.equal(t.extraCada, 1);
  assert.equal(g.value, '1');
  // The pause of a field already stored does not store it again over a later edit.
  mock.timers.tick(PAUSA_TARIFA);
  assert.equal(t.extraCada, 1);
});

test('tariff input table: empty, decimal comma, negative, the cap and a zero block', () => {
  V.tarifaEdit = 'finde';
  const CASOS = [
    // [field, step, typed, read back, expected]
    ['maximo', undefined, '', (t) => t.maximo, undefined], // emptied: the cap stays as it was (none)
    ['maximo', undefined, '25', (t) => t.maximo, 2500],
    ['maximo', undefined, '', (t) => t.maximo, 2500], // emptied again: still 25 €
    ['maximo', undefined, '0', (t) => t.maximo, 0], // 0 removes it
    ['precio', 1, '12,5', (t) => t.tramos[1].precio, 1250],
    ['precio', 1, '-1', (t) => t.tramos[1].precio, 1250, 'Importe: escribe un importe entre 0,00 € y 1000,00 €'],
    ['precio', 1, 'doce', (t) => t.tramos[1].precio, 1250, 'Importe: escribe solo cifras y la coma, como 12,50'],
    ['precio', 1, '1e3', (t) => t.tramos[1].precio, 1250, 'Importe: escribe solo cifras y la coma, como 12,50'],
    ['precio', 1, '99999999999999', (t) => t.tramos[1].precio, 1250, 'Importe: escribe un importe entre 0,00 € y 1000,00 €'],
    ['cortesia', undefined, '1e9', (t) => t.cortesia, 5, 'Minutos: escribe solo cifras, como 12'],
    ['extraCada', undefined, '99999999999999999999999', (t) => t.extraCada, 30, 'Minutos: escribe un número entre 0 y 1440'],
    ['extraCada', undefined, '0', (t) => t.extraCada, 1],
    ['cortesia', undefined, '7,6', (t) => t.cortesia, 8],
    ['minimo', undefined, '0,005', (t) => t.minimo, 1],
    ['precio', 7, '9', (t) => t.tramos.length, 2], // no such step
  ];
  for (const [c, tramo, texto, leer, esperado, error] of CASOS) {
    const f = campo(c, texto, tramo);
    escribirTarifa(f);
    const r = dejarTarifa(f);
    assert.deepEqual(leer(D.tarifas.finde), esperado, `${c}[${tramo}] ← «${texto}»`);
    assert.equal(r?.error, error, `${c}[${tramo}] ← «${texto}»`);
  }
  // After the pause, a refused text reaches the staff as a toast.
  escribirTarifa(campo('minimo', '1e9'));
  mock.timers.tick(PAUSA_TARIFA);
  assert.equal(aviso(), 'Importe: escribe solo cifras y la coma, como 12,50');
  assert.equal(D.tarifas.finde.minimo, 1);
});

test('steps stay ascending: a step ending before the one above, or past the next, is refused', () => {
  V.tarifaEdit = 'laborable';
  const t = D.tarifas.laborable;
  const CASOS = [
    // [step, typed, refused, stored hasta of both steps]
    [1, '60', true, [60, 120]],
    [1, '45', true, [60, 120]],
    [0, '120', true, [60, 120]],
    [0, '0', false, [0, 120]],
    [0, '90', false, [90, 120]],
    [1, '91', false, [90, 91]],
  ];
  for (const [tramo, texto, rehusado, esperado] of CASOS) {
    const f = campo('hasta', texto, tramo);
    escribirTarifa(f);
    const r = dejarTarifa(f);
    assert.equal(!!r?.error, rehusado, `${tramo} ← ${texto}`);
    if (rehusado) assert.equal(r.error, 'Cada tramo tiene que llegar a más minutos que el anterior');
    assert.deepEqual(t.tramos.map((s) => s.hasta), esperado, `${tramo} ← ${texto}`);
    // The field shows what is stored, not what was refused.
    assert.equal(f.value, String(t.tramos[tramo].hasta));
  }
  // A refusal after the pause reaches the staff as a toast.
  const f = campo('hasta', '10', 1);
  escribirTarifa(f);
  mock.timers.tick(PAUSA_TARIFA);
  assert.equal(aviso(), 'Cada tramo tiene que llegar a más minutos que el anterior');
});

test('the simulator follows the typed value at once, without storing it', () => {
  const dur = poner('#sim-dur');
  const precio = poner('#sim-precio');
  V.tarifaEdit = 'finde';
  moverSimulador({ value: '45' });
  assert.equal(V.simMin, 45);
  assert.equal(dur.textContent, '45 min');
  assert.equal(precio.textContent, '6,50 €');
  escribirTarifa(campo('precio', '8', 0));
  assert.equal(precio.textContent, '8,00 €');
  assert.equal(D.tarifas.finde.tramos[0].precio, 650);
  moverSimulador({ value: '90' });
  assert.equal(dur.textContent, '1 h 30 min');
  assert.equal(precio.textContent, '10,50 €');
});

test('the view: tariff chips, fields in euros, the cap placeholder, the park and the catalogue', () => {
  D.parque.nombre = HOSTIL;
  D.tarifas.finde.maximo = 0;
  CAT.paquetes[0].fijo = 11000;
  const h = vAjustes();
  assert.doesNotMatch(h, /<img src=x/);
  const t = sinMarcas(h);
  assert.match(t, /^Ajustes Tu parque, tus precios, tu equipo y tus aparatos Ayuda y soporte Ver la guía/);
  assert.match(h, /data-accion="tarifa-edit" data-k="finde" aria-pressed="true">Fin de semana/);
  assert.match(t, /Tramo 1 Hasta \(minutos\) Precio \(€\) Tramo 2 Y hasta \(minutos\) Precio \(€\) Extra Después, cada \(min\) Suma \(€\)/);
  assert.match(h, /id="tar-1-precio" data-t="precio" data-tramo="1" inputmode="decimal" autocomplete="off" value="10,50"/);
  assert.match(h, /id="tar-maximo"[^>]*value="" placeholder="Sin tope"/);
  assert.match(t, /Si un niño se queda 1 h 15 min paga 10,50 €/);
  assert.match(h, /data-edit="paquetes:0:fijo"[^>]*value="110,00"/);
  assert.match(h, /data-edit="paquetes:0:minimo"[^>]*value="" placeholder="—"/);
  assert.match(t, /Las tarifas con el mismo grupo se eligen solas según los niños/);
  assert.match(t, /Avisar antes de subir el precio Sale en Hoy con el botón de WhatsApp para la familia/);
  assert.match(h, /data-accion="ajuste" data-k="inicioMostrador" aria-pressed="false"/);
  assert.match(t, /Modo ejemplo en este equipo .* Volver al ejemplo Cuenta del parque .* Crear o entrar/);
});

test('the online payments card in each state, and its calls', async () => {
  const llamadas = [];
  const abiertos = [];
  const antes = GANCHOS.get('llamar');
  globalThis.window.open = (url) => { abiertos.push(url); };
  const informados = [];
  const informar = errores.informar;
  errores.informar = (err, donde) => informados.push([err.message, donde]);
  let respuesta = null;
  GANCHOS.set('llamar', async (nombre) => {
    llamadas.push(nombre);
    if (respuesta instanceof Error) throw respuesta;
    return respuesta;
  });
  try {
    const tarjeta = () => sinMarcas(vAjustes()).match(/Cobros online · Stripe .*?(?= Equipo ·)/)[0];
    // Demo mode: no buttons, and no call even when one is pressed.
    assert.match(tarjeta(), /comisión\. Con la cuenta del parque$/);
    await ACCIONES.get('stripe-conectar')({});
    assert.equal(aviso(), SOLO_NUBE);
    assert.deepEqual(llamadas, []);

    ponerModo('nube');
    ponerUsuario({ uid: 'u1', email: 'rosa@parque.es' });
    const ESTADOS = [
      [null, /Conectar mi cuenta de Stripe$/],
      [{ conectado: false, listo: false }, /Conectar mi cuenta de Stripe$/],
      [{ conectado: true, listo: false }, /Falta terminar el alta Stripe pide tus datos y tu IBAN \(unos minutos\) A medias Seguir el alta Ya lo he hecho$/],
      [{ conectado: true, listo: true }, /Conectado Ya puedes mandar enlaces de pago desde cada fiesta Listo Abrir mi panel de Stripe$/],
    ];
    for (const [cobros, esperado] of ESTADOS) {
      E.cobros = cobros;
      assert.match(tarjeta(), esperado, JSON.stringify(cobros));
    }
    assert.match(sinMarcas(vAjustes()), /En la nube · rosa@parque\.es .* Cerrar sesión/);

    respuesta = { url: 'https://connect.stripe.com/setup/abc' };
    await ACCIONES.get('stripe-conectar')({});
    assert.deepEqual(abiertos, ['https://connect.stripe.com/setup/abc']);
    for (const url of ['http://connect.stripe.com/x', 'javascript:alert(1)', '', undefined]) {
      respuesta = { url };
      await ACCIONES.get('stripe-conectar')({});
      assert.equal(aviso(), 'No se ha podido abrir el enlace', String(url));
    }
    assert.equal(abiertos.length, 1);

    for (const [r, texto] of [[{ listo: true }, 'Cobros online listos'], [{ listo: false }, 'Stripe todavía no ha terminado de revisar tus datos']]) {
      respuesta = r;
      await ACCIONES.get('stripe-estado')({});
      assert.equal(aviso(), texto);
    }
    // A refusal shows its text; only the connection and general texts are reported.
    respuesta = new Error('Primero conecta tus cobros online en Ajustes → Cobros online.');
    await ACCIONES.get('stripe-estado')({});
    assert.equal(aviso(), 'Primero conecta tus cobros online en Ajustes → Cobros online.');
    respuesta = new Error('No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.');
    await ACCIONES.get('stripe-conectar')({});
    assert.equal(aviso(), 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.');
    assert.deepEqual(informados, [['No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.', 'servidor conectarStripe']]);
    assert.deepEqual(llamadas, ['conectarStripe', 'conectarStripe', 'conectarStripe', 'conectarStripe', 'conectarStripe',
      'estadoStripe', 'estadoStripe', 'estadoStripe', 'conectarStripe']);
  } finally {
    if (antes) GANCHOS.set('llamar', antes); else GANCHOS.delete('llamar');
    errores.informar = informar;
  }
});

test('rooms, packages and rewards: added with the next number, the last room and package stay', () => {
  catNuevo('salas');
  assert.equal(CAT.salas.length, 4);
  assert.deepEqual({ ...CAT.salas[3], id: CAT.salas[3].id.slice(0, 1) }, { id: 's', nombre: 'Sala 4', color: colores[4], capacidad: 15 });
  catNuevo('paquetes');
  assert.match(CAT.paquetes.at(-1).id, /^p\d+$/);
  assert.equal(CAT.paquetes.at(-1).nombre, `Paquete ${CAT.paquetes.length}`);
  catNuevo('premios');
  assert.deepEqual(CAT.premios.at(-1), { puntos: 200, nombre: 'Premio nuevo' });
  catNuevo('proveedores');
  catNuevo('__proto__');

  const REFUSALS = [['salas', 'Hace falta al menos una sala'], ['paquetes', 'Hace falta al menos un paquete']];
  for (const [k, texto] of REFUSALS) {
    while (CAT[k].length > 1) assert.equal(catBorrar(k, '0'), undefined);
    assert.deepEqual(catBorrar(k, '0'), { error: texto });
    assert.equal(CAT[k].length, 1);
  }
  while (CAT.premios.length) catBorrar('premios', String(CAT.premios.length - 1));
  assert.equal(CAT.premios.length, 0);
  assert.equal(catBorrar('salas', '5'), undefined);
  assert.equal(catBorrar('salas', 'x'), undefined);
  assert.equal(CAT.salas.length, 1);
});

test('switches, the test print and the tariff chips', () => {
  ACCIONES.get('ajuste')({ k: 'inicioMostrador' });
  assert.equal(E.ajustes.inicioMostrador, true);
  ACCIONES.get('ajuste')({ k: 'wa5' });
  assert.equal(E.ajustes.wa5, false);
  ACCIONES.get('ajuste')({ k: 'constructor' });
  assert.equal(Object.hasOwn(E.ajustes, 'constructor'), false);
  ACCIONES.get('tarifa-edit')({ k: 'laborable' });
  assert.equal(V.tarifaEdit, 'laborable');
  ACCIONES.get('tarifa-edit')({ k: '__proto__' });
  assert.equal(V.tarifaEdit, 'laborable');
  assert.match(textoVista(), /Si un niño se queda 1 h 15 min paga 9,00 €/);

  D.parque.nombre = 'Rora Vadora';
  ACCIONES.get('imprimir-prueba')({});
  const papel = sinMarcas(impreso());
  assert.match(papel, /^RORA VADORA Prueba de impresión · 16\/12\/2026, 17:00:00 Si lees esto, la impresora va bien\./);
  assert.match(impreso(), /aria-label="Código OB-PRUEBA"/);
  assert.match(vista(), /data-accion="imprimir-prueba"/);
});

test('the import card: the last three batches not undone, newest first; undo only on their day', () => {
  const hoy = new Date('2026-12-16T10:05:00+01:00').getTime();
  const ayer = new Date('2026-12-15T19:30:00+01:00').getTime();
  E.importaciones = [
    { id: 'imp1', tipo: 'familias', n: 40, en: ayer - 1000, archivo: 'a.csv' },
    { id: 'imp2', tipo: 'productos', n: 12, en: ayer, archivo: 'b.csv' },
    { id: 'imp3', tipo: 'fiestas', n: 3, en: hoy, archivo: 'c.csv', deshecha: true },
    { id: 'imp4', tipo: 'fiestas', n: 5, en: hoy, archivo: HOSTIL },
    { id: HOSTIL, tipo: HOSTIL, n: 1, en: hoy, archivo: 'd.csv' },
  ];
  const h = vAjustes();
  assert.doesNotMatch(h, /<img src=x/);
  const t = sinMarcas(h).match(/Traer mis datos de otro programa .*?(?= Cobros online)/)[0];
  assert.match(t, /Traer mis datos .* · 1 · 16 dic, 10:05 Deshacer Fiestas · 5 · 16 dic, 10:05 Deshacer Productos de cafetería · 12 · 15 dic, 19:30$/);
  assert.match(h, /data-accion="imp-deshacer" data-id="imp4"/);
  assert.doesNotMatch(h, /data-id="imp2"|data-id="imp1"/);
});
