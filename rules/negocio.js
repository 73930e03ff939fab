// Business rules that are not screens: mixed payments and change, sums by
// payment method, café stock movements, kitchen lines, Code 128 barcodes,
// staff PINs and roles, WhatsApp numbers and CSV text. Integer cents.
import { redondear } from './tarifas.js';
import { fnv1a } from './huella.js';

// ---------------------------------------------------------------- payments

// Methods that can make up a mixed payment, in the order of its parts.
export const METODOS = Object.freeze(['efectivo', 'tarjeta', 'bizum']);

// A typed amount in cents: rounded, halves up; unreadable counts 0.
function leer(v) {
  const n = redondear(Number(v));
  return Number.isFinite(n) ? n : 0;
}

// { ok, suma, falta, partes }: parts below 0 count 0; only non-zero parts
// are kept; a mixed payment of nothing is never right.
export function repartoMixto(total, partes) {
  const dadas = partes && typeof partes === 'object' ? partes : {};
  const limpias = {};
  let suma = 0;
  for (const m of METODOS) {
    const v = Math.max(0, Object.hasOwn(dadas, m) ? leer(dadas[m]) : 0);
    if (v > 0) limpias[m] = v;
    suma += v;
  }
  return { ok: suma === total && total > 0, suma, falta: total - suma, partes: limpias };
}

// Change in cents, or null when the money given does not reach the total.
export function cambio(total, entregado) {
  const dado = leer(entregado);
  return dado >= total ? dado - total : null;
}

// Adds to a key of a plain object; a method named like a built-in
// ("__proto__", "constructor") still becomes a key of its own.
function sumar(t, clave, v) {
  const n = Number(v) || 0;
  if (Object.hasOwn(t, clave)) t[clave] += n;
  else Object.defineProperty(t, clave, { value: n, writable: true, enumerable: true, configurable: true });
}

// Totals by method: efectivo, tarjeta, bizum and online always present, then
// any other method found; a mixed sale is split into its parts.
export function sumarPorMetodo(ventas) {
  const t = { efectivo: 0, tarjeta: 0, bizum: 0, online: 0 };
  for (const v of ventas || []) {
    if (!v) continue;
    if (v.metodo === 'mixto') {
      const p = v.partes && typeof v.partes === 'object' ? v.partes : {};
      for (const m of Object.keys(p)) sumar(t, m, p[m]);
    } else {
      sumar(t, String(v.metodo), v.total);
    }
  }
  return t;
}

// ---------------------------------------------------------------- stock

const MAX_MOVS = 40;

// Records a movement (does not change the stock count); keeps the last 40.
export function anotarMov(p, cant, motivo, en = Date.now()) {
  if (!Array.isArray(p.movs)) p.movs = [];
  p.movs.push({ en, cant, motivo });
  if (p.movs.length > MAX_MOVS) p.movs.splice(0, p.movs.length - MAX_MOVS);
}

// First product of each name, as every lookup by name takes the first.
function porNombre(productos) {
  const mapa = new Map();
  for (const p of productos || []) if (p && !mapa.has(p.nombre)) mapa.set(p.nombre, p);
  return mapa;
}

const nombreDe = (l) => (l.base != null && l.base !== '' ? l.base : l.nombre);

// Moves the stock of the lines' products and of their menu parts; untracked
// stock (null or absent) is left alone. Returns the products now at or below
// their minimum, in the order they got there.
export function moverStock(productos, lineas, signo = -1, motivo = 'venta', en = Date.now()) {
  const mapa = porNombre(productos);
  const bajos = [];
  for (const l of lineas || []) {
    if (!l) continue;
    const nombres = [nombreDe(l), ...(Array.isArray(l.partes) ? l.partes : [])];
    // An unreadable quantity moves nothing: a NaN stock would be saved as null,
    // which reads as "not tracked".
    const cant = signo * (Number(l.cantidad) || 0) || 0;
    for (const n of nombres) {
      const p = mapa.get(n);
      if (!p || p.stock == null) continue;
      p.stock += cant;
      anotarMov(p, cant, motivo, en);
      if (p.stock <= (p.minimo || 0) && !bajos.includes(p)) bajos.push(p);
    }
  }
  return bajos;
}

