// Today's money, the till's periods and its closings. No page here, only the
// state, so Node tests drive it; the screen is caja.js.
import { E, D, modo, V } from '../data/estado.js';
import { conEjemplo } from '../data/datos.js';
import { ventasHoy, inicioHoy, nuevoId } from '../data/ventas.js';
import { nombreTurno } from '../data/turno.js';
import { cierreCaja, euros, redondear } from '../rules/tarifas.js';
import { sumarPorMetodo, csv } from '../rules/negocio.js';

export const hayMuestra = () => conEjemplo(modo);

// Start of the present period: today's midnight or the latest closing.
export function desdeCierre() {
  return (E.cierres ?? []).reduce((m, c) => Math.max(m, Number(c.hora) || 0), inicioHoy());
}

// The period starts today at the earliest, so today's sales are enough.
export function ventasTurno() {
  const desde = desdeCierre();
  return ventasHoy().filter((v) => v.hora >= desde);
}

export function totalesCaja() {
  const t = sumarPorMetodo(ventasHoy());
  const m = hayMuestra() ? D.caja : null;
  return {
    efectivo: t.efectivo + (m ? m.efectivo : 0),
    tarjeta: t.tarjeta + (m ? m.tarjeta : 0),
    bizum: t.bizum + (m ? m.bizum : 0),
    online: t.online,
    bono: m ? m.bono : 0,
  };
}

// The demo cash belongs to the first period only: once any closing exists it
// has been counted.
export function efectivoTurno(ventas = ventasTurno()) {
  const muestra = hayMuestra() && (E.cierres ?? []).length === 0 ? D.caja.efectivo : 0;
  return sumarPorMetodo(ventas).efectivo + muestra;
}

// Expected cash and difference for a counted amount (0 while none is typed).
export function cuadre(contado) {
  return cierreCaja({ fondoInicial: E.fondo, ventasEfectivo: efectivoTurno() }, Number.isFinite(contado) ? contado : 0);
}

// Records the closing of the present period with the counted cash in cents.
export function hacerCierre(contado) {
  const ventas = ventasTurno();
  const s = sumarPorMetodo(ventas);
  const efectivo = efectivoTurno(ventas);
  const { esperado, descuadre } = cierreCaja({ fondoInicial: E.fondo, ventasEfectivo: efectivo }, contado);
  const metodos = { Efectivo: efectivo, Tarjeta: s.tarjeta, Bizum: s.bizum, Online: s.online };
  const cierre = {
    id: nuevoId(),
    hora: Date.now(),
    quien: nombreTurno(),
    tickets: ventas.length,
    metodos,
    total: metodos.Efectivo + metodos.Tarjeta + metodos.Bizum + metodos.Online,
    fondo: E.fondo,
    esperado,
    contado,
    descuadre,
  };
  E.cierres.push(cierre);
  V.contado = '';
  return cierre;
}

export function textoDescuadre(d) {
  if (d === 0) return 'cuadra al céntimo';
  return d > 0 ? `sobran ${euros(d)}` : `faltan ${euros(-d)}`;
}

export function textoCierreHecho(d) {
  if (d === 0) return 'cuadró';
  return d > 0 ? `sobraron ${euros(d)}` : `faltaron ${euros(-d)}`;
}

export const cierresHoy = () =>
  (E.cierres ?? []).filter((c) => c.hora >= inicioHoy()).sort((a, b) => b.hora - a.hora);

const MODULOS_MUESTRA = [['Entradas', 51800], ['Cafetería', 41650], ['Fiestas', 35000]];

// Today's amount per module, the three usual ones first: [[module, cents, %]].
export function modulosHoy() {
  const muestra = hayMuestra();
  const m = new Map(MODULOS_MUESTRA.map(([k, c]) => [k, muestra ? c : 0]));
  for (const v of ventasHoy()) {
    const k = v.modulo || 'Otros';
    m.set(k, (m.get(k) ?? 0) + (Number(v.total) || 0));
  }
  const suma = [...m.values()].reduce((s, c) => s + c, 0);
  return [...m].map(([k, c]) => [k, c, suma ? redondear((c / suma) * 100) : 0]);
}

export const ticketsHoy = () => ventasHoy().length + (hayMuestra() ? 147 : 0);

function ninosMuestra() {
  const n = D.dentro.map((p) => p.nino).filter(Boolean);
  return [n[0] ?? 'Lucía', n[1] ?? 'Mateo', n[2] ?? 'Vera'];
}

// Today's sales newest first, then the sample tickets, eight at most.
export function ultimosTickets(ahora = Date.now()) {
  const lista = [...ventasHoy()].sort((a, b) => b.hora - a.hora);
  if (hayMuestra()) {
    const [a, b, c] = ninosMuestra();
    lista.push(
      { hora: ahora - 600000, total: 1050, metodo: 'tarjeta', modulo: 'Entradas', quien: `${a} y ${b}` },
      { hora: ahora - 900000, total: 700, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra' },
      { hora: ahora - 1400000, total: 12000, metodo: 'tarjeta', modulo: 'Fiestas', quien: `Resto fiesta ${c}` },
    );
  }
  return lista.slice(0, 8);
}

const dos = (n) => String(n).padStart(2, '0');

// Euros for the spreadsheet: decimal comma, no thousands separator.
export function importeCsv(c) {
  const a = Math.abs(Math.round(Number(c) || 0));
  return `${c < 0 && a ? '-' : ''}${Math.floor(a / 100)},${dos(a % 100)}`;
}

// The date and time cells of a sale at `ms`, local time: "5/3/2027", "09:05".
export function fechaHoraCsv(ms) {
  const f = new Date(ms);
  return [`${f.getDate()}/${f.getMonth() + 1}/${f.getFullYear()}`, `${dos(f.getHours())}:${dos(f.getMinutes())}`];
}

const CABECERA_CSV = ['Fecha', 'Hora', 'Sección', 'Concepto', 'Forma de pago',
  'Efectivo', 'Tarjeta', 'Bizum', 'Online', 'Total', 'Cobró'];

// Today's real sales, one row each; a mixed sale is split into its columns.
export function csvCaja() {
  const filas = [CABECERA_CSV];
  for (const v of [...ventasHoy()].sort((a, b) => a.hora - b.hora)) {
    const s = sumarPorMetodo([v]);
    filas.push([
      ...fechaHoraCsv(v.hora),
      v.modulo ?? '', v.quien ?? '', v.metodo ?? '',
      importeCsv(s.efectivo), importeCsv(s.tarjeta), importeCsv(s.bizum), importeCsv(s.online),
      importeCsv(v.total), v.cajero ?? '',
    ]);
  }
  return csv(filas);
}
