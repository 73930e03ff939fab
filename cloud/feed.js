// The park's change feed: one stream of server-sent events for every
// listened collection, read from a fetch stream and resumed from the last
// change seen. Its loop sleeps on its own wake-up; when the stream opens it
// tells `alConectar` (the queue then sends at once what it holds).
import { errorCon } from './peticiones.js';
import { SERVIDOR, VENTANAS, ponerDocs, desdeDe, ensuciar, todas } from './parque.js';
import { conHolgura } from './dormir.js';

export const SILENCIO_MS = 45_000;
// Opening the feed waits this long for the backend's answer; a proxy that
// takes the request and never forwards it would otherwise hold it for ever.
export const CONECTAR_MS = 10_000;
// After a cut the feed is opened again about a second later (most cuts are
// the network's or a proxy's); when that finds no backend, a cheap probe
// asks about every two seconds whether it is back, and every ten after five
// minutes, so that a backend restarted for an upgrade has its devices back
// within seconds without a down one being flooded by feeds.
export const CORTE_MS = 1000;
export const SONDA_MS = 2000;
export const SONDA_LENTA_MS = 10_000;
export const SONDA_RAPIDA_DURANTE_MS = 5 * 60_000;
export const SONDA_LIMITE_MS = 3000;

// Splits the text read so far into events; gives them and the unfinished rest.
export function leerEventos(texto) {
  const eventos = [];
  let resto = texto;
  let i;
  while ((i = resto.indexOf('\n\n')) >= 0) {
    const bloque = resto.slice(0, i);
    resto = resto.slice(i + 2);
    const ev = { event: 'message', data: '' };
    for (const linea of bloque.split('\n')) {
      if (!linea || linea.startsWith(':')) continue;
      const j = linea.indexOf(':');
      const campo = j < 0 ? linea : linea.slice(0, j);
      const valor = j < 0 ? '' : linea.slice(j + 1).replace(/^ /, '');
      if (campo === 'data') ev.data += (ev.data ? '\n' : '') + valor;
      else if (campo === 'event') ev.event = valor;
      else if (campo === 'id') ev.id = valor;
    }
    if (ev.data) eventos.push(ev);
  }
  return { eventos, resto };
}

// `ctx`: { raiz, pedir, sesion, cache, red, alConectar(p), alCambiarConexion() }.
async function leerFeed(p, ctx) {
  const ventanas = [...VENTANAS].map((c) => {
    const m = desdeDe(p, c);
    return m === null ? null : `${c}:${m}`;
  }).filter(Boolean).join(',');
  const control = new AbortController();
  p.feed = control;
  const q = ventanas ? '?ventanas=' + encodeURIComponent(ventanas) : '';
  let r;
  const limite = setTimeout(() => control.abort(), CONECTAR_MS);
  try {
    r = await ctx.pedir(`${ctx.raiz}/parques/${encodeURIComponent(p.uid)}/cambios${q}`, {
      headers: { authorization: 'Bearer ' + (ctx.sesion.token() ?? ''), ...(p.seq > 0 ? { 'last-event-id': String(p.seq) } : {}) },
      signal: control.signal,
    });
  } catch {
    caido(p, ctx, true);
    return 'red';
  } finally {
    clearTimeout(limite);
  }
  if (r.status === 401) return 'sesion';
  if (!r.ok || !r.body) {
    if (r.status >= 400 && r.status < 500) return 'negado';
    caido(p, ctx, true);
    return 'red';
  }
  caido(p, ctx, false);
  p.fallosTrasSonda = 0;
  p.suenoFeed.bien();
  ctx.alConectar(p);
  const dec = new TextDecoder();
  let resto = '';
  // The backend writes at least a heartbeat every 20 s: a stream silent for
  // longer is dead without having said so (a network that changed under it),
  // and is opened again rather than trusted.
  let mudo = null;
  const vigilar = () => { clearTimeout(mudo); mudo = setTimeout(() => control.abort(), SILENCIO_MS); };
  try {
    const lector = r.body.getReader();
    for (;;) {
      vigilar();
      const { value, done } = await lector.read();
      if (done || p.cerrado) break;
      const leido = leerEventos(resto + dec.decode(value, { stream: true }));
      resto = leido.resto;
      if (leido.eventos.length) await tratarEventos(p, ctx, leido.eventos);
    }
  } catch { /* cut: resumed by the loop */ }
  clearTimeout(mudo);
  return 'cortado';
}

