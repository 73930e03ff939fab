import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, vista, panel, textoVista, textoPanel, aviso } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, D, CAT, V, clon, reemplazar } = await import('../data/estado.js');
const { ejecutar, correr } = await import('../frame/acciones.js');
const { AL_CAMBIAR } = await import('../frame/registro.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { cambioCelda, cambioProveedor, ficheroInventario } = await import('./inventario.js');
const { escribirCantidad } = await import('./pedidos.js');
const pedidos = await import('./pedidos.js');
const { hoyISO } = await import('../frame/util.js');

const PRODUCTOS = [
  { id: 'a', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 3, minimo: 12, cocina: false, proveedor: 'v1', pedir: 48 },
  { id: 'c', cat: 'Bebidas', nombre: 'Café con leche', precio: 170, iva: 10, stock: null, minimo: 0, cocina: false, orden: 5 },
  { id: 'r', cat: 'Bebidas', nombre: 'Refresco', precio: 230, iva: 10, stock: 9, minimo: 10, cocina: false, proveedor: 'v1', orden: 0 },
  { id: 'k', cat: 'Comida', nombre: 'Croissant', precio: 180, iva: 10, stock: 2, minimo: 4, cocina: true, proveedor: 'v2' },
  { id: 'g', cat: 'Cafés', nombre: 'Globo', precio: 450, iva: 21, stock: 1, minimo: 5, cocina: false },
];
const PROVEEDORES = [
  { id: 'v1', nombre: 'Bebidas del Turia', contacto: 'Ramón', tel: '961 234 567', email: 'pedidos@turia.example' },
  { id: 'v2', nombre: 'Horno La Espiga', contacto: '', tel: '', email: 'horno@espiga.example' },
];
const accion = (nombre, datos = {}, el = null) => ejecutar(nombre, datos, el);
const inventario = () => { accion('cafe-tab', { t: 'inventario' }); return vista(); };
const celda = (id, inv, value) => cambioCelda({ dataset: { id, inv }, value });
// A committed field, routed by the page's change rules as the dispatcher does.
const cambiar = (el) => correr(() => AL_CAMBIAR.find(([si]) => si(el))[1](el, {}), 'cambiar');
const prod = (id) => D.productos.find((p) => p.id === id);
const abiertos = [];

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/cafeteria');
  reemplazar(D.productos, clon(PRODUCTOS));
  reemplazar(CAT.proveedores, clon(PROVEEDORES));
  D.parque.nombre = 'Parque Brin';
  abiertos.length = 0;
  globalThis.open = (url) => { abiertos.push(url); };
});
afterEach(() => { delete globalThis.open; });

