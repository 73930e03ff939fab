import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, vista, textoVista, textoPanel, aviso, panelAbierto } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, D, CAT, V, clon, reemplazar } = await import('../data/estado.js');
const { ejecutar } = await import('../frame/acciones.js');
const { ACCIONES } = await import('../frame/registro.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const pago = await import('../frame/pago.js');
const { PAGO, nuevoPago } = pago;
const { destinosTpv } = await import('./ticket.js');
const { hhmm } = await import('../frame/util.js');

const PRODUCTOS = [
  { id: 'a', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 22, minimo: 2, cocina: false },
  { id: 's', cat: 'Comida', nombre: 'Sándwich', precio: 350, iva: 10, stock: null, minimo: 0, cocina: true },
];
const accion = (nombre, datos = {}) => ejecutar(nombre, datos);
const mesas = () => { accion('cafe-tab', { t: 'mesas' }); return vista(); };

function apuntar(mesa, ...nombres) {
  V.cafeTab = 'vender';
  for (const n of nombres) accion('anadir', { n });
  V.destino = `m${mesa}`;
  accion('cobrar-tpv');
}

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/cafeteria');
  reemplazar(D.productos, clon(PRODUCTOS));
  CAT.mesas = 4;
  nuevoPago();
});

test('a table booked twice across a price change keeps one line at the first price, and is charged whole', () => {
  apuntar(2, 'Agua');
  D.productos[0].precio = 200;
  apuntar(2, 'Agua', 'Sándwich');
  assert.deepEqual(E.cuentas.map((c) => [c.id, c.mesa, c.lineas.map((l) => [l.nombre, l.precio, l.cantidad])]),
    [['m2', 2, [['Agua', 150, 2], ['Sándwich', 350, 1]]]]);
  assert.equal(D.productos[0].stock, 20);
  assert.equal(E.comandas.length, 1);

  const h = mesas();
  assert.match(textoVista(), /Mesa 1 Libre Mesa 2 6,50 € desde las \d\d:\d\d · 3 cosas Mesa 3 Libre Mesa 4 Libre/);
  assert.match(h, /Mesas <b>1<\/b>/);
  assert.match(textoVista(), /Para apuntar a una mesa: pestaña Vender → elige la mesa en «¿A quién se lo apuntamos\?»\. El número de mesas se cambia en Ajustes\./);

  accion('mesa', { n: '2' });
  const p = textoPanel();
  assert.match(p, new RegExp(`Mesa 2 Abierta a las ${hhmm(E.cuentas[0].abierta)}`));
  assert.match(p, /2× Agua 3,00 € Sándwich 3,50 € Añadir más Total 6,50 €/);
  assert.equal(pago.pagoActual(), 650);

  accion('cobrar-mesa');
  assert.deepEqual(E.cuentas, []);
  assert.equal(E.ventas.length, 1);
  const v = E.ventas[0];
  assert.deepEqual([v.total, v.metodo, v.modulo, v.quien], [650, 'tarjeta', 'Cafetería', 'Mesa 2']);
  assert.deepEqual(v.lineas.map((l) => [l.n, l.c, l.t]), [['Agua', 2, 300], ['Sándwich', 1, 350]]);
  assert.match(textoPanel(), /Cobrado 6,50 € · tarjeta · mesa 2 libre/);
  // Stock and kitchen were booked with the lines, not again at the charge.
  assert.equal(D.productos[0].stock, 20);
  assert.equal(E.comandas.length, 1);
  assert.match(textoVista(), /Mesa 2 Libre/);
  accion('cobrar-mesa');
  assert.equal(E.ventas.length, 1);
});

test('a free table only switches to selling with that table chosen; no account until a booking', () => {
  mesas();
  accion('mesa', { n: '3' });
  assert.deepEqual([V.cafeTab, V.destino], ['vender', 'm3']);
  assert.equal(aviso(), 'Mesa 3: toca los productos y pulsa «Apuntar a la mesa 3»');
  assert.deepEqual(E.cuentas, []);
  assert.match(textoVista(), /Apuntar a la mesa 3|El ticket está vacío/);
  accion('mesa', { n: 'constructor' });
  assert.equal(V.destino, 'm3');
});