// Whether the backend answers at all: a request it serves without the
// database, that a backend gone leaves unanswered (or its proxy answers 5xx).
async function responde(ctx) {
  const control = new AbortController();
  const limite = setTimeout(() => control.abort(), SONDA_LIMITE_MS);
  try {
    const r = await ctx.pedir(`${ctx.raiz}/vivo`, { method: 'GET', signal: control.signal });
    return r.status < 500;
  } catch {
    return false;
  } finally {
    clearTimeout(limite);
  }
}

// Waits until the backend answers the probe, the loop is woken (a write was
// answered, the network changed) or the park closes.
async function esperarServidor(p, ctx) {
  const desde = Date.now();
  while (!p.cerrado && ctx.red.enLinea()) {
    const ms = Date.now() - desde < SONDA_RAPIDA_DURANTE_MS ? SONDA_MS : SONDA_LENTA_MS;
    if (await p.suenoFeed.dormir(conHolgura(ms))) return;
    if (p.cerrado || !ctx.red.enLinea()) return;
    if (await responde(ctx)) return;
  }
}

function caido(p, ctx, si) {
  if (p.caido === si) return;
  p.caido = si;
  ctx.alCambiarConexion();
}

async function tratarEventos(p, ctx, eventos) {
  const guardar = [];
  let vaciar = false;
  let respondidas = null;
  const cols = new Set();
  for (const ev of eventos) {
    let x;
    try { x = JSON.parse(ev.data); } catch { continue; }
    if (ev.event === 'reinicio') {
      // The backend holds less than this device saw: everything again.
      p.docs.clear();
      p.respondidas.clear();
      p.seq = 0;
      p.alDia = false;
      vaciar = true;
      guardar.length = 0;
      continue;
    }
    if (ev.event === 'cambio' && x && typeof x.col === 'string' && typeof x.id === 'string') {
      const doc = x.borrado ? { col: x.col, id: x.id, borrado: true }
        : x.col === SERVIDOR ? { col: x.col, id: x.id, datos: x.datos ?? {}, actualizado: x.actualizado }
          : { col: x.col, id: x.id, d: String(x.d), t: Number(x.t) || 0, actualizado: x.actualizado };
      for (const c of ponerDocs(p, [doc])) cols.add(c);
      guardar.push(doc);
    }
    if (ev.event === 'aldia') {
      p.alDia = true;
      respondidas = todas(p);
      for (const c of respondidas) { p.respondidas.add(c); cols.add(c); }
    }
    const n = Number(ev.id);
    if (Number.isInteger(n) && n > 0) p.seq = n;
  }
  // While catching up the device reports nothing: the first answer of the
  // backend is the whole park at once, told by `aldia`. The report does not
  // wait for the cache: it is only a copy of what the backend holds.
  if (cols.size && p.alDia) ensuciar(p, cols);
  if (p.lider) {
    try {
      await ctx.cache.guardar(p.uid, { docs: guardar, seq: p.seq, respondidas: respondidas ?? [], vaciar });
    } catch (e) { console.warn('nube: caché', e); }
  }
}

export async function bucleFeed(p, ctx) {
  await p.abierto;
  while (!p.cerrado) {
    if (!ctx.red.enLinea()) { await p.suenoFeed.dormir(null); continue; }
    const r = await leerFeed(p, ctx);
    if (p.cerrado) break;
    if (p.alDia) {
      // Not live any more: every report says so until the feed is back.
      p.alDia = false;
      ensuciar(p, todas(p));
    }
    if (r === 'sesion') { ctx.sesion.caducada(); break; }
    if (r === 'negado') {
      for (const o of p.oyentes) o.mal?.(errorCon('permission-denied'));
      break;
    }
    if (r === 'cortado') {
      await p.suenoFeed.dormir(conHolgura(CORTE_MS));
      continue;
    }
    // No answer, or not a feed: while the backend answers the probe but not
    // the feed, the feed backs off as before; else it waits for the backend.
    if (p.fallosTrasSonda > 0 && await p.suenoFeed.fallo()) continue;
    await esperarServidor(p, ctx);
    p.fallosTrasSonda++;
  }
}
