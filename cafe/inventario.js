// The inventory tab: the low-stock alert, the orders on their way, the
// product table edited cell by cell with its search, the inventory file and
// the suppliers card.
import { D, CAT, V } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { $, anchoCelda, esc, descargar, hoyISO, sinAcentos, segundaVez, I } from '../frame/util.js';
import { pintar, repintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { ponerPorClave } from '../frame/partes.js';
import { bajoMinimo, esBajo, categorias } from './ticket.js';
import { vPedidos } from './pedidos.js';
import { abrirProducto } from './producto.js';
import { nombreNuevo, idNuevo, eurosCelda, csvInventario } from './trastienda.js';

const IVAS = [10, 21, 4, 0];
const seLleva = (p) => typeof p?.stock === 'number';

function alerta() {
  const bajos = bajoMinimo();
  if (!bajos.length) return '';
  const cuantos = bajos.length === 1 ? 'Un producto está' : `${bajos.length} productos están`;
  return `<div class="alerta">${I.alerta}<div><b>${cuantos} en el mínimo</b><br>`
    + `<span>${bajos.map((p) => `${esc(p.nombre)}: ${esc(p.stock)}`).join(' · ')}</span></div>`
    + '<button type="button" class="boton boton-acento" data-accion="pedido">Preparar pedido</button></div>';
}

// Name and category joined by a blank, in lower case without accents.
export function filtrarInventario(productos, q) {
  const t = sinAcentos(String(q ?? '').trim());
  if (!t) return productos;
  return productos.filter((p) => sinAcentos(`${p.nombre} ${p.cat ?? ''}`).includes(t));
}

function fila(p) {
  const id = esc(p.id);
  const celda = (campo, valor, extra = '') => `<input class="celda" data-inv="${campo}" data-id="${id}" value="${esc(valor)}" size="${anchoCelda(valor)}" autocomplete="off"${extra}>`;
  // Written as the browser writes them back, so a row drawn with the whole tab
  // is recognised by its markup when the search first redraws the rows.
  const ivas = IVAS.map((v) => `<option value="${v}"${Number(p.iva) === v ? ' selected=""' : ''}>${v} %</option>`).join('');
  return `<tr data-k="${id}"${esBajo(p) ? ' class="baja"' : ''}>`
    + `<td>${celda('nombre', p.nombre, ` id="inv-${id}" aria-label="Producto"`)}</td>`
    + `<td>${celda('cat', p.cat ?? '', ' list="inv-cats" aria-label="Categoría"')}</td>`
    + `<td>${celda('precio', eurosCelda(p.precio), ' inputmode="decimal" aria-label="Precio"')}</td>`
    + `<td><select class="celda" data-inv="iva" data-id="${id}" aria-label="IVA">${ivas}</select></td>`
    + `<td>${celda('stock', seLleva(p) ? p.stock : '', ' inputmode="numeric" placeholder="—" aria-label="Stock"')}</td>`
    + `<td>${celda('minimo', seLleva(p) ? Number(p.minimo) || 0 : '', ` inputmode="numeric" aria-label="Mínimo"${seLleva(p) ? '' : ' disabled=""'}`)}</td>`
    + `<td><button type="button" class="interruptor" data-accion="prod-cocina" data-id="${id}" aria-pressed="${p.cocina === true}" aria-label="Cocina"></button></td>`
    + `<td class="derecha"><button type="button" class="boton boton-linea mini" data-accion="prod-ficha" data-id="${id}">Ficha</button> `
    + `<button type="button" class="boton boton-peligro mini" data-accion="prod-borrar" data-id="${id}" aria-label="Borrar">×</button></td></tr>`;
}

// The rows the search lets through, as [product id, markup].
function filas() {
  const lista = filtrarInventario(D.productos, V.qInv);
  if (!lista.length) return [['', '<tr data-k=""><td colspan="8" class="vacio">Ningún producto así.</td></tr>']];
  return lista.map((p) => [String(p.id), fila(p)]);
}

function tablaProductos() {
  const cats = categorias().map((c) => `<option value="${esc(c)}"></option>`).join('');
  return `<datalist id="inv-cats">${cats}</datalist><div class="envoltura-tabla"><table class="tabla">`
    + '<thead><tr><th>Producto</th><th>Categoría</th><th>Precio</th><th>IVA</th><th>Stock</th><th>Mínimo</th><th>Cocina</th><th></th></tr></thead>'
    + `<tbody id="inv-filas">${filas().map(([, h]) => h).join('')}</tbody></table></div>`;
}

// Typing in the search: only the rows follow it. The field, the rest of the
// tab and the rows still shown keep their elements, and nothing is saved
// (the search is screen state).
export function buscarInventario(el) {
  V.qInv = el.value;
  const cuerpo = $('#inv-filas');
  if (!cuerpo) {
    repintar();
    return;
  }
  const lista = filas();
  ponerPorClave(cuerpo, lista.map(([, h]) => h), lista.map(([k]) => k));
}

export function vProveedores() {
  const celda = (v, i, campo, etiqueta) => `<td><input class="celda" data-prov="${campo}" data-i="${i}" data-id="${esc(v.id)}" value="${esc(v[campo] ?? '')}" size="${anchoCelda(v[campo])}" autocomplete="off" aria-label="${etiqueta}"></td>`;
  const lineas = (CAT.proveedores ?? []).map((v, i) => '<tr>'
    + celda(v, i, 'nombre', 'Nombre') + celda(v, i, 'contacto', 'Persona') + celda(v, i, 'tel', 'Teléfono') + celda(v, i, 'email', 'Correo')
    + `<td class="derecha"><button type="button" class="boton boton-peligro mini" data-accion="prov-borrar" data-i="${i}" data-id="${esc(v.id)}" aria-label="Borrar">×</button></td></tr>`).join('');
  return '<div class="tarjeta"><div class="bloque-tit"><h2>Proveedores</h2>'
    + '<button type="button" class="boton boton-linea mini" data-accion="prov-nuevo">Proveedor</button></div>'
    + '<div class="envoltura-tabla"><table class="tabla"><thead><tr><th>Nombre</th><th>Persona</th><th>Teléfono</th><th>Correo</th><th></th></tr></thead>'
    + `<tbody>${lineas}</tbody></table></div></div>`;
}

export function vInventario() {
  return alerta() + vPedidos()
    + '<div class="tarjeta"><div class="barra-filtros">'
    + `<label class="campo"><input id="q-inv" type="search" autocomplete="off" placeholder="Busca un producto…" value="${esc(V.qInv)}"></label>`
    + '<button type="button" class="boton boton-acento" data-accion="producto-nuevo">Producto nuevo</button>'
    + '<button type="button" class="boton boton-linea" data-accion="exportar-inventario">Exportar</button></div>'
    + tablaProductos()
    + '<p class="pista">Stock vacío = no se lleva la cuenta (lo que se prepara en el momento). «Cocina» = al venderlo sale en la pantalla de cocina. En «Ficha»: proveedor, extras, menú, entrada de mercancía e historial.</p></div>'
    + vProveedores();
}

// ---- cells -------------------------------------------------------------------

const porId = (id) => D.productos.find((p) => p.id === id);

// Each column's rule over the trimmed text; a refusal leaves the product as it
// was and the drawing that follows puts the old value back.
const CELDAS = new Map([
  ['nombre', (p, t) => {
    if (!t) return null;
    if (D.productos.some((x) => x !== p && x.nombre === t)) return { error: 'Ya hay un producto con ese nombre' };
    p.nombre = t;
    return null;
  }],
  ['cat', (p, t) => { p.cat = t || 'Otros'; }],
  ['precio', (p, t) => {
    const r = leerCifra(t, CAMPOS.precioProducto);
    if (r.error) return r.vacio ? null : { error: r.error };
    p.precio = r.valor;
    return null;
  }],
  ['iva', (p, t) => {
    const v = Number(t);
    if (IVAS.includes(v)) p.iva = v;
  }],
  ['stock', (p, t) => {
    const r = leerCifra(t, CAMPOS.stock, null);
    if (r.error) return { error: r.error };
    p.stock = r.valor;
    return null;
  }],
  ['minimo', (p, t) => {
    const r = leerCifra(t, CAMPOS.minimoStock, 0);
    if (r.error) return { error: r.error };
    p.minimo = r.valor;
    return null;
  }],
]);

export function cambioCelda(el) {
  const regla = CELDAS.get(el.dataset.inv);
  const p = porId(el.dataset.id);
  if (!regla || !p) return undefined;
  const r = regla(p, String(el.value ?? '').trim());
  // A field's change runs outside the actions: the rule saves what it stored.
  if (!r?.error) guardar();
  pintar();
  return r ?? undefined;
}

// A supplier cell stores the trimmed text as typed.
const CAMPOS_PROV = new Set(['nombre', 'contacto', 'tel', 'email']);
const proveedorDe = (d) => {
  const lista = CAT.proveedores ?? [];
  if (d.id) return lista.find((v) => String(v.id) === d.id);
  return lista[Number(d.i)];
};

export function cambioProveedor(el) {
  const v = proveedorDe(el.dataset);
  if (!v || !CAMPOS_PROV.has(el.dataset.prov)) return;
  v[el.dataset.prov] = String(el.value ?? '').trim();
  guardar();
}

// ---- actions -----------------------------------------------------------------

export function productoNuevo() {
  const p = {
    id: idNuevo('pr', D.productos),
    cat: V.catTpv && V.catTpv !== 'Todo' ? V.catTpv : 'Bebidas',
    nombre: nombreNuevo(D.productos),
    precio: 100,
    iva: 10,
    stock: null,
    minimo: 0,
    cocina: false,
  };
  D.productos.push(p);
  V.qInv = '';
  pintar();
  const el = globalThis.document?.getElementById(`inv-${p.id}`);
  el?.focus();
  el?.select?.();
  return p;
}

export function borrarProducto(d, el) {
  if (!segundaVez(el, '¿Seguro?')) return;
  const i = D.productos.findIndex((p) => p.id === d.id);
  if (i >= 0) D.productos.splice(i, 1);
  pintar();
}

export const ficheroInventario = () => ({ nombre: `inventario-${hoyISO}.csv`, texto: csvInventario(D.productos) });

registrar({
  seccion: 'cafeteria',
  acciones: {
    'producto-nuevo': () => { productoNuevo(); },
    'prod-cocina': (d) => {
      const p = porId(d.id);
      if (p) { p.cocina = !p.cocina; pintar(); }
    },
    'prod-borrar': (d, el) => borrarProducto(d, el),
    'prod-ficha': (d) => abrirProducto(d.id),
    'exportar-inventario': () => {
      const f = ficheroInventario();
      descargar(f.nombre, f.texto);
    },
    'prov-nuevo': () => {
      CAT.proveedores.push({ id: idNuevo('v', CAT.proveedores), nombre: 'Proveedor nuevo', contacto: '', tel: '', email: '' });
      pintar();
    },
    'prov-borrar': (d) => {
      const v = proveedorDe(d);
      const i = CAT.proveedores.indexOf(v);
      if (i >= 0) CAT.proveedores.splice(i, 1);
      pintar();
    },
  },
});
