// Supplier orders: the panel that prepares them from the products at their
// minimum, sending each group by WhatsApp, e-mail or the clipboard, recording
// it, and booking its arrival into stock.
import { E, D, CAT } from '../data/estado.js';
import { esc, avisar, abrirPanel, cabPanel, whatsapp, abrirFuera, I } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { sugerirPedido, textoPedido, recibirPedido } from './cafe.js';
import { idNuevo, enlaceCorreo } from './trastienda.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';

// The order panel's groups while it is open; each line keeps the text typed in
// its quantity field, so a redraw (after recording another group) keeps it.
export let PEDIDO = [];
const MAX_PEDIDOS = 30;

const FECHA = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short' });

export function abrirPedido() {
  PEDIDO = sugerirPedido(D.productos, CAT.proveedores);
  pintarPedido();
}

const cantidadEscrita = (l) => (l.escrito !== undefined ? l.escrito : String(l.cantidad));

function botonEnvio(g, i) {
  const v = g.proveedor;
  if (v?.tel) return `<button type="button" class="boton boton-linea" data-accion="pedido-wa" data-g="${i}">${I.whatsapp}<span>WhatsApp</span></button>`;
  if (v?.email) return `<button type="button" class="boton boton-linea" data-accion="pedido-correo" data-g="${i}">Correo</button>`;
  return `<button type="button" class="boton boton-linea" data-accion="pedido-copiar" data-g="${i}">Copiar</button>`;
}

function tarjetaGrupo(g, i) {
  const v = g.proveedor;
  let h = `<div class="tarjeta"><div class="bloque-tit"><h2>${esc(v ? v.nombre : 'Sin proveedor')}</h2>`
    + (v?.tel ? `<small class="num">${esc(v.tel)}</small>` : '') + '</div><div class="filas">';
  g.lineas.forEach((l, k) => {
    h += `<div><span>${esc(l.nombre)} <small>quedan ${esc(l.stock)}</small></span>`
      + `<input class="celda num" id="ped-${i}-${k}" data-ped="${i}:${k}" inputmode="numeric" autocomplete="off" aria-label="Cantidad de ${esc(l.nombre)}" value="${esc(cantidadEscrita(l))}"></div>`;
  });
  return h + `</div><div class="botones">${botonEnvio(g, i)}`
    + `<button type="button" class="boton boton-acento" data-accion="pedido-apuntar" data-g="${i}">Apuntar como pedido</button></div></div>`;
}

export function pintarPedido() {
  const cuerpo = PEDIDO.length ? PEDIDO.map(tarjetaGrupo).join('') : '<div class="vacio">No hay nada en el mínimo. 👍</div>';
  abrirPanel(cabPanel('Preparar pedido', 'Lo que está en el mínimo, por proveedor. Cambia las cantidades si hace falta.')
    + `<div class="panel-cuerpo">${cuerpo}</div>`);
}

// Typing in a quantity field: kept with its line, nothing redrawn.
export function escribirCantidad(el) {
  const [g, k] = String(el.dataset.ped ?? '').split(':').map(Number);
  const l = PEDIDO[g]?.lineas[k];
  if (l) l.escrito = el.value;
}

// Group g after taking in the typed quantities: a whole number within the
// field's bounds replaces the suggestion, an empty field keeps it; lines at 0
// are left out. Any other text is refused ({ error, foco }) before a quantity
// is taken, so "1e9" or a huge number never reaches an order.
export function grupoPedido(g) {
  const grupo = PEDIDO[Number(g)];
  if (!grupo) return null;
  const leidas = [];
  for (const [k, l] of grupo.lineas.entries()) {
    const r = leerCifra(l.escrito, CAMPOS.cantidadPedido, l.cantidad);
    if (r.error) return { error: r.error, foco: `#ped-${Number(g)}-${k}` };
    leidas.push(r.valor);
  }
  grupo.lineas.forEach((l, k) => { l.cantidad = leidas[k]; });
  return { proveedor: grupo.proveedor, lineas: grupo.lineas.filter((l) => l.cantidad > 0) };
}

const parque = () => String(D.parque?.nombre ?? '');

// What to send, or null when no line is left to order.
function mensaje(g) {
  const grupo = grupoPedido(g);
  if (grupo?.error) return grupo;
  if (!grupo || !grupo.lineas.length) return null;
  return { grupo, texto: textoPedido(grupo, parque()) };
}

export function apuntarPedido(g) {
  const grupo = grupoPedido(g);
  if (grupo?.error) return grupo;
  if (!grupo || !grupo.lineas.length) return undefined;
  if (!Array.isArray(E.pedidos)) E.pedidos = [];
  E.pedidos.push({
    id: idNuevo('pd', E.pedidos),
    proveedor: grupo.proveedor?.nombre ?? '',
    lineas: grupo.lineas.map((l) => ({ nombre: l.nombre, cantidad: l.cantidad })),
    en: Date.now(),
    estado: 'pedido',
  });
  if (E.pedidos.length > MAX_PEDIDOS) E.pedidos.splice(0, E.pedidos.length - MAX_PEDIDOS);
  PEDIDO.splice(Number(g), 1);
  pintarPedido();
  pintar();
  avisar('Pedido apuntado: cuando llegue, pulsa «Ha llegado»');
  return undefined;
}

// An order arrives once: a second press (a stale screen, another device)
// books nothing more.
export function llegoPedido(id) {
  const o = (E.pedidos ?? []).find((x) => x.id === id);
  if (!o || o.estado !== 'pedido') return;
  recibirPedido(D.productos, o.lineas);
  o.estado = 'recibido';
  o.llego = Date.now();
  pintar();
  avisar('Stock actualizado');
}

export const enCamino = () => (E.pedidos ?? []).filter((o) => o && o.estado === 'pedido');

export function vPedidos() {
  const lista = enCamino();
  if (!lista.length) return '';
  let h = '<div class="tarjeta"><div class="bloque-tit"><h2>Pedidos en camino</h2></div><div class="mini-lista">';
  for (const o of lista) {
    const lineas = (o.lineas ?? []).map((l) => `${l.cantidad} ${l.nombre}`).join(', ');
    h += `<div><div class="ml-texto"><b>${esc(o.proveedor || 'Sin proveedor')}</b><small>${esc(FECHA.format(o.en))} · ${esc(lineas)}</small></div>`
      + `<button type="button" class="boton boton-linea mini" data-accion="pedido-llego" data-id="${esc(o.id)}">Ha llegado</button></div>`;
  }
  return h + '</div></div>';
}

registrar({
  seccion: 'cafeteria',
  acciones: {
    pedido: () => abrirPedido(),
    'pedido-wa': (d) => {
      const m = mensaje(d.g);
      if (m?.error) return m;
      if (m) whatsapp(m.grupo.proveedor?.tel ?? '', m.texto);
      return undefined;
    },
    'pedido-correo': (d) => {
      const m = mensaje(d.g);
      if (m?.error) return m;
      if (m) abrirFuera(enlaceCorreo(m.grupo.proveedor?.email, `Pedido ${parque()}`, m.texto));
    },
    'pedido-copiar': (d) => {
      const m = mensaje(d.g);
      if (m?.error) return m;
      const portapapeles = globalThis.navigator?.clipboard;
      if (!m || !portapapeles) return undefined;
      // A refused clipboard says nothing.
      Promise.resolve().then(() => portapapeles.writeText(m.texto)).then(() => avisar('Pedido copiado'), () => {});
    },
    'pedido-apuntar': (d) => apuntarPedido(d.g),
    'pedido-llego': (d) => llegoPedido(d.id),
  },
});
