// Party rules: prices, packages, names, payments on account, shifts and weeks.
// Pure functions over plain records; no page, no program state. The public
// booking page and the server side import this file too.
import { redondear, diaLocal } from '../rules/tarifas.js';

// Whole part of a count; not a number counts 0, never below 0.
export function entero(x) {
  const n = Math.trunc(Number(x));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// Cents of an optional package field; absent or not a number counts 0.
function cents(x) {
  const n = Number(x);
  return Number.isFinite(n) ? n : 0;
}

// Price in cents without café extras. The minimum applies to full-rate children only.
export function precioFiesta(f, paq) {
  if (!f || !paq) return 0;
  const ninos = entero(f.ninos);
  const semi = entero(f.semi);
  const cobrados = Math.max(ninos, entero(paq.minimo));
  return cents(paq.fijo) + cobrados * cents(paq.precio) + semi * cents(paq.semi);
}

// Whether n children lie in the package's range; `hasta` 0 or absent means no upper bound.
export function cabe(paq, n) {
  if (!paq) return false;
  const desde = Number(paq.desde) || 0;
  const hasta = Number(paq.hasta) || 0;
  return n >= desde && (hasta === 0 || n <= hasta);
}

// The package that applies to n children: a grouped package that does not fit
// gives way to the first of its group (catalogue order) that does.
export function tarifaPara(paquetes, actual, n) {
  const lista = Array.isArray(paquetes) ? paquetes : [];
  const p = lista.find((q) => q && q.id === actual);
  if (!p || !p.grupo || cabe(p, n)) return actual;
  const otro = lista.find((q) => q && q.grupo === p.grupo && cabe(q, n));
  return otro ? otro.id : actual;
}

const nombreDe = (c) => String(c?.nombre ?? '').trim();

// Birthday children with a name; older records give one child from `cumple` and `edad`.
export function cumpleaneros(f) {
  const lista = Array.isArray(f?.cumpleaneros) ? f.cumpleaneros.filter((c) => c && nombreDe(c)) : [];
  if (lista.length) return lista;
  return [{ nombre: f?.cumple ?? '', edad: f?.edad ?? 0 }];
}

// "a", "a y b", "a, b y c".
function juntar(nombres) {
  if (nombres.length <= 1) return nombres[0] ?? '';
  return nombres.slice(0, -1).join(', ') + ' y ' + nombres[nombres.length - 1];
}

export function nombreFiesta(f) {
  const nombres = cumpleaneros(f).map(nombreDe).filter(Boolean);
  return nombres.length ? juntar(nombres) : 'Sin nombre';
}

// Who celebrates, with ages: "Lucía, 6 años" or "Lucía (6), Leo (4) y Ana".
export function quienCelebra(f) {
  const ninos = cumpleaneros(f);
  if (ninos.length === 1) {
    const c = ninos[0];
    const edad = Number(c.edad) || 0;
    return (nombreDe(c) || 'Sin nombre') + (edad ? ', ' + edad + ' años' : '');
  }
  return juntar(ninos.map((c) => {
    const edad = Number(c.edad) || 0;
    return nombreDe(c) + (edad ? ' (' + edad + ')' : '');
  }));
}

// Payments on account of a party or a camp enrolee; older records hold only `pagado`.
export function pagosDe(r) {
  if (Array.isArray(r?.pagos)) return r.pagos;
  if (Number(r?.pagado) > 0) return [{ en: null, metodo: '', importe: r.pagado, nota: 'Pagado antes' }];
  return [];
}

// A payment's amount in whole cents, or the refusal of one of 0 or less.
export function revisarImporte(v) {
  const n = Number(v);
  const importe = Number.isFinite(n) ? redondear(n) : 0;
  return importe > 0 ? { importe } : { error: 'El pago tiene que ser de más de 0 €' };
}

// Records a payment on the record and keeps `pagado` equal to the sum; an
// amount of 0 or less is refused with `{ error }`, changing nothing. Callers
// that also record a sale check the amount with `revisarImporte` first.
export function anotarPago(r, pago) {
  const { importe, error } = revisarImporte(pago?.importe);
  if (error) return { error };
  const pagos = [...pagosDe(r), { ...pago, importe }];
  r.pagos = pagos;
  r.pagado = pagos.reduce((s, p) => s + (Number(p.importe) || 0), 0);
  return r;
}

// Shift of a start time; "9:30" is padded so it still sorts before "15:00".
export function turnoDe(hora) {
  let h = String(hora ?? '').trim();
  if (/^\d:/.test(h)) h = '0' + h;
  return h < '15:00' ? 'Mañana' : 'Tarde';
}

// Payment state for the calendar's colours.
export function estadoFiesta(f, total) {
  const pagado = Number(f?.pagado) || 0;
  if (total - pagado <= 0) return 'pagada';
  return pagado > 0 ? 'senal' : 'sin-senal';
}

// The seven local days of the week of `dia`, Monday first; worked at noon so a
// summer-time change cannot move a day.
export function semanaDe(dia) {
  const [y, m, d] = String(dia).split('-').map(Number);
  const base = new Date(y, m - 1, d, 12);
  const desdeLunes = (base.getDay() + 6) % 7;
  const dias = [];
  for (let i = 0; i < 7; i++) dias.push(diaLocal(new Date(y, m - 1, d - desdeLunes + i, 12)));
  return dias;
}

// Another party in the same room and day whose time overlaps; touching ends
// do not clash. The form refuses one; two tills booking offline can still
// make one, which the parties then show.
export function choqueDeSala(datos, fiestas, id = null) {
  return (fiestas || []).find((o) => o && o.id !== id && o.dia === datos.dia && o.sala === datos.sala
    && String(o.inicio) < datos.fin && datos.inicio < String(o.fin)) ?? null;
}