// Kitchen lines: each menu part that goes to the kitchen (with `de`), or the
// full line (with its extras) when its product goes to the kitchen.
export function lineasCocina(lineas, productos) {
  const mapa = porNombre(productos);
  const fuera = [];
  for (const l of lineas || []) {
    if (!l) continue;
    if (Array.isArray(l.partes) && l.partes.length > 0) {
      for (const parte of l.partes) {
        if (mapa.get(parte)?.cocina) fuera.push({ nombre: parte, cantidad: l.cantidad, de: nombreDe(l) });
      }
    } else if (mapa.get(nombreDe(l))?.cocina) {
      fuera.push({ nombre: l.nombre, cantidad: l.cantidad });
    }
  }
  return fuera;
}

// Next state of a kitchen order; `entregada` has none.
export const SIGUE = Object.freeze({ nueva: 'preparando', preparando: 'lista', lista: 'entregada' });

// ---------------------------------------------------------------- Code 128

// Bar and space widths of the symbol values 0–105 (104 is Start B).
const PATRONES = [
  '212222', '222122', '222221', '121223', '121322', '131222', '122213', '122312', '132212', '221213',
  '221312', '231212', '112232', '122132', '122231', '113222', '123122', '123221', '223211', '221132',
  '221231', '213212', '223112', '312131', '311222', '321122', '321221', '312212', '322112', '322211',
  '212123', '212321', '232121', '111323', '131123', '131321', '112313', '132113', '132311', '211313',
  '231113', '231311', '112133', '112331', '132131', '113123', '113321', '133121', '313121', '211331',
  '231131', '213113', '213311', '213131', '311123', '311321', '331121', '312113', '312311', '332111',
  '314111', '221411', '431111', '111224', '111422', '121124', '121421', '141122', '141221', '112214',
  '112412', '122114', '122411', '142112', '142211', '241211', '221114', '413111', '241112', '134111',
  '111242', '121142', '121241', '114212', '124112', '124211', '411212', '421112', '421211', '212141',
  '214121', '412121', '111143', '111341', '131141', '114113', '114311', '411113', '411311', '113141',
  '114131', '311141', '411131', '211412', '211214', '211232',
];
export const CODE128_PATRONES = Object.freeze(PATRONES);
export const CODE128_STOP = '2331112';
const START_B = 104;

// Symbol values of a text in code set B: Start B, the characters, the check.
export function code128Valores(texto) {
  const t = String(texto);
  const valores = [START_B];
  let suma = START_B;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c < 32 || c > 126) throw new Error('Code 128 B solo admite ASCII imprimible');
    valores.push(c - 32);
    suma += (c - 32) * (i + 1);
  }
  valores.push(suma % 103);
  return valores;
}

// Width string: one digit (1–4 modules) per element, bar first.
export function code128(texto) {
  return code128Valores(texto).map((v) => PATRONES[v]).join('') + CODE128_STOP;
}

