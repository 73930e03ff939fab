// The café till's ticket and where it goes: the bar, a table, a wristband or
// one of today's parties. No page here, only the state, so Node tests drive it.
import { E, D, CAT, V } from '../data/estado.js';
import { nuevaVenta, nuevoId } from '../data/ventas.js';
import { nombreTurno } from '../data/turno.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { moverStock, lineasCocina } from '../rules/negocio.js';
import { hoyISO, colorHex } from '../frame/util.js';
import { enOrden, categorias as categoriasDe } from './cafe.js';
import { sala } from '../data/consultas.js';

// Button colours, in the order a tap on the dot cycles through them.
const COLORES_BOTON = ['#9fb3ff', '#f0b85a', '#d9a8ff', '#7fd6e0', '#ff8a8a', '#7fd1a1'];
const COLOR_CAT = new Map([['Bebidas', '#9fb3ff'], ['Comida', '#f0b85a'], ['Tienda', '#d9a8ff']]);

export const colorCat = (cat) => COLOR_CAT.get(cat);
// Colours reach a style attribute: only a plain hex colour is taken from data.
export const colorBoton = (p) => colorHex(p.color, colorCat(p.cat) || '#7fd6e0');

// A colour outside the cycle (or none) starts it again at the first.
export function siguienteColor(p) {
  return COLORES_BOTON[(COLORES_BOTON.indexOf(p.color) + 1) % COLORES_BOTON.length];
}

export const categorias = () => categoriasDe(D.productos);

// Tracked stock at or below its minimum (a missing minimum counts 0).
export const esBajo = (p) => typeof p?.stock === 'number' && p.stock <= (Number(p.minimo) || 0);
export const bajoMinimo = () => D.productos.filter(esBajo);
export const seVeEnTpv = (p) => V.catTpv === 'Todo' || V.catTpv === p.cat;
export const productosVisibles = () => enOrden(D.productos.filter(seVeEnTpv));

const copia = (l) => (l.partes ? { ...l, partes: [...l.partes] } : { ...l });

// The open ticket merges by name and price: a price change makes a new line.
export function unirAlTicket(linea) {
  const igual = E.ticket.find((l) => l.nombre === linea.nombre && l.precio === linea.precio);
  if (igual) igual.cantidad += linea.cantidad;
  else E.ticket.push(copia(linea));
}

// Wristbands and tables merge by name alone, keeping the price already there.
export function unirPorNombre(lista, linea) {
  const igual = lista.find((l) => l.nombre === linea.nombre);
  if (igual) igual.cantidad += linea.cantidad;
  else lista.push(copia(linea));
}

export const cuentaMesa = (n) => (E.cuentas ?? []).find((c) => c.mesa === n);

// Every destination the list offers now, in its order: [value, label].
export function destinosTpv(hoy = hoyISO) {
  const lista = [['barra', 'Barra · se cobra ahora']];
  for (let n = 1; n <= CAT.mesas; n++) {
    const c = cuentaMesa(n);
    lista.push([`m${n}`, c ? `Mesa ${n} · lleva ${euros(totalTicket(c.lineas).total)}` : `Mesa ${n}`]);
  }
  for (const p of E.dentro) lista.push([`p${p.pulsera}`, `Pulsera #${p.pulsera} · ${p.nino} (paga a la salida)`]);
  for (const f of E.fiestas) {
    if (f.dia === hoy && !f.terminada) lista.push([`f${f.id}`, `Fiesta de ${f.cumple} · ${sala(f.sala).nombre}`]);
  }
  return lista;
}

// A destination that is gone (the child left, the party ended, fewer tables)
// falls back to the bar.
export function destinoVigente(lista = destinosTpv()) {
  if (!lista.some(([v]) => v === V.destino)) V.destino = 'barra';
  return V.destino;
}

export const textoQuedaPoco = (bajos) =>
  'Queda poco: ' + bajos.map((p) => `${p.nombre} (${p.stock})`).join(', ');

