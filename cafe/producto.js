// The product sheet in the side panel: supplier and usual order quantity,
// extras, menu groups, and for tracked stock the movements and their history.
// Every button first reads the sheet's fields into the product itself.
import { D, CAT } from '../data/estado.js';
import { euros } from '../rules/tarifas.js';
import { CAMPOS, leerCifra, cifra } from '../rules/cifras.js';
import { anotarMov } from '../rules/negocio.js';
import { $, esc, avisar, abrirPanel, cerrarPanel, cabPanel } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import {
  leerMenu, textoMenu, MOTIVOS_FICHA, etiquetaMotivo, cantidadMovimiento, eurosCelda,
} from './trastienda.js';

// The product whose sheet is open.
let fichaId = null;
const MAX_HISTORIAL = 15;
const FECHA = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });

const seLleva = (p) => typeof p?.stock === 'number';
const porId = (id) => D.productos.find((p) => p.id === id);
const campo = (etiqueta, control) => `<label class="campo"><span>${etiqueta}</span>${control}</label>`;

function htmlExtras(p) {
  const extras = Array.isArray(p.extras) ? p.extras : [];
  return extras.map((x, i) => '<div class="extra">'
    + campo('Nombre', `<input id="pp-xn-${i}" autocomplete="off" value="${esc(x.nombre)}">`)
    + campo('Precio', `<input id="pp-xp-${i}" inputmode="decimal" autocomplete="off" value="${esc(eurosCelda(x.precio))}">`)
    + `<button type="button" class="boton boton-linea mini" data-accion="pp-quitar-extra" data-i="${i}" aria-label="Quitar ${esc(x.nombre)}">×</button></div>`).join('');
}

function htmlHistorial(p) {
  const movs = (Array.isArray(p.movs) ? p.movs : []).slice(-MAX_HISTORIAL).reverse();
  if (!movs.length) return '<div class="vacio">Aún no hay movimientos.</div>';
  return '<div class="filas">' + movs.map((m) => {
    const cant = Number(m.cant) || 0;
    return `<div><span>${esc(FECHA.format(m.en))} · ${esc(etiquetaMotivo(m.motivo))}</span>`
      + `<b class="num ${cant < 0 ? 'mal' : 'bien'}">${cant > 0 ? '+' : ''}${cant}</b></div>`;
  }).join('') + '</div>';
}

export function abrirProducto(id) {
  const p = porId(id);
  if (!p) return;
  fichaId = p.id;
  const sub = `${esc(p.cat)} · ${euros(p.precio)}${seLleva(p) ? ` · quedan ${esc(p.stock)}` : ''}`;
  const provs = [['', '—'], ...(CAT.proveedores ?? []).map((v) => [String(v.id), v.nombre])]
    .map(([v, t]) => `<option value="${esc(v)}"${(p.proveedor ?? '') === v ? ' selected' : ''}>${esc(t)}</option>`).join('');
  let h = '<div class="panel-cuerpo">'
    + '<div class="fila-campos dos">'
    + campo('Proveedor', `<select id="pp-prov">${provs}</select>`)
    + campo('Se piden normalmente', `<input id="pp-pedir" inputmode="numeric" autocomplete="off" placeholder="—" value="${esc(p.pedir ?? '')}">`)
    + '</div>'
    + '<div class="tarjeta"><div class="bloque-tit"><h2>Extras</h2><small>al venderlo se elige</small></div>'
    + `<div class="extras">${htmlExtras(p)}</div>`
    + '<button type="button" class="boton boton-linea mini" data-accion="pp-extra">Extra</button></div>'
    + '<div class="tarjeta"><div class="bloque-tit"><h2>Es un menú</h2></div>'
    + campo('Una línea por grupo; si se puede elegir, opciones separadas por «/»',
      `<textarea id="pp-menu" rows="3" placeholder="Sándwich mixto / Tostada&#10;Zumo de naranja / Agua">${esc(textoMenu(p.componentes))}</textarea>`)
    + '<p class="pista">Al vender el menú se descuenta el stock de lo elegido y lo de cocina va a la pantalla de cocina.</p></div>';
  if (seLleva(p)) {
    const motivos = MOTIVOS_FICHA.map(([v, t]) => `<option value="${v}">${t}</option>`).join('');
    h += '<div class="tarjeta"><div class="bloque-tit"><h2>Mover stock</h2></div><div class="fila-campos dos">'
      + campo('Unidades', '<input id="pp-unidades" inputmode="numeric" autocomplete="off" placeholder="Ej.: 12 o -2">')
      + campo('Por', `<select id="pp-motivo">${motivos}</select>`)
      + '</div><button type="button" class="boton boton-linea" data-accion="pp-mover">Apuntar</button></div>'
      + `<div class="tarjeta"><div class="bloque-tit"><h2>Historial</h2></div>${htmlHistorial(p)}</div>`;
  }
  h += '</div><div class="panel-pie"><button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="pp-guardar">Guardar</button></div>';
  abrirPanel(cabPanel(esc(p.nombre), sub) + h);
}

// A field of the sheet as typed, or undefined when the sheet does not show it.
const valor = (sel) => $(sel)?.value;

