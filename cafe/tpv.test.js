import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, vista, textoVista, textoPanel, aviso } from '../frame/pagina.test-helper.js';

await import('../frame/areas.test-helper.js'); // the areas registered, as the page has them
const { E, D, CAT, V, clon, reemplazar } = await import('../data/estado.js');
const { ejecutar } = await import('../frame/acciones.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { PAGO, nuevoPago } = await import('../frame/pago.js');
const { vCafeteria } = await import('./tpv.js');

const PRODUCTOS = [
  { id: 'a', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 5, minimo: 4, cocina: false },
  { id: 'z', cat: 'Bebidas', nombre: 'Zumo', precio: 250, iva: 10, stock: null, minimo: 0, cocina: false },
  { id: 's', cat: 'Comida', nombre: 'Sándwich', precio: 350, iva: 10, stock: 0, minimo: 0, cocina: true },
  { id: 'f', cat: 'Comida', nombre: 'Fruta', precio: 260, iva: 10, stock: null, minimo: 0, cocina: true },
  { id: 'g', cat: 'Comida', nombre: 'Gofre', precio: 380, iva: 10, stock: null, minimo: 0, cocina: true,
    extras: [{ nombre: 'Nata', precio: 50 }, { nombre: 'Sin gluten', precio: 0 }] },
  { id: 'm', cat: 'Menús', nombre: 'Menú', precio: 590, iva: 10, stock: null, minimo: 0, cocina: false,
    componentes: [['Sándwich', 'Fruta'], ['Zumo'], ['Agua', 'Zumo']] },
  { id: 'u', cat: 'Menús', nombre: 'Menú fijo', precio: 500, iva: 10, stock: null, minimo: 0, cocina: false,
    componentes: [['Fruta'], ['Zumo']] },
  { id: 'c', cat: 'Tienda', nombre: 'Calcetines', precio: 300, iva: 21, stock: 31, minimo: 10, cocina: false },
];
const accion = (nombre, datos = {}) => ejecutar(nombre, datos);
const vender = () => { globalThis.location.hash = '#/cafeteria'; return vCafeteria(); };

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/cafeteria');
  reemplazar(D.productos, clon(PRODUCTOS));
  CAT.mesas = 3;
  D.parque.persona = 'Marta';
  Object.assign(E, {
    fiestas: [],
    dentro: [{ pulsera: 7, familia: 'f1', nino: 'Leo', entrada: Date.now(), consumo: [] }],
  });
  nuevoPago();
});
afterEach(() => mock.timers.reset());

test('tab chips count open tables and low products; other tabs keep their subtitle', () => {
  E.cuentas.push({ id: 'm1', mesa: 1, lineas: [], abierta: 1 });
  const h = vender();
  assert.match(h, /Mesas <b>1<\/b>/);
  // Only the sandwich (0 of minimum 0) is low; water has 5 over a minimum of 4.
  assert.match(h, /Inventario <b class="espera">1<\/b>/);
  V.cafeTab = 'mesas';
  assert.match(vCafeteria(), /Cada mesa lleva su cuenta abierta: se va apuntando y se cobra al final/);
  V.cafeTab = 'constructor';
  assert.match(vCafeteria(), /Toca un producto o pulsa su número en el teclado/);
});

