import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, leerFeed } from './ayuda-pruebas.js';

const set = (col, id, n, t = 0) => ({ op: 'set', col, id, d: JSON.stringify({ id, n }), t });
const ids = (feed) => feed.cambios().map((e) => `${e.data.col}/${e.data.id}${e.data.borrado ? ' borrado' : ''}`);

describe('feed de cambios del parque', () => {
  let s;
  let ana;
  let feedUrl;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta();
    feedUrl = `${s.url}/parques/${ana.uid}/cambios`;
  });
  after(() => s.cerrar());

  it('da el parque tal como está, dice que está al día y luego manda cada escritura a todos los dispositivos', async () => {
    await s.escribir(ana.uid, ana.token, [set('familias', 'f1', 1), set('familias', 'f2', 1)]);
    await s.escribir(ana.uid, ana.token, [{ op: 'delete', col: 'familias', id: 'f2' }]);
    const a = leerFeed(feedUrl, { token: ana.token });
    const b = leerFeed(feedUrl, { token: ana.token });
    await a.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual(ids(a), ['familias/f1'], 'lo borrado antes no se manda a quien no lo vio');
    await b.esperar((e) => e.some((x) => x.event === 'aldia'));
    await s.escribir(ana.uid, ana.token, [set('ventas', 'v1', 1, 500), { op: 'delete', col: 'familias', id: 'f1' }]);
    for (const f of [a, b]) {
      await f.esperar(() => f.cambios().length === 3);
      assert.deepEqual(ids(f), ['familias/f1', 'ventas/v1', 'familias/f1 borrado']);
      const v = f.cambios()[1].data;
      assert.deepEqual([v.d, v.t, typeof v.actualizado], ['{"id":"v1","n":1}', 500, 'number']);
    }
    await a.cerrar();
    await b.cerrar();
  });

  it('al volver tras un corte recibe justo lo que se perdió: sin huecos ni repeticiones', async () => {
    const a = leerFeed(feedUrl, { token: ana.token });
    await a.esperar((e) => e.some((x) => x.event === 'aldia'));
    await s.escribir(ana.uid, ana.token, [set('cuentas', 'm1', 1)]);
    await a.esperar(() => a.cambios().some((e) => e.data.id === 'm1'));
    const visto = a.cambios().at(-1).id;
    await a.cerrar();

    // Offline: another device writes, rewrites and deletes.
    await s.escribir(ana.uid, ana.token, [set('cuentas', 'm2', 1), set('cuentas', 'm3', 1)]);
    await s.escribir(ana.uid, ana.token, [set('cuentas', 'm2', 2)]);
    await s.escribir(ana.uid, ana.token, [{ op: 'delete', col: 'cuentas', id: 'm1' }]);

    const b = leerFeed(feedUrl, { token: ana.token, cabeceras: { 'last-event-id': String(visto) } });
    await b.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual(ids(b), ['cuentas/m3', 'cuentas/m2', 'cuentas/m1 borrado']);
    assert.equal(b.cambios()[1].data.d, '{"id":"m2","n":2}');
    const seqs = b.cambios().map((e) => e.id);
    assert.ok(seqs.every((x, i) => x > visto && (i === 0 || x > seqs[i - 1])));
    await s.escribir(ana.uid, ana.token, [set('cuentas', 'm4', 1)]);
    await b.esperar(() => b.cambios().length === 4);
    await b.cerrar();

    const c = leerFeed(feedUrl, { token: ana.token, desde: b.cambios().at(-1).id });
    await c.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual(ids(c), [], 'al día: nada que repetir');
    await c.cerrar();
  });

  it('un dispositivo que vio más de lo que guarda el servidor vuelve a empezar desde cero, avisado', async () => {
    const p = await s.cuenta();
    await s.escribir(p.uid, p.token, [set('familias', 'f1', 1)]);
    const f = leerFeed(`${s.url}/parques/${p.uid}/cambios`, { token: p.token, desde: 99 });
    await f.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual([f.eventos[0].event, ids(f)], ['reinicio', ['familias/f1']]);
    await f.cerrar();
  });

  it('con ventanas solo manda los documentos desde la t pedida de esas colecciones', async () => {
    const p = await s.cuenta();
    await s.escribir(p.uid, p.token, [set('ventas', 'vieja', 1, 100), set('ventas', 'hoy', 1, 900), set('familias', 'f', 1, 5)]);
    const f = leerFeed(`${s.url}/parques/${p.uid}/cambios`, { token: p.token, ventanas: 'ventas:500' });
    await f.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual(ids(f), ['ventas/hoy', 'familias/f']);
    await f.cerrar();
  });

  it('el documento cobros llega con sus campos tal cual, y lo privado del servidor nunca', async () => {
    const p = await s.cuenta();
    await s.almacen.escribir(p.uid, [
      { col: 'servidor', id: 'cobros', d: JSON.stringify({ conectado: true, listo: false }), t: 0 },
      { col: 'privado', id: 'pagos', d: JSON.stringify({ cuenta: 'acct_x' }), t: 0 },
    ]);
    const f = leerFeed(`${s.url}/parques/${p.uid}/cambios`, { token: p.token });
    await f.esperar((e) => e.some((x) => x.event === 'aldia'));
    assert.deepEqual(f.cambios().map((e) => e.data), [{ col: 'servidor', id: 'cobros', datos: { conectado: true, listo: false }, actualizado: f.cambios()[0].data.actualizado }]);
    await f.cerrar();
  });

  it('acepta el token en la dirección para EventSource, y sin sesión no abre', async () => {
    const f = leerFeed(feedUrl, { tokenEnDireccion: ana.token });
    await f.esperar((e) => e.length > 0);
    assert.notEqual(f.eventos[0].event, 'http');
    await f.cerrar();
    const g = leerFeed(feedUrl, {});
    await g.esperar((e) => e.length > 0);
    assert.deepEqual(g.eventos[0], { event: 'http', data: 401 });
    await g.cerrar();
  });
});
