// The device's offline cache of the cloud: the signed-in session, each park's
// documents as the backend last gave them (with the last change number seen
// and the collections it has answered for), and the queue of writes not yet
// confirmed. Two stores with one shape: in memory (tests, and where the
// indexed database is refused) and in the web view's IndexedDB, which
// survives restarts and is shared by the tabs of the origin.

const clave = (col, id) => col + '\u0000' + id;

// A store that lives as long as the object: a test "restarts" a device by
// handing the same object to a new client.
export function cacheMemoria() {
  let sesion = null;
  const parques = new Map();
  let n = 0;
  const parque = (uid) => {
    if (!parques.has(uid)) parques.set(uid, { docs: new Map(), seq: 0, respondidas: new Set(), cola: new Map() });
    return parques.get(uid);
  };
  return {
    async sesion() { return sesion; },
    async ponerSesion(s) { sesion = s ?? null; },
    precargar() {},
    async abrir(uid, { podar } = {}) {
      const p = parque(uid);
      if (podar) for (const [k, doc] of p.docs) if (podar(doc)) p.docs.delete(k);
      return {
        docs: new Map([...p.docs].map(([k, v]) => [k, { ...v }])),
        seq: p.seq,
        respondidas: new Set(p.respondidas),
      };
    },
    async guardar(uid, { docs = [], seq, respondidas, vaciar = false }) {
      const p = parque(uid);
      if (vaciar) { p.docs.clear(); p.respondidas.clear(); }
      for (const doc of docs) {
        if (doc.borrado) p.docs.delete(clave(doc.col, doc.id));
        else p.docs.set(clave(doc.col, doc.id), { ...doc });
      }
      if (seq !== undefined) p.seq = seq;
      for (const c of respondidas ?? []) p.respondidas.add(c);
    },
    async encolar(uid, ops) {
      const k = ++n;
      parque(uid).cola.set(k, ops);
      return k;
    },
    async cola(uid) { return [...parque(uid).cola].map(([k, ops]) => ({ clave: k, ops })); },
    async quitarCola(uid, claves) { for (const k of claves) parque(uid).cola.delete(k); },
  };
}

const BASE = 'ostrel-brin-nube';
const promesa = (req) => new Promise((bien, mal) => {
  req.onsuccess = () => bien(req.result);
  req.onerror = () => mal(req.error);
});
const hecha = (tx) => new Promise((bien, mal) => {
  tx.oncomplete = () => bien();
  tx.onerror = () => mal(tx.error);
  tx.onabort = () => mal(tx.error ?? new Error('abortada'));
});

// Documents written since a collection's record was last rewritten: past
// this many, the touched collections are rewritten in idle time. Below it the
// opening reads them as they are, which costs little.
export const COMPACTAR_DOCS = 400;

const enReposo = (f) => {
  if (typeof globalThis.requestIdleCallback === 'function') globalThis.requestIdleCallback(f, { timeout: 5000 });
  else setTimeout(f, 1000);
};

// Lays the documents of one write (or their deletions) over a park's map.
function ponerDocs(docs, lista) {
  for (const doc of lista) {
    if (doc.borrado) docs.delete(clave(doc.col, doc.id));
    else docs.set(clave(doc.col, doc.id), doc);
  }
}

// The park's documents as the stores hold them: the per-document entries of
// the earlier form (older than anything else), then each collection's
// record, then the writes logged since, in order.
function juntar({ sueltos = [], colecciones = [], registro = [] }) {
  const docs = new Map();
  for (const doc of sueltos) docs.set(clave(doc.col, doc.id), doc);
  for (const c of colecciones) ponerDocs(docs, c.docs ?? []);
  for (const r of registro) ponerDocs(docs, r.docs ?? []);
  return docs;
}

