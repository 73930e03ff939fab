// The device's durable store of the demo day: one IndexedDB object store of
// JSON texts by key. Every write is one transaction with strict durability,
// so a write that has resolved is on the disk. A write carries the writer's
// mark: once another page has taken the store over, this page's writes fail
// with NO_ES_TUYO instead of landing over records it has not seen.

const BASE = 'ostrel-brin';
const ALMACEN = 'copia';
// The mark of the page that writes.
export const DUENO = 'dueno';
export const NO_ES_TUYO = 'otra-ventana';
// The store no longer holds the day this page wrote into it: the browser
// dropped the database under the open page, and opening it again made an
// empty one. A write of only what changed would leave a store that no load
// takes for today.
export const SIN_DIA = 'sin-dia';

let abierta = null;

// The browser holds an opening back, without any event, while another tab
// keeps an old connection to a database being dropped or upgraded. After a
// moment `avisos.retenida(true)` says so; `avisos.retenida(false)` once the
// opening ends either way.
export const avisos = { retenida() {} };
const ESPERA_RETENIDA = 2000;
export let retenida = false;
const ponerRetenida = (r) => {
  if (retenida === r) return;
  retenida = r;
  try { avisos.retenida(r); } catch { /* telling must not stop the store */ }
};

export const hayTienda = () => typeof globalThis.indexedDB?.open === 'function';

function abrir() {
  if (abierta) return abierta;
  abierta = new Promise((resolve, reject) => {
    let p;
    try { p = globalThis.indexedDB.open(BASE, 1); } catch (e) { reject(e); return; }
    const reloj = setTimeout(() => ponerRetenida(true), ESPERA_RETENIDA);
    const respondida = () => { clearTimeout(reloj); ponerRetenida(false); };
    p.onupgradeneeded = () => p.result.createObjectStore(ALMACEN);
    p.onsuccess = () => {
      respondida();
      const db = p.result;
      // A later version opened elsewhere asks this one to go.
      db.onversionchange = () => { db.close(); abierta = null; };
      db.onclose = () => { abierta = null; };
      resolve(db);
    };
    p.onerror = () => { respondida(); reject(p.error ?? new Error('IndexedDB')); };
    p.onblocked = () => reject(new Error('IndexedDB bloqueada'));
  });
  abierta.catch(() => { abierta = null; });
  return abierta;
}

function transaccion(db, modo) {
  return modo === 'readwrite'
    ? db.transaction(ALMACEN, modo, { durability: 'strict' })
    : db.transaction(ALMACEN, modo);
}

const fin = (t) => new Promise((resolve, reject) => {
  t.oncomplete = () => resolve();
  t.onabort = () => reject(t.error ?? new Error('abortada'));
  t.onerror = () => { /* the abort that follows says why */ };
});

// Everything stored, as a Map of key → text, read in one transaction that
// also writes this page's mark (when `dueno` is given): a page still writing
// with an older mark fails from then on, and nothing it wrote before is missed.
// When the mark cannot be written (a full disk) the store is still read:
// `marcada` is then false, and `previa` is the mark found.
export async function leerTodo(dueno) {
  const db = await abrir();
  const leerEn = async (modo) => {
    const t = transaccion(db, modo);
    const s = t.objectStore(ALMACEN);
    const claves = s.getAllKeys();
    const valores = s.getAll();
    if (modo === 'readwrite') s.put(dueno, DUENO);
    await fin(t);
    const m = new Map();
    claves.result.forEach((k, j) => m.set(k, valores.result[j]));
    return m;
  };
  if (dueno) {
    try {
      const m = await leerEn('readwrite');
      return { m, marcada: true, previa: m.get(DUENO) };
    } catch { /* read without the mark */ }
  }
  const m = await leerEn('readonly');
  return { m, marcada: false, previa: m.get(DUENO) };
}

// Writes a batch: key → text, or null to delete. `vaciar` empties the store
// first (a new day). Fails when another page has put its mark since.
// `previa` is the mark this page found at load and may replace. `dia`, when
// given and not emptying: the day the store must already hold, else the
// write fails with SIN_DIA and nothing of it is written.
export async function escribirLote(cambios, dueno, vaciar = false, previa = undefined, dia = undefined) {
  const db = await abrir();
  const t = transaccion(db, 'readwrite');
  const s = t.objectStore(ALMACEN);
  const hecho = fin(t);
  const marca = s.get(DUENO);
  // Answered after the mark's read, in the same transaction.
  const guardado = s.get('dia');
  const fallar = (nombre) => {
    const e = new Error(nombre);
    e.name = nombre;
    t.__error = e;
    t.abort();
  };
  guardado.onsuccess = () => {
    if (t.__error) return;
    if (dueno && marca.result !== undefined && marca.result !== dueno && marca.result !== previa) {
      fallar(NO_ES_TUYO);
      return;
    }
    if (!vaciar && dia !== undefined && guardado.result !== dia) {
      fallar(SIN_DIA);
      return;
    }
    if (vaciar) s.clear();
    if (dueno) s.put(dueno, DUENO);
    for (const [k, v] of cambios) {
      if (v === null) s.delete(k);
      else s.put(v, k);
    }
  };
  try {
    await hecho;
  } catch (e) {
    throw t.__error ?? e;
  }
}

// Removes everything (the demo reset).
export async function vaciarTodo() {
  const db = await abrir();
  const t = transaccion(db, 'readwrite');
  t.objectStore(ALMACEN).clear();
  await fin(t);
}
