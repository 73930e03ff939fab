// The booking page's small pure pieces: its escaper, the amounts and dates as
// a family reads them, the checks on what the backend's answers may put into
// the page. No page here, so Node tests load them.
import { ERRORES_RESERVA } from './reservas.js';

export const GENERICO = 'No se ha podido. Inténtalo de nuevo.';
export const COLOR = '#ff5b3d';

const ENTIDADES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export const esc = (v) => String(v ?? '').replace(/[&<>"']/g, (c) => ENTIDADES[c]);

// Whole euros when exact, else two decimals: 1500 → "15 €", 1550 → "15,50 €".
export function precio(c) {
  const n = Number(c) || 0;
  const dec = n % 100 === 0 ? 0 : 2;
  return (n / 100).toLocaleString('es-ES', { minimumFractionDigits: dec, maximumFractionDigits: dec }) + ' €';
}

// "sábado, 21 de noviembre"; the day at noon so no zone moves it.
export function fechaLarga(dia) {
  return new Date(`${dia}T12:00:00`).toLocaleDateString('es-ES', { weekday: 'long', day: 'numeric', month: 'long' });
}

// Only "#" and six hex digits reach the page's style.
export const colorSeguro = (c) => (/^#[0-9a-fA-F]{6}$/.test(c ?? '') ? c : COLOR);

export const digitos = (t) => (String(t).match(/\d/g) || []).length;

// The family's text for the backend's refusal.
export function textoError(clave) {
  if (typeof clave === 'string' && ERRORES_RESERVA[clave]) return ERRORES_RESERVA[clave];
  if (clave === 'demasiados') return 'Demasiados intentos. Espera un minuto.';
  return GENERICO;
}

// The checkout address is followed only to the payment service's own https
// checkout or to the backend's local stand-in (`base`, the backend's
// functions address): an answer cannot send a family anywhere else.
export function pagoSeguro(url, base) {
  let u;
  try { u = new URL(url); } catch { return null; }
  if (u.protocol === 'https:' && u.hostname === 'checkout.stripe.com' && !u.username && !u.password) return u.href;
  const propio = new URL(base);
  if (u.origin === propio.origin && u.pathname.startsWith('/pago-local/')) return u.href;
  return null;
}

// What a package costs, when it says nothing of what it includes.
export function textoPrecio(p) {
  const partes = [];
  if (Number(p.fijo) > 0) partes.push(precio(p.fijo));
  if (Number(p.precio) > 0) partes.push(`${precio(p.precio)}/niño`);
  return partes.join(' + ') + (Number(p.minimo) > 0 ? ` · mínimo ${esc(p.minimo)} niños` : '');
}

// [year, month from 0] of the calendar's page `offset` months after the day
// `desde` ("2026-11-21").
export function mesDe(desde, offset) {
  const y = Number(desde.slice(0, 4));
  const m = Number(desde.slice(5, 7)) - 1 + offset;
  return [y + Math.floor(m / 12), ((m % 12) + 12) % 12];
}
