// The page's error ring and its reports to the maker. The rules (noise, once
// per message and place, at most 16 per page load) are the cloud module's;
// this file gives them the page's version, platform and route.
import { nuevoAnotador } from './nube.js';

// The program's version and platform, set by the start-up.
export const pagina = { version: 'web', plataforma: '' };

const ruta = () => {
  try { return String(globalThis.location?.hash ?? '').slice(0, 40); } catch { return ''; }
};

const anotador = nuevoAnotador({ contexto: () => ({ version: pagina.version, plataforma: pagina.plataforma, ruta: ruta() }) });

// The ring of the last 20 errors, oldest first; it goes with support messages.
export const ERRORES = anotador.errores;

export function anotarError(mensaje, donde = '', pila = '') {
  try { return anotador.anotar(mensaje, donde, pila); } catch { return false; }
}

// The place of an uncaught error: the script file's name, line and column.
export function lugarDe(e) {
  const archivo = String(e?.filename ?? '').split(/[?#]/)[0].split('/').pop() ?? '';
  return `${archivo}:${Number(e?.lineno) || 0}:${Number(e?.colno) || 0}`;
}

// What the frame hands in: an error object, a reason or a text, and a place.
export function informar(err, donde) {
  const mensaje = err instanceof Error ? err.message : typeof err === 'string' ? err : err?.message ?? String(err ?? '');
  anotarError(mensaje, donde, err?.stack ?? '');
}
