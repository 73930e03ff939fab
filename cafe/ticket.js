// The café till's ticket and where it goes: the bar, a table, a wristband or
// one of today's parties. No page here, only the state, so Node tests drive it.
import { E, D, CAT, diaPagina } from '../data/estado.js';
import { nuevaVenta, nuevoId } from '../data/ventas.js';
import { nombreTurno } from '../data/turno.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { moverStock, lineasCocina } from '../rules/negocio.js';
import { enOrden, categorias as categoriasDe } from './cafe.js';

// Button colours, in the order a tap on the dot cycles through them.
export const COLORES_BOTON = ['#9fb3ff', '#f0b85a', '#d9a8ff', '#7fd6e0', '#ff8a8a', '#7fd1a1'];
const COLOR_CAT = new Map([['Bebidas', '#9fb3ff'], ['Comida', '#f0b85a'], ['Tienda', '#d9a8ff']]);

export const colorCat = (cat) => COLOR_CAT.get(cat);
// Colours reach a style attribute: only a plain hex colour is taken from data.
const HEX = /^#[0-9a-f]{3,8}$/i;
export const colorBoton = (p) => (HEX.test(p.color ?? '') ? p.color : colorCat(p.cat) || '#7fd6e0');

// A colour outside the cycle (or none) starts it again at the first.
export function siguienteColor(p) {
  return COLORES_BOTON[(COLORES_BOTON.indexOf(p.color) + 1) % COLORES_BOTON.length];
}

export const categorias = () => categoriasDe(D.productos);

// Tracked stock at or below its minimum (a missing minimum counts 0).
export const esBajo = (p) => typeof p?.stock === 'number' && p.stock <= (Number(p.minimo) || 0);
export const bajoMinimo = () => D.productos.filter(esBajo);
export const seVeEnTpv = (p) => E.catTpv === 'Todo' || E.catTpv === p.cat;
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

function nombreSala(id) {
  return D.salas.find((s) => s.id === id)?.nombre ?? 'Sala borrada';
}

// Every destination the list offers now, in its order: [value, label].
export function destinosTpv(hoy = diaPagina) {
  const lista = [['barra', 'Barra · se cobra ahora']];
  for (let n = 1; n <= CAT.mesas; n++) {
    const c = cuentaMesa(n);
    lista.push([`m${n}`, c ? `Mesa ${n} · lleva ${euros(totalTicket(c.lineas).total)}` : `Mesa ${n}`]);
  }
  for (const p of E.dentro) lista.push([`p${p.pulsera}`, `Pulsera #${p.pulsera} · ${p.nino} (paga a la salida)`]);
  for (const f of E.fiestas) {
    if (f.dia === hoy && !f.terminada) lista.push([`f${f.id}`, `Fiesta de ${f.cumple} · ${nombreSala(f.sala)}`]);
  }
  return lista;
}

// A destination that is gone (the child left, the party ended, fewer tables)
// falls back to the bar.
export function destinoVigente(lista = destinosTpv()) {
  if (!lista.some(([v]) => v === E.destino)) E.destino = 'barra';
  return E.destino;
}

export const textoQuedaPoco = (bajos) =>
  'Queda poco: ' + bajos.map((p) => `${p.nombre} (${p.stock})`).join(', ');

// Stock out and the kitchen order of lines just sold or booked; returns the
// products now at or below their minimum.
export function despacharLineas(lineas, para) {
  const bajos = moverStock(D.productos, lineas);
  const cocina = lineasCocina(lineas, D.productos);
  if (cocina.length) {
    E.comandas.push({ id: nuevoId(), hora: Date.now(), para, lineas: cocina, estado: 'nueva', quien: nombreTurno() });
  }
  return bajos;
}

function vaciarTicket() {
  E.ticket = [];
  E.destino = 'barra';
}

// Bar sale with the payment fields of the block; the caller has checked the
// right to charge and that the payment adds up.
export function venderEnBarra(pago) {
  const lineas = E.ticket;
  const { total, desglose } = totalTicket(lineas);
  const venta = nuevaVenta({ total, ...pago, modulo: 'Cafetería', quien: 'Barra', lineas });
  const bajos = despacharLineas(lineas, `Barra · ${nombreTurno() || 'caja'}`);
  vaciarTicket();
  return { venta, lineas, total, desglose, bajos };
}

const entero = (t) => (/^\d+$/.test(t) ? Number(t) : NaN);

// Books the ticket to a wristband, a table or a party. Returns null when there
// is nothing to do, { ok: false, aviso } when the destination is gone (the
// ticket stays), else { ok: true, aviso, bajos } with the ticket emptied.
export function apuntarTicket() {
  const lineas = E.ticket;
  const destino = String(E.destino);
  if (!lineas.length || destino === 'barra') return null;
  const { total } = totalTicket(lineas);
  const tipo = destino[0];
  let para;
  let aviso;

  if (tipo === 'p') {
    const n = entero(destino.slice(1));
    const p = E.dentro.find((x) => x.pulsera === n);
    if (!p) return { ok: false, aviso: 'Esa pulsera ya ha salido' };
    if (!Array.isArray(p.consumo)) p.consumo = [];
    for (const l of lineas) unirPorNombre(p.consumo, l);
    para = `Pulsera #${n} · ${p.nino}`;
    aviso = `${euros(total)} apuntados a la pulsera #${n} · ${p.nino}`;
  } else if (tipo === 'm') {
    const n = entero(destino.slice(1));
    // Only a table that exists now gets an account; otherwise back to the bar.
    if (!(n >= 1 && n <= CAT.mesas)) {
      E.destino = 'barra';
      return null;
    }
    let c = cuentaMesa(n);
    if (!c) {
      c = { id: `m${n}`, mesa: n, lineas: [], abierta: Date.now() };
      E.cuentas.push(c);
    }
    for (const l of lineas) unirPorNombre(c.lineas, l);
    para = `Mesa ${n}`;
    aviso = `${euros(total)} apuntados a la mesa ${n} · lleva ${euros(totalTicket(c.lineas).total)}`;
  } else if (tipo === 'f') {
    const f = E.fiestas.find((x) => `f${x.id}` === destino);
    if (!f) return { ok: false, aviso: 'Esa fiesta ya no está' };
    f.extras = (Number(f.extras) || 0) + total;
    para = `Fiesta de ${f.cumple}`;
    aviso = `${euros(total)} apuntados a la fiesta de ${f.cumple}`;
  } else {
    E.destino = 'barra';
    return null;
  }

  const bajos = despacharLineas(lineas, para);
  vaciarTicket();
  return { ok: true, aviso, bajos };
}
