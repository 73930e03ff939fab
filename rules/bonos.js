// Family vouchers (days, entries, minutes) that pay stays at checkout. The
// family is never changed here: the checkout writes the balances back when it
// charges.
import { precioEstancia, aplicarBono } from './tarifas.js';

const MAX_DIAS_USADOS = 60;

const num = (v) => Number(v) || 0;

// Which voucher covers each child's stay and the balances that would remain.
// Order of use per child: a day already paid today, a new day, an entry,
// minutes; one kind per child.
export function cobroConBonos(ninos, fam, tarifa, hoy, usar = true) {
  let bonoDias = num(fam?.bonoDias);
  let bonoEntradas = num(fam?.bonoEntradas);
  let bonoMin = num(fam?.bonoMin);
  const diasUsados = Array.isArray(fam?.diasUsados) ? [...fam.diasUsados] : [];
  const detalle = [];
  for (const n of ninos || []) {
    const m = Math.max(0, Math.floor(num(n.minutos)));
    const d = { nombre: n.nombre, minutos: m, precio: 0, cubre: null, minBono: 0 };
    const clave = `${hoy}:${n.nombre}`;
    if (!usar) {
      d.precio = precioEstancia(m, tarifa);
    } else if (diasUsados.includes(clave)) {
      d.cubre = 'dia';
    } else if (bonoDias > 0) {
      bonoDias -= 1;
      diasUsados.push(clave);
      d.cubre = 'dia';
    } else if (bonoEntradas > 0) {
      bonoEntradas -= 1;
      d.cubre = 'entrada';
    } else if (bonoMin > 0) {
      const { minutosACobrar, bonoRestante } = aplicarBono(m, bonoMin);
      bonoMin = bonoRestante;
      // Minutes left over are priced as a stay of their own length.
      d.precio = minutosACobrar > 0 ? precioEstancia(minutosACobrar, tarifa) : 0;
      d.cubre = 'minutos';
      d.minBono = m - minutosACobrar;
    } else {
      d.precio = precioEstancia(m, tarifa);
    }
    detalle.push(d);
  }
  return {
    detalle,
    bonos: { bonoDias, bonoEntradas, bonoMin, diasUsados: diasUsados.slice(-MAX_DIAS_USADOS) },
  };
}

// True when the family has any balance left or day keys on record. Each kind
// on its own: one owed (below zero) does not hide another left.
export function tieneBono(fam) {
  if (!fam) return false;
  const queda = num(fam.bonoDias) > 0 || num(fam.bonoEntradas) > 0 || num(fam.bonoMin) > 0;
  return queda || (Array.isArray(fam.diasUsados) && fam.diasUsados.length > 0);
}

// "3 días · 8 entradas · 120 min"; empty when nothing is left. A balance
// below zero (used on two tills at once while offline) is what the family
// owes: "debe 1 entrada".
export function textoBonos(fam) {
  if (!fam) return '';
  const partes = [];
  const dias = num(fam.bonoDias);
  const entradas = num(fam.bonoEntradas);
  const min = num(fam.bonoMin);
  const debe = (n) => (n < 0 ? 'debe ' : '');
  if (dias !== 0) partes.push(`${debe(dias)}${Math.abs(dias)} día${Math.abs(dias) > 1 ? 's' : ''}`);
  if (entradas !== 0) partes.push(`${debe(entradas)}${Math.abs(entradas)} entrada${Math.abs(entradas) > 1 ? 's' : ''}`);
  if (min !== 0) partes.push(`${debe(min)}${Math.abs(min)} min`);
  return partes.join(' · ');
}
