import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarParque, fiesta, poner, panel, aviso } from './pantalla.test-helper.js';

const { E, D } = await cargarParque();
const { ponerModo } = await import('../data/estado.js');
const { PAGO } = await import('../frame/pago.js');
const pagos = await import('./pagos.js');
const { abrirPagoCuenta, guardarPagoCuenta, registrarPagoCuenta, abrirCobroFiesta, cobrarFiesta, pedirPago, mensajePago, ENLACE_MUESTRA } = pagos;
const { anotarPago } = await import('./fiestas.js');

const abiertas = [];
globalThis.open = (url) => { abiertas.push(url); return null; };

// 180,00 € of which 50,00 € paid as the deposit.
beforeEach(async () => {
  const f = fiesta();
  anotarPago(f, { en: 1, metodo: 'tarjeta', importe: 5000, quien: 'Rosa', nota: 'Señal' });
  await cargarParque({ fiestas: [f] });
  ponerModo('ejemplo');
  abiertas.length = 0;
});

const pulsar = (m) => poner('[data-accion="pc-metodo"][aria-pressed="true"]', { dataset: { m } });

test('payment on account: preset to what is due, refusals, then recorded', () => {
  abrirPagoCuenta('c1');
  assert.match(panel(), /Pago a cuenta · Lucía/);
  assert.match(panel(), /Total 180,00 € · pagado 50,00 € · faltan 130,00 €/);
  assert.match(panel(), /id="pc-importe"[^>]*value="130,00"/);
  const campo = poner('#pc-importe');
  const casos = [
    ['140', 'Solo faltan 130,00 €'],
    ['130,01', 'Solo faltan 130,00 €'],
    ['', 'Escribe cuánto paga'],
    ['0', 'Escribe cuánto paga'],
    ['-5', 'Importe: escribe un importe entre 0,00 € y 100.000,00 €'],
    ['cien', 'Importe: escribe solo cifras y la coma, como 12,50'],
    ['1e3', 'Importe: escribe solo cifras y la coma, como 12,50'],
    ['99999999999999', 'Importe: escribe un importe entre 0,00 € y 100.000,00 €'],
  ];
  for (const [v, texto] of casos) {
    campo.value = v;
    guardarPagoCuenta('c1');
    assert.equal(aviso(), texto, v);
  }
  assert.equal(E.ventas.length, 0);
  assert.equal(E.fiestas.find((f) => f.id === 'c1').pagado, 5000, 'the party is unchanged');

  campo.value = '30';
  pulsar('bizum');
  guardarPagoCuenta('c1');
  const [v] = E.ventas;
  const f = E.fiestas[0];
  assert.deepEqual([v.total, v.metodo, v.modulo, v.quien, v.lineas], [3000, 'bizum', 'Fiestas', 'A cuenta Lucía', undefined]);
  assert.deepEqual(f.pagos.at(-1), { en: v.hora, metodo: 'bizum', importe: 3000, quien: 'Rosa' });
  assert.equal(f.pagado, 8000);
  assert.equal(aviso(), '30,00 € apuntados a la fiesta de Lucía');
  assert.match(panel(), /Apuntar un pago a cuenta/, 'back on the party panel');
});

test('payment on account: cash when no method is pressed; the whole due is allowed', () => {
  poner('#pc-importe', { value: '130' });
  guardarPagoCuenta('c1');
  assert.equal(E.ventas[0].metodo, 'efectivo');
  assert.equal(E.fiestas[0].pagado, 18000);
  assert.match(panel(), /Todo pagado/);
  assert.doesNotMatch(panel(), /Apuntar un pago a cuenta/);
});

test('a role that may not charge records nothing and is told why', () => {
  E.equipo = [{ id: 'e1', nombre: 'Dueña', papel: 'duena' }, { id: 'e2', nombre: 'Lola', papel: 'cocina' }];
  E.turno = 'e2';
  poner('#pc-importe', { value: '30' });
  guardarPagoCuenta('c1');
  assert.equal(aviso(), 'Tu turno no cobra: avisa a caja para que cobre');
  abrirCobroFiesta('c1');
  assert.match(panel(), /Tu turno no cobra/);
  cobrarFiesta();
  assert.deepEqual([E.ventas.length, E.fiestas[0].pagado], [0, 5000]);
});

