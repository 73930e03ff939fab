import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from './ayuda-pruebas.js';
import { SEGUIDAS, SEGUIDAS_MS } from './funciones/soporte.js';
import { TOPE_DIA } from './incidencias.js';

const clave = (r) => r.json?.error?.message ?? (r.status === 200 ? 'ok' : r.status);

describe('funciones: forma de la llamada', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta();
  });
  after(() => s.cerrar());

  it('sin data, con cuerpo roto o con una función que no existe, responde con la clave y no se cae', async () => {
    const casos = [
      [s.pedir('POST', '/fn/estadoStripe', { token: ana.token, body: {} }), 400, 'peticion'],
      [s.pedir('POST', '/fn/estadoStripe', { token: ana.token, body: '{"data":', cabeceras: { 'content-type': 'application/json' } }), 400, 'peticion'],
      [s.pedir('POST', '/fn/crearEnlacePago', { token: ana.token, body: { data: { fiesta: 5, importe: 100 } } }), 400, 'peticion'],
      [s.pedir('POST', '/fn/noExiste', { token: ana.token, body: { data: {} } }), 404, 'no_encontrado'],
    ];
    for (const [p, status, k] of casos) {
      const r = await p;
      assert.deepEqual([r.status, clave(r)], [status, k]);
      assert.equal(typeof r.json.error.status, 'string');
    }
  });

  it('una función que pasa de su plazo responde deadline-exceeded', async () => {
    const lento = await arrancar({
      plazoMs: 50,
      pagos: () => ({ estadoCuenta: () => new Promise(() => {}), rutas() {}, leerEvento() {} }),
    });
    try {
      const p = await lento.cuenta();
      await lento.almacen.escribir(p.uid, [{ col: 'privado', id: 'pagos', d: '{"cuenta":"acct_1"}', t: 0 }]);
      const r = await lento.llamar('estadoStripe', {}, p.token);
      assert.deepEqual([r.status, r.json.error], [504, { status: 'deadline-exceeded', message: 'tiempo' }]);
    } finally {
      await lento.cerrar();
    }
  });
});

describe('crearEnlacePago, conectarStripe y estadoStripe', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta();
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'fiestas', id: 'c1', d: '{"id":"c1","cumple":"Leo"}', t: 0 }]);
  });
  after(() => s.cerrar());

  it('sin cobros online conectados: sin_stripe, y estadoStripe dice que no está listo', async () => {
    assert.equal(clave(await s.llamar('crearEnlacePago', { fiesta: 'c1', importe: 5000, concepto: 'x' }, ana.token)), 'sin_stripe');
    assert.deepEqual((await s.llamar('estadoStripe', {}, ana.token)).json, { result: { listo: false } });
  });

  it('conectar deja cobros conectado pero no listo, y el alta vuelve a la página de vuelta con que=stripe', async () => {
    const r = await s.llamar('conectarStripe', {}, ana.token);
    const alta = new URL(r.json.result.url);
    assert.match(alta.pathname, /^\/pago-local\/alta\/acct_local_/);
    assert.deepEqual(JSON.parse((await s.almacen.documento(ana.uid, 'servidor', 'cobros')).d), { conectado: true, listo: false });
    const otra = await s.llamar('conectarStripe', {}, ana.token);
    assert.equal(new URL(otra.json.result.url).pathname, alta.pathname, 'la misma cuenta al seguir el alta');
    assert.equal(clave(await s.llamar('crearEnlacePago', { fiesta: 'c1', importe: 5000 }, ana.token)), 'sin_stripe');
    const fin = await s.pedir('POST', alta.pathname);
    assert.deepEqual([fin.status, fin.location], [303, 'http://ob.prueba/vuelta.html?que=stripe']);
    assert.deepEqual((await s.llamar('estadoStripe', {}, ana.token)).json.result, { listo: true });
    assert.deepEqual(JSON.parse((await s.almacen.documento(ana.uid, 'servidor', 'cobros')).d), { conectado: true, listo: true });
  });

  it('con cobros listos rechaza importes fuera de 1 € a 10.000 € y fiestas que no existen', async () => {
    const casos = [
      [{ fiesta: 'c1', importe: 99 }, 'importe'],
      [{ fiesta: 'c1', importe: 100 }, 'ok'],
      [{ fiesta: 'c1', importe: 1_000_000 }, 'ok'],
      [{ fiesta: 'c1', importe: 1_000_001 }, 'importe'],
      [{ fiesta: 'c1', importe: 150.5 }, 'importe'],
      [{ fiesta: 'c1', importe: -500 }, 'importe'],
      [{ fiesta: 'otra', importe: 5000 }, 'no_existe'],
    ];
    for (const [data, esperado] of casos) {
      assert.equal(clave(await s.llamar('crearEnlacePago', { concepto: 'Fiesta de Leo', ...data }, ana.token)), esperado, JSON.stringify(data));
    }
  });

  it('los datos de cobro de un parque no sirven a otro', async () => {
    const beto = await s.cuenta();
    await s.escribir(beto.uid, beto.token, [{ op: 'set', col: 'fiestas', id: 'c1', d: '{}', t: 0 }]);
    assert.equal(clave(await s.llamar('crearEnlacePago', { fiesta: 'c1', importe: 5000 }, beto.token)), 'sin_stripe');
  });
});

