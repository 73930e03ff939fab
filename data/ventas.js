// Sale records: the one writer of `E.ventas`, the identifiers of sales, kitchen
// orders and closings, the bounds of today, the ticket counter and the one
// reader of the sales of a range.
import { totalTicket } from '../rules/tarifas.js';
import { D, E, modo, cobroBloqueado } from './estado.js';
import { conEjemplo, historialVentas } from './datos.js';
import { turno } from './turno.js';

const DIA = 86400000;

// Ticket counter of this page: the first ticket printed is T-2382.
export const TICKET_INICIAL = 2381;
export let numTicket = TICKET_INICIAL;
export function ponerNumTicket(n) { numTicket = n; }
// Next ticket number, counted.
export function siguienteTicket() { return ++numTicket; }
// A stored counter that is not a plausible one (damaged, or so large that
// adding one no longer changes it) counts for nothing.
const TICKET_MAXIMO = 999_999_999;
export const contadorValido = (n) => Number.isSafeInteger(n) && n >= TICKET_INICIAL && n <= TICKET_MAXIMO;

// The account holder's name, or empty text.
export function persona() {
  const p = D.parque && D.parque.persona;
  return typeof p === 'string' ? p : '';
}

// A random UUID, or where the web view has none, base-36 time, a hyphen and
// up to 8 random base-36 characters.
export function nuevoId() {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') {
    try { return c.randomUUID(); } catch { /* not a secure context */ }
  }
  return Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
}

// Milliseconds of today's local midnight.
export function inicioHoy() {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

// n exact 24-hour days before today's midnight.
export function inicioDias(n) {
  return inicioHoy() - n * DIA;
}

// Today's sales in stored order. A sale is only ever added (or the whole
// list replaced), so today's are kept from the last call and only the sales
// added since are looked at: the till and the dashboard ask at every drawing,
// and a park's list holds weeks of sales.
let delDia = { lista: null, n: 0, ultima: undefined, desde: NaN, hoy: [] };
export function ventasHoy() {
  const desde = inicioHoy();
  const lista = E.ventas;
  const m = delDia;
  let hoy;
  if (m.lista === lista && m.desde === desde && m.n <= lista.length && lista[m.n - 1] === m.ultima) {
    hoy = m.hoy;
    for (let i = m.n; i < lista.length; i++) if (lista[i] && lista[i].hora >= desde) hoy.push(lista[i]);
  } else {
    hoy = lista.filter((v) => v && v.hora >= desde);
  }
  delDia = { lista, n: lista.length, ultima: lista[lista.length - 1], desde, hoy };
  return hoy.slice();
}

// Hooks: where cloud mode reads the sales of any range (the cloud plugs its
// one-time query of the database in here).
export const ganchosVentas = { leerNube: null };

// The sales whose `hora` lies between `desde` and `hasta` (milliseconds, both
// included). Always a promise, so that the reports read a range the same way
// whether it comes from this device or from the cloud. In demo mode the
// generated month comes first, then the sales recorded here.
export async function leerVentas(desde, hasta) {
  if (modo === 'nube' && ganchosVentas.leerNube) return ganchosVentas.leerNube(desde, hasta);
  const propias = E.ventas.filter((v) => v && v.hora >= desde && v.hora <= hasta);
  return conEjemplo(modo) ? [...historialVentas(desde, hasta), ...propias] : propias;
}

// Compact copy of a ticket line; the category comes from the line or from the
// product of that name, and is left out when neither has one.
function compacta(l) {
  const nombre = l.base ?? l.nombre;
  const c = { n: nombre, c: l.cantidad, t: l.precio * l.cantidad, iva: l.iva };
  let cat = l.cat;
  if (!cat) {
    const p = D.productos.find((x) => x && x.nombre === nombre);
    cat = p && p.cat;
  }
  if (cat) c.cat = cat;
  return c;
}

// A sale refused before anything changed: the dispatcher shows its text.
export class CobroRehusado extends Error {
  constructor(texto) {
    super(texto);
    this.name = 'CobroRehusado';
    this.rehusado = true;
  }
}

// Records a sale and returns it. It trusts the caller's total and does not save.
// While the device cannot keep a sale it refuses by throwing, before any
// change: every charge records its sale before changing anything else.
export function nuevaVenta(v) {
  if (cobroBloqueado) throw new CobroRehusado(cobroBloqueado);
  const { lineas, ...campos } = v;
  const m = turno();
  const venta = {
    id: nuevoId(),
    hora: Date.now(),
    cajero: m && typeof m.nombre === 'string' ? m.nombre : persona(),
  };
  for (const [k, x] of Object.entries(campos)) {
    if (k !== 'id' && k !== 'hora' && k !== 'cajero' && k !== 'iva') venta[k] = x;
  }
  if (Array.isArray(lineas) && lineas.length > 0) {
    venta.iva = totalTicket(lineas).desglose;
    venta.lineas = lineas.map(compacta);
  }
  E.ventas.push(venta);
  return venta;
}