test('grid: prices with menu or extras, sold-out tags, keys only on the first nine', () => {
  for (let i = 0; i < 4; i++) D.productos.push({ id: `x${i}`, cat: 'Tienda', nombre: `Cosa ${i}`, precio: 100, iva: 21 });
  const h = vender();
  assert.match(h, /Gofre<\/span><span class="pr-precio num">3,80 € · extras/);
  assert.match(h, /Menú<\/span><span class="pr-precio num">5,90 € · menú/);
  assert.match(h, /Menú fijo<\/span><span class="pr-precio num">5,00 €<\/span>/); // nothing to choose
  assert.match(h, /class="producto agotado"[^>]*data-n="Sándwich">.*?Agotado/);
  assert.doesNotMatch(h, /data-n="Agua">[^]*?Quedan 5[^]*?data-n="Zumo"/); // 5 > minimum 4: no tag
  assert.equal((h.match(/<kbd>\d<\/kbd>/g) ?? []).length, 9);
  V.catTpv = 'Menús';
  const menus = vender();
  assert.deepEqual([...menus.matchAll(/data-accion="anadir" data-n="([^"]+)"/g)].map((m) => m[1]), ['Menú', 'Menú fijo']);
  reemplazar(D.productos, []);
  assert.match(vender(), /No hay productos\. Añádelos en la pestaña Inventario\./);
});

test('a sold-out product warns and is added anyway; the same product twice makes one line', () => {
  accion('anadir', { n: 'Sándwich' });
  assert.equal(aviso(), 'Sándwich: el inventario dice que no queda. Se apunta igual.');
  accion('anadir', { n: 'Sándwich' });
  accion('anadir', { n: 'Ya no existe' });
  assert.deepEqual(E.ticket.map((l) => [l.nombre, l.cantidad]), [['Sándwich', 2]]);
  assert.match(textoVista(), /Sándwich 3,50 € · cocina − 2 \+ 7,00 €/);
  accion('menos', { i: '0' });
  accion('menos', { i: '0' });
  assert.deepEqual(E.ticket, []);
  assert.match(textoVista(), /El ticket está vacío\. Toca un producto para empezar\./);
});

test('a menu with single-option groups only goes straight onto the ticket with its parts', () => {
  accion('anadir', { n: 'Menú fijo' });
  assert.deepEqual(E.ticket, [{ nombre: 'Menú fijo (Fruta, Zumo)', base: 'Menú fijo', precio: 500, iva: 10, cantidad: 1, partes: ['Fruta', 'Zumo'], cat: 'Menús' }]);
  assert.match(textoVista(), /Menú fijo \(Fruta, Zumo\) 5,00 € · cocina/);
});

test('the chooser numbers groups by position and keeps extras in the product\'s order', () => {
  accion('anadir', { n: 'Menú' });
  assert.equal(E.ticket.length, 0);
  let p = textoPanel();
  assert.match(p, /Menú 5,90 € · elige de cada grupo/);
  assert.match(p, /1\. Elige uno Sándwich Fruta Lleva: Zumo 3\. Elige uno Agua Zumo/);
  accion('elegir-parte', { g: '2', n: 'Zumo' });
  accion('elegir-parte', { g: '9', n: 'Agua' }); // no such group
  assert.match(textoPanel(), /Menú \(Sándwich, Zumo, Zumo\) 5,90 €/);
  accion('elegir-anadir');
  assert.deepEqual(E.ticket.map((l) => [l.nombre, l.partes]), [['Menú (Sándwich, Zumo, Zumo)', ['Sándwich', 'Zumo', 'Zumo']]]);

  accion('anadir', { n: 'Gofre' });
  p = textoPanel();
  assert.match(p, /Gofre 3,80 € · añade lo que quiera/);
  assert.match(p, /Extras Nata \+0,50 € Sin gluten gratis/);
  accion('elegir-extra', { n: 'Sin gluten' });
  accion('elegir-extra', { n: 'Nata' });
  accion('elegir-extra', { n: 'Sin gluten' });
  accion('elegir-extra', { n: 'Sin gluten' });
  assert.match(textoPanel(), /Gofre \(Nata, Sin gluten\) 4,30 €/);
  // A product deleted while the chooser is open: nothing happens.
  reemplazar(D.productos, D.productos.filter((x) => x.nombre !== 'Gofre'));
  accion('elegir-anadir');
  assert.equal(E.ticket.length, 1);
});

test('ordering mode: arrows at the ends disabled, the dot cycles colours, no adding', () => {
  accion('ordenar-tpv');
  const h = vista();
  assert.doesNotMatch(h, /data-accion="anadir"/);
  assert.match(h, /Mueve cada botón con las flechas/);
  assert.match(h, /data-id="a" data-d="-1" aria-label="Antes" disabled/);
  assert.match(h, /data-id="c" data-d="1" aria-label="Después" disabled/);
  assert.match(h, /data-accion="ordenar-tpv" aria-pressed="true">Listo/);
  accion('orden-color', { id: 's' });
  assert.equal(D.productos.find((p) => p.id === 's').color, '#9fb3ff');
  accion('orden-mover', { id: 'z', d: '-1' });
  assert.deepEqual(D.productos.map((p) => p.orden).slice(0, 2), [1, 0]);
});

test('the foot follows the destination; VAT rates ascend', () => {
  assert.match(vender(), /<button type="button" class="boton boton-acento boton-grande boton-ancho" disabled>Cobrar<\/button>/);
  accion('anadir', { n: 'Calcetines' });
  accion('anadir', { n: 'Agua' });
  assert.match(textoVista(), /IVA 10% incluido 0,14 € IVA 21% incluido 0,52 € Total 4,50 €/);
  assert.match(vender(), /data-accion="cobrar-tpv" data-cobrar>Cobrar 4,50 €/);
  const casos = [['p7', 'Apuntar a la pulsera'], ['m3', 'Apuntar a la mesa 3'], ['m9', null]];
  for (const [destino, texto] of casos) {
    V.destino = destino;
    const h = vender();
    if (texto) assert.match(h, new RegExp(`data-accion="cobrar-tpv">${texto}<`));
    else assert.equal(V.destino, 'barra');
  }
  assert.match(textoVista(), /2 en el ticket 4,50 € · Ver y cobrar ↓/);
});

test('the bar charge needs the right to charge and a payment that adds up', () => {
  accion('anadir', { n: 'Agua' });
  E.equipo = [{ id: 'e1', nombre: 'Dueña', papel: 'duena' }, { id: 'e2', nombre: 'Moni', papel: 'monitor' }];
  E.turno = 'e2';
  assert.match(vender(), /Tu turno no cobra/);
  accion('cobrar-tpv');
  assert.equal(E.ventas.length, 0);
  E.equipo = [];
  PAGO.metodo = 'efectivo';
  PAGO.entregado = '1';
  accion('cobrar-tpv');
  assert.equal(E.ventas.length, 0);
  assert.equal(E.ticket.length, 1);
  PAGO.entregado = '2';
  accion('cobrar-tpv');
  assert.equal(E.ventas.length, 1);
  assert.equal(E.ventas[0].metodo, 'efectivo');
  assert.match(textoPanel(), /Cobrado 1,50 € · efectivo.*Entregado 2,00 €.*Cambio 0,50 €/);
  assert.deepEqual([PAGO.metodo, PAGO.entregado], ['tarjeta', '']);
});

test('the low-stock notice follows the charge\'s own toast by 2.7 s', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  accion('anadir', { n: 'Agua' });
  accion('anadir', { n: 'Agua' });
  V.destino = 'm2';
  accion('cobrar-tpv');
  assert.equal(aviso(), '3,00 € apuntados a la mesa 2 · lleva 3,00 €');
  mock.timers.tick(2600);
  mock.timers.tick(99);
  assert.doesNotMatch(aviso(), /Queda poco/);
  mock.timers.tick(1);
  assert.equal(aviso(), 'Queda poco: Agua (3)');
});

test('a wristband gone at the moment of booking keeps the ticket', () => {
  accion('anadir', { n: 'Zumo' });
  V.destino = 'p7';
  E.dentro = [];
  accion('cobrar-tpv');
  assert.equal(aviso(), 'Esa pulsera ya ha salido');
  assert.equal(E.ticket.length, 1);
  assert.equal(V.destino, 'p7');
});