test('the table lists products in list order, marks low rows and disables the minimum of untracked stock', () => {
  const h = inventario();
  const nombres = [...h.matchAll(/data-inv="nombre" data-id="[^"]+" value="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(nombres, ['Agua', 'Café con leche', 'Refresco', 'Croissant', 'Globo']);
  assert.match(h, /<tr data-k="a" class="baja"><td><input class="celda" data-inv="nombre" data-id="a"/);
  assert.match(h, /data-inv="stock" data-id="c" value="" [^>]*placeholder="—"/);
  assert.match(h, /data-inv="minimo" data-id="c" value=""[^>]*disabled/);
  assert.match(h, /data-inv="precio" data-id="a" value="1,50"/);
  assert.match(h, /<option value="21" selected(="")?>21 %<\/option>/);
  assert.match(textoVista(), /4 productos están en el mínimo Agua: 3 · Refresco: 9 · Croissant: 2 · Globo: 1 Preparar pedido/);
  for (const p of D.productos) if (p.id !== 'a') p.stock = null;
  inventario();
  assert.match(textoVista(), /Un producto está en el mínimo Agua: 3/);
  assert.match(textoVista(), /Stock vacío = no se lleva la cuenta \(lo que se prepara en el momento\)\. «Cocina» = al venderlo sale en la pantalla de cocina\. En «Ficha»: proveedor, extras, menú, entrada de mercancía e historial\./);
});

test('the search matches name and category without accents or case', () => {
  const casos = [
    ['cafe', ['Café con leche', 'Globo']],
    ['  CAFÉ  ', ['Café con leche', 'Globo']],
    ['bebidas agua', []],
    ['agua bebidas', ['Agua']],
    ['', ['Agua', 'Café con leche', 'Refresco', 'Croissant', 'Globo']],
  ];
  for (const [q, esperado] of casos) {
    V.qInv = q;
    const h = inventario();
    assert.deepEqual([...h.matchAll(/data-inv="nombre" data-id="[^"]+" value="([^"]*)"/g)].map((m) => m[1]), esperado, q);
  }
  V.qInv = 'zzz';
  inventario();
  assert.match(textoVista(), /Ningún producto así\./);
});

test('cell changes: each column\'s rule over the trimmed text', () => {
  const casos = [
    ['precio', '2,5', 'precio', 250],
    ['precio', ' 0 ', 'precio', 0],
    ['precio', '  ', 'precio', 150],
    ['iva', '21', 'iva', 21],
    ['iva', '7', 'iva', 10],
    ['cat', '  ', 'cat', 'Otros'],
    ['cat', ' Zumos ', 'cat', 'Zumos'],
    ['stock', '12', 'stock', 12],
    ['stock', '-3', 'stock', -3],
    ['stock', '  ', 'stock', null],
    ['minimo', '7', 'minimo', 7],
    ['minimo', '0', 'minimo', 0],
  ];
  for (const [col, texto, campo, esperado] of casos) {
    reemplazar(D.productos, clon(PRODUCTOS));
    celda('a', col, texto);
    assert.deepEqual(prod('a')[campo], esperado, `${col} ${JSON.stringify(texto)}`);
  }
  // A product gone meanwhile: nothing.
  assert.equal(celda('nadie', 'precio', '3'), undefined);
});

test('a price, stock or minimum that is no plain number or out of bounds is refused through the change rule; the product stays', () => {
  const casos = [
    ['precio', '-1', 'Precio: escribe un importe entre 0,00 € y 1000,00 €'],
    ['precio', 'gratis', 'Precio: escribe solo cifras y la coma, como 12,50'],
    ['precio', '1e3', 'Precio: escribe solo cifras y la coma, como 12,50'],
    ['precio', '12345678901234,56', 'Precio: escribe un importe entre 0,00 € y 1000,00 €'],
    ['stock', '99999999999999999999999', 'Stock: escribe un número entre \u221299.999 y 99.999'],
    ['stock', '1e9', 'Stock: escribe solo cifras, como 12'],
    ['stock', '12 cajas', 'Stock: escribe solo cifras, como 12'],
    ['stock', '2,5', 'Stock: escribe un número entero'],
    ['minimo', '-2', 'Mínimo: escribe un número entre 0 y 99.999'],
    ['minimo', 'x', 'Mínimo: escribe solo cifras, como 12'],
    ['minimo', '100000', 'Mínimo: escribe un número entre 0 y 99.999'],
  ];
  inventario();
  for (const [col, texto, error] of casos) {
    reemplazar(D.productos, clon(PRODUCTOS));
    cambiar({ dataset: { id: 'a', inv: col }, value: texto, hasAttribute: () => false });
    assert.equal(aviso(), error, `${col} ${texto}`);
    assert.deepEqual(prod('a'), PRODUCTOS[0], `${col} ${texto}: the product is unchanged`);
  }
});

test('names stay unique: renaming to another product\'s name or to nothing is refused', () => {
  inventario();
  assert.deepEqual(celda('a', 'nombre', ' Refresco '), { error: 'Ya hay un producto con ese nombre' });
  assert.equal(prod('a').nombre, 'Agua');
  assert.match(vista(), /data-inv="nombre" data-id="a" value="Agua"/);
  celda('a', 'nombre', '   ');
  assert.equal(prod('a').nombre, 'Agua');
  celda('a', 'nombre', ' Agua mineral ');
  assert.equal(prod('a').nombre, 'Agua mineral');
  celda('a', 'nombre', 'Agua mineral');
  assert.equal(prod('a').nombre, 'Agua mineral');
});

test('a new product never repeats a name, even after a deletion', () => {
  V.catTpv = 'Comida';
  V.qInv = 'agua';
  accion('producto-nuevo');
  const p = D.productos.at(-1);
  assert.deepEqual({ ...p, id: undefined }, {
    id: undefined, cat: 'Comida', nombre: 'Producto nuevo 6', precio: 100, iva: 10, stock: null, minimo: 0, cocina: false,
  });
  assert.match(p.id, /^pr\d+$/);
  assert.equal(V.qInv, '');
  // Delete the first product: six become five, and "Producto nuevo 6" is taken.
  const boton = { dataset: {}, textContent: '×' };
  accion('prod-borrar', { id: 'a' }, boton);
  assert.equal(boton.textContent, '¿Seguro?');
  assert.equal(D.productos.length, 6);
  accion('prod-borrar', { id: 'a' }, boton);
  assert.equal(D.productos.length, 5);
  V.catTpv = 'Todo';
  accion('producto-nuevo');
  const q = D.productos.at(-1);
  assert.deepEqual([q.nombre, q.cat], ['Producto nuevo 7', 'Bebidas']);
  assert.notEqual(q.id, p.id);
  assert.equal(new Set(D.productos.map((x) => x.nombre)).size, D.productos.length);
});

test('deleting asks twice; a drawing in between brings back an unmarked button', () => {
  inventario();
  accion('prod-borrar', { id: 'k' }, { dataset: {}, textContent: '×' });
  inventario();
  // The redrawn button is a new, unmarked one.
  accion('prod-borrar', { id: 'k' }, { dataset: {}, textContent: '×' });
  assert.ok(prod('k'));
  accion('prod-borrar', { id: 'k' }, { dataset: { seguro: '1' } });
  assert.equal(prod('k'), undefined);
  accion('prod-borrar', { id: 'k' }, { dataset: { seguro: '1' } });
  assert.equal(D.productos.length, 4);
});

test('the kitchen switch toggles', () => {
  accion('prod-cocina', { id: 'a' });
  assert.equal(prod('a').cocina, true);
  accion('prod-cocina', { id: 'a' });
  assert.equal(prod('a').cocina, false);
});

test('the inventory file: its name and bytes', () => {
  D.productos.push({ id: 'x', cat: '@otros', nombre: '=SUMA(1;2)', precio: 5, iva: 0, stock: -2, cocina: true });
  const f = ficheroInventario();
  assert.equal(f.nombre, `inventario-${hoyISO}.csv`);
  assert.equal(f.texto, '\uFEFF' + [
    'Producto;Categoría;Precio;IVA;Stock;Mínimo;Cocina',
    'Agua;Bebidas;1,50;10;3;12;',
    'Café con leche;Bebidas;1,70;10;;;',
    'Refresco;Bebidas;2,30;10;9;10;',
    'Croissant;Comida;1,80;10;2;4;sí',
    'Globo;Cafés;4,50;21;1;5;',
    '"\'=SUMA(1;2)";\'@otros;0,05;0;-2;0;sí',
  ].join('\r\n'));
});

test('order → recorded → arrival books the stock once; renamed and untracked products book nothing', () => {
  accion('pedido');
  assert.match(textoPanel(), /Preparar pedido Lo que está en el mínimo, por proveedor\. Cambia las cantidades si hace falta\./);
  assert.match(textoPanel(), /Bebidas del Turia 961 234 567 Agua quedan 3 Refresco quedan 9 WhatsApp Apuntar como pedido/);
  assert.match(textoPanel(), /Horno La Espiga Croissant quedan 2 Correo Apuntar como pedido Sin proveedor Globo quedan 1 Copiar/);
  assert.deepEqual(pedidos.PEDIDO.map((g) => g.lineas.map((l) => l.cantidad)), [[48, 11], [6], [9]]);

  // Quantities typed in two groups; recording the first keeps the second's.
  escribirCantidad({ dataset: { ped: '0:1' }, value: ' 20 ' });
  escribirCantidad({ dataset: { ped: '1:0' }, value: '7' });
  accion('pedido-apuntar', { g: '0' });
  assert.equal(aviso(), 'Pedido apuntado: cuando llegue, pulsa «Ha llegado»');
  assert.match(textoPanel(), /Horno La Espiga/);
  assert.doesNotMatch(textoPanel(), /Bebidas del Turia/);
  assert.match(panel(), /data-ped="0:0"[^>]*value="7"/);
  assert.equal(E.pedidos.length, 1);
  const o = E.pedidos[0];
  assert.deepEqual([o.proveedor, o.lineas, o.estado], ['Bebidas del Turia', [{ nombre: 'Agua', cantidad: 48 }, { nombre: 'Refresco', cantidad: 20 }], 'pedido']);
  assert.match(o.id, /^pd\d+$/);

  inventario();
  assert.match(textoVista(), /Pedidos en camino Bebidas del Turia \d+ \S+ · 48 Agua, 20 Refresco Ha llegado/);

  prod('r').nombre = 'Refresco de cola';
  accion('pedido-llego', { id: o.id });
  assert.equal(aviso(), 'Stock actualizado');
  assert.deepEqual([prod('a').stock, prod('r').stock], [51, 9]);
  assert.deepEqual(prod('a').movs.at(-1).motivo, 'pedido');
  assert.equal(o.estado, 'recibido');
  assert.equal(typeof o.llego, 'number');
  assert.doesNotMatch(textoVista(), /Pedidos en camino/);
  accion('pedido-llego', { id: o.id });
  assert.equal(prod('a').stock, 51);

  prod('a').stock = null;
  E.pedidos.push({ id: 'pdX', proveedor: '', lineas: [{ nombre: 'Agua', cantidad: 5 }], en: Date.now(), estado: 'pedido' });
  accion('pedido-llego', { id: 'pdX' });
  assert.equal(prod('a').stock, null);
  accion('pedido-llego', { id: 'no-existe' });
});

test('zero quantities drop lines; a group of zeros is not recorded; 30 orders at most', () => {
  accion('pedido');
  escribirCantidad({ dataset: { ped: '0:0' }, value: '0' });
  escribirCantidad({ dataset: { ped: '0:1' }, value: '' });
  accion('pedido-apuntar', { g: '0' });
  assert.deepEqual(E.pedidos[0].lineas, [{ nombre: 'Refresco', cantidad: 11 }]);
  escribirCantidad({ dataset: { ped: '0:0' }, value: '0' });
  accion('pedido-apuntar', { g: '0' });
  assert.equal(E.pedidos.length, 1);
  assert.match(textoPanel(), /Horno La Espiga/);

  E.pedidos = Array.from({ length: 30 }, (_, i) => ({ id: `pd${i}`, proveedor: '', lineas: [], en: i, estado: 'recibido' }));
  accion('pedido');
  accion('pedido-apuntar', { g: '0' });
  assert.equal(E.pedidos.length, 30);
  assert.equal(E.pedidos[0].id, 'pd1');
});

test('sending: WhatsApp to the phone, e-mail with every part encoded, copy says so', async () => {
  CAT.proveedores[1].email = 'horno@espiga.example?bcc=otro@x.example&subject=Hola';
  accion('pedido');
  accion('pedido-wa', { g: '0' });
  assert.equal(abiertos.length, 1);
  assert.match(abiertos[0], /^https:\/\/wa\.me\/34961234567\?text=Hola%20Ram%C3%B3n%2C%20para%20Parque%20Brin%20necesitar%C3%ADamos%3A%0A-%2048%20%C3%97%20Agua%0A-%2011%20%C3%97%20Refresco%0AGracias\.$/);
  accion('pedido-correo', { g: '1' });
  assert.equal(abiertos[1], 'mailto:horno@espiga.example%3Fbcc%3Dotro@x.example%26subject%3DHola'
    + '?subject=Pedido%20Parque%20Brin&body=' + encodeURIComponent('Hola Horno La Espiga, para Parque Brin necesitaríamos:\n- 6 × Croissant\nGracias.'));
  assert.equal(E.pedidos.length, 0, 'sending records nothing');

  const copiado = [];
  const previo = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  Object.defineProperty(globalThis, 'navigator', { configurable: true, value: { clipboard: { writeText: async (t) => { copiado.push(t); } } } });
  try {
    accion('pedido-copiar', { g: '2' });
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(copiado, ['Hola, para Parque Brin necesitaríamos:\n- 9 × Globo\nGracias.']);
    assert.equal(aviso(), 'Pedido copiado');
  } finally {
    if (previo) Object.defineProperty(globalThis, 'navigator', previo); else delete globalThis.navigator;
  }
});

test('suppliers: new, cells stored trimmed, deleted; their products fall into "Sin proveedor"', () => {
  accion('prov-nuevo');
  const v = CAT.proveedores.at(-1);
  assert.deepEqual({ ...v, id: undefined }, { id: undefined, nombre: 'Proveedor nuevo', contacto: '', tel: '', email: '' });
  assert.match(v.id, /^v\d+$/);
  cambioProveedor({ dataset: { prov: 'tel', id: v.id, i: '2' }, value: ' 600 111 222 ' });
  cambioProveedor({ dataset: { prov: '__proto__', id: v.id, i: '2' }, value: 'x' });
  assert.equal(v.tel, '600 111 222');
  inventario();
  assert.match(vista(), /data-prov="tel" data-i="2" data-id="[^"]+" value="600 111 222"/);
  accion('prov-borrar', { id: 'v2', i: '1' });
  assert.deepEqual(CAT.proveedores.map((x) => x.id), ['v1', v.id]);
  accion('pedido');
  assert.match(textoPanel(), /Sin proveedor Croissant quedan 2 Globo quedan 1/);
});

test('an empty order panel, and hostile names stay text', () => {
  for (const p of D.productos) p.stock = null;
  accion('pedido');
  assert.match(textoPanel(), /No hay nada en el mínimo\. 👍/);
  D.productos.push({ id: HOSTIL, cat: HOSTIL, nombre: HOSTIL, precio: 1, iva: 10, stock: 0, minimo: 0 });
  CAT.proveedores.push({ id: 'vh', nombre: HOSTIL, contacto: HOSTIL, tel: HOSTIL, email: '' });
  const h = inventario();
  accion('pedido');
  assert.doesNotMatch(h + vista() + textoPanel(), /<img/);
});