describe('soporte', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta('Ana');
  });
  after(() => s.cerrar());

  const nuevo = (extra = {}) => ({ asunto: 'La impresora', mensaje: 'No saca el ticket', correo: '', nombre: 'Ana', parque: 'Saltos', version: '1.1.1', plataforma: 'Linux', ruta: '#/caja', ...extra });

  it('rechaza sin correo (sin cuenta) y mensajes cortos', async () => {
    const casos = [
      [nuevo(), null, 'correo'],
      [nuevo({ correo: 'no-es' }), null, 'correo'],
      [nuevo({ correo: 'f@x.es', mensaje: ' ok ' }), null, 'mensaje'],
      [nuevo({ mensaje: 'ok' }), 'ana', 'mensaje'],
      [nuevo({ correo: 'f@x.es' }), null, 'ok'],
      [nuevo(), 'ana', 'ok'],
      [{ id: 'nada', mensaje: 'hola' }, 'ana', 'no_existe_consulta'],
      [{ id: 'nada', mensaje: 'hola' }, null, 'sin_sesion'],
    ];
    for (const [data, quien, esperado] of casos) {
      assert.equal(clave(await s.llamar('soporteEnviar', data, quien ? ana.token : undefined)), esperado, JSON.stringify(data));
    }
  });

  it('la consulta del parque llega con su correo; la respuesta del creador se ve sin leer y leer la marca leída', async () => {
    const p = await s.cuenta('Luis');
    await s.llamar('soporteEnviar', nuevo({ tecnico: { errores: [{ mensaje: 'x is undefined', donde: 'app.js:1:2', en: 5 }] } }), p.token);
    let [hilo] = (await s.llamar('soporteMios', {}, p.token)).json.result.consultas;
    assert.deepEqual({ ...hilo, id: 'x' }, { id: 'x', asunto: 'La impresora', estado: 'abierto', noLeido: false, mensajes: [{ de: 'parque', en: hilo.mensajes[0].en, texto: 'No saca el ticket' }] });
    const guardado = (await s.almacen.registro('consulta', hilo.id)).valor;
    assert.equal(guardado.correo, (await s.almacen.cuenta(p.uid)).correo);
    assert.deepEqual(guardado.tecnico, [{ en: 5, mensaje: 'x is undefined', donde: 'app.js:1:2' }]);
    assert.equal(guardado.noLeidoOstrel, true);

    // The maker answers (the console will do this through its endpoint).
    await s.almacen.cambiarRegistro('consulta', hilo.id, (r) => ({ valor: { ...r.valor, estado: 'respondido', noLeido: true, mensajes: [...r.valor.mensajes, { de: 'ostrel', en: 9, texto: 'Mira el papel' }] } }));
    [hilo] = (await s.llamar('soporteMios', { leer: false }, p.token)).json.result.consultas;
    assert.deepEqual([hilo.noLeido, hilo.estado, hilo.mensajes.length], [true, 'respondido', 2]);
    [hilo] = (await s.llamar('soporteMios', { leer: true }, p.token)).json.result.consultas;
    assert.equal(hilo.noLeido, false);
    assert.equal((await s.llamar('soporteEnviar', { id: hilo.id, mensaje: 'y' }, p.token)).status, 200, 'una respuesta de una letra vale');
    [hilo] = (await s.llamar('soporteMios', {}, p.token)).json.result.consultas;
    assert.deepEqual([hilo.estado, hilo.mensajes.at(-1).texto], ['abierto', 'y']);
    assert.equal(clave(await s.llamar('soporteEnviar', { id: hilo.id, mensaje: 'hola' }, ana.token)), 'no_existe_consulta', 'el hilo de otro parque no existe para ti');
    assert.deepEqual((await s.llamar('soporteMios', {}, ana.token)).json.result.consultas.map((c) => c.id).includes(hilo.id), false);
  });

  it('varias consultas seguidas del mismo remitente: demasiados, y pasado el rato vuelve a dejar', async () => {
    const reloj = { t: Date.parse('2026-06-15T10:00:00Z') };
    const r = await arrancar({ ahora: () => reloj.t });
    try {
      const enviar = () => r.llamar('soporteEnviar', nuevo({ correo: 'prisa@x.es' }));
      for (let i = 0; i < SEGUIDAS; i++) assert.equal(clave(await enviar()), 'ok');
      assert.equal(clave(await enviar()), 'demasiados');
      assert.equal(clave(await r.llamar('soporteEnviar', nuevo({ correo: 'otra@x.es' }))), 'ok');
      reloj.t += SEGUIDAS_MS;
      assert.equal(clave(await enviar()), 'ok');
    } finally {
      await r.cerrar();
    }
  });
});

