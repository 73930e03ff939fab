// The one reader of every amount and count that staff type: the text must be
// a plain number (digits, a sign, a decimal comma or point; thousands points
// only before a comma; a trailing "€" on amounts) and lie within its field's
// bounds. "1e9", "0x10" or "Infinity" are no plain number, and a huge one is
// out of bounds before it can reach a record: every value read is a safe
// integer (cents or units), so sums and prices stay exact.
import { euros, redondear } from './tarifas.js';

// What the reader needs of a field: its label for the refusal, its bounds
// (cents for amounts, units for counts) and whether it holds euros.
// A count with `redondea` takes decimals to the nearest whole number (halves
// up) instead of refusing them.
const importe = (etiqueta, min, max) => Object.freeze({ etiqueta, min, max, dinero: true });
const cuenta = (etiqueta, min, max, redondea = false) => Object.freeze({ etiqueta, min, max, dinero: false, redondea });

const MIL_EUROS = 100_000;
const DIEZ_MIL_EUROS = 1_000_000;
const CIEN_MIL_EUROS = 10_000_000;

// Every field of the screens that takes an amount or a count. The bounds are
// what a play park can mean, with room to spare; they keep each record far
// from the largest exact integer even when many are added up.
export const CAMPOS = Object.freeze({
  // Money taken or counted at the desk.
  fondo: importe('Fondo al abrir', 0, CIEN_MIL_EUROS),
  contado: importe('Efectivo contado', 0, CIEN_MIL_EUROS),
  senal: importe('Señal', 0, CIEN_MIL_EUROS),
  pagoFiesta: importe('Importe', 0, CIEN_MIL_EUROS),
  pagoCamp: importe('Importe', 0, CIEN_MIL_EUROS),
  pagaAhora: importe('Paga ahora', 0, CIEN_MIL_EUROS),
  entregado: importe('Te da', 0, CIEN_MIL_EUROS),
  // Prices.
  precioCamp: importe('Precio', 0, DIEZ_MIL_EUROS),
  precioProducto: importe('Precio', 0, MIL_EUROS),
  precioExtra: importe('Precio del extra', 0, MIL_EUROS),
  precioPaquete: importe('Precio del paquete', 0, DIEZ_MIL_EUROS),
  fijoPaquete: importe('Precio fijo', 0, DIEZ_MIL_EUROS),
  semiPaquete: importe('Media tarifa', 0, DIEZ_MIL_EUROS),
  precioTarifa: importe('Importe', 0, MIL_EUROS),
  senalWeb: importe('Señal', 0, MIL_EUROS),
  // Counts.
  plazas: cuenta('Plazas', 0, 500),
  ninos: cuenta('Niños', 0, 200),
  semi: cuenta('Media tarifa', 0, 200),
  confirmados: cuenta('Confirmados', 0, 200),
  edad: cuenta('Edad', 0, 99),
  stock: cuenta('Stock', -99_999, 99_999),
  minimoStock: cuenta('Mínimo', 0, 99_999),
  pedir: cuenta('Se piden normalmente', 0, 9_999),
  cantidadPedido: cuenta('Cantidad', 0, 9_999),
  unidades: cuenta('Unidades', -99_999, 99_999),
  aforo: cuenta('Aforo', 1, 10_000),
  capacidad: cuenta('Capacidad', 0, 1_000),
  mesas: cuenta('Mesas', 0, 60),
  ninosPaquete: cuenta('Niños del paquete', 0, 200),
  puntos: cuenta('Puntos', 0, 100_000),
  bonoDias: cuenta('Bono: días', 0, 1_000),
  bonoEntradas: cuenta('Bono: entradas', 0, 1_000),
  bonoMin: cuenta('Bono: minutos', 0, 100_000),
  // The tariff's minutes: courtesy, the end of a step, an extra block.
  minutos: cuenta('Minutos', 0, 1_440, true),
  antelacion: cuenta('Con días de antelación', 0, 60),
  diasVista: cuenta('Hasta días vista', 7, 365),
});

// A count as people read it: a point between thousands from five digits on,
// like euros, and U+2212 before negatives.
export function cifra(n) {
  const a = String(Math.abs(n));
  const grupos = a.length >= 5 ? a.replace(/\B(?=(\d{3})+$)/g, '.') : a;
  return (n < 0 ? '\u2212' : '') + grupos;
}

// The noun for a count: singular for one, plural otherwise. For a count drawn
// apart from its noun (a bold figure); `contar` writes both.
export const segun = (n, uno, varios) => (n === 1 ? uno : varios);

// A count with its noun in singular or plural: "1 día", "5 días".
export const contar = (n, uno, varios) => `${cifra(n)} ${segun(n, uno, varios)}`;

const PLANO = /^[+-]?(?:\d+\.?\d*|\.\d+)$/;

// The number a plain text writes, or NaN. With a comma, points before it group
// thousands ("1.234,50"); without one, a point is the decimal point, as
// `centimos` reads it.
function numeroPlano(t) {
  const coma = t.indexOf(',');
  const n = coma >= 0 ? t.slice(0, coma).replace(/\.(?=\d{3}(?:\.|$))/g, '') + '.' + t.slice(coma + 1) : t;
  return PLANO.test(n) ? Number(n) : NaN;
}

// Reads a typed value for a field of CAMPOS: { valor } in cents or units,
// or { error } in Spanish. An empty text is { valor: siVacio } for a field
// where empty means something (0, none); without `siVacio` it is refused and
// also says { vacio: true }, for a field that leaves its value as it was.
export function leerCifra(texto, campo, siVacio) {
  const { etiqueta, min, max, dinero, redondea } = campo;
  let t = String(texto ?? '').trim();
  if (dinero) t = t.replace(/\s*€$/, '');
  const que = dinero ? 'un importe' : 'un número';
  if (t === '') return siVacio === undefined ? { vacio: true, error: `${etiqueta}: escribe ${que}` } : { valor: siVacio };
  const n = numeroPlano(t);
  if (!Number.isFinite(n)) {
    return { error: `${etiqueta}: escribe solo cifras${dinero ? ' y la coma, como 12,50' : ', como 12'}` };
  }
  // "1.000" in a count is a thousand written with its point, never the 1 that
  // the point as decimal would make of it (a decimal count is refused anyway).
  if (!dinero && !t.includes(',') && /\.\d{3}$/.test(t)) return { error: `${etiqueta}: escribe solo cifras, como 12` };
  if (!dinero && !redondea && !Number.isInteger(n)) return { error: `${etiqueta}: escribe un número entero` };
  const valor = redondear(dinero ? n * 100 : n);
  if (!(valor >= min && valor <= max)) {
    const f = dinero ? euros : cifra;
    return { error: `${etiqueta}: escribe ${que} entre ${f(min)} y ${f(max)}` };
  }
  return { valor };
}

// The value read, or NaN when the field refuses the text (empty included).
export function cifraEn(texto, campo) {
  const r = leerCifra(texto, campo);
  return r.error ? NaN : r.valor;
}
