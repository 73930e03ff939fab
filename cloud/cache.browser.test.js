// The offline cache on the browser's real IndexedDB: what is kept survives a
// reopening, documents no window listens to any more are pruned at opening,
// one park's documents never touch another's, a write logged but not yet
// folded into its collection's record is never lost, and a cache of the
// earlier form (one entry per document) is read and converted whole.
/* global m, doc, ver, c */ // set on the page by `paginaSinPrograma` and the tests
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { navegadorConArnes } from '../frame/arnes.test-helper.js';

const h = navegadorConArnes();
const fuente = readFile(new URL('./cache.js', import.meta.url), 'utf8');

// A page of the origin without the program (nothing else opens the cache),
// with the module loaded as `window.m` and helpers to read the stores raw.
async function paginaSinPrograma(contexto) {
  const page = contexto ? await contexto.newPage() : await h.n.pagina();
  page.errores ??= [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  await page.goto(h.n.url + '/css/app.css');
  // The page's own names from here: `m` (the cache module), `doc` and `ver`.
  await page.evaluate(async (src) => {
    window.m = await import(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
    window.doc = (col, id, extra = {}) => ({ col, id, d: JSON.stringify({ id, ...extra }), t: extra.t ?? 0, actualizado: 1 });
    window.ver = (abierta) => [...abierta.docs.values()].map((d) => `${d.col}/${d.id}=${d.d}`).sort();
  }, await fuente);
  await page.evaluate(crudo);
  return page;
}

// In the page: `crudo(store)` gives every key of a store, as the disk holds it.
function crudo() {
  window.crudo = (store) => new Promise((bien, mal) => {
    const p = indexedDB.open('ostrel-brin-nube');
    p.onsuccess = () => {
      const db = p.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); bien([]); return; }
      const r = db.transaction(store).objectStore(store).getAllKeys();
      r.onsuccess = () => { db.close(); bien(r.result); };
      r.onerror = () => mal(r.error);
    };
    p.onerror = () => mal(p.error);
  });
}

test('opening prunes only what the window left behind, keeps the rest for the next opening, and leaves other parks alone', async () => {
  const page = await paginaSinPrograma();
  const r = await page.evaluate(async () => {
    const c = await m.cacheIndexada();
    await c.guardar('a', { docs: [doc('ventas', 'v1', { t: 10 }), doc('ventas', 'v2', { t: 30 }), doc('familias', 'f1'), doc('familias', 'f2')], seq: 7, respondidas: ['ventas'] });
    await c.guardar('a', { docs: [{ col: 'familias', id: 'f2', borrado: true }] });
    await c.guardar('b', { docs: [doc('ventas', 'v1', { t: 10 })] });
    const primera = await c.abrir('a', { podar: (d) => d.col === 'ventas' && d.t < 20 });
    // Another page of the origin, later.
    const otra = await m.cacheIndexada();
    const segunda = await otra.abrir('a');
    return {
      primera: ver(primera).map((x) => x.split('=')[0]),
      segunda: ver(segunda).map((x) => x.split('=')[0]),
      meta: [segunda.seq, [...segunda.respondidas]],
      b: ver(await otra.abrir('b')).map((x) => x.split('=')[0]),
    };
  });
  assert.deepEqual(r.primera, ['familias/f1', 'ventas/v2']);
  assert.deepEqual(r.segunda, ['familias/f1', 'ventas/v2'], 'the pruned sale is gone from the disk too');
  assert.deepEqual(r.meta, [7, ['ventas']]);
  assert.deepEqual(r.b, ['ventas/v1'], 'the other park keeps its sale');
  assert.deepEqual(page.errores, []);
});

