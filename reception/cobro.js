// What a checkout charges and what it changes, without the page: the stays of
// the children leaving priced with the family's vouchers, their café items,
// the total, and the family and the list of children inside after charging.
import { totalTicket } from '../rules/tarifas.js';
import { cobroConBonos } from '../rules/bonos.js';
import { E } from '../data/estado.js';
import { nuevaVenta } from '../data/ventas.js';
import { tarifaHoy, minutosDe } from './estancias.js';
import { diaCorto } from './fichas.js';
import { familia } from '../data/consultas.js';

const SUFIJO = { dia: ' (bono de días)', entrada: ' (bono de entradas)' };

// The checkout worked out now for the working copy `s`
// ({ principal, familia, pulseras: Set, usarBono }) and the day text `hoy`.
export function calcularCobro(s, hoy) {
  const t = tarifaHoy();
  // By number and family: a number freed by another device and given to
  // another family's child meanwhile never joins this checkout.
  const ps = E.dentro.filter((p) => p.familia === s.familia && s.pulseras.has(Number(p.pulsera)));
  const fam = familia(s.familia) ?? null;
  const r = cobroConBonos(ps.map((p) => ({ nombre: p.nino, minutos: minutosDe(p) })), fam, t, hoy, s.usarBono);
  const detalle = ps.map((p, i) => ({ ...r.detalle[i], p }));
  const lineas = [];
  for (const d of detalle) {
    lineas.push({ nombre: `Estancia ${d.p.nino}${SUFIJO[d.cubre] || ''}`, precio: d.precio, iva: 21, cantidad: 1 });
    for (const l of d.p.consumo || []) lineas.push({ ...l });
  }
  const { total, desglose } = totalTicket(lineas);
  return { t, ps, fam, detalle, lineas, total, desglose, bonos: r.bonos, puntos: Math.floor(total / 100) };
}

// What the cashier was shown, as one text to compare at the press: the
// amounts, what each stay is covered by, and whether the family record was
// there. A charge whose amounts no longer match is not taken.
export function importesVistos(c) {
  return JSON.stringify([c.total, !!c.fam, c.lineas.map((l) => [l.nombre, l.precio, l.cantidad])]);
}

// After the sale is recorded: balances, points, visit and last visit on the
// family (when it still exists), and the children leave. Unticked siblings stay.
function aplicarCobro(c, usarBono, ahora = new Date()) {
  const fam = c.fam;
  if (fam) {
    if (usarBono) {
      fam.bonoDias = c.bonos.bonoDias;
      fam.bonoEntradas = c.bonos.bonoEntradas;
      fam.bonoMin = c.bonos.bonoMin;
      fam.diasUsados = c.bonos.diasUsados.slice(-60);
    }
    fam.puntos = (Number(fam.puntos) || 0) + c.puntos;
    fam.visitas = (Number(fam.visitas) || 0) + 1;
    fam.ultima = diaCorto(ahora);
  }
  const salen = new Set(c.ps);
  E.dentro = E.dentro.filter((p) => !salen.has(p));
}

// "Ana y Leo ya han salido"
export function textoSalida(ps) {
  const nombres = ps.map((p) => p.nino).join(' y ');
  return `${nombres} ya ${ps.length === 1 ? 'ha salido' : 'han salido'}`;
}

// The press of the charge button. The checkout is worked out again at this
// moment; when its amounts differ from those drawn (`mostrada`, a price step
// passed in between) nothing is charged: the refusal's `motivo` is 'cambiado'
// so the panel can be drawn again. Refusals without a text ('nadie', 'turno',
// 'pago') are ones the panel already shows. `pago` brings the payment block's verdicts:
// { puede, estado(total) → { ok }, datos(total) → { metodo, partes? } }.
// Every check comes before the sale, so a refusal changes nothing.
export const CAMBIADO = 'El importe ha cambiado: revisa el total y vuelve a cobrar';

export function cobrarCobro(s, mostrada, hoy, pago, ahora = new Date()) {
  const c = calcularCobro(s, hoy);
  if (!c.ps.length) return { error: '', motivo: 'nadie', c };
  if (importesVistos(c) !== mostrada) return { error: CAMBIADO, motivo: 'cambiado', c };
  if (!pago.puede) return { error: '', motivo: 'turno', c };
  if (!pago.estado(c.total).ok) return { error: '', motivo: 'pago', c };
  const venta = nuevaVenta({
    total: c.total,
    ...pago.datos(c.total),
    modulo: 'Entradas',
    quien: c.ps.map((p) => p.nino).join(' y '),
    familia: s.familia,
    // The stays it closes: told apart if another till closed one too.
    pulseras: c.ps.map((p) => String(p.pulsera)),
    lineas: c.lineas,
  });
  aplicarCobro(c, s.usarBono, ahora);
  return { c, venta };
}
