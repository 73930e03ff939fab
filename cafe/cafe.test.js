import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  necesitaElegir, partesPorDefecto, lineaDe, enOrden, moverBoton,
  sugerirPedido, textoPedido, recibirPedido, categorias,
} from './cafe.js';

const GOFRE = {
  id: 'pr1', cat: 'Comida', nombre: 'Gofre con chocolate', precio: 380, iva: 10, stock: null, minimo: 0, cocina: true,
  extras: [{ nombre: 'Nata', precio: 50 }, { nombre: 'Fresas', precio: 80 }, { nombre: 'Sin gluten', precio: 0 }],
};
const MENU = {
  id: 'pr2', cat: 'Menús', nombre: 'Menú infantil', precio: 590, iva: 10, stock: null, minimo: 0, cocina: false,
  componentes: [['Sándwich mixto', 'Tostada'], ['Zumo de naranja', 'Agua', 'Batido'], ['Fruta troceada', 'Palomitas']],
};
const FIJO = {
  id: 'pr3', nombre: 'Menú merienda', precio: 400, iva: 10, stock: null,
  componentes: [['Croissant'], ['Agua']],
};
const AGUA = { id: 'pr4', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 12, minimo: 6 };

test('necesitaElegir: extras or a group with a real choice', () => {
  for (const [p, r] of [[GOFRE, true], [MENU, true], [FIJO, false], [AGUA, false], [{ ...AGUA, extras: [] }, false]]) {
    assert.equal(necesitaElegir(p), r, p.nombre);
  }
});

test('partesPorDefecto: the first option of each group', () => {
  assert.deepEqual(partesPorDefecto(MENU), ['Sándwich mixto', 'Zumo de naranja', 'Fruta troceada']);
  assert.deepEqual(partesPorDefecto(AGUA), []);
});

test('lineaDe: extras in the product\'s order, parts first, parts free', () => {
  const casos = [
    ['extras chosen in another order', lineaDe(GOFRE, ['Fresas', 'Nata']),
      { nombre: 'Gofre con chocolate (Nata, Fresas)', base: 'Gofre con chocolate', precio: 510, iva: 10, cantidad: 1, cat: 'Comida' }],
    ['unknown extras ignored, free extra named', lineaDe(GOFRE, ['Sirope', 'Sin gluten']),
      { nombre: 'Gofre con chocolate (Sin gluten)', base: 'Gofre con chocolate', precio: 380, iva: 10, cantidad: 1, cat: 'Comida' }],
    ['no extras', lineaDe(GOFRE),
      { nombre: 'Gofre con chocolate', base: 'Gofre con chocolate', precio: 380, iva: 10, cantidad: 1, cat: 'Comida' }],
    ['menu with default parts', lineaDe(MENU),
      { nombre: 'Menú infantil (Sándwich mixto, Zumo de naranja, Fruta troceada)', base: 'Menú infantil', precio: 590, iva: 10, cantidad: 1,
        partes: ['Sándwich mixto', 'Zumo de naranja', 'Fruta troceada'], cat: 'Menús' }],
    ['menu with chosen parts', lineaDe(MENU, [], ['Tostada', 'Batido', 'Palomitas']),
      { nombre: 'Menú infantil (Tostada, Batido, Palomitas)', base: 'Menú infantil', precio: 590, iva: 10, cantidad: 1,
        partes: ['Tostada', 'Batido', 'Palomitas'], cat: 'Menús' }],
    ['fixed menu without category goes straight on', lineaDe(FIJO),
      { nombre: 'Menú merienda (Croissant, Agua)', base: 'Menú merienda', precio: 400, iva: 10, cantidad: 1, partes: ['Croissant', 'Agua'] }],
    ['menu with an extra: parts before extras', lineaDe({ ...MENU, extras: [{ nombre: 'Vela', precio: 100 }] }, ['Vela'], ['Tostada', 'Agua', 'Palomitas']),
      { nombre: 'Menú infantil (Tostada, Agua, Palomitas, Vela)', base: 'Menú infantil', precio: 690, iva: 10, cantidad: 1,
        partes: ['Tostada', 'Agua', 'Palomitas'], cat: 'Menús' }],
    ['an extra without price counts 0', lineaDe({ ...AGUA, extras: [{ nombre: 'Hielo' }] }, ['Hielo']),
      { nombre: 'Agua (Hielo)', base: 'Agua', precio: 150, iva: 10, cantidad: 1, cat: 'Bebidas' }],
  ];
  for (const [nombre, linea, esperada] of casos) assert.deepEqual(linea, esperada, nombre);
  // The product's own lists are not shared with the line.
  const l = lineaDe(MENU);
  l.partes.push('x');
  assert.equal(MENU.componentes.length, 3);
});

const lista = (...ordenes) => ordenes.map((o, i) => ({ id: 'p' + i, nombre: 'P' + i, ...(o == null ? {} : { orden: o }) }));
const ids = (ps) => ps.map((p) => p.id);

test('enOrden: products with an order first, the others in list order', () => {
  assert.deepEqual(ids(enOrden(lista(null, 5, null, 0, 5))), ['p3', 'p1', 'p4', 'p0', 'p2']);
  assert.deepEqual(ids(enOrden(lista(null, null))), ['p0', 'p1']);
  const ps = lista(2, 1);
  enOrden(ps);
  assert.deepEqual(ids(ps), ['p0', 'p1'], 'the given list is not sorted in place');
});

