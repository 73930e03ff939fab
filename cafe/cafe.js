// Café rules: ticket lines of products with extras and menus, the order of
// the till's buttons, supplier order suggestions and their message, and the
// stock booked when an order arrives. Only moverBoton and recibirPedido
// change the products they are given.
import { moverStock } from '../rules/negocio.js';

const grupos = (p) => (Array.isArray(p?.componentes) ? p.componentes : []);

// A product opens the chooser when it has extras or a menu group with a choice.
export function necesitaElegir(p) {
  return (Array.isArray(p?.extras) && p.extras.length > 0) || grupos(p).some((g) => Array.isArray(g) && g.length > 1);
}

// The first option of every menu group, in group order.
export function partesPorDefecto(p) {
  return grupos(p).map((g) => g[0]);
}

// Ticket line of a product: extras in the product's own order (not the order
// they were chosen), menu parts first; parts never change the price.
export function lineaDe(p, extras = [], partes = partesPorDefecto(p)) {
  const elegidos = new Set(extras || []);
  const suyos = (Array.isArray(p.extras) ? p.extras : []).filter((x) => elegidos.has(x.nombre));
  const las = Array.isArray(partes) ? partes : [];
  const detalles = [...las, ...suyos.map((x) => x.nombre)];
  const linea = {
    nombre: detalles.length ? `${p.nombre} (${detalles.join(', ')})` : p.nombre,
    base: p.nombre,
    precio: p.precio + suyos.reduce((s, x) => s + (Number(x.precio) || 0), 0),
    iva: p.iva,
    cantidad: 1,
  };
  if (las.length) linea.partes = [...las];
  if (p.cat) linea.cat = p.cat;
  return linea;
}

const SIN_ORDEN = 1_000_000;

// A new list in button order: by `orden`, products without one after all
// others in their list order.
export function enOrden(productos) {
  return productos
    .map((p, i) => ({ p, k: p.orden == null ? SIN_ORDEN + i : Number(p.orden) }))
    .sort((a, b) => a.k - b.k)
    .map((x) => x.p);
}

// Swaps a button with its visible neighbour (dir −1 or +1). Every product is
// numbered first, so the result holds whether or not the move happens.
export function moverBoton(productos, id, dir, seVe = () => true) {
  const orden = enOrden(productos);
  orden.forEach((p, i) => { p.orden = i; });
  const vistos = orden.filter(seVe);
  const i = vistos.findIndex((p) => p.id === id);
  if (i < 0) return false;
  const vecino = vistos[i + dir];
  if (!vecino) return false;
  const yo = vistos[i];
  [yo.orden, vecino.orden] = [vecino.orden, yo.orden];
  return true;
}

// Low products grouped by supplier; groups with a supplier first.
export function sugerirPedido(productos, proveedores = []) {
  const porId = new Map();
  for (const v of proveedores || []) if (v && v.id != null && !porId.has(v.id)) porId.set(v.id, v);
  const lista = [];
  const deGrupo = new Map();
  for (const p of productos || []) {
    if (!p || p.stock == null) continue;
    const minimo = p.minimo || 0;
    if (p.stock > minimo) continue;
    const prov = p.proveedor != null && porId.has(p.proveedor) ? porId.get(p.proveedor) : null;
    if (!deGrupo.has(prov)) {
      const g = { proveedor: prov, lineas: [] };
      deGrupo.set(prov, g);
      lista.push(g);
    }
    const cantidad = p.pedir > 0 ? p.pedir : Math.max(1, 2 * minimo - p.stock);
    deGrupo.get(prov).lineas.push({ id: p.id, nombre: p.nombre, stock: p.stock, cantidad });
  }
  return [...lista.filter((g) => g.proveedor), ...lista.filter((g) => !g.proveedor)];
}

// Message to a supplier, greeting the contact person, else the supplier.
export function textoPedido(grupo, parque) {
  const quien = grupo?.proveedor?.contacto || grupo?.proveedor?.nombre || '';
  return [
    `Hola${quien ? ' ' + quien : ''}, para ${parque} necesitaríamos:`,
    ...(grupo?.lineas || []).map((l) => `- ${l.cantidad} × ${l.nombre}`),
    'Gracias.',
  ].join('\n');
}

// Books an arrived order into stock; unknown or untracked products are skipped.
export function recibirPedido(productos, lineas, en = Date.now()) {
  const llegadas = (lineas || []).map((l) => ({ nombre: l.nombre, cantidad: l.cantidad }));
  moverStock(productos, llegadas, 1, 'pedido', en);
}

// Distinct categories in order of first appearance.
export function categorias(productos) {
  return [...new Set((productos || []).map((p) => p?.cat).filter((c) => c != null && c !== ''))];
}
