import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, poner, panel, textoPanel, aviso, panelAbierto } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js');
const { D, CAT, clon, reemplazar } = await import('../data/estado.js');
const { ejecutar } = await import('../frame/acciones.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { abrirProducto, leerFichaProducto } = await import('./producto.js');
const { leerMenu, cantidadMovimiento } = await import('./trastienda.js');

const PRODUCTOS = [
  { id: 'a', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 10, minimo: 4, cocina: false, proveedor: 'v1', pedir: 48 },
  { id: 'g', cat: 'Comida', nombre: 'Gofre', precio: 380, iva: 10, stock: null, minimo: 0, cocina: true,
    extras: [{ nombre: 'Nata', precio: 50 }, { nombre: 'Fresas', precio: 80 }, { nombre: 'Sin gluten', precio: 0 }] },
  { id: 's', cat: 'Comida', nombre: 'Sándwich mixto', precio: 350, iva: 10, stock: null, minimo: 0 },
  { id: 't', cat: 'Comida', nombre: 'Tostada', precio: 220, iva: 10, stock: null, minimo: 0 },
  { id: 'm', cat: 'Menús', nombre: 'Menú', precio: 590, iva: 10, stock: null, minimo: 0, componentes: [['Sándwich mixto', 'Tostada'], ['Agua']] },
];
const PROVEEDORES = [{ id: 'v1', nombre: 'Bebidas del Turia' }, { id: 'v2', nombre: 'Horno La Espiga' }];
const accion = (nombre, datos = {}) => ejecutar(nombre, datos);
const prod = (id) => D.productos.find((p) => p.id === id);

// The sheet's fields as the staff left them.
function campos(f) {
  for (const [sel, value] of Object.entries(f)) poner(sel, { value });
}

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/cafeteria');
  reemplazar(D.productos, clon(PRODUCTOS));
  reemplazar(CAT.proveedores, clon(PROVEEDORES));
});

test('the sheet shows every field; stock cards only while stock is tracked', () => {
  abrirProducto('m');
  let h = panel();
  assert.match(textoPanel(), /^Menú Menús · 5,90 € Proveedor — Bebidas del Turia Horno La Espiga Se piden normalmente Extras al venderlo se elige Extra Es un menú/);
  assert.match(h, /<textarea id="pp-menu"[^>]*placeholder="Sándwich mixto \/ Tostada&#10;Zumo de naranja \/ Agua">Sándwich mixto \/ Tostada\nAgua<\/textarea>/);
  assert.match(textoPanel(), /Una línea por grupo; si se puede elegir, opciones separadas por «\/» .*Al vender el menú se descuenta el stock de lo elegido y lo de cocina va a la pantalla de cocina\. Guardar$/);
  assert.doesNotMatch(h, /Mover stock|Historial/);
  abrirProducto('a');
  h = panel();
  assert.match(textoPanel(), /^Agua Bebidas · 1,50 € · quedan 10 /);
  assert.match(h, /<option value="v1" selected>Bebidas del Turia<\/option>/);
  assert.match(h, /id="pp-pedir"[^>]*value="48"/);
  assert.match(textoPanel(), /Mover stock Unidades Por Entrada de mercancía Roto o caducado Recuento \(ajuste\) Apuntar Historial Aún no hay movimientos\./);
  assert.match(h, /placeholder="Ej\.: 12 o -2"/);
  abrirProducto('g');
  assert.match(panel(), /id="pp-xn-1"[^>]*value="Fresas"/);
  assert.match(panel(), /id="pp-xp-1"[^>]*value="0,80"/);
  reiniciarPagina();
  abrirProducto('no-existe');
  assert.equal(panelAbierto(), false);
});

test('stock movement signs', () => {
  const casos = [
    ['-2', 'rotura', -2, 8],
    ['2', 'rotura', -2, 8],
    ['-2', 'ajuste', -2, 8],
    ['3', 'ajuste', 3, 13],
    ['12', 'entrada', 12, 22],
    ['-1', 'entrada', -1, 9],
    ['4', 'constructor', 4, 14],
  ];
  for (const [unidades, motivo, cant, stock] of casos) {
    reemplazar(D.productos, clon(PRODUCTOS));
    abrirProducto('a');
    campos({ '#pp-unidades': unidades, '#pp-motivo': motivo });
    accion('pp-mover');
    const p = prod('a');
    assert.equal(p.stock, stock, `${unidades} ${motivo}`);
    assert.deepEqual(p.movs.map((m) => [m.cant, m.motivo]), [[cant, motivo === 'constructor' ? 'entrada' : motivo]]);
    assert.equal(aviso(), `Agua: ${cant > 0 ? '+' : ''}${cant} · quedan ${stock}`);
    assert.equal(cantidadMovimiento(Number.parseInt(unidades, 10), motivo), cant);
  }
});

