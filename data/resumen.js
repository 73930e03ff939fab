// What the device's store held when it was last written, kept apart from it:
// the day, how many sales and the ticket counter, in local storage. The
// browser may drop the whole store (a full disk) without a word; the load
// compares what it finds with this record, so a day that came back emptier
// is told to the staff instead of being started over in silence.
import { leer, escribir } from './local.js';
import { TICKET_INICIAL } from './ventas.js';

export const RESUMEN = 'ostrel-brin:datos:resumen';
const entero = (x) => Number.isInteger(x) && x >= 0;

// The stored record, or null when there is none or it does not read.
export function leerResumen() {
  let r;
  try { r = JSON.parse(leer(RESUMEN) ?? 'null'); } catch { return null; }
  if (!r || typeof r !== 'object' || typeof r.dia !== 'string' || !entero(r.ventas) || !entero(r.ticket)) return null;
  return { dia: r.dia, ventas: r.ventas, ticket: r.ticket };
}

// The record's text for some figures (null when they are not figures).
export function textoResumen({ dia, ventas, ticket }) {
  if (typeof dia !== 'string' || !entero(ventas) || !entero(ticket)) return null;
  return JSON.stringify({ dia, ventas, ticket });
}

// Writes the record; true when stored.
export function anotarResumen(texto) {
  return texto !== null && escribir(RESUMEN, texto);
}

// What is missing when the day found is emptier than the record of the same
// day: { dia, esperadas, halladas, ticket, ticketHallado }, else null.
export function faltaDelDia(antes, hallado) {
  if (!antes || !hallado || antes.dia !== hallado.dia) return null;
  if (hallado.ventas >= antes.ventas && hallado.ticket >= antes.ticket) return null;
  return {
    dia: antes.dia, esperadas: antes.ventas, halladas: hallado.ventas, ticket: antes.ticket, ticketHallado: hallado.ticket,
  };
}

const fecha = (dia) => {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dia);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : dia;
};
const ticket = (n) => (n > TICKET_INICIAL ? `T-${n}` : 'ninguno');

// The staff's notice of an emptier day, with its figures.
export function textoFalta(f) {
  return `Los datos guardados en este equipo han vuelto más vacíos de lo que se dejaron. `
    + `Día ${fecha(f.dia)} · ventas guardadas: había ${f.esperadas} y ahora hay ${f.halladas} · `
    + `último ticket guardado: ${ticket(f.ticket)}${f.ticketHallado < f.ticket ? ` (ahora ${ticket(f.ticketHallado)})` : ''}. `
    + 'El navegador puede haber borrado su almacén (por ejemplo, con el disco lleno). '
    + 'Apunta estas cifras y revisa la caja de hoy antes de cerrarla; el aviso sigue aquí hasta que pulses «Entendido».';
}