test('writes logged and never folded (the page closed first) are all there at the next opening, and folding keeps them exactly', async () => {
  const contexto = await h.n.browser.newContext();
  try {
    const a = await paginaSinPrograma(contexto);
    await a.evaluate(async () => {
      const c = await m.cacheIndexada();
      await c.guardar('p', { docs: [doc('familias', 'f1', { n: 1 }), doc('familias', 'f2', { n: 1 }), doc('dentro', '7')], seq: 3, respondidas: ['familias', 'dentro'] });
      await c.plegar('p');
      // After the fold: a change, a deletion, a new record, in three writes.
      await c.guardar('p', { docs: [doc('familias', 'f1', { n: 2 })], seq: 4 });
      await c.guardar('p', { docs: [{ col: 'dentro', id: '7', borrado: true }], seq: 5 });
      await c.guardar('p', { docs: [doc('familias', 'f3', { n: 1 }), doc('familias', 'f1', { n: 3 })], seq: 6 });
    });
    // The page goes away before any idle time could fold the log.
    await a.close();
    const b = await paginaSinPrograma(contexto);
    const r = await b.evaluate(async () => {
      const c = await m.cacheIndexada();
      const antes = await c.abrir('p');
      const log = (await crudo('registro')).length;
      await c.plegar('p');
      const despues = await (await m.cacheIndexada()).abrir('p');
      return { antes: ver(antes), seq: antes.seq, log, despues: ver(despues), logDespues: (await crudo('registro')).length, meta: [despues.seq, [...despues.respondidas].sort()] };
    });
    const esperado = ['familias/f1={"id":"f1","n":3}', 'familias/f2={"id":"f2","n":1}', 'familias/f3={"id":"f3","n":1}'];
    assert.deepEqual(r.antes, esperado);
    assert.equal(r.seq, 6, 'the feed resumes from the last write it was logged with');
    assert.ok(r.log > 0, 'the writes were still in the log');
    assert.deepEqual(r.despues, esperado, 'the fold changes nothing of what is read');
    assert.equal(r.logDespues, 0);
    assert.deepEqual(r.meta, [6, ['dentro', 'familias']]);
    assert.deepEqual(b.errores, []);
  } finally {
    await contexto.close();
  }
});

test('many writes are folded in idle time by themselves, and a cleared park keeps only what came after', async () => {
  const page = await paginaSinPrograma();
  await page.evaluate(async () => {
    const c = await m.cacheIndexada();
    window.c = c;
    for (let i = 0; i < m.COMPACTAR_DOCS + 10; i += 50) {
      await c.guardar('q', { docs: Array.from({ length: 50 }, (_, j) => doc('familias', 'f' + (i + j))), seq: i });
    }
  });
  await page.waitForFunction(async () => (await crudo('registro')).length === 0);
  const r = await page.evaluate(async () => {
    const leida = await (await m.cacheIndexada()).abrir('q');
    const n = leida.docs.size;
    await c.guardar('q', { docs: [doc('ventas', 'v1')], seq: 1, vaciar: true });
    const vaciada = await (await m.cacheIndexada()).abrir('q');
    return { n, esperado: Math.ceil((m.COMPACTAR_DOCS + 10) / 50) * 50, vaciada: ver(vaciada).map((x) => x.split('=')[0]), seq: vaciada.seq, registros: (await crudo('colecciones')).length };
  });
  assert.equal(r.n, r.esperado, 'every family of every write survives the fold');
  assert.deepEqual(r.vaciada, ['ventas/v1']);
  assert.equal(r.seq, 1);
  assert.deepEqual(page.errores, []);
});

// A cache of the earlier form: one entry per document in `docs`, the mark in
// `meta`, the queue in `cola`, the session in `sesion`, at version 1.
function cacheAntigua({ uid, sesion = null, docs, seq, respondidas, cola = [] }) {
  return new Promise((bien, mal) => {
    const p = indexedDB.open('ostrel-brin-nube', 1);
    p.onupgradeneeded = () => {
      const b = p.result;
      b.createObjectStore('sesion');
      b.createObjectStore('docs');
      b.createObjectStore('meta');
      b.createObjectStore('cola', { autoIncrement: true });
    };
    p.onsuccess = () => {
      const db = p.result;
      const tx = db.transaction(['sesion', 'docs', 'meta', 'cola'], 'readwrite');
      if (sesion) tx.objectStore('sesion').put(sesion, 'yo');
      for (const d of docs) tx.objectStore('docs').put(d, [uid, d.col, d.id]);
      tx.objectStore('meta').put({ seq, respondidas }, uid);
      for (const ops of cola) tx.objectStore('cola').add({ uid, ops });
      tx.oncomplete = () => { db.close(); bien(); };
      tx.onerror = () => mal(tx.error);
    };
    p.onerror = () => mal(p.error);
  });
}

