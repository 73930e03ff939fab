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

// null where the indexed database cannot be opened (private windows of some
// browsers): the caller falls back to memory.
export async function cacheIndexada(idb = globalThis.indexedDB) {
  if (!idb) return null;
  let db;
  try {
    const pet = idb.open(BASE, 1);
    pet.onupgradeneeded = () => {
      const b = pet.result;
      b.createObjectStore('sesion');
      b.createObjectStore('docs'); // [uid, col, id] → { col, id, d, t, actualizado }
      b.createObjectStore('meta'); // uid → { seq, respondidas }
      b.createObjectStore('cola', { autoIncrement: true }); // → { uid, ops }
    };
    db = await promesa(pet);
  } catch {
    return null;
  }
  const rango = (uid) => IDBKeyRange.bound([uid], [uid, []]);
  // The park's documents and mark, read in one transaction: a consistent
  // copy (the feed resumes from the mark it was read with).
  async function leer(uid) {
    const tx = db.transaction(['docs', 'meta']);
    const meta = promesa(tx.objectStore('meta').get(uid));
    // Read in one request rather than a cursor step per document: a park's
    // thousands of families open several times faster. Each document holds
    // its collection and identifier, so its key need not be read too.
    const valores = await promesa(tx.objectStore('docs').getAll(rango(uid)));
    return { valores, meta: (await meta) ?? {} };
  }
  // A read started as soon as the session names the park, while the page
  // sets up the cloud start; the park's opening takes it.
  const leidos = new Map();
  return {
    precargar(uid) {
      if (!leidos.has(uid)) leidos.set(uid, leer(uid).catch(() => null));
    },
    async sesion() {
      return (await promesa(db.transaction('sesion').objectStore('sesion').get('yo'))) ?? null;
    },
    async ponerSesion(s) {
      const tx = db.transaction('sesion', 'readwrite');
      if (s) tx.objectStore('sesion').put(s, 'yo'); else tx.objectStore('sesion').delete('yo');
      await hecha(tx);
    },
    async abrir(uid, { podar } = {}) {
      // Read only: the park is drawn from it without waiting for a commit to
      // the disk. What the windows left behind is deleted afterwards.
      const previa = leidos.get(uid);
      leidos.delete(uid);
      const { valores, meta: m } = (await previa) ?? await leer(uid);
      const docs = new Map();
      const viejos = [];
      for (const doc of valores) {
        if (podar?.(doc)) viejos.push([uid, doc.col, doc.id]);
        else docs.set(clave(doc.col, doc.id), doc);
      }
      if (viejos.length) {
        // Only documents older than every window, which the feed no longer
        // sends: none of them is written again meanwhile.
        const poda = db.transaction('docs', 'readwrite');
        for (const k of viejos) poda.objectStore('docs').delete(k);
        hecha(poda).catch(() => { /* pruned at the next opening */ });
      }
      return { docs, seq: Number(m.seq) || 0, respondidas: new Set(m.respondidas ?? []) };
    },
    async guardar(uid, { docs = [], seq, respondidas, vaciar = false }) {
      const tx = db.transaction(['docs', 'meta'], 'readwrite');
      const almacen = tx.objectStore('docs');
      const metas = tx.objectStore('meta');
      if (vaciar) almacen.delete(rango(uid));
      for (const doc of docs) {
        if (doc.borrado) almacen.delete([uid, doc.col, doc.id]);
        else almacen.put(doc, [uid, doc.col, doc.id]);
      }
      const m = (vaciar ? null : await promesa(metas.get(uid))) ?? {};
      const r = new Set(vaciar ? [] : m.respondidas ?? []);
      for (const c of respondidas ?? []) r.add(c);
      metas.put({ seq: seq ?? m.seq ?? 0, respondidas: [...r] }, uid);
      await hecha(tx);
    },
    async encolar(uid, ops) {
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
    async quitarCola(_uid, claves) {
      const tx = db.transaction('cola', 'readwrite');
      for (const k of claves) tx.objectStore('cola').delete(k);
      await hecha(tx);
    },
  };
}
