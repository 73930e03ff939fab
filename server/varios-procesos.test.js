// Two backend processes (server/main.js, as a maker runs them behind a load
// balancer) on one PostgreSQL database.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { arrancarPostgres } from './almacen/pg-pruebas.js';
import { abrirPostgres } from './almacen/postgres.js';
import { arrancar, leerFeed } from './ayuda-pruebas.js';
import { relojParque } from '../reservar/reservas.js';

const cluster = await arrancarPostgres();
after(() => cluster.parar?.());

const main = fileURLToPath(new URL('./main.js', import.meta.url));
const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-procesos-'));
after(() => rmSync(carpeta, { recursive: true, force: true }));

function proceso(bd) {
  const hijo = spawn(process.execPath, [main], {
    env: {
      ...process.env, OB_BD: bd, OB_PUERTO: '0', OB_HOST: '127.0.0.1', OB_DATOS: carpeta, OB_APP: path.join(carpeta, 'sin-app'),
      OB_REGISTRO: '0', OB_COSTE_CLAVE: '1024', OB_FIRMA_LOCAL: 'firma-de-pruebas', OB_LIMITE_ENTRAR: '10000', OB_LIMITE_PUBLICO: '10000', OB_LIMITE_RESERVAR: '10000',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errores = '';
  hijo.stderr.on('data', (b) => { errores += b; });
  const listo = new Promise((resolve, reject) => {
    let salida = '';
    hijo.on('exit', (c) => reject(new Error(`el servidor terminó (${c}): ${errores}`)));
    hijo.stdout.on('data', (b) => {
      salida += b;
      const m = salida.match(/http:\/\/127\.0\.0\.1:(\d+)/);
      if (m) resolve(`http://127.0.0.1:${m[1]}`);
    });
  });
  return {
    hijo,
    listo,
    async matar() {
      hijo.removeAllListeners('exit');
      if (hijo.exitCode !== null || hijo.signalCode !== null) return;
      const fin = new Promise((r) => hijo.once('exit', r));
      hijo.kill('SIGKILL');
      await fin;
    },
  };
}

async function pedir(url, metodo, ruta, { token, body } = {}) {
  const r = await fetch(url + ruta, {
    method: metodo,
    headers: { ...(body ? { 'content-type': 'application/json' } : {}), ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  return { status: r.status, json: await r.json() };
}

const venta = (id) => ({ op: 'set', col: 'ventas', id, d: JSON.stringify({ id, total: 350 }), t: Date.now() });
// Generous limits: two servers and a database share a CI machine.
const PLAZO = 15_000;
const aldia = (f) => f.esperar((e) => e.some((x) => x.event === 'aldia'), PLAZO);

describe('dos procesos del servidor sobre un PostgreSQL', { skip: cluster.motivo ?? false }, () => {
  let bd;
  let a;
  let b;
  let urlA;
  let urlB;
  let parque;
  const abiertos = [];
  before(async () => {
    bd = await cluster.nuevaBase();
    a = proceso(bd);
    b = proceso(bd);
    [urlA, urlB] = await Promise.all([a.listo, b.listo]);
    parque = (await pedir(urlA, 'POST', '/cuentas/crear', { body: { correo: 'saltos@prueba.es', clave: 'secreta1', nombre: 'Saltos' } })).json;
  });
  after(async () => {
    await Promise.all(abiertos.map((f) => f.cerrar()));
    await Promise.all([a?.matar(), b?.matar()]);
  });
  const feed = (url, opciones = {}) => {
    const f = leerFeed(`${url}/parques/${parque.uid}/cambios`, { token: parque.token, ...opciones });
    abiertos.push(f);
    return f;
  };

  it('una venta hecha a través de un proceso llega al dispositivo conectado al otro, y al revés', async () => {
    const enA = feed(urlA);
    const enB = feed(urlB);
    await Promise.all([aldia(enA), aldia(enB)]);
    assert.equal((await pedir(urlA, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [venta('v1')] } })).status, 200);
    await enB.esperar(() => enB.cambios().some((e) => e.data.id === 'v1'), PLAZO);
    await pedir(urlB, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [venta('v2')] } });
    for (const f of [enA, enB]) {
      await f.esperar(() => f.cambios().length === 2, PLAZO);
      assert.deepEqual(f.cambios().map((e) => e.data.id), ['v1', 'v2']);
    }
  });

  it('20 reservas a la vez del mismo hueco por los dos procesos: exactamente una se queda la sala', async () => {
    const config = [
      { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla' },
      { id: 'ajustes', canales: { fiestas: true }, web: { franjas: [['17:00', '19:00']], antelacion: 2, hasta: 30 } },
      { id: 'catalogo', salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }], paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200 }] },
    ];
    await pedir(urlB, 'POST', `/parques/${parque.uid}/lote`, {
      token: parque.token, body: { ops: config.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })) },
    });
    const hoy = relojParque(Date.now(), 'Europe/Madrid').dia;
    const dia = new Date(Date.parse(`${hoy}T12:00:00Z`) + 5 * 86_400_000).toISOString().slice(0, 10);
    const solicitud = {
      cumpleaneros: [{ nombre: 'Lucía', edad: '7' }], dia, inicio: '17:00', ninos: 12, paquete: 'p1',
      tutor: 'Marta Ruiz', tel: '600 123 456', email: '', alergias: '', notas: '',
    };
    // Both processes warm (code compiled, connections open), so their
    // bookings really meet instead of one process finishing before the other starts.
    for (let i = 0; i < 3; i++) await Promise.all([urlA, urlB].map((u) => pedir(u, 'POST', '/fn/webDatos', { body: { data: { p: parque.uid } } })));
    const rs = await Promise.all(Array.from({ length: 20 }, (_, i) => pedir(i % 2 ? urlA : urlB, 'POST', '/fn/webReservar',
      { body: { data: { p: parque.uid, clave: `carrera${String(i).padStart(4, '0')}`, ...solicitud } } })));
    const respuestas = rs.map((r) => (r.status === 200 ? 'ok' : r.json.error.message));
    assert.deepEqual(respuestas.filter((x) => x === 'ok').length, 1, JSON.stringify(respuestas));
    assert.deepEqual(respuestas.filter((x) => x !== 'ok'), Array(19).fill('ocupado'));
    const { docs } = (await pedir(urlA, 'GET', `/parques/${parque.uid}/docs/fiestas`, { token: parque.token })).json;
    assert.equal(docs.length, 1);
    assert.equal(JSON.parse(docs[0].d).sala, 's1');
  });

  it('la misma clave a los dos procesos a la vez: una reserva y un solo pago, y las dos respuestas nombran la misma', async () => {
    const otro = (await pedir(urlA, 'POST', '/cuentas/crear', { body: { correo: 'brincos@prueba.es', clave: 'secreta1', nombre: 'Brincos' } })).json;
    const config = [
      { id: 'parque', nombre: 'Brincos', ciudad: 'Cádiz' },
      { id: 'ajustes', canales: { fiestas: true }, web: { franjas: [['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 30 } },
      { id: 'catalogo', salas: [{ id: 's1', nombre: 'Sol', capacidad: 20 }], paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200 }] },
    ];
    const ponerConfig = (docs) => pedir(urlA, 'POST', `/parques/${otro.uid}/lote`, {
      token: otro.token, body: { ops: docs.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })) },
    });
    await ponerConfig(config);
    const alta = new URL((await pedir(urlB, 'POST', '/fn/conectarStripe', { token: otro.token, body: { data: {} } })).json.result.url);
    assert.equal((await fetch(urlB + alta.pathname, { method: 'POST', redirect: 'manual' })).status, 303);
    assert.equal((await pedir(urlA, 'POST', '/fn/webDatos', { body: { data: { p: otro.uid } } })).json.result.pagoOnline, true);

    const hoy = relojParque(Date.now(), 'Europe/Madrid').dia;
    const dia = (n) => new Date(Date.parse(`${hoy}T12:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);
    const solicitud = (i) => ({
      p: otro.uid, clave: `doble${String(i).padStart(4, '0')}`, cumpleaneros: [{ nombre: 'Hugo', edad: '6' }], dia: dia(3 + i), inicio: '17:00',
      ninos: 12, paquete: 'p1', tutor: 'Eva Gil', tel: '600 123 456', email: '', alergias: '', notas: '',
    });
    // Several keys, each sent to both processes at the same moment.
    const N = 8;
    const pares = await Promise.all(Array.from({ length: N }, (_, i) => Promise.all([urlA, urlB].map((u) => pedir(u, 'POST', '/fn/webReservar', { body: { data: solicitud(i) } })))));
    for (const [ra, rb] of pares) {
      assert.deepEqual([ra.status, rb.status], [200, 200], JSON.stringify([ra.json, rb.json]));
      assert.deepEqual(rb.json.result, ra.json.result);
      assert.match(ra.json.result.pago, /\/pago-local\/cs_local_/);
      assert.equal(ra.json.result.senal, 5000);
    }
    const almacen = await abrirPostgres(bd, { conexiones: 2 });
    try {
      const guardadas = (await almacen.consultar(otro.uid, 'fiestas')).map((d) => JSON.parse(d.d));
      assert.equal(guardadas.length, N);
      assert.deepEqual(new Set(guardadas.map((f) => f.id)), new Set(pares.map(([ra]) => ra.json.result.id)));
      const cobros = await almacen.registros('pago-local', { parque: otro.uid });
      assert.equal(cobros.length, N, 'un pago por reserva');

      // A first request whose checkout failed before it was recorded, and a
      // park that lowered its deposit to 0 since: the repeat, through the
      // other process, asks for the deposit of the booking, never for 0.
      const k = solicitud(0).clave;
      const doc = JSON.parse((await almacen.documento(otro.uid, 'privado', `reserva-${k}`)).d);
      const { pago: _sinApuntar, ...antes } = doc;
      await almacen.escribir(otro.uid, [{ col: 'privado', id: `reserva-${k}`, d: JSON.stringify(antes), t: 0 }]);
      await ponerConfig([{ ...config[1], web: { ...config[1].web, senal: 0 } }]);
      const r = await pedir(urlB, 'POST', '/fn/webReservar', { body: { data: solicitud(0) } });
      assert.deepEqual([r.json.result.id, r.json.result.senal, r.json.result.pago], [pares[0][0].json.result.id, 5000, pares[0][0].json.result.pago]);
      const pedidos = (await almacen.registros('pago-local', { parque: otro.uid })).map((x) => x.valor.importe);
      assert.deepEqual(pedidos, Array(N).fill(5000));
    } finally {
      await almacen.cerrar();
    }
  });

  it('tras matar un proceso, el dispositivo vuelve por otro arrancado de nuevo y recibe lo que se perdió, sin huecos', async () => {
    const enB = feed(urlB);
    await aldia(enB);
    await pedir(urlA, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [venta('antes')] } });
    await enB.esperar(() => enB.cambios().some((e) => e.data.id === 'antes'), PLAZO);
    const visto = enB.cambios().at(-1).id;
    await b.matar();

    await pedir(urlA, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [venta('caido1'), venta('caido2')] } });
    await pedir(urlA, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [{ op: 'delete', col: 'ventas', id: 'antes' }] } });

    b = proceso(bd);
    urlB = await b.listo;
    const vuelta = feed(urlB, { cabeceras: { 'last-event-id': String(visto) } });
    await aldia(vuelta);
    assert.deepEqual(vuelta.cambios().map((e) => `${e.data.id}${e.data.borrado ? ' borrado' : ''}`), ['caido1', 'caido2', 'antes borrado']);
    assert.deepEqual(vuelta.cambios().map((e) => e.id), [visto + 1, visto + 2, visto + 3]);
    await pedir(urlA, 'POST', `/parques/${parque.uid}/lote`, { token: parque.token, body: { ops: [venta('luego')] } });
    await vuelta.esperar(() => vuelta.cambios().some((e) => e.data.id === 'luego'), PLAZO);
  });
});

describe('límites por dirección con dos procesos sobre un PostgreSQL', { skip: cluster.motivo ?? false }, () => {
  it('cuentan entre los dos procesos una sola vez, cada función por su lado', async () => {
    const env = { OB_BD: await cluster.nuevaBase(), OB_LIMITE_RESERVAR: '3', OB_LIMITE_PUBLICO: '4' };
    const [a, b] = await Promise.all([arrancar({ env }), arrancar({ env })]);
    try {
      const clave = (r) => r.json?.error?.message ?? r.status;
      const turnos = [a, b, a, b, a];
      const reservas = [];
      for (const s of turnos) reservas.push(clave(await s.llamar('webReservar', { p: 'nadie', clave: 'clave0001' })));
      assert.deepEqual(reservas, ['no_existe', 'no_existe', 'no_existe', 'demasiados', 'demasiados']);
      const datos = [];
      for (const s of turnos) datos.push(clave(await s.llamar('webDatos', { p: 'nadie' })));
      assert.deepEqual(datos, ['no_existe', 'no_existe', 'no_existe', 'no_existe', 'demasiados']);
    } finally {
      await Promise.all([a.cerrar(), b.cerrar()]);
    }
  });
});
