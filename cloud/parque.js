// One park as this device holds it: the documents the backend last gave
// (read from the offline cache at opening), this tab's writes not yet
// confirmed laid over them, the listeners of its collections and the
// reports they are given.
import { crearSueno } from './dormir.js';
import { fusionarTexto } from '../rules/fusion.js';

export const VENTANAS = new Set(['ventas', 'comandas', 'cierres']);
export const SERVIDOR = 'servidor';

export const clave = (col, id) => col + '\u0000' + id;

// The lowest `t` any listener of the collection asks for, or null for all.
export function desdeDe(p, col) {
  let m = null;
  for (const o of p.oyentes) if (o.col === col && o.desde !== null) m = m === null ? o.desde : Math.min(m, o.desde);
  return m;
}

export function abrirParque(uid, { cache, lider }) {
  const p = {
    uid,
    abierto: null, // promise of the cache opened
    docs: new Map(), // clave → { col, id, d, t, actualizado } or { col, id, datos }
    seq: 0,
    respondidas: new Set(),
    alDia: false, // the feed is live and has sent what was missed
    caido: false, // the last attempt to open the feed got no answer
    oyentes: new Set(), // { col, desde, cb, mal }
    mias: new Map(), // queue key → ops of this tab not yet confirmed
    ecos: [], // { ops, actualizado, seq }: changes confirmed, not yet brought back by the feed
    esperas: new Map(), // queue key → { bien, mal }
    sucias: new Set(),
    lider,
    feed: null,
    envio: null, // the write on its way: cut when the network goes
    fallosTrasSonda: 0, // feeds that failed although the backend answered the probe
    cerrado: false,
    suenoFeed: crearSueno(),
    suenoCola: crearSueno(),
    vaciando: false,
  };
  p.abierto = (async () => {
    // The listeners of the park come in right after its creation, in the
    // same task: their windows are read once they are all there.
    await null;
    // Documents older than every window are no longer listened: dropped.
    const limites = new Map([...VENTANAS].map((c) => [c, desdeDe(p, c)]));
    let c = { docs: new Map(), seq: 0, respondidas: new Set() };
    try {
      c = await cache.abrir(uid, { podar: (d) => limites.get(d.col) != null && Number(d.t) < limites.get(d.col) });
    } catch (e) { console.warn('nube: caché', e); }
    p.docs = c.docs;
    p.seq = c.seq;
    p.respondidas = c.respondidas;
    // Only the writing tab shows the queue as its own; the tab that takes the
    // lock later reads it then. Read with the documents where the cache can.
    if (!p.lider) return;
    try {
      for (const { clave: k, ops } of c.cola ?? await cache.cola(uid)) p.mias.set(k, ops);
    } catch { /* none */ }
  })();
  return p;
}

// The park's documents by collection, in one pass: a report of every
// collection (the backend's first answer) reads a large park once, not
// once per collection.
function porColeccion(p) {
  const m = new Map();
  for (const doc of p.docs.values()) {
    let l = m.get(doc.col);
    if (!l) m.set(doc.col, l = []);
    l.push(doc);
  }
  return m;
}

// A write of this device laid over the copy it has: its changes, as the
// backend will lay them over its own (the whole text for a new record).
export function escrito(doc, o) {
  const d = doc && o.cambios ? fusionarTexto(o.col, doc.d, o.cambios, o.d) : o.d;
  return { col: o.col, id: o.id, d, t: o.t };
}

function vista(p, col, desde, grupos) {
  const fuera = new Map();
  for (const doc of grupos.get(col) ?? []) fuera.set(doc.id, doc);
  // Once the feed has passed a write, every copy holds it.
  if (p.ecos.length) p.ecos = p.ecos.filter((e) => e.seq > p.seq);
  for (const e of p.ecos) {
    for (const o of e.ops) {
      const doc = o.col === col ? fuera.get(o.id) : undefined;
      if (doc && !(Number(doc.actualizado) >= e.actualizado)) fuera.set(o.id, escrito(doc, o));
    }
  }
  for (const ops of p.mias.values()) {
    for (const o of ops) {
      if (o.col !== col) continue;
      if (o.op === 'delete') fuera.delete(o.id);
      else fuera.set(o.id, escrito(fuera.get(o.id), o));
    }
  }
  const lista = [...fuera.values()];
  return desde === null ? lista : lista.filter((d) => Number(d.t) >= desde);
}

const tienePendientes = (p, col) => [...p.mias.values()].some((ops) => ops.some((o) => o.col === col));

// Reports the collections that changed, once per task.
export function ensuciar(p, cols) {
  const vacia = p.sucias.size === 0;
  for (const c of cols) p.sucias.add(c);
  if (vacia) queueMicrotask(() => informar(p));
}

export const todas = (p) => new Set([...p.oyentes].map((o) => o.col));

function informar(p) {
  const cols = p.sucias;
  p.sucias = new Set();
  if (p.cerrado) return;
  let grupos = null;
  for (const o of [...p.oyentes]) {
    if (!cols.has(o.col)) continue;
    try {
      if (o.col === SERVIDOR) {
        o.cb([...p.docs.values()].filter((d) => d.col === SERVIDOR).map((d) => ({ id: d.id, datos: d.datos })));
      } else {
        o.cb({
          docs: vista(p, o.col, o.desde, grupos ??= porColeccion(p)),
          desdeCache: !p.alDia,
          respondida: p.respondidas.has(o.col),
          pendientes: tienePendientes(p, o.col),
        });
      }
    } catch (e) { console.warn('nube: informe', e); }
  }
}

// Lays documents (or their deletions) over the park; gives their collections.
export function ponerDocs(p, cambios) {
  const cols = new Set();
  for (const c of cambios) {
    cols.add(c.col);
    if (c.borrado) p.docs.delete(clave(c.col, c.id));
    else p.docs.set(clave(c.col, c.id), c);
  }
  return cols;
}
