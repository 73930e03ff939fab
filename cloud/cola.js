// The park's write queue: batches kept in the offline cache and sent in
// order by the tab that holds the park's lock, retried with back-off until
// the backend confirms them. Its loop sleeps on its own wake-up; an answer
// of the backend tells `alResponder` (the feed then retries at once).
import { PETICION_MS, errorCon } from './peticiones.js';
import { SERVIDOR, ponerDocs, ensuciar } from './parque.js';
import { POR_LOTE } from './nube.js';

// A write that gets no answer in time is given up and sent again (the
// backend takes a repeat of the same operation once). Its limit grows with
// its size: a large batch on a slow line is on its way, not lost.
export const loteMs = (ops) => PETICION_MS + 1000 * Math.ceil(ops.reduce((n, o) => n + 64 + (o.d?.length ?? 0), 0) / 65_536);

// `ctx`: { json, sesion, cache, red, alRechazo, alResponder(p) }.
async function enviar(p, ctx, ops) {
  // Going offline cuts it too: it is sent again when the network is back.
  p.envio = new AbortController();
  try {
    const r = await ctx.json(`/parques/${encodeURIComponent(p.uid)}/lote`, { cuerpo: { ops }, plazo: loteMs(ops), senal: p.envio.signal });
    return { bien: true, actualizado: r?.actualizado, seq: r?.seq, cerrados: r?.cerrados };
  } catch (e) {
    if (e.http === 401) return { sesion: true };
    // A refusal of the request itself: one of its documents cannot be kept.
    if (e.http === 400 || e.http === 403 || e.http === 413) return { negado: e };
    return { red: true };
  }
}

// Sends `ops`; a refused batch is split until the refused documents are
// found, and only those are dropped. Gives the refused operations.
async function enviarPartiendo(p, ctx, ops) {
  const r = await enviar(p, ctx, ops);
  if (r.bien || r.negado) ctx.alResponder(p);
  if (r.bien) {
    confirmar(p, ctx, ops, r.actualizado, r.seq);
    contarCerrados(ctx, ops, r.cerrados);
    return [];
  }
  if (r.negado) {
    if (ops.length === 1) return [{ op: ops[0], motivo: r.negado.message }];
    const mitad = Math.ceil(ops.length / 2);
    return [...await enviarPartiendo(p, ctx, ops.slice(0, mitad)), ...await enviarPartiendo(p, ctx, ops.slice(mitad))];
  }
  throw r.sesion ? errorCon('sesion') : errorCon('red');
}

// Closings the backend found done already by another device: told with the
// closing's own operation (it carries the record as this device last had it).
function contarCerrados(ctx, ops, cerrados) {
  if (!Array.isArray(cerrados)) return;
  for (const c of cerrados) {
    const op = ops.find((o) => o.op === 'delete' && o.col === c?.col && o.id === c?.id);
    try { if (op) ctx.alCerrado?.(op); } catch { /* told elsewhere */ }
  }
}

// What the backend confirmed is its state at once: a report between the
// answer and the feed's echo must not show the older version. A record sent
// as its changes is not known whole until the feed brings it (the backend
// laid the changes over a copy this device may not have yet, and the feed
// may have brought it already): its changes stay laid over any copy older
// than this write until the feed has passed the write's number.
function confirmar(p, ctx, ops, actualizado, seq) {
  const propias = ops.filter((o) => o.col !== SERVIDOR);
  const cambios = propias.filter((o) => o.op !== 'delete' && o.cambios);
  if (cambios.length && Number.isFinite(seq) && Number.isFinite(actualizado)) p.ecos.push({ ops: cambios, actualizado, seq });
  const docs = propias.filter((o) => o.op === 'delete' || !o.cambios).map((o) => (o.op === 'delete'
    ? { col: o.col, id: o.id, borrado: true }
    : { col: o.col, id: o.id, d: o.d, t: o.t, actualizado }));
  ponerDocs(p, docs);
  if (p.lider) ctx.cache.guardar(p.uid, { docs }).catch(() => {});
}

export async function enviarCola(p, ctx) {
  if (!p.lider || p.vaciando || p.cerrado) return;
  p.vaciando = true;
  try {
    while (!p.cerrado && ctx.sesion.hay()) {
      let cola;
      try { cola = await ctx.cache.cola(p.uid); } catch { cola = []; }
      if (cola.length === 0) break;
      // Consecutive writes go together, up to a batch's size.
      const tanda = [];
      let ops = [];
      for (const item of cola) {
        if (tanda.length && ops.length + item.ops.length > POR_LOTE) break;
        tanda.push(item);
        ops = ops.concat(item.ops);
      }
      if (!ctx.red.enLinea()) { await p.suenoCola.dormir(null); continue; }
      let rechazados;
      try {
        rechazados = await enviarPartiendo(p, ctx, ops);
      } catch (e) {
        if (e.code === 'sesion') { ctx.sesion.caducada(); break; }
        await p.suenoCola.fallo();
        continue;
      }
      p.suenoCola.bien();
      const claves = tanda.map((i) => i.clave);
      try { await ctx.cache.quitarCola(p.uid, claves); } catch { /* sent again: the same write twice changes nothing */ }
      for (const r of rechazados) {
        try { ctx.alRechazo?.(r.op, r.motivo); } catch { /* reported elsewhere */ }
      }
      const items = tanda.map((i) => ({ clave: i.clave, rechazos: rechazados.filter((r) => i.ops.includes(r.op)).map((r) => ({ col: r.op.col, id: r.op.id, motivo: r.motivo })) }));
      resolver(p, items);
      p.avisarOtras?.({ tipo: 'hecho', uid: p.uid, items });
    }
  } finally {
    p.vaciando = false;
  }
}

// Writes confirmed (by this tab or the writing one): no longer this tab's
// pending ones, and their promises settle.
export function resolver(p, items) {
  const cols = new Set();
  for (const { clave: k, rechazos } of items) {
    for (const o of p.mias.get(k) ?? []) cols.add(o.col);
    p.mias.delete(k);
    const w = p.esperas.get(k);
    p.esperas.delete(k);
    if (!w) continue;
    if (rechazos.length) {
      w.mal(errorCon('permission-denied', 'Rechazado: ' + rechazos.map((r) => `${r.col}/${r.id}`).join(', ')));
    } else w.bien();
  }
  if (cols.size) ensuciar(p, cols);
}

// Wakes the queue's loop from its back-off (or its wait for the network).
export function despertarCola(p, ctx) {
  p.suenoCola.bien();
  p.suenoCola.despertar();
  enviarCola(p, ctx);
}
