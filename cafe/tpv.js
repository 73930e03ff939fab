// The café section and its selling tab: the touch grid, the extras and menu
// chooser, the open ticket and where it goes.
import { E, D, V } from '../data/estado.js';
import { puedeCobrar } from '../data/turno.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { necesitaElegir, partesPorDefecto, lineaDe, moverBoton } from './cafe.js';
import { $, esc, avisar, abrirPanel, cerrarPanel, cabPanel, alCerrarPanel } from '../frame/util.js';
import { cabeza, pintar, pintarMenu } from '../frame/rutas.js';
import { marcado, ponerPartes } from '../frame/partes.js';
import { registrar } from '../frame/registro.js';
import { partesPago, estadoPago, datosPago, nuevoPago } from '../frame/pago.js';
import { mostrarCobrado, papelCobrado, trasCobro } from '../frame/cobrado.js';
import {
  categorias, seVeEnTpv, productosVisibles, unirAlTicket, destinosTpv, destinoVigente, venderEnBarra,
  apuntarTicket, textoQuedaPoco, colorBoton, siguienteColor, bajoMinimo, esBajo,
} from './ticket.js';
import { producto } from '../data/consultas.js';
import { vMesas } from './mesas.js';
import { vInventario } from './inventario.js';

export { seVeEnTpv, productosVisibles, bajoMinimo };

const SUBTITULOS = new Map([
  ['vender', 'Toca un producto o pulsa su número en el teclado'],
  ['mesas', 'Cada mesa lleva su cuenta abierta: se va apuntando y se cobra al final'],
  ['inventario', 'Productos, precios y stock. Lo vendido se descuenta solo.'],
]);

// Working copy of the extras and menu chooser; null while it is closed.
let ELEGIR = null;
alCerrarPanel.push(() => { ELEGIR = null; });

const pulsado = (si) => `aria-pressed="${si ? 'true' : 'false'}"`;

function chipsPestanas(tab) {
  const abiertas = (E.cuentas ?? []).length;
  const bajos = bajoMinimo().length;
  const chip = (t, texto) => `<button type="button" class="chip" data-accion="cafe-tab" data-t="${t}" ${pulsado(tab === t)}>${texto}</button>`;
  return '<div class="chips">'
    + chip('vender', 'Vender')
    + chip('mesas', `Mesas${abiertas ? ` <b>${abiertas}</b>` : ''}`)
    + chip('inventario', `Inventario${bajos ? ` <b class="espera">${bajos}</b>` : ''}`)
    + '</div>';
}

const pestana = () => (SUBTITULOS.has(V.cafeTab) ? V.cafeTab : 'vender');
const cabezaCafe = (tab) => cabeza('Cafetería', SUBTITULOS.get(tab), chipsPestanas(tab));

export function vCafeteria() {
  const tab = pestana();
  if (tab === 'vender') return partesVender().map(marcado).join('');
  return cabezaCafe(tab) + PESTANAS.get(tab)();
}

// The selling tab drawn again where it changed: a line added redraws the
// ticket's lines and figures, a sale the buttons of what it sold; the rest of
// the screen keeps its elements. Any other tab is drawn whole.
export function pintarCafe() {
  const vista = $('#vista');
  if (!vista || !$('#tpv-ticket') || pestana() !== 'vender') {
    pintar();
    return;
  }
  ponerPartes(vista, partesVender());
  pintarMenu();
}

// ---- selling tab -------------------------------------------------------------

function chipsCategorias() {
  let h = '<div class="chips cats">';
  for (const c of ['Todo', ...categorias()]) {
    h += `<button type="button" class="chip" data-accion="cat" data-c="${esc(c)}" ${pulsado(V.catTpv === c)}>${esc(c)}</button>`;
  }
  h += `<button type="button" class="chip" data-accion="ordenar-tpv" ${pulsado(V.ordenarTpv)}>${V.ordenarTpv ? 'Listo' : 'Ordenar botones'}</button>`;
  return h + '</div>';
}

function etiquetaStock(p) {
  if (!esBajo(p)) return '';
  return p.stock <= 0 ? '<span class="quedan agotado-tag">Agotado</span>' : `<span class="quedan">Quedan ${esc(p.stock)}</span>`;
}