// The barcode as one SVG image with quiet zones of 10 modules each side.
export function code128Svg(texto, alto = 40) {
  const anchos = code128(texto);
  let x = 10;
  let barras = '';
  for (let i = 0; i < anchos.length; i++) {
    const w = anchos.charCodeAt(i) - 48;
    if (i % 2 === 0) barras += `<rect x="${x}" y="0" width="${w}" height="${alto}"/>`;
    x += w;
  }
  const etiqueta = 'Código ' + String(texto).replace(/[<>&"]/g, '');
  return `<svg xmlns="http://www.w3.org/2000/svg" class="barras-128" role="img" aria-label="${etiqueta}"`
    + ` viewBox="0 0 ${x + 10} ${alto}" preserveAspectRatio="none" shape-rendering="crispEdges">${barras}</svg>`;
}

// ---------------------------------------------------------------- staff

// Roles by identifier, in the order offered when staff are added.
// `secciones` null means every section.
export const PAPELES = Object.freeze({
  duena: Object.freeze({ nombre: 'Dueña o encargado', secciones: null }),
  caja: Object.freeze({
    nombre: 'Caja',
    secciones: Object.freeze(['hoy', 'mostrador', 'entradas', 'fiestas', 'cafeteria', 'cocina', 'familias', 'caja']),
  }),
  monitor: Object.freeze({
    nombre: 'Monitor',
    secciones: Object.freeze(['hoy', 'mostrador', 'entradas', 'fiestas', 'familias']),
    sinCobrar: true,
  }),
  cocina: Object.freeze({ nombre: 'Cocina', secciones: Object.freeze(['cocina']), sinCobrar: true }),
});

// No role at all (nobody on shift, or no staff) sees everything; a role
// identifier that is not a known role sees nothing, and neither does an empty
// one: a member saved without a role must not get the owner's rights.
export function puedeVer(papel, seccion) {
  if (papel == null) return true;
  if (typeof papel !== 'string' || !Object.hasOwn(PAPELES, papel)) return false;
  const lista = PAPELES[papel].secciones;
  return !lista || lista.includes(seccion);
}

// Fixed for every park and version: changing it voids every fingerprint of
// the first form.
export const SAL_FIJA = 'brin-pin-v1';

// The first form of a PIN's fingerprint: FNV-1a (32 bits) of "sal:pin:<fixed>",
// unsigned, base 36. Only read now: with ten thousand PINs and the fixed text
// in the page, every PIN of a stored list came back at once.
export function huellaPin(pin, sal) {
  return fnv1a(`${sal}:${pin}:${SAL_FIJA}`).toString(36);
}

// The fingerprint written now: PBKDF2-SHA-256 of the PIN with a random salt of
// the member's own, written as "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64url), so the cost and the algorithm can change
// later and the old ones still read. The iterations make one try cost about
// 50 ms on the park's computer: a stored list gives its PINs back only one
// member and one try at a time.
export const ALGORITMO_PIN = 'pbkdf2-sha256';
export const ITERACIONES_PIN = 200000;
const BYTES_SAL = 16;
const BITS_HASH = 256;
// Beyond this a stored fingerprint is not worked out at all: a forged
// figure must not hang the page.
const MAX_ITERACIONES = 5000000;

const b64 = (bytes) => {
  let t = '';
  for (const b of bytes) t += String.fromCharCode(b);
  return btoa(t).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const deB64 = (texto) => {
  const t = atob(texto.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(t, (c) => c.charCodeAt(0));
};

async function derivar(pin, sal, iteraciones) {
  const sutil = globalThis.crypto.subtle;
  const clave = await sutil.importKey('raw', new TextEncoder().encode(String(pin)), 'PBKDF2', false, ['deriveBits']);
  const bits = await sutil.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: sal, iterations: iteraciones }, clave, BITS_HASH);
  return new Uint8Array(bits);
}

// A new fingerprint of `pin` (a fresh salt every time).
export async function huellaNueva(pin, { iteraciones = ITERACIONES_PIN } = {}) {
  const sal = globalThis.crypto.getRandomValues(new Uint8Array(BYTES_SAL));
  const hash = await derivar(pin, sal, iteraciones);
  return `${ALGORITMO_PIN}$${iteraciones}$${b64(sal)}$${b64(hash)}`;
}

const FORMA = /^pbkdf2-sha256\$([1-9][0-9]{0,8})\$([A-Za-z0-9_-]{16,})\$([A-Za-z0-9_-]{43})$/;

// Does `pin` open `huella`, the stored fingerprint of member `id`? Reads both
// forms. `mejorar` says the stored one should be written again in the form of
// today (the first form, or fewer iterations than now).
export async function comprobarPin(pin, id, huella) {
  if (typeof huella !== 'string' || !pinValido(pin)) return { ok: false, mejorar: false };
  const f = FORMA.exec(huella);
  if (!f) {
    const ok = /^[0-9a-z]{1,7}$/.test(huella) && huella === huellaPin(pin, id);
    return { ok, mejorar: ok };
  }
  const iteraciones = Number(f[1]);
  if (iteraciones > MAX_ITERACIONES) return { ok: false, mejorar: false };
  let sal;
  let esperado;
  try { sal = deB64(f[2]); esperado = deB64(f[3]); } catch { return { ok: false, mejorar: false }; }
  const hash = await derivar(pin, sal, iteraciones);
  let dif = hash.length ^ esperado.length;
  for (let i = 0; i < hash.length; i++) dif |= hash[i] ^ (esperado[i] ?? 0);
  const ok = dif === 0;
  return { ok, mejorar: ok && iteraciones < ITERACIONES_PIN };
}

// ---- waiting after wrong PINs

// Five wrong PINs in a row are free; then each further try waits 30 s,
// doubling with every wrong one, up to 15 minutes: slow enough that guessing
// ten thousand PINs takes days, and never a lock for good.
export const FALLOS_LIBRES = 5;
export const ESPERA_PIN_MS = 30000;
export const ESPERA_MAX_MS = 15 * 60000;

export function esperaTrasFallos(fallos) {
  const n = Number.isInteger(fallos) ? fallos : 0;
  if (n < FALLOS_LIBRES) return 0;
  return Math.min(ESPERA_MAX_MS, ESPERA_PIN_MS * 2 ** Math.min(n - FALLOS_LIBRES, 20));
}

// A device's wrong PINs are counted per member, as { id: { n, hasta } }: n
// wrong PINs in a row on that member and the time before which the next try
// on them waits. Only that member's right PIN clears that count, so typing
// one's own PIN between tries on somebody else's does not start them again.
// Kept as a Map (member ids come from synced data).

// The counts in a stored text; anything that is not a count is left out.
export function fallosPin(texto) {
  const fallos = new Map();
  let x = null;
  try { x = JSON.parse(texto ?? 'null'); } catch { x = null; }
  if (!x || typeof x !== 'object' || Array.isArray(x)) return fallos;
  for (const [id, f] of Object.entries(x)) {
    if (Number.isInteger(f?.n) && f.n > 0 && Number.isFinite(f?.hasta)) fallos.set(id, { n: f.n, hasta: f.hasta });
  }
  return fallos;
}

export const textoFallosPin = (fallos) => (fallos.size ? JSON.stringify(Object.fromEntries(fallos)) : null);

// The counts with no wait ending later than its count gives from `ahora`, and
// whether any end moved. Kept so: once the clock is set back, the capped end
// is the one that counts down, instead of a full wait worked out again at
// every read.
export function acotarFallosPin(fallos, ahora) {
  let movido = false;
  const out = new Map();
  for (const [id, f] of fallos) {
    const tope = ahora + esperaTrasFallos(f.n);
    if (f.hasta > tope) movido = true;
    out.set(id, { n: f.n, hasta: Math.min(f.hasta, tope) });
  }
  return { fallos: out, movido };
}

// Milliseconds before member `id` may try again.
export function esperaDe(fallos, id, ahora) {
  const f = fallos.get(id);
  return f ? Math.max(0, Math.min(f.hasta, ahora + esperaTrasFallos(f.n)) - ahora) : 0;
}

// One more wrong PIN on member `id`.
export function conFalloPin(fallos, id, ahora) {
  const n = (fallos.get(id)?.n ?? 0) + 1;
  return new Map(fallos).set(id, { n, hasta: ahora + esperaTrasFallos(n) });
}

// "m:ss" of a wait still to run, rounded up to the second.
export function cuentaAtras(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// Exactly four ASCII digits.
export function pinValido(pin) {
  return /^[0-9]{4}$/.test(String(pin));
}

// ---------------------------------------------------------------- outside

// Number for a WhatsApp link (Spanish 9 digits get 34), or null.
export function telWa(tel) {
  let d = String(tel ?? '').replace(/[^0-9]/g, '');
  if (d.startsWith('00')) d = d.slice(2);
  if (d.length === 9) d = '34' + d;
  return d.length >= 11 && d.length <= 15 ? d : null;
}

// A plain amount or number ("-3,00", "+12.5", "-1.234,50") is not a formula.
const NUMERO = /^[-+]?(?:\d+(?:[.,]\d+)*|[.,]\d+)$/;

function celda(v) {
  if (v == null) return '';
  let t = String(v);
  // Text that a spreadsheet would run as a formula is kept as text; a leading
  // tab or CR is stripped by some spreadsheets, which then see the formula
  // behind it. Tabs and CRs with no formula behind them (a bare CR) need no
  // mark: the quotes below keep a CR.
  if (typeof v !== 'number' && /^[\t\r]*[=+\-@]/.test(t) && !NUMERO.test(t)) t = "'" + t;
  // A bare CR ends a row too, so it is quoted like LF.
  return /[;"\n\r]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

// CSV for a Spanish spreadsheet: ";" between cells, CR LF between rows,
// starting with a byte-order mark.
export function csv(filas) {
  return '\uFEFF' + (filas || []).map((f) => (Array.isArray(f) ? f.map(celda).join(';') : '')).join('\r\n');
}