test('"Añadir más" goes back to selling for that table', () => {
  apuntar(1, 'Agua');
  accion('mesa', { n: '1' });
  accion('mesa-anadir');
  assert.equal(panelAbierto(), false);
  assert.deepEqual([V.cafeTab, V.destino], ['vender', 'm1']);
  accion('anadir', { n: 'Agua' });
  assert.match(textoVista(), /Apuntar a la mesa 1/);
});

test('an account above a lowered table count stays visible and chargeable, but is no destination', () => {
  apuntar(4, 'Sándwich');
  CAT.mesas = 2;
  assert.match(mesas(), /Mesas <b>1<\/b>/);
  assert.match(textoVista(), /Mesa 1 Libre Mesa 2 Libre Mesa 4 3,50 €/);
  assert.doesNotMatch(textoVista(), /Mesa 3/);
  assert.equal(destinosTpv().some(([v]) => v === 'm4'), false);
  accion('mesa', { n: '4' });
  assert.doesNotMatch(textoPanel(), /Añadir más/);
  accion('cobrar-mesa');
  assert.equal(E.ventas[0].quien, 'Mesa 4');
  assert.deepEqual(E.cuentas, []);
});

test('no charge without the right to charge, with cash short, or once another till charged it', () => {
  apuntar(1, 'Agua');
  accion('mesa', { n: '1' });
  E.equipo = [{ id: 'e1', nombre: 'Dueña', papel: 'duena' }, { id: 'e2', nombre: 'Moni', papel: 'monitor' }];
  E.turno = 'e2';
  // The monitors have no café: the dispatcher refuses its actions outright.
  accion('mesa', { n: '1' });
  assert.equal(aviso(), 'Con tu papel no se puede hacer eso');
  accion('cobrar-mesa');
  assert.equal(E.ventas.length, 0);
  // The handlers keep their own check for a role that sees the café but does not charge.
  ACCIONES.get('mesa')({ n: '1' });
  assert.match(textoPanel(), /Tu turno no cobra/);
  ACCIONES.get('cobrar-mesa')({});
  assert.equal(E.ventas.length, 0);
  E.equipo = [];
  PAGO.metodo = 'efectivo';
  PAGO.entregado = '1';
  accion('cobrar-mesa');
  assert.equal(E.ventas.length, 0);
  // Charged on another device meanwhile: nothing happens, the panel closes at its next drawing.
  E.cuentas = [];
  PAGO.entregado = '5';
  accion('cobrar-mesa');
  assert.equal(E.ventas.length, 0);
  accion('metodo-pago', { m: 'tarjeta' });
  assert.equal(panelAbierto(), false);
});

test('an account that grew after its panel was drawn is shown again before it is charged', () => {
  apuntar(1, 'Agua');
  accion('mesa', { n: '1' });
  E.cuentas[0].lineas.push({ nombre: 'Sándwich', precio: 350, iva: 10, cantidad: 1 });
  accion('cobrar-mesa');
  assert.equal(E.ventas.length, 0);
  assert.equal(aviso(), 'El importe ha cambiado: revisa el total y vuelve a cobrar');
  assert.match(textoPanel(), /Total 5,00 €/);
  accion('cobrar-mesa');
  assert.equal(E.ventas[0].total, 500);
});

test('hostile product names in a table account stay text', () => {
  D.productos.push({ id: 'h', cat: HOSTIL, nombre: HOSTIL, precio: 100, iva: 10, stock: null, minimo: 0 });
  apuntar(1, HOSTIL);
  const h = mesas();
  accion('mesa', { n: '1' });
  assert.doesNotMatch(h + textoPanel(), /<img/);
  assert.match(textoPanel(), /&lt;img src=x/);
});