function precioBoton(p) {
  if (!necesitaElegir(p)) return euros(p.precio);
  return `${euros(p.precio)} · ${Array.isArray(p.componentes) && p.componentes.length ? 'menú' : 'extras'}`;
}

function botonProducto(p, i) {
  const agotado = typeof p.stock === 'number' && p.stock <= 0;
  return `<button type="button" class="producto${agotado ? ' agotado' : ''}" style="--c:${esc(colorBoton(p))}" data-accion="anadir" data-n="${esc(p.nombre)}">`
    + `<span class="pr-nombre">${esc(p.nombre)}</span><span class="pr-precio num">${precioBoton(p)}</span>${etiquetaStock(p)}`
    + (i < 9 ? `<kbd>${i + 1}</kbd>` : '') + '</button>';
}

function botonOrden(p, i, n) {
  const id = esc(p.id);
  return `<div class="producto ordenando" style="--c:${esc(colorBoton(p))}">`
    + `<span class="pr-nombre">${esc(p.nombre)}</span><span class="pr-precio num">${euros(p.precio)}</span>`
    + '<span class="pr-orden">'
    + `<button type="button" class="boton mini boton-linea" data-accion="orden-mover" data-id="${id}" data-d="-1" aria-label="Antes"${i === 0 ? ' disabled' : ''}>◀</button>`
    + `<button type="button" class="pr-punto" data-accion="orden-color" data-id="${id}" aria-label="Cambiar color"></button>`
    + `<button type="button" class="boton mini boton-linea" data-accion="orden-mover" data-id="${id}" data-d="1" aria-label="Después"${i === n - 1 ? ' disabled' : ''}>▶</button>`
    + '</span></div>';
}

// The grid's parts: one per button, so a sale redraws only what it sold.
function rejilla() {
  const lista = productosVisibles();
  if (!lista.length) return ['<div class="vacio">No hay productos. Añádelos en la pestaña Inventario.</div>'];
  const botones = (hijos) => ({ abre: '<div class="productos">', hijos, cierra: '</div>' });
  if (V.ordenarTpv) {
    return ['<p class="pista">Mueve cada botón con las flechas y toca el punto para cambiarle el color. Pulsa «Listo» al acabar.</p>',
      botones(lista.map((p, i) => botonOrden(p, i, lista.length)))];
  }
  return [botones(lista.map(botonProducto))];
}

const esCocina = (nombre) => producto(nombre)?.cocina === true;
function vaACocina(l) {
  return esCocina(l.base ?? l.nombre) || (Array.isArray(l.partes) && l.partes.some(esCocina));
}

// The list of destinations holds every child inside: each line added would
// write and escape it all again, so the markup is kept while the list and
// the choice are the same.
let destinosHechos = { lista: [], destino: null, h: '' };
const mismaLista = (a, b) => a.length === b.length && a.every(([v, t], i) => v === b[i][0] && t === b[i][1]);

function selectorDestino(lista) {
  const antes = destinosHechos;
  if (antes.destino === V.destino && mismaLista(lista, antes.lista)) return antes.h;
  let h = '<label class="campo"><span>¿A quién se lo apuntamos?</span><select id="destino">';
  for (const [v, t] of lista) h += `<option value="${esc(v)}"${V.destino === v ? ' selected=""' : ''}>${esc(t)}</option>`;
  h += '</select></label>';
  destinosHechos = { lista, destino: V.destino, h };
  return h;
}

function textoApuntar() {
  const d = String(V.destino);
  if (d[0] === 'p') return 'Apuntar a la pulsera';
  if (d[0] === 'm') return `Apuntar a la mesa ${esc(d.slice(1))}`;
  return 'Apuntar a la fiesta';
}

function filaTicket(l, i) {
  return `<div class="tpv-linea"><div class="tl-nombre"><b>${esc(l.nombre)}</b><small>${euros(l.precio)}${vaACocina(l) ? ' · cocina' : ''}</small></div>`
    + `<div class="cant"><button type="button" data-accion="menos" data-i="${i}" aria-label="Quitar uno">−</button>`
    + `<span>${esc(l.cantidad)}</span>`
    + `<button type="button" data-accion="mas" data-i="${i}" aria-label="Añadir uno">+</button></div>`
    + `<b class="num tl-total">${euros(l.precio * l.cantidad)}</b></div>`;
}