test('a movement without units is refused; one on stock no longer tracked does not start counting', () => {
  for (const [unidades, error] of [
    ['', 'Escribe cuántas unidades'], ['0', 'Escribe cuántas unidades'],
    ['muchas', 'Unidades: escribe solo cifras, como 12'], ['12 cajas', 'Unidades: escribe solo cifras, como 12'],
    ['1e9', 'Unidades: escribe solo cifras, como 12'], ['2,5', 'Unidades: escribe un número entero'],
    ['99999999999999999999999', 'Unidades: escribe un número entre \u221299.999 y 99.999'],
    ['99995', 'Stock: quedarían 100.005 y tiene que quedar entre \u221299.999 y 99.999'],
  ]) {
    abrirProducto('a');
    campos({ '#pp-unidades': unidades, '#pp-motivo': 'entrada' });
    accion('pp-mover');
    assert.equal(aviso(), error, unidades);
    assert.equal(prod('a').stock, 10);
    assert.equal(prod('a').movs, undefined, unidades);
  }
  abrirProducto('a');
  prod('a').stock = null; // emptied in the table meanwhile
  campos({ '#pp-unidades': '5', '#pp-motivo': 'entrada' });
  accion('pp-mover');
  assert.equal(prod('a').stock, null);
  assert.equal(prod('a').movs, undefined);
  assert.doesNotMatch(textoPanel(), /Mover stock/);
});

test('the history: the last 15, newest first, labelled and signed', () => {
  const p = prod('a');
  const motivos = ['venta', 'pedido', 'entrada', 'rotura', 'ajuste', 'raro'];
  p.movs = Array.from({ length: 20 }, (_, i) => ({ en: Date.UTC(2026, 11, 1 + i, 10), cant: i % 2 ? -i : i, motivo: motivos[i % 6] }));
  abrirProducto('a');
  const filas = [...panel().matchAll(/<span>([^<]*)<\/span><b class="num (mal|bien)">([^<]*)<\/b>/g)].map((m) => [m[1].replace(/^.* · /, ''), m[2], m[3]]);
  assert.equal(filas.length, 15);
  assert.deepEqual(filas.slice(0, 7), [
    ['Llegó el pedido', 'mal', '-19'], ['Vendido', 'bien', '+18'], ['raro', 'mal', '-17'],
    ['Ajuste', 'bien', '+16'], ['Roto o caducado', 'mal', '-15'], ['Entrada de mercancía', 'bien', '+14'], ['Llegó el pedido', 'mal', '-13'],
  ]);
  assert.match(panel(), /<span>20 dic, \d\d:\d\d · Llegó el pedido<\/span>/);
  assert.equal(filas.at(-1)[2], '-5');
});

test('menu text parsing', () => {
  const casos = [
    ['Sándwich mixto / Tostada', [['Sándwich mixto', 'Tostada']]],
    ['Sándwich mixto / Tostada /\n  Agua  ', [['Sándwich mixto', 'Tostada'], ['Agua']]],
    [' / Sándwich mixto /  / Tostada', [['Sándwich mixto', 'Tostada']]],
    ['/\n\n  \r\nAgua', [['Agua']]],
    ['', []],
  ];
  for (const [texto, grupos] of casos) assert.deepEqual(leerMenu(texto), grupos, JSON.stringify(texto));
});