test('a cache of the earlier form is read whole, queue and mark included, and converted once without losing a record', async () => {
  const page = await paginaSinPrograma();
  await page.evaluate(`(${cacheAntigua})(${JSON.stringify({
    uid: 'viejo',
    docs: [
      { col: 'familias', id: 'f1', d: '{"id":"f1"}', t: 0, actualizado: 1 },
      { col: 'familias', id: 'f2', d: '{"id":"f2"}', t: 0, actualizado: 1 },
      { col: 'config', id: 'parque', d: '{"id":"parque","nombre":"Saltos"}', t: 0, actualizado: 1 },
    ],
    seq: 41,
    respondidas: ['familias', 'config'],
    cola: [[{ op: 'set', col: 'familias', id: 'f9', d: '{"id":"f9"}', t: 0 }]],
  })})`);
  const r = await page.evaluate(async () => {
    const c = await m.cacheIndexada();
    const primera = await c.abrir('viejo');
    // The feed brings a change before the conversion has run.
    await c.guardar('viejo', { docs: [doc('familias', 'f2', { nuevo: true })], seq: 42 });
    await c.plegar('viejo');
    const segunda = await (await m.cacheIndexada()).abrir('viejo');
    return {
      primera: ver(primera), seq: primera.seq, respondidas: [...primera.respondidas].sort(),
      segunda: ver(segunda), seq2: segunda.seq,
      sueltos: (await crudo('docs')).length,
      cola: (await c.cola('viejo')).map((x) => x.ops[0].id),
    };
  });
  assert.deepEqual(r.primera, ['config/parque={"id":"parque","nombre":"Saltos"}', 'familias/f1={"id":"f1"}', 'familias/f2={"id":"f2"}']);
  assert.equal(r.seq, 41);
  assert.deepEqual(r.respondidas, ['config', 'familias']);
  assert.deepEqual(r.segunda, ['config/parque={"id":"parque","nombre":"Saltos"}', 'familias/f1={"id":"f1"}', 'familias/f2={"id":"f2","nuevo":true}'],
    'the later write wins over the entry of the earlier form');
  assert.equal(r.seq2, 42);
  assert.equal(r.sueltos, 0, 'the entries of the earlier form are gone once converted');
  assert.deepEqual(r.cola, ['f9'], 'the write waiting for upload is kept');
  assert.deepEqual(page.errores, []);
});

test('a park signed in with a cache of the earlier form opens without the backend, showing every family and stay, before and after the conversion', async () => {
  const contexto = await h.n.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  try {
    await contexto.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* none */ } });
    // The backend cannot be reached: only the pages are served.
    await contexto.route(/\/(parques|cuentas|funciones)\//, (r) => r.abort('internetdisconnected'));
    const uid = 'parque-viejo';
    const d = (col, id, x, t = 0) => ({ col, id, d: JSON.stringify(x), t, actualizado: 1 });
    const ahora = Date.now();
    const familias = Array.from({ length: 300 }, (_, i) => ({ id: 'g' + i, tutor: `Tutor ${i}`, tel: '600 000 000', puntos: 0, bonoMin: 0, visitas: 1, ultima: 'hoy', ninos: [{ n: `Niño ${i}`, edad: 5 }], autorizados: [], fotos: false }));
    const dentro = Array.from({ length: 12 }, (_, i) => ({ pulsera: i + 1, familia: 'g' + i, nino: `Niño ${i}`, entrada: ahora - 60_000 * (i + 1), consumo: [], avisoWa: false }));
    const page = await paginaSinPrograma(contexto);
    await page.evaluate(`(${cacheAntigua})(${JSON.stringify({
      uid,
      sesion: { uid, correo: 'marta@prueba.es', nombre: 'Marta', token: 'caducado' },
      docs: [
        d('config', 'parque', { id: 'parque', nombre: 'Saltos Viejos', ciudad: 'Soria', aforo: 80, slug: 'saltos-viejos', persona: 'Marta', ejemplo: false }),
        ...familias.map((f) => d('familias', f.id, f)),
        ...dentro.map((p) => d('dentro', String(p.pulsera), p, p.entrada)),
      ],
      seq: 900,
      respondidas: ['config', 'productos', 'cuentas', 'comandas', 'cierres', 'dentro', 'campamentos', 'fiestas', 'familias', 'ventas', 'servidor'],
    })})`);
    const abrir = async () => {
      await page.goto(h.n.url + '/prueba.html#/entradas');
      await page.evaluate(crudo);
      await page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos Viejos'
        && window.prueba?.estado.D.familias.length === 300 && document.querySelectorAll('#vista .pulsera').length === 12);
      return page.evaluate(() => ({
        familias: window.prueba.estado.D.familias.map((f) => f.id).sort(),
        dentro: window.prueba.estado.E.dentro.map((p) => p.pulsera).sort((a, b) => a - b),
      }));
    };
    const esperado = { familias: familias.map((f) => f.id).sort(), dentro: dentro.map((p) => p.pulsera) };
    assert.deepEqual(await abrir(), esperado);
    // The conversion runs in idle time; then the next opening reads the new form.
    await page.waitForFunction(async () => (await crudo('docs')).length === 0 && (await crudo('colecciones')).length > 0);
    assert.deepEqual(await abrir(), esperado);
    assert.deepEqual(page.errores, []);
  } finally {
    await contexto.close();
  }
});
