// The offline cache on the browser's real IndexedDB: what is kept survives a
// reopening, documents no window listens to any more are pruned at opening,
// and one park's documents never touch another's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { abrirNavegador } from '../tools/navegador.mjs';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('opening prunes only what the window left behind, keeps the rest for the next opening, and leaves other parks alone', async () => {
  const fuente = await readFile(new URL('./cache.js', import.meta.url), 'utf8');
  const page = await n.pagina();
  // A page of the origin without the program, so nothing else opens the cache.
  await page.goto(n.url + '/css/app.css');
  const r = await page.evaluate(async (src) => {
    const m = await import(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
    const doc = (col, id, t) => ({ col, id, d: JSON.stringify({ id }), t, actualizado: 1 });
    const ver = (abierta) => [...abierta.docs.values()].map((d) => `${d.col}/${d.id}`).sort();
    const c = await m.cacheIndexada();
    await c.guardar('a', { docs: [doc('ventas', 'v1', 10), doc('ventas', 'v2', 30), doc('familias', 'f1', 0), doc('familias', 'f2', 0)], seq: 7, respondidas: ['ventas'] });
    await c.guardar('a', { docs: [{ col: 'familias', id: 'f2', borrado: true }] });
    await c.guardar('b', { docs: [doc('ventas', 'v1', 10)] });
    const primera = await c.abrir('a', { podar: (d) => d.col === 'ventas' && d.t < 20 });
    // Another page of the origin, later.
    const otra = await m.cacheIndexada();
    const segunda = await otra.abrir('a');
    return {
      primera: ver(primera),
      segunda: ver(segunda),
      meta: [segunda.seq, [...segunda.respondidas]],
      b: ver(await otra.abrir('b')),
    };
  }, fuente);
  assert.deepEqual(r.primera, ['familias/f1', 'ventas/v2']);
  assert.deepEqual(r.segunda, ['familias/f1', 'ventas/v2'], 'the pruned sale is gone from the disk too');
  assert.deepEqual(r.meta, [7, ['ventas']]);
  assert.deepEqual(r.b, ['ventas/v1'], 'the other park keeps its sale');
  assert.deepEqual(page.errores, []);
});