test('reading the sheet: an unknown option refuses the menu alone; the rest is taken', () => {
  abrirProducto('m');
  campos({ '#pp-prov': 'v2', '#pp-pedir': '0', '#pp-menu': 'Sándwich mixto / Tostadita\nAgua' });
  accion('pp-guardar');
  const p = prod('m');
  assert.equal(aviso(), 'No hay ningún producto «Tostadita»: escríbelo igual que en el inventario');
  assert.equal(panelAbierto(), true);
  assert.deepEqual([p.proveedor, p.pedir, p.componentes], ['v2', undefined, [['Sándwich mixto', 'Tostada'], ['Agua']]]);

  // A usual quantity that is no plain number or too large: nothing of the sheet is taken.
  for (const [pedir, error] of [['24 u', 'Se piden normalmente: escribe solo cifras, como 12'],
    ['1e4', 'Se piden normalmente: escribe solo cifras, como 12'], ['10000', 'Se piden normalmente: escribe un número entre 0 y 9999']]) {
    campos({ '#pp-prov': '', '#pp-pedir': pedir, '#pp-menu': 'Menú / Tostada\n' });
    accion('pp-guardar');
    assert.equal(aviso(), error, pedir);
    assert.deepEqual([p.proveedor, p.pedir, p.componentes], ['v2', undefined, [['Sándwich mixto', 'Tostada'], ['Agua']]], pedir);
  }

  campos({ '#pp-prov': '', '#pp-pedir': '24', '#pp-menu': 'Menú / Tostada\n' });
  accion('pp-guardar');
  assert.equal(aviso(), 'Menú: guardado');
  assert.equal(panelAbierto(), false);
  assert.deepEqual([p.proveedor, p.pedir, p.componentes], [undefined, 24, [['Menú', 'Tostada']]]);
  assert.equal('proveedor' in p, false);

  abrirProducto('m');
  campos({ '#pp-menu': '  \n / ' });
  assert.equal(leerFichaProducto(p), true);
  assert.equal('componentes' in p, false);
});

test('extras: added twice, a cleared one dropped, the removed one is the row pressed', () => {
  abrirProducto('s');
  accion('pp-extra');
  accion('pp-extra');
  assert.deepEqual(prod('s').extras, [{ nombre: 'Extra', precio: 50 }, { nombre: 'Extra', precio: 50 }]);

  abrirProducto('g');
  const antes = clon(prod('g'));
  for (const [precio, error] of [['-1', 'Precio del extra: escribe un importe entre 0,00 € y 1000,00 €'],
    ['gratis', 'Precio del extra: escribe solo cifras y la coma, como 12,50'], ['1e2', 'Precio del extra: escribe solo cifras y la coma, como 12,50'],
    ['99999999999999', 'Precio del extra: escribe un importe entre 0,00 € y 1000,00 €']]) {
    campos({ '#pp-xn-0': '  ', '#pp-xp-0': '0,50', '#pp-xn-1': 'Fresas', '#pp-xp-1': precio, '#pp-xn-2': ' Sin gluten ', '#pp-xp-2': '' });
    accion('pp-guardar');
    assert.equal(aviso(), error, precio);
    assert.deepEqual(prod('g'), antes, `${precio}: the product is unchanged`);
  }
  campos({ '#pp-xn-0': '  ', '#pp-xp-0': '0,50', '#pp-xn-1': 'Fresas', '#pp-xp-1': '', '#pp-xn-2': ' Sin gluten ', '#pp-xp-2': '' });
  // Remove row 2 ("Sin gluten") while row 0's name is cleared.
  accion('pp-quitar-extra', { i: '2' });
  assert.deepEqual(prod('g').extras, [{ nombre: 'Fresas', precio: 0 }]);
  abrirProducto('g');
  campos({ '#pp-xn-0': '' });
  accion('pp-guardar');
  assert.equal('extras' in prod('g'), false);

  // A refused menu keeps the extra whose remove was pressed.
  reiniciarPagina();
  abrirProducto('g');
  accion('pp-extra');
  campos({ '#pp-menu': 'Nada' });
  accion('pp-quitar-extra', { i: '0' });
  assert.deepEqual(prod('g').extras, [{ nombre: 'Extra', precio: 50 }]);
});

test('a sheet of a product gone meanwhile does nothing; hostile names stay text', () => {
  abrirProducto('s');
  reemplazar(D.productos, D.productos.filter((p) => p.id !== 's'));
  accion('pp-extra');
  accion('pp-guardar');
  assert.equal(panelAbierto(), true);
  D.productos.push({ id: 'h', cat: HOSTIL, nombre: HOSTIL, precio: 1, iva: 10, stock: 1, minimo: 0,
    extras: [{ nombre: HOSTIL, precio: 0 }], componentes: [[HOSTIL]], movs: [{ en: 0, cant: 1, motivo: HOSTIL }] });
  CAT.proveedores.push({ id: HOSTIL, nombre: HOSTIL });
  abrirProducto('h');
  assert.doesNotMatch(panel(), /<img/);
});
