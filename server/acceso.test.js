import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from './ayuda-pruebas.js';
import { crearCuentas } from './cuentas.js';
import { correoGuardado } from './correo/guardado.js';

// Every caller against every path of park A: the status each one gets.
describe('acceso: llamantes × rutas', () => {
  let s;
  const tokens = {};
  let A;
  before(async () => {
    s = await arrancar();
    const a = await s.cuenta('A');
    const b = await s.cuenta('B');
    A = a.uid;
    const cuentas = crearCuentas({ almacen: s.almacen, correo: correoGuardado({ almacen: s.almacen }), base: '', costeClave: 1024 });
    const creador = await cuentas.crear({ correo: 'maker@ostrel.es', clave: 'secreta1', papel: 'creador' });
    const rara = await cuentas.crear({ correo: 'rara@ostrel.es', clave: 'secreta1', papel: 'duena' });
    Object.assign(tokens, { anonimo: null, basura: 'x'.repeat(43), A: a.token, B: b.token, creador: creador.token, desconocido: rara.token });
    await s.escribir(A, a.token, [{ op: 'set', col: 'fiestas', id: 'c1', d: '{}', t: 0 }]);
  });
  after(() => s.cerrar());

  const lote = (col) => ({ ops: [{ op: 'set', col, id: 'x', d: '{}', t: 0 }] });
  const RUTAS = {
    'leer fiestas': () => ['GET', `/parques/${A}/docs/fiestas`],
    'leer cobros': () => ['GET', `/parques/${A}/docs/servidor`],
    'leer privado': () => ['GET', `/parques/${A}/docs/privado`],
    'leer colección rara': () => ['GET', `/parques/${A}/docs/__proto__`],
    'escribir fiestas': () => ['POST', `/parques/${A}/lote`, lote('fiestas')],
    'escribir cobros': () => ['POST', `/parques/${A}/lote`, lote('servidor')],
    'escribir privado': () => ['POST', `/parques/${A}/lote`, lote('privado')],
    feed: () => ['GET', `/parques/${A}/cambios`],
    estadoStripe: () => ['POST', '/fn/estadoStripe', { data: {} }],
    soporteMios: () => ['POST', '/fn/soporteMios', { data: {} }],
    reportarError: () => ['POST', '/fn/reportarError', { data: { mensaje: 'x' } }],
    // One sender each, so the per-sender pace does not get in the way.
    'soporteEnviar nuevo': (quien) => ['POST', '/fn/soporteEnviar', { data: { correo: `${quien}@x.es`, mensaje: 'hola hola' } }],
  };
  const T = {
    //                        anonimo basura  A    B    creador desconocido
    'leer fiestas':          [401,    401,   200, 403, 403,    403],
    'leer cobros':           [401,    401,   200, 403, 403,    403],
    'leer privado':          [401,    401,   403, 403, 403,    403],
    'leer colección rara':   [401,    401,   403, 403, 403,    403],
    'escribir fiestas':      [401,    401,   200, 403, 403,    403],
    'escribir cobros':       [401,    401,   403, 403, 403,    403],
    'escribir privado':      [401,    401,   403, 403, 403,    403],
    feed:                    [401,    401,   200, 403, 403,    403],
    estadoStripe:            [401,    401,   200, 200, 403,    403],
    soporteMios:             [401,    401,   200, 200, 403,    403],
    reportarError:           [200,    200,   200, 200, 200,    200],
    'soporteEnviar nuevo':   [200,    200,   200, 200, 200,    200],
  };
  const LLAMANTES = ['anonimo', 'basura', 'A', 'B', 'creador', 'desconocido'];

  it('cada llamante recibe lo que le toca en cada ruta', async () => {
    const visto = {};
    for (const [ruta, fila] of Object.entries(T)) {
      visto[ruta] = [];
      for (const quien of LLAMANTES) {
        const [metodo, camino, body] = RUTAS[ruta](quien);
        const control = new AbortController();
        const r = await fetch(s.url + camino, {
          method: metodo,
          signal: control.signal,
          headers: { ...(tokens[quien] ? { authorization: `Bearer ${tokens[quien]}` } : {}), ...(body ? { 'content-type': 'application/json' } : {}) },
          body: body ? JSON.stringify(body) : undefined,
        });
        visto[ruta].push(r.status);
        control.abort();
      }
      assert.deepEqual(visto[ruta], fila, ruta);
    }
  });

  it('nada de lo negado quedó escrito', async () => {
    assert.equal(await s.almacen.documento(A, 'servidor', 'x'), null);
    assert.equal(await s.almacen.documento(A, 'privado', 'x'), null);
  });
});