// The sheet's typed usual quantity and extra prices, read before anything is
// taken, so a refused one leaves the product as it was: { pedir, precios }
// (pedir undefined when the sheet does not show it; empty is none, or 0 €)
// or { error, foco }.
function cifrasFicha(p) {
  const fuera = { pedir: undefined, precios: [] };
  const pedir = valor('#pp-pedir');
  if (pedir !== undefined) {
    const r = leerCifra(pedir, CAMPOS.pedir, 0);
    if (r.error) return { error: r.error, foco: '#pp-pedir' };
    fuera.pedir = r.valor;
  }
  const extras = Array.isArray(p.extras) ? p.extras : [];
  for (let i = 0; i < extras.length; i++) {
    const precio = valor(`#pp-xp-${i}`);
    if (precio === undefined) continue;
    const r = leerCifra(precio, CAMPOS.precioExtra, 0);
    if (r.error) return { error: r.error, foco: `#pp-xp-${i}` };
    fuera.precios[i] = r.valor;
  }
  return fuera;
}

// Takes the sheet's fields into the product: supplier, usual quantity and
// extras always; a menu option that names no product refuses the menu alone.
// `quitar` is the extra whose remove button was pressed: it goes only when the
// sheet is taken, and before the empty ones are dropped, so the index still
// means the row the staff saw.
export function leerFichaProducto(p, { quitar = -1 } = {}) {
  const cifras = cifrasFicha(p);
  if (cifras.error) {
    avisar(cifras.error);
    $(cifras.foco)?.focus();
    return false;
  }
  const prov = valor('#pp-prov');
  if (prov !== undefined) {
    if (prov === '') delete p.proveedor;
    else p.proveedor = prov;
  }
  if (cifras.pedir !== undefined) {
    if (cifras.pedir > 0) p.pedir = cifras.pedir;
    else delete p.pedir;
  }
  const extras = (Array.isArray(p.extras) ? p.extras : []).map((x, i) => {
    const nombre = valor(`#pp-xn-${i}`);
    const precio = cifras.precios[i] ?? Math.max(0, Number(x.precio) || 0);
    return { i, x: { nombre: String(nombre ?? x.nombre ?? '').trim(), precio } };
  });

  const menu = valor('#pp-menu');
  const grupos = menu === undefined ? null : leerMenu(menu);
  const nombres = new Set(D.productos.map((x) => x.nombre));
  const falta = (grupos ?? []).flat().find((o) => !nombres.has(o));
  const vale = falta === undefined;
  const quedan = extras.filter((e) => e.x.nombre !== '' && !(vale && e.i === quitar)).map((e) => e.x);
  if (quedan.length) p.extras = quedan;
  else delete p.extras;
  if (!vale) {
    avisar(`No hay ningún producto «${falta}»: escríbelo igual que en el inventario`);
    return false;
  }
  if (grupos !== null) {
    if (grupos.length) p.componentes = grupos;
    else delete p.componentes;
  }
  return true;
}

export function moverStockFicha() {
  const p = porId(fichaId);
  const leidas = leerCifra(valor('#pp-unidades'), CAMPOS.unidades, 0);
  if (leidas.error) return { error: leidas.error, foco: '#pp-unidades' };
  const unidades = leidas.valor;
  if (!p || !unidades) return { error: 'Escribe cuántas unidades', foco: '#pp-unidades' };
  // Stock no longer tracked (set empty meanwhile) stays untracked: a movement
  // must not start counting again from a made-up zero.
  if (!seLleva(p)) {
    abrirProducto(p.id);
    return { error: `${p.nombre}: su stock no se lleva (está vacío en el inventario)` };
  }
  const elegido = valor('#pp-motivo');
  const motivo = MOTIVOS_FICHA.some(([v]) => v === elegido) ? elegido : 'entrada';
  const cant = cantidadMovimiento(unidades, motivo);
  const { min, max } = CAMPOS.stock;
  const queda = p.stock + cant;
  if (!(queda >= min && queda <= max)) {
    return { error: `Stock: quedarían ${cifra(queda)} y tiene que quedar entre ${cifra(min)} y ${cifra(max)}`, foco: '#pp-unidades' };
  }
  const ficha = cifrasFicha(p);
  if (ficha.error) return ficha;
  p.stock = queda;
  anotarMov(p, cant, motivo);
  leerFichaProducto(p);
  abrirProducto(p.id);
  pintar();
  avisar(`${p.nombre}: ${cant > 0 ? '+' : ''}${cant} · quedan ${p.stock}`);
  return undefined;
}

registrar({
  seccion: 'cafeteria',
  acciones: {
    'pp-extra': () => {
      const p = porId(fichaId);
      if (!p || !leerFichaProducto(p)) return;
      p.extras = [...(p.extras ?? []), { nombre: 'Extra', precio: 50 }];
      abrirProducto(p.id);
    },
    'pp-quitar-extra': (d) => {
      const p = porId(fichaId);
      if (!p || !leerFichaProducto(p, { quitar: Number(d.i) })) return;
      abrirProducto(p.id);
    },
    'pp-guardar': () => {
      const p = porId(fichaId);
      if (!p || !leerFichaProducto(p)) return;
      cerrarPanel();
      pintar();
      avisar(`${p.nombre}: guardado`);
    },
    'pp-mover': () => moverStockFicha(),
  },
});
