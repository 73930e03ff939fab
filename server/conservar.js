// How long the browser may keep a file of app/ without asking again. The
// main page names its scripts, style sheet, fonts and images by the hash of
// their bytes (`?v=`, tools/build.mjs): a file asked for by the hash of what
// is sent is kept for good, as that address can never stand for other
// bytes; anything else (the pages, a file asked for by another address or by
// the hash of an earlier build) is asked for again at every use.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

export const PARA_SIEMPRE = 'public, max-age=31536000, immutable';
export const PREGUNTAR = 'no-cache';

// The same hash the build writes into the addresses.
export const huellaContenido = (datos) => createHash('sha256').update(datos).digest('hex').slice(0, 16);

// Per file, the hash of its bytes as of its size and modification time.
const vistas = new Map();

function huellaDe(fichero, stat) {
  const v = vistas.get(fichero);
  if (v && stat && v.mtimeMs === stat.mtimeMs && v.size === stat.size) return v.h;
  let h;
  try { h = huellaContenido(readFileSync(fichero)); } catch { return null; }
  if (stat) vistas.set(fichero, { mtimeMs: stat.mtimeMs, size: stat.size, h });
  return h;
}

// The cache-control of a served file, for the address it was asked by.
export function cacheDeFichero(fichero, direccion, stat) {
  const i = String(direccion ?? '').indexOf('?');
  if (i < 0) return PREGUNTAR;
  const pedida = new URLSearchParams(String(direccion).slice(i + 1)).get('v');
  if (!pedida || !/^[0-9a-f]{16}$/.test(pedida)) return PREGUNTAR;
  return huellaDe(fichero, stat) === pedida ? PARA_SIEMPRE : PREGUNTAR;
}