test('the rest charged by a mixed payment: one 21 % line, the split on the sale, mixto on the party', () => {
  abrirCobroFiesta('c1');
  assert.match(panel(), /Cobrar la fiesta de Lucía/);
  assert.match(panel(), /Cobrar 130,00 €/);
  PAGO.metodo = 'mixto';
  PAGO.partes = { efectivo: '100', tarjeta: '30', bizum: '' };
  cobrarFiesta();
  const [v] = E.ventas;
  assert.deepEqual(
    { total: v.total, metodo: v.metodo, partes: v.partes, modulo: v.modulo, quien: v.quien, lineas: v.lineas, iva: v.iva },
    {
      total: 13000, metodo: 'mixto', partes: { efectivo: 10000, tarjeta: 3000 }, modulo: 'Fiestas', quien: 'Fiesta Lucía',
      lineas: [{ n: 'Fiesta de Lucía · Órbita', c: 1, t: 13000, iva: 21 }], iva: [{ iva: 21, base: 10744, cuota: 2256 }],
    },
  );
  const f = E.fiestas[0];
  assert.deepEqual(f.pagos.at(-1), { en: v.hora, metodo: 'mixto', importe: 13000, quien: 'Rosa' });
  assert.equal(f.pagado, 18000);
  assert.match(panel(), /Cobrado/);
  assert.match(panel(), /fiesta de Lucía pagada/);
  assert.match(panel(), /efectivo 100,00 € \+ tarjeta 30,00 €/);
});

test('a mixed payment that does not add up records nothing', () => {
  abrirCobroFiesta('c1');
  PAGO.metodo = 'mixto';
  PAGO.partes = { efectivo: '100' };
  cobrarFiesta();
  assert.deepEqual([E.ventas.length, E.fiestas[0].pagado], [0, 5000]);
});

test('the due changing between opening and charging: drawn again, nothing recorded', () => {
  abrirCobroFiesta('c1');
  // A payment link is paid while the charge panel is open.
  anotarPago(E.fiestas[0], { en: 2, metodo: 'online', importe: 3000 });
  cobrarFiesta();
  assert.equal(E.ventas.length, 0);
  assert.match(panel(), /Cobrar 100,00 €/);
  cobrarFiesta(); // the cashier charges what is shown now
  assert.deepEqual([E.ventas[0].total, E.fiestas[0].pagado], [10000, 18000]);

  // Café extras raise it; then it is paid to nothing.
  E.ventas = [];
  E.fiestas[0].extras = 900;
  abrirCobroFiesta('c1');
  E.fiestas[0].extras = 1500;
  cobrarFiesta();
  assert.equal(E.ventas.length, 0);
  assert.match(panel(), /Cobrar 15,00 €/);
  anotarPago(E.fiestas[0], { en: 3, metodo: 'online', importe: 1500 });
  cobrarFiesta();
  assert.equal(E.ventas.length, 0);
  assert.equal(aviso(), 'Esta fiesta ya está pagada');
  assert.match(panel(), /Todo pagado/);
});

test('the paid ticket names the party once escaped', () => {
  Object.assign(E.fiestas[0], { cumpleaneros: [{ nombre: 'Ana & <b>Leo</b>', edad: 5 }], cumple: 'Ana & <b>Leo</b>' });
  abrirCobroFiesta('c1');
  cobrarFiesta();
  assert.match(panel(), /fiesta de Ana &amp; &lt;b&gt;Leo&lt;\/b&gt; pagada/);
  assert.doesNotMatch(panel(), /&amp;amp;|&amp;lt;/);
});

test('charging in cash prints the change on the ticket', () => {
  abrirCobroFiesta('c1');
  PAGO.metodo = 'efectivo';
  PAGO.entregado = '150';
  cobrarFiesta();
  assert.equal(E.ventas[0].metodo, 'efectivo');
  assert.match(panel(), /Cambio<\/span><span>20,00 €/);
});