// null where the indexed database cannot be opened (private windows of some
// browsers): the caller falls back to memory.
//
// Each collection of a park is one record ([uid, col] → { docs }), read in
// one go at opening: a large park's thousands of families came to thousands
// of entries, whose reading was most of the first load. A write appends only
// what it changed to the park's log ([uid, n] → { docs }) in the same
// transaction as the feed's mark; in idle time the log is folded into the
// records it touched, in one transaction, so a stop at any point leaves
// either the log or the records holding every document. Caches of the
// earlier form (one entry per document in `docs`) are read as they are and
// folded into the records the same way.
export async function cacheIndexada(idb = globalThis.indexedDB) {
  if (!idb) return null;
  let db;
  try {
    const pet = idb.open(BASE, 2);
    pet.onupgradeneeded = (ev) => {
      const b = pet.result;
      if (ev.oldVersion < 1) {
        b.createObjectStore('sesion');
        b.createObjectStore('docs'); // earlier form: [uid, col, id] → { col, id, d, t, actualizado }
        b.createObjectStore('meta'); // uid → { seq, respondidas }
        b.createObjectStore('cola', { autoIncrement: true }); // → { uid, ops }
      }
      b.createObjectStore('colecciones'); // [uid, col] → { docs: [{ col, id, d, t, actualizado }] }
      b.createObjectStore('registro'); // [uid, n] → { docs: [...] }, n rising
    };
    db = await promesa(pet);
  } catch {
    return null;
  }
  // Another page of the origin asking for a newer form: this one steps aside.
  db.onversionchange = () => db.close();
  const rango = (uid) => IDBKeyRange.bound([uid], [uid, []]);
  const PARQUE = ['docs', 'colecciones', 'registro', 'meta'];

  // The park's documents and mark, read in one transaction: a consistent
  // copy (the feed resumes from the mark it was read with). The write queue
  // comes along, so the opening needs no second trip to the disk.
  async function leerEn(tx, uid) {
    const meta = promesa(tx.objectStore('meta').get(uid));
    const sueltos = promesa(tx.objectStore('docs').getAll(rango(uid)));
    const colecciones = promesa(tx.objectStore('colecciones').getAll(rango(uid)));
    const registro = promesa(tx.objectStore('registro').getAll(rango(uid)));
    const cola = promesa(tx.objectStore('cola').getAll());
    const claves = promesa(tx.objectStore('cola').getAllKeys());
    const [ks, vs] = await Promise.all([claves, cola]);
    const enCola = [];
    ks.forEach((k, i) => { if (vs[i]?.uid === uid) enCola.push({ clave: k, ops: vs[i].ops }); });
    return { sueltos: await sueltos, colecciones: await colecciones, registro: await registro, meta: (await meta) ?? {}, cola: enCola };
  }
  const leer = (uid) => leerEn(db.transaction([...PARQUE, 'cola']), uid);

  // Per park: documents logged since the last folding, as far as this page
  // knows; and whether a folding is already waiting for idle time.
  const logueados = new Map();
  const plegando = new Set();
  // Per park: documents to drop at the next folding (pruned at opening).
  const aPodar = new Map();

  // Folds the log (and any entries of the earlier form) into the records of
  // the collections they touch, and drops what the opening pruned, in one
  // transaction. Created at once: a reading started afterwards sees it done.
  function plegar(uid) {
    const quitar = aPodar.get(uid) ?? new Set();
    aPodar.delete(uid);
    const tx = db.transaction(PARQUE, 'readwrite');
    const hecho = plegarEn(tx, uid, quitar).catch((e) => {
      // Nothing half-done: the log stays as it was.
      try { tx.abort(); } catch { /* already over */ }
      throw e;
    });
    return Promise.all([hecho, hecha(tx)]).then(() => { logueados.set(uid, 0); });
  }

  async function plegarEn(tx, uid, quitar) {
    const st = (n) => tx.objectStore(n);
    const [sueltos, colecciones, registro, claves] = await Promise.all([
      promesa(st('docs').getAll(rango(uid))),
      promesa(st('colecciones').getAll(rango(uid))),
      promesa(st('registro').getAll(rango(uid))),
      promesa(st('registro').getAllKeys(rango(uid))),
    ]);
    const tocadas = new Set();
    for (const d of sueltos) tocadas.add(d.col);
    for (const r of registro) for (const d of r.docs ?? []) tocadas.add(d.col);
    for (const k of quitar) tocadas.add(k.slice(0, k.indexOf('\u0000')));
    if (!tocadas.size) return;
    const docs = juntar({ sueltos, colecciones, registro });
    for (const k of quitar) docs.delete(k);
    const porCol = new Map([...tocadas].map((c) => [c, []]));
    // In key order, as the earlier form was read.
    for (const k of [...docs.keys()].sort()) {
      const doc = docs.get(k);
      porCol.get(doc.col)?.push(doc);
    }
    for (const [col, lista] of porCol) {
      if (lista.length) st('colecciones').put({ docs: lista }, [uid, col]);
      else st('colecciones').delete([uid, col]);
    }
    // Exactly the entries read here: none can be added meanwhile, the
    // transaction holds the store.
    for (const k of claves) st('registro').delete(k);
    if (sueltos.length) st('docs').delete(rango(uid));
  }

  function plegarEnReposo(uid) {
    if (plegando.has(uid)) return;
    plegando.add(uid);
    enReposo(() => {
      plegar(uid).catch((e) => console.warn('nube: caché', e)).finally(() => plegando.delete(uid));
    });
  }

  // A read started as soon as the session names the park, while the page
  // sets up the cloud start; the park's opening takes it.
  const leidos = new Map();
  // The session and, in the same transaction, the park it names: the
  // opening that follows finds the park read, one trip to the disk sooner.
  async function leerSesion() {
    const tx = db.transaction(['sesion', ...PARQUE, 'cola']);
    const s = (await promesa(tx.objectStore('sesion').get('yo'))) ?? null;
    if (typeof s?.uid === 'string' && !leidos.has(s.uid)) leidos.set(s.uid, leerEn(tx, s.uid).catch(() => null));
    // Given once its park is read too: the cloud start that follows then
    // opens, reports and draws the park in the same task as the page's first
    // drawing, instead of drawing an empty screen in a frame of its own first.
    if (typeof s?.uid === 'string') await leidos.get(s.uid);
    return s;
  }
  // The session read before anyone asked (`adelantar`), for the first to ask.
  let adelantada = null;
  return {
    adelantar() {
      adelantada ??= leerSesion();
      adelantada.catch(() => { /* read again when asked */ });
    },
    precargar(uid) {
      if (!leidos.has(uid)) leidos.set(uid, leer(uid).catch(() => null));
    },
    async sesion() {
      const ya = adelantada;
      adelantada = null;
      if (ya) return ya.catch(() => leerSesion());
      return leerSesion();
    },
    async ponerSesion(s) {
      adelantada = null;
      const tx = db.transaction('sesion', 'readwrite');
      if (s) tx.objectStore('sesion').put(s, 'yo'); else tx.objectStore('sesion').delete('yo');
      await hecha(tx);
    },
    async abrir(uid, { podar } = {}) {
      // Read only: the park is drawn from it without waiting for a commit to
      // the disk. Folding and pruning are written afterwards.
      const previa = leidos.get(uid);
      leidos.delete(uid);
      const leido = (await previa) ?? await leer(uid);
      const todos = juntar(leido);
      const docs = new Map();
      const viejos = new Set();
      for (const [k, doc] of todos) {
        if (podar?.(doc)) viejos.add(k);
        else docs.set(k, doc);
      }
      let n = leido.sueltos.length;
      for (const r of leido.registro) n += r.docs?.length ?? 0;
      logueados.set(uid, n);
      if (viejos.size) {
        // Only documents older than every window, which the feed no longer
        // sends: none of them is written again meanwhile. Written at once, so
        // a later opening no longer finds them.
        aPodar.set(uid, viejos);
        plegar(uid).catch(() => { /* pruned at the next opening */ });
      } else if (leido.sueltos.length || n >= COMPACTAR_DOCS) plegarEnReposo(uid);
      const m = leido.meta;
      return { docs, seq: Number(m.seq) || 0, respondidas: new Set(m.respondidas ?? []), cola: leido.cola };
    },
    async guardar(uid, { docs = [], seq, respondidas, vaciar = false }) {
      // A read taken before this write would miss it.
      leidos.delete(uid);
      const tx = db.transaction(PARQUE, 'readwrite');
      const registro = tx.objectStore('registro');
      const metas = tx.objectStore('meta');
      if (vaciar) {
        tx.objectStore('docs').delete(rango(uid));
        tx.objectStore('colecciones').delete(rango(uid));
        registro.delete(rango(uid));
        aPodar.delete(uid);
      }
      const [m, ultima] = await Promise.all([
        vaciar ? null : promesa(metas.get(uid)),
        docs.length ? promesa(registro.openKeyCursor(rango(uid), 'prev')) : null,
      ]);
      if (docs.length) {
        const n = ultima ? Number(ultima.key[1]) + 1 : 1;
        registro.put({ docs: docs.map((d) => (d.borrado ? { col: d.col, id: d.id, borrado: true } : d)) }, [uid, n]);
      }
      const meta = m ?? {};
      const r = new Set(vaciar ? [] : meta.respondidas ?? []);
      for (const c of respondidas ?? []) r.add(c);
      metas.put({ seq: seq ?? meta.seq ?? 0, respondidas: [...r] }, uid);
      await hecha(tx);
      const n = (vaciar ? 0 : logueados.get(uid) ?? 0) + docs.length;
      logueados.set(uid, n);
      if (n >= COMPACTAR_DOCS) plegarEnReposo(uid);
    },
    // For tests: folds the park's log now.
    plegar,
    async encolar(uid, ops) {
      leidos.delete(uid);
      const tx = db.transaction('cola', 'readwrite');
      const k = await promesa(tx.objectStore('cola').add({ uid, ops }));
      await hecha(tx);
      return k;
    },
    async cola(uid) {
      const tx = db.transaction('cola');
      const fuera = [];
      await new Promise((bien, mal) => {
        const cur = tx.objectStore('cola').openCursor();
        cur.onerror = () => mal(cur.error);
        cur.onsuccess = () => {
          const c = cur.result;
          if (!c) { bien(); return; }
          if (c.value.uid === uid) fuera.push({ clave: c.key, ops: c.value.ops });
          c.continue();
        };
      });
      return fuera;
    },
    async quitarCola(uid, claves) {
      leidos.delete(uid);
      const tx = db.transaction('cola', 'readwrite');
      for (const k of claves) tx.objectStore('cola').delete(k);
      await hecha(tx);
    },
  };
}

// The main page opens the cache and reads the session with its park from its
// very first script (cloud/previa.js), while the rest of the page is still
// being fetched and compiled; the cloud start takes that cache, once. Handed
// over through the global object, as the page's scripts may each carry their
// own copy of this module.
const ADELANTADA = Symbol.for('ostrel-brin:cache-adelantada');

export function adelantarCache(idb = globalThis.indexedDB) {
  if (!globalThis[ADELANTADA]) {
    const lista = cacheIndexada(idb).then((c) => { c?.adelantar(); return c; }, () => null);
    globalThis[ADELANTADA] = lista;
  }
  return globalThis[ADELANTADA];
}

// The cache opened by `adelantarCache` (a promise of it, or of null where it
// could not be opened), or null when none was: taken once.
export function cacheAdelantada() {
  const c = globalThis[ADELANTADA] ?? null;
  globalThis[ADELANTADA] = null;
  return c;
}