// Stock out and the kitchen order of lines just sold or booked; returns the
// products now at or below their minimum for the screen's low-stock notice.
export function despachar(lineas, para) {
  const bajos = moverStock(D.productos, lineas);
  const cocina = lineasCocina(lineas, D.productos);
  if (cocina.length) {
    E.comandas.push({ id: nuevoId(), hora: Date.now(), para, lineas: cocina, estado: 'nueva', quien: nombreTurno() });
  }
  return bajos;
}

function vaciarTicket() {
  E.ticket = [];
  V.destino = 'barra';
}

// Bar sale with the payment fields of the block; the caller has checked the
// right to charge and that the payment adds up.
export function venderEnBarra(pago) {
  const lineas = E.ticket;
  const { total, desglose } = totalTicket(lineas);
  const venta = nuevaVenta({ total, ...pago, modulo: 'Cafetería', quien: 'Barra', lineas });
  const bajos = despachar(lineas, `Barra · ${nombreTurno() || 'caja'}`);
  vaciarTicket();
  return { venta, lineas, total, desglose, bajos };
}

const entero = (t) => (/^\d+$/.test(t) ? Number(t) : NaN);

// Each booking merges the lines into its target and says whom they are for
// and what to tell; { falta } when the target is gone, null when the
// destination cannot be booked at all.
function aPulsera(resto, lineas, total) {
  const n = entero(resto);
  const p = E.dentro.find((x) => x.pulsera === n);
  if (!p) return { falta: 'Esa pulsera ya ha salido' };
  if (!Array.isArray(p.consumo)) p.consumo = [];
  for (const l of lineas) unirPorNombre(p.consumo, l);
  return { para: `Pulsera #${n} · ${p.nino}`, aviso: `${euros(total)} apuntados a la pulsera #${n} · ${p.nino}` };
}

function aMesa(resto, lineas, total) {
  const n = entero(resto);
  // Only a table that exists now gets an account.
  if (!(n >= 1 && n <= CAT.mesas)) return null;
  let c = cuentaMesa(n);
  if (!c) {
    c = { id: `m${n}`, mesa: n, lineas: [], abierta: Date.now() };
    E.cuentas.push(c);
  }
  for (const l of lineas) unirPorNombre(c.lineas, l);
  return { para: `Mesa ${n}`, aviso: `${euros(total)} apuntados a la mesa ${n} · lleva ${euros(totalTicket(c.lineas).total)}` };
}

function aFiesta(resto, lineas, total) {
  const f = E.fiestas.find((x) => String(x.id) === resto);
  if (!f) return { falta: 'Esa fiesta ya no está' };
  // The party keeps the amount, not the lines: it is charged with its balance.
  f.extras = (Number(f.extras) || 0) + total;
  return { para: `Fiesta de ${f.cumple}`, aviso: `${euros(total)} apuntados a la fiesta de ${f.cumple}` };
}

const APUNTAR = new Map([['p', aPulsera], ['m', aMesa], ['f', aFiesta]]);

// Books the ticket to a wristband, a table or a party. Returns null when there
// is nothing to do, { ok: false, aviso } when the destination is gone (the
// ticket stays), else { ok: true, aviso, bajos } with the ticket emptied.
export function apuntarTicket() {
  const lineas = E.ticket;
  if (!lineas.length) return null;
  const destino = String(V.destino);
  const apuntar = APUNTAR.get(destino[0]);
  const r = apuntar ? apuntar(destino.slice(1), lineas, totalTicket(lineas).total) : null;
  if (!r) {
    // The bar, or a destination that cannot exist any more.
    V.destino = 'barra';
    return null;
  }
  if (r.falta) return { ok: false, aviso: r.falta };
  const bajos = despachar(lineas, r.para);
  vaciarTicket();
  return { ok: true, aviso: r.aviso, bajos };
}