test('payment link message: first word of the tutor, never the placeholder', () => {
  D.familias.push({ id: 'fz', tutor: 'Ángel Núñez', tel: '699 111 222', ninos: [] });
  const casos = [
    [{ tutor: 'María José López' }, 'Hola María, '],
    [{ tutor: 'Sin datos' }, 'Hola, '],
    [{ tutor: '' }, 'Hola, '],
    [{ familia: 'fz', tutor: 'Sin datos' }, 'Hola Ángel, '],
    [{ familia: 'gone', tutor: 'Pepe' }, 'Hola, '],
  ];
  for (const [cambio, inicio] of casos) {
    const m = mensajePago(fiesta(cambio), 13000, 'https://pago.example/x');
    assert.equal(m, `${inicio}os dejo el enlace para pagar lo que falta de la fiesta de Lucía (130,00 €) en Planeta Brinco: https://pago.example/x\nGracias`);
  }
  D.familias.pop();
});

test('payment link in demo mode: a sample link, no WhatsApp', async () => {
  E.fiestas[0].extras = 1000;
  await pedirPago('c1');
  assert.deepEqual(E.fiestas[0].enlacePago, { importe: 14000, url: ENLACE_MUESTRA });
  assert.equal(aviso(), 'En el modo ejemplo el enlace es de muestra. Con la cuenta y Stripe conectado, es real.');
  assert.match(panel(), /Enlace de pago enviado · 140,00 € · se marca pagado solo cuando paguen\./);
  assert.deepEqual(abiertas, []);
});

test('payment link in cloud mode: online payments not ready, then a failed call', async () => {
  ponerModo('nube');
  E.cobros = null;
  await pedirPago('c1');
  assert.equal(location.hash, '#/ajustes');
  assert.equal(aviso(), 'Primero conecta tus cobros online (Ajustes → Cobros online)');
  location.hash = '#/fiestas';
  E.cobros = { listo: true };
  await pedirPago('c1');
  assert.equal(aviso(), 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.');
  assert.equal(E.fiestas[0].enlacePago, undefined);
  assert.deepEqual(abiertas, []);
  ponerModo('ejemplo');
});

test('payment link in cloud mode: the link made by the server is saved and sent by WhatsApp', async () => {
  ponerModo('nube');
  E.cobros = { listo: true };
  const llamadas = [];
  const servidor = async (nombre, datos) => { llamadas.push([nombre, datos]); return { url: 'https://pago.example/abc' }; };
  await pedirPago('c1', servidor);
  assert.deepEqual(llamadas, [['crearEnlacePago', { fiesta: 'c1', importe: 13000, concepto: 'Fiesta de Lucía · Planeta Brinco' }]]);
  assert.deepEqual(E.fiestas[0].enlacePago, { importe: 13000, url: 'https://pago.example/abc' });
  assert.match(panel(), /Enlace de pago enviado · 130,00 €/);
  assert.equal(abiertas.length, 1);
  const wa = new URL(abiertas[0]);
  assert.equal(wa.pathname, '/34612480315');
  assert.equal(wa.searchParams.get('text'), mensajePago(E.fiestas[0], 13000, 'https://pago.example/abc'));
  ponerModo('ejemplo');
});

test('payment link: an answer without a web address is a failure, never an empty link sent', async () => {
  ponerModo('nube');
  E.cobros = { listo: true };
  for (const r of [null, {}, { url: '' }, { url: 7 }, { url: 'javascript:alert(1)' }, { url: 'mailto:a@b.es' }]) {
    delete E.fiestas[0].enlacePago;
    abiertas.length = 0;
    await pedirPago('c1', async () => r);
    assert.equal(aviso(), 'No se ha podido. Vuelve a intentarlo.', JSON.stringify(r));
    assert.equal(E.fiestas[0].enlacePago, undefined, JSON.stringify(r));
    assert.deepEqual(abiertas, [], JSON.stringify(r));
  }
  ponerModo('ejemplo');
});

test('registrarPagoCuenta keeps the sale and the payment equal', () => {
  const f = E.fiestas[0];
  const v = registrarPagoCuenta(f, 2550, 'tarjeta');
  assert.deepEqual([v.total, f.pagos.at(-1).importe, f.pagos.at(-1).en, f.pagado], [2550, 2550, v.hora, 7550]);
});