// VAT per rate and the total, then how the ticket leaves: the payment block
// at the bar, one booking button elsewhere.
function pieCobro(t) {
  const { total, desglose } = totalTicket(t);
  let filas = '<div class="filas">';
  for (const d of desglose) filas += `<div><span>IVA ${esc(d.iva)}% incluido</span><span class="num">${euros(d.cuota)}</span></div>`;
  filas += `<div class="total"><span>Total</span><b>${euros(total)}</b></div></div>`;
  let cobro;
  if (!t.length) cobro = '<button type="button" class="boton boton-acento boton-grande boton-ancho" disabled>Cobrar</button>';
  else if (V.destino === 'barra') cobro = partesPago(total, 'cobrar-tpv');
  else cobro = `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="cobrar-tpv">${textoApuntar()}</button>`;
  return { abre: '<div class="tpv-pie">', hijos: [filas, cobro], cierra: '</div>' };
}

// The ticket pane as parts: its lines one by one, so a long ticket keeps its
// scroll and only the line that changed is made again.
function panelTicket(lista) {
  const t = E.ticket;
  const titulo = '<div class="bloque-tit"><h2>Ticket</h2>'
    + (t.length ? '<button type="button" class="boton mini boton-linea" data-accion="vaciar">Vaciar</button>' : '')
    + '</div>';
  const lineas = t.length
    ? { abre: '<div class="tpv-lineas scroll">', hijos: t.map(filaTicket), cierra: '</div>' }
    : '<div class="vacio">El ticket está vacío.<br><small>Toca un producto para empezar.</small></div>';
  return {
    abre: '<aside class="tarjeta tpv-ticket" id="tpv-ticket">',
    hijos: [titulo, selectorDestino(lista), lineas, pieCobro(t)],
    cierra: '</aside>',
  };
}

function barraFlotante() {
  if (!E.ticket.length) return '';
  const unidades = E.ticket.reduce((s, l) => s + l.cantidad, 0);
  return `<button type="button" class="ticket-flotante" data-accion="ir-ticket"><span>${unidades} en el ticket</span>`
    + `<b>${euros(totalTicket(E.ticket).total)} · Ver y cobrar ↓</b></button>`;
}

function partesVender() {
  const lista = destinosTpv();
  destinoVigente(lista);
  const izq = { abre: '<div class="tpv-izq">', hijos: [chipsCategorias(), ...rejilla()], cierra: '</div>' };
  return [
    cabezaCafe('vender'),
    { abre: '<div class="rejilla-tpv">', hijos: [izq, panelTicket(lista)], cierra: '</div>' },
    barraFlotante(),
  ];
}

// The tables and inventory tabs come with their own screens.
const PESTANAS = new Map([['mesas', vMesas], ['inventario', vInventario]]);

// ---- adding ------------------------------------------------------------------

export function anadirLinea(linea) {
  unirAlTicket(linea);
  pintarCafe();
}

export function anadir(nombre) {
  const p = producto(nombre);
  if (!p) return;
  if (typeof p.stock === 'number' && p.stock <= 0) avisar(`${p.nombre}: el inventario dice que no queda. Se apunta igual.`);
  if (necesitaElegir(p)) {
    ELEGIR = { nombre: p.nombre, extras: [], partes: partesPorDefecto(p) };
    pintarElegir();
    return;
  }
  anadirLinea(lineaDe(p));
}