describe('reportarError', () => {
  it('agrupa los iguales, cuenta veces y parques, y reabre un grupo resuelto que vuelve a pasar', async () => {
    const s = await arrancar();
    try {
      const a = await s.cuenta();
      const b = await s.cuenta();
      const inf = { mensaje: 'x is undefined', donde: 'app.js:10:5', pila: 'Error\n at f', version: '1.1.1', plataforma: 'Linux', ruta: '#/caja' };
      for (const t of [a.token, a.token, b.token, undefined]) assert.deepEqual((await s.llamar('reportarError', inf, t)).json, { result: null });
      await s.llamar('reportarError', { ...inf, donde: 'app.js:11:5' }, a.token);
      const grupos = await s.almacen.registros('incidencia');
      assert.equal(grupos.length, 2);
      const g = grupos.find((x) => x.valor.donde === 'app.js:10:5').valor;
      assert.deepEqual([g.veces, g.uids.sort(), g.origen, g.estado, g.reabierta], [4, [a.uid, b.uid].sort(), 'programa', 'abierta', false]);
      await s.almacen.cambiarRegistro('incidencia', g.huella, (r) => ({ valor: { ...r.valor, estado: 'resuelta' } }));
      await s.llamar('reportarError', inf, a.token);
      const otra = (await s.almacen.registro('incidencia', g.huella)).valor;
      assert.deepEqual([otra.veces, otra.estado, otra.reabierta], [5, 'abierta', true]);
    } finally {
      await s.cerrar();
    }
  });

  it('corta los textos largos y deja de contar a un remitente que pasa del tope del día', async () => {
    const s = await arrancar();
    try {
      const p = await s.cuenta();
      await s.llamar('reportarError', { mensaje: 'm'.repeat(400), pila: 'p'.repeat(3000), ruta: 'r'.repeat(100) }, p.token);
      const [g] = await s.almacen.registros('incidencia');
      assert.deepEqual([g.valor.mensaje.length, g.valor.pila.length, g.valor.ruta.length], [300, 1500, 40]);
      for (let i = 1; i < TOPE_DIA + 5; i++) await s.llamar('reportarError', { mensaje: `error ${i % 3}` }, p.token);
      const veces = (await s.almacen.registros('incidencia')).reduce((n, x) => n + x.valor.veces, 0);
      assert.equal(veces, TOPE_DIA);
      assert.equal(clave(await s.llamar('reportarError', { mensaje: 'otro' }, p.token)), 'ok', 'pasado el tope no molesta: responde igual');
    } finally {
      await s.cerrar();
    }
  });
});
