// The console's pure rules: which window may hand it a token, how an answer
// of the maker's endpoint is read, when the minute refresh runs, and the
// time texts. Nothing here touches the page.

const ENTIDADES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;', '`': '&#96;' };
// Every text drawn comes from outside (support needs no account, error
// reports carry client stacks) while the page holds the maker's token.
export const esc = (x) => String(x ?? '').replace(/[&<>"'`]/g, (c) => ENTIDADES[c]);

// The administration origins are the installation's (its backend serves
// /admin, which frames the console): matched exactly, whole origin.
export function esOrigenAdmin(origen, origenes = []) {
  return typeof origen === 'string' && origen !== '' && origen !== 'null' && origenes.includes(origen);
}

// An answer of the endpoint → { ok, datos } or { ok: false, error }. A body
// that cannot be read fails even with a 2xx: drawing it as empty data would
// show a healthy service that is not there.
export function leerRespuesta(status, texto) {
  let cuerpo;
  try { cuerpo = JSON.parse(texto); } catch { cuerpo = undefined; }
  const objeto = cuerpo !== null && typeof cuerpo === 'object' ? cuerpo : null;
  if (status >= 200 && status < 300) {
    return objeto ? { ok: true, datos: objeto } : { ok: false, error: 'respuesta ilegible' };
  }
  const e = objeto?.error;
  const error = typeof e === 'string' && e ? e : typeof e?.message === 'string' && e.message ? e.message : `HTTP ${status}`;
  return { ok: false, error };
}

export const TOKEN_VIEJO_MS = 40 * 60_000;
export const tokenViejo = (llegada, ahora) => ahora - llegada > TOKEN_VIEJO_MS;

// The minute refresh runs only while seen, signed in and not mid-reply.
export const toca = ({ visible, token, respuesta }) => visible === true && !!token && !String(respuesta ?? '').trim();

export function hace(t, ahora = Date.now()) {
  if (t === null || t === undefined || !Number.isFinite(t)) return '—';
  const m = Math.round((ahora - t) / 60_000);
  if (m < 1) return 'ahora';
  if (m < 60) return `hace ${m} min`;
  if (m < 1440) return `hace ${Math.round(m / 60)} h`;
  return `hace ${Math.round(m / 1440)} d`;
}

const MESES = ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sept', 'oct', 'nov', 'dic'];
export function fecha(t) {
  if (t === null || t === undefined || !Number.isFinite(t)) return '—';
  const d = new Date(t);
  const dos = (n) => String(n).padStart(2, '0');
  return `${d.getDate()} ${MESES[d.getMonth()]} ${dos(d.getHours())}:${dos(d.getMinutes())}`;
}

// The e-mail link of a thread: the address and the subject both encoded, so
// an address holding "?" or "&" cannot add headers or a body to the mail.
export function enlaceCorreo(correo, asunto) {
  return `mailto:${encodeURIComponent(String(correo ?? ''))}?subject=${encodeURIComponent(`Ostrel Brincamo · ${asunto ?? ''}`)}`;
}
