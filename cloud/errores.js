// The page's error ring and its reports to the maker: browser noise left
// out, each message and place told once per page load, at most 16 of them,
// with the page's version, platform and route.
import { reportar } from './nube.js';

export const MAX_ANOTADOS = 20;
export const MAX_ENVIADOS = 16;

// Browser noise that says nothing about the program.
export function esRuido(mensaje, donde) {
  const t = (String(mensaje ?? '') + String(donde ?? '')).toLowerCase();
  return t.includes('resizeobserver loop') || t.includes('extension') || /script error\.?$/.test(t);
}

// The ring of recent errors and the reports of one page load. `contexto`
// gives { version, plataforma, ruta } at the moment of the report.
export function nuevoAnotador({ enviar = reportar, ahora = Date.now, contexto = () => ({}) } = {}) {
  const errores = [];
  const enviados = new Set();
  function anotar(mensaje, donde = '', pila = '') {
    const m = String(mensaje ?? '').slice(0, 300);
    if (!m) return false;
    const lugar = String(donde ?? '');
    if (esRuido(m, lugar)) return false;
    errores.push({ mensaje: m, donde: lugar, en: ahora() });
    if (errores.length > MAX_ANOTADOS) errores.shift();
    const clave = m + '|' + lugar;
    if (enviados.has(clave) || enviados.size >= MAX_ENVIADOS) return false;
    enviados.add(clave);
    const c = contexto();
    enviar({
      mensaje: m,
      donde: lugar,
      pila: String(pila ?? '').slice(0, 1500),
      version: String(c.version ?? ''),
      plataforma: String(c.plataforma ?? ''),
      ruta: String(c.ruta ?? '').slice(0, 40),
    });
    return true;
  }
  return { errores, enviados, anotar };
}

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
