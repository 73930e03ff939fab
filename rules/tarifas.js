// Money arithmetic shared by every screen: time tariffs, ticket totals with
// their VAT breakdown, the cash-up and the display of euros. Integer cents,
// prices with VAT included; no page, no state, no timers.

// Nearest integer with exact halves upwards (2.5 → 3, −2.5 → −2). The float
// noise of a product of cents (1234.4999999999998) is dropped first, so a
// typed 12,345 € is 1235 cents and not 1234.
export function redondear(x) {
  const n = Number(x);
  if (!Number.isFinite(n)) return n;
  // A whole number has no noise, and 15 digits would change one of 16 or more.
  if (Number.isInteger(n)) return n === 0 ? 0 : n;
  const r = Math.round(Number(n.toPrecision(15)));
  return r === 0 ? 0 : r;
}

// Local calendar day as yyyy-mm-dd (never the UTC day).
export function diaLocal(d) {
  const m = String(d.getMonth() + 1).padStart(2, '0');
  const dd = String(d.getDate()).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${m}-${dd}`;
}

// Weekend tariff on Saturdays, Sundays and the listed holidays.
export function tarifaParaFecha(fecha, tarifas, festivos = []) {
  const d = fecha instanceof Date ? fecha : new Date(fecha);
  const dia = d.getDay();
  if (dia === 0 || dia === 6) return tarifas.finde;
  if (Array.isArray(festivos) && festivos.includes(diaLocal(d))) return tarifas.finde;
  return tarifas.laborable;
}

// Chargeable minutes: whole minutes minus the courtesy, never below 0.
function cobrables(minutos, tarifa) {
  return Math.max(0, Math.floor(minutos) - (tarifa?.cortesia || 0));
}

// The steps and the extra block as the rules read them. A tariff without
// steps or with an extra block under 1 minute (a damaged snapshot or cloud
// document) must not break every clock tick: it reads as no steps (a stay
// is in extra time from minute 0) and blocks of 1 minute, as the editor
// would have stored.
const SIN_TRAMO = { hasta: 0, precio: 0 };
function escalones(tarifa) {
  const tramos = Array.isArray(tarifa?.tramos) ? tarifa.tramos : [];
  const cada = Number(tarifa?.extraCada);
  return { tramos, ult: tramos.at(-1) ?? SIN_TRAMO, cada: Number.isFinite(cada) && cada >= 1 ? cada : 1 };
}

// Price in cents of a stay; a step covers stays up to and including `hasta`.
export function precioEstancia(minutos, tarifa) {
  const m = cobrables(minutos, tarifa);
  const { tramos, ult, cada } = escalones(tarifa);
  let precio;
  for (let i = 0; i < tramos.length; i++) {
    if (tramos[i].hasta >= m) { precio = tramos[i].precio; break; }
  }
  if (precio === undefined) {
    precio = ult.precio + Math.ceil((m - ult.hasta) / cada) * (tarifa?.extraPrecio || 0);
  }
  const minimo = tarifa?.minimo || 0;
  if (precio < minimo) precio = minimo;
  if (tarifa?.maximo > 0 && precio > tarifa.maximo) precio = tarifa.maximo;
  return precio;
}

// Minutes until the price goes up; at exactly `hasta` the countdown already
// shows the whole next step, so it is never 0.
export function minutosHastaSiguienteTramo(minutos, tarifa) {
  const m = cobrables(minutos, tarifa);
  const { tramos, ult, cada } = escalones(tarifa);
  for (let i = 0; i < tramos.length; i++) {
    if (tramos[i].hasta > m) return tramos[i].hasta - m;
  }
  return cada - ((m - ult.hasta) % cada);
}

// A minutes voucher pays first: { minutosACobrar, bonoRestante }.
export function aplicarBono(minutos, bonoMinutos) {
  const m = Math.floor(minutos);
  const usa = Math.min(Math.max(0, m), Math.max(0, bonoMinutos));
  return { minutosACobrar: m - usa, bonoRestante: bonoMinutos - usa };
}

// { total, desglose }: VAT per rate on the rate's whole gross, rates ascending;
// the quota is the remainder so base + quota is the gross exactly.
export function totalTicket(lineas) {
  let total = 0;
  const bruto = new Map();
  for (const l of lineas) {
    const importe = l.precio * l.cantidad;
    const iva = Number(l.iva) || 0;
    total += importe;
    bruto.set(iva, (bruto.get(iva) || 0) + importe);
  }
  const desglose = [...bruto.keys()].sort((a, b) => a - b).map((iva) => {
    const g = bruto.get(iva);
    const base = redondear((g * 100) / (100 + iva));
    return { iva, base, cuota: g - base };
  });
  return { total, desglose };
}

// Expected cash of the till and the difference (negative when cash is missing).
export function cierreCaja({ fondoInicial, ventasEfectivo, retiradas = 0 }, contado) {
  const esperado = fondoInicial + ventasEfectivo - retiradas;
  return { esperado, contado, descuadre: contado - esperado };
}

// es-ES: decimal comma, a point between thousands only from five whole digits
// (1234,56 € but 12.345,67 €), U+2212 before negatives. Written by hand so the
// shell's web view and Node give the same text whatever their ICU data. A
// stored amount too large for exact cents (only a damaged record holds one:
// every field refuses it) is written with all the digits it holds, never in
// exponent notation.
export function euros(cent) {
  let n = Number(cent);
  if (!Number.isFinite(n)) n = 0;
  const abs = redondear(Math.abs(n));
  let entero;
  let dec;
  if (abs <= Number.MAX_SAFE_INTEGER) {
    entero = String(Math.floor(abs / 100));
    dec = String(abs % 100).padStart(2, '0');
  } else {
    const b = BigInt(abs);
    entero = String(b / 100n);
    dec = String(b % 100n).padStart(2, '0');
  }
  const grupos = entero.length >= 5 ? entero.replace(/\B(?=(\d{3})+$)/g, '.') : entero;
  return `${n < 0 && abs > 0 ? '\u2212' : ''}${grupos},${dec} €`;
}

// Euros as typed → integer cents, NaN when it does not start with a number.
// With a comma, points before it group thousands ("1.234,50" is 123450).
export function centimos(v) {
  let t = String(v ?? '').trimStart();
  const coma = t.indexOf(',');
  if (coma >= 0) t = t.slice(0, coma).replace(/\./g, '') + '.' + t.slice(coma + 1);
  const m = /^[+-]?(\d+\.?\d*|\.\d+)/.exec(t);
  return m ? redondear(Number(m[0]) * 100) : NaN;
}
