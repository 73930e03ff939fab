// Rules of the café's back office that the screens share and tests check
// without a page: new names and identifiers, the menu
// text of a product sheet, stock movement signs, the inventory file, the mail
// link to a supplier and when the kitchen beeps. Nothing here touches the page
// or the program state.
import { csv } from '../rules/negocio.js';

// "Producto nuevo <n>" with n the number of products plus one, or the next
// free number: the name is the key of lines, menus, stock and orders, so it
// never repeats one already there (a deletion leaves a gap in the count).
export function nombreNuevo(productos) {
  const usados = new Set((productos || []).map((p) => p?.nombre));
  let n = (productos || []).length + 1;
  while (usados.has(`Producto nuevo ${n}`)) n++;
  return `Producto nuevo ${n}`;
}

// Prefix and the time in milliseconds; a later millisecond when that one is
// taken (two presses within one millisecond, or a clock set back).
export function idNuevo(prefijo, lista, ahora = Date.now()) {
  const usados = new Set((lista || []).map((x) => x?.id));
  let t = ahora;
  while (usados.has(prefijo + t)) t++;
  return prefijo + t;
}

// Menu groups from the sheet's text: one line per group, options split at
// "/", trimmed; empty options and empty lines are dropped.
export function leerMenu(texto) {
  return String(texto ?? '').split(/\r?\n/)
    .map((linea) => linea.split('/').map((o) => o.trim()).filter(Boolean))
    .filter((g) => g.length > 0);
}

// The text a menu's groups are shown with in the sheet.
export const textoMenu = (grupos) => (Array.isArray(grupos) ? grupos : [])
  .filter(Array.isArray).map((g) => g.join(' / ')).join('\n');

// Reasons the sheet offers, in the order of its list, and every reason's label.
export const MOTIVOS_FICHA = [['entrada', 'Entrada de mercancía'], ['rotura', 'Roto o caducado'], ['ajuste', 'Recuento (ajuste)']];
const ETIQUETAS = new Map([
  ['entrada', 'Entrada de mercancía'], ['rotura', 'Roto o caducado'], ['ajuste', 'Ajuste'],
  ['venta', 'Vendido'], ['pedido', 'Llegó el pedido'],
]);
export const etiquetaMotivo = (m) => ETIQUETAS.get(m) ?? String(m ?? '');

// Breakage always takes units away; goods in and recounts keep their sign
// (a recount is entered as the difference).
export function cantidadMovimiento(unidades, motivo) {
  return motivo === 'rotura' ? -Math.abs(unidades) : unidades;
}

// Cents as euros with a decimal comma and two decimals, no symbol: "1,50".
export function eurosCelda(c) {
  const n = Math.round(Number(c) || 0);
  const a = Math.abs(n);
  return `${n < 0 ? '-' : ''}${Math.floor(a / 100)},${String(a % 100).padStart(2, '0')}`;
}

const seLleva = (p) => typeof p?.stock === 'number';

// The inventory file: every product in list order, whatever the search.
export function csvInventario(productos) {
  const filas = [['Producto', 'Categoría', 'Precio', 'IVA', 'Stock', 'Mínimo', 'Cocina']];
  for (const p of productos || []) {
    if (!p) continue;
    filas.push([
      p.nombre, p.cat, eurosCelda(p.precio), p.iva,
      seLleva(p) ? p.stock : '', seLleva(p) ? Number(p.minimo) || 0 : '', p.cocina ? 'sí' : '',
    ]);
  }
  return csv(filas);
}

// The mail link of an order. The address is encoded too: a "?" or "&" typed
// into it must not start the link's own subject or body, or add headers.
export function enlaceCorreo(email, asunto, cuerpo) {
  const a = encodeURIComponent(String(email ?? '').trim()).replace(/%40/g, '@');
  return `mailto:${a}?subject=${encodeURIComponent(asunto)}&body=${encodeURIComponent(cuerpo)}`;
}

// Whole minutes since an instant, fractions dropped, never below 0.
export const minutosDesde = (hora, ahora = Date.now()) => Math.max(0, Math.floor((ahora - Number(hora)) / 60000));

// The kitchen beeps when more new orders wait than at its last drawing, and
// only while it is the screen shown.
export const tocaPitido = (nuevas, vistas, enCocina) => enCocina && nuevas > vistas;