test('moverBoton: swaps with the visible neighbour, numbers everything', () => {
  const ps = lista(null, null, null, null);
  assert.equal(moverBoton(ps, 'p2', -1), true);
  assert.deepEqual(ids(enOrden(ps)), ['p0', 'p2', 'p1', 'p3']);
  // Ends of the row: nothing moves, but every product is numbered.
  const otra = lista(null, null, null);
  assert.equal(moverBoton(otra, 'p0', -1), false);
  assert.deepEqual(otra.map((p) => p.orden), [0, 1, 2]);
  assert.equal(moverBoton(otra, 'p2', 1), false);
  assert.deepEqual(otra.map((p) => p.orden), [0, 1, 2]);
  assert.equal(moverBoton(otra, 'nadie', 1), false);
  // Within a category the neighbour may lie further away; the rest stay.
  const cat = lista(null, null, null, null, null);
  cat[0].cat = cat[3].cat = 'Bebidas';
  const seVe = (p) => p.cat === 'Bebidas';
  assert.equal(moverBoton(cat, 'p3', -1, seVe), true);
  assert.deepEqual(ids(enOrden(cat)), ['p3', 'p1', 'p2', 'p0', 'p4']);
  assert.equal(moverBoton(cat, 'p1', 1, seVe), false, 'a hidden product does not move');
});

test('sugerirPedido: low tracked products by supplier, quantities', () => {
  const proveedores = [{ id: 'v1', nombre: 'Bebidas Sur', contacto: 'Marta' }, { id: 'v2', nombre: 'Panadería' }];
  const productos = [
    { id: 'a', nombre: 'Sin proveedor', stock: 0, minimo: 0 },
    { id: 'b', nombre: 'Zumo', stock: 10, minimo: 12, pedir: 48, proveedor: 'v1' },
    { id: 'c', nombre: 'Pan', stock: -3, proveedor: 'v2' },
    { id: 'd', nombre: 'Café', stock: null, minimo: 5, proveedor: 'v1' },
    { id: 'e', nombre: 'Agua', stock: 4, minimo: 5, proveedor: 'v1' },
    { id: 'f', nombre: 'Bollo', stock: 9, minimo: 5, proveedor: 'v2' },
    { id: 'g', nombre: 'Huérfano', stock: 1, minimo: 2, proveedor: 'v9' },
    { id: 'h', nombre: 'Sin medida', minimo: 5 },
  ];
  const r = sugerirPedido(productos, proveedores);
  assert.deepEqual(r.map((g) => g.proveedor?.id ?? null), ['v1', 'v2', null]);
  assert.equal(r[0].proveedor, proveedores[0]);
  assert.deepEqual(r[0].lineas, [
    { id: 'b', nombre: 'Zumo', stock: 10, cantidad: 48 },
    { id: 'e', nombre: 'Agua', stock: 4, cantidad: 6 },
  ]);
  assert.deepEqual(r[1].lineas, [{ id: 'c', nombre: 'Pan', stock: -3, cantidad: 3 }]);
  assert.deepEqual(r[2].lineas, [
    { id: 'a', nombre: 'Sin proveedor', stock: 0, cantidad: 1 },
    { id: 'g', nombre: 'Huérfano', stock: 1, cantidad: 3 },
  ]);
  assert.deepEqual(sugerirPedido([{ id: 'x', nombre: 'X', stock: 1, minimo: 1 }]).map((g) => g.proveedor), [null]);
  assert.deepEqual(sugerirPedido([AGUA], proveedores), []);
});

test('textoPedido: greeting by contact, else supplier, else no name', () => {
  const lineas = [{ nombre: 'Zumo', cantidad: 48 }, { nombre: 'Agua', cantidad: 6 }];
  for (const [proveedor, saludo] of [
    [{ nombre: 'Bebidas Sur', contacto: 'Marta' }, 'Hola Marta, para Parque Sol necesitaríamos:'],
    [{ nombre: 'Bebidas Sur', contacto: '' }, 'Hola Bebidas Sur, para Parque Sol necesitaríamos:'],
    [{ nombre: '' }, 'Hola, para Parque Sol necesitaríamos:'],
    [null, 'Hola, para Parque Sol necesitaríamos:'],
  ]) {
    assert.equal(textoPedido({ proveedor, lineas }, 'Parque Sol'),
      `${saludo}\n- 48 × Zumo\n- 6 × Agua\nGracias.`);
  }
});

test('recibirPedido: adds tracked stock with a pedido movement only', () => {
  const productos = [
    { id: 'a', nombre: 'Agua', stock: 2, minimo: 6 },
    { id: 'b', nombre: 'Café', stock: null },
    { id: 'c', nombre: 'Zumo', stock: 0, movs: [] },
  ];
  recibirPedido(productos, [
    { nombre: 'Agua', cantidad: 24 }, { nombre: 'Café', cantidad: 5 }, { nombre: 'Ya no existe', cantidad: 1 }, { nombre: 'Zumo', cantidad: 6 },
  ], 1234);
  assert.deepEqual(productos, [
    { id: 'a', nombre: 'Agua', stock: 26, minimo: 6, movs: [{ en: 1234, cant: 24, motivo: 'pedido' }] },
    { id: 'b', nombre: 'Café', stock: null },
    { id: 'c', nombre: 'Zumo', stock: 6, movs: [{ en: 1234, cant: 6, motivo: 'pedido' }] },
  ]);
});

test('categorias: distinct, in order of first appearance', () => {
  assert.deepEqual(categorias([
    { cat: 'Bebidas' }, { cat: 'Comida' }, { cat: 'Bebidas' }, { cat: 'Menús' }, {}, { cat: 'Comida' },
  ]), ['Bebidas', 'Comida', 'Menús']);
  assert.deepEqual(categorias([]), []);
});