export function pintarElegir() {
  const p = ELEGIR && producto(ELEGIR.nombre);
  if (!p) return;
  const grupos = Array.isArray(p.componentes) ? p.componentes : [];
  const extras = Array.isArray(p.extras) ? p.extras : [];
  const sub = `${euros(p.precio)} · ${grupos.length ? 'elige de cada grupo' : 'añade lo que quiera'}`;
  let h = '<div class="panel-cuerpo elegir">';
  grupos.forEach((g, i) => {
    if (g.length > 1) {
      h += `<h3>${i + 1}. Elige uno</h3><div class="chips">`;
      for (const n of g) {
        h += `<button type="button" class="chip" data-accion="elegir-parte" data-g="${i}" data-n="${esc(n)}" ${pulsado(ELEGIR.partes[i] === n)}>${esc(n)}</button>`;
      }
      h += '</div>';
    } else {
      h += `<p class="el-lleva">Lleva: ${esc(g[0])}</p>`;
    }
  });
  if (extras.length) {
    h += '<h3>Extras</h3><div class="chips">';
    for (const x of extras) {
      const precio = Number(x.precio) || 0;
      h += `<button type="button" class="chip" data-accion="elegir-extra" data-n="${esc(x.nombre)}" ${pulsado(ELEGIR.extras.includes(x.nombre))}>`
        + `${esc(x.nombre)} <b>${precio ? '+' + euros(precio) : 'gratis'}</b></button>`;
    }
    h += '</div>';
  }
  const l = lineaDe(p, ELEGIR.extras, ELEGIR.partes);
  h += '</div><div class="panel-pie"><div class="filas">'
    + `<div><span>${esc(l.nombre)}</span><b class="num">${euros(l.precio)}</b></div></div>`
    + '<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="elegir-anadir">Añadir al ticket</button></div>';
  abrirPanel(cabPanel(esc(p.nombre), sub) + h);
}

// ---- charging and booking ----------------------------------------------------

// The low-stock toast comes after the charge's own toast has gone.
function avisarBajos(bajos) {
  if (!bajos.length) return;
  const texto = textoQuedaPoco(bajos);
  setTimeout(() => avisar(texto), 2700);
}

export function cobrarTpv() {
  if (!E.ticket.length) return;
  if (V.destino === 'barra') {
    const { total } = totalTicket(E.ticket);
    if (!puedeCobrar() || !estadoPago(total).ok) return;
    const r = venderEnBarra(datosPago(total));
    const papel = papelCobrado(r.lineas, r.total, r.desglose, r.venta);
    // «Cobrado» only once the sale is on this device's disk.
    trasCobro(() => mostrarCobrado(papel));
    nuevoPago();
    pintarCafe();
    avisarBajos(r.bajos);
    return;
  }
  const r = apuntarTicket();
  if (!r) { pintarCafe(); return; }
  avisar(r.aviso);
  if (!r.ok) return;
  pintarCafe();
  avisarBajos(r.bajos);
}

const linea = (d) => E.ticket[Number(d.i)];

registrar({
  seccion: 'cafeteria',
  acciones: {
    'cafe-tab': (d) => { if (SUBTITULOS.has(d.t)) { V.cafeTab = d.t; pintar(); } },
    cat: (d) => { V.catTpv = String(d.c ?? 'Todo'); pintarCafe(); },
    anadir: (d) => anadir(d.n),
    mas: (d) => { const l = linea(d); if (l) { l.cantidad += 1; pintarCafe(); } },
    menos: (d) => {
      const l = linea(d);
      if (!l) return;
      l.cantidad -= 1;
      if (l.cantidad <= 0) E.ticket.splice(Number(d.i), 1);
      pintarCafe();
    },
    vaciar: () => { E.ticket = []; pintarCafe(); },
    'cobrar-tpv': () => cobrarTpv(),
    'ir-ticket': () => $('#tpv-ticket')?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
    'ordenar-tpv': () => { V.ordenarTpv = !V.ordenarTpv; pintarCafe(); },
    'orden-mover': (d) => { moverBoton(D.productos, d.id, Number(d.d) < 0 ? -1 : 1, seVeEnTpv); pintarCafe(); },
    'orden-color': (d) => {
      const p = D.productos.find((x) => x.id === d.id);
      if (p) { p.color = siguienteColor(p); pintarCafe(); }
    },
    'elegir-extra': (d) => {
      if (!ELEGIR) return;
      const i = ELEGIR.extras.indexOf(d.n);
      if (i >= 0) ELEGIR.extras.splice(i, 1); else ELEGIR.extras.push(d.n);
      pintarElegir();
    },
    'elegir-parte': (d) => {
      const grupo = ELEGIR && producto(ELEGIR.nombre)?.componentes?.[Number(d.g)];
      if (!Array.isArray(grupo) || !grupo.includes(d.n)) return;
      ELEGIR.partes[Number(d.g)] = d.n;
      pintarElegir();
    },
    'elegir-anadir': () => {
      const elegido = ELEGIR;
      const p = elegido && producto(elegido.nombre);
      if (!p) return;
      cerrarPanel();
      ELEGIR = null;
      anadirLinea(lineaDe(p, elegido.extras, elegido.partes));
    },
  },
});

