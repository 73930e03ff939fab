import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { E, D, CAT, clon, reemplazar, diaPagina, V } from '../data/estado.js';
import { lineaDe } from './cafe.js';
import {
  unirAlTicket, unirPorNombre, destinosTpv, destinoVigente, venderEnBarra, apuntarTicket,
  despachar, textoQuedaPoco, productosVisibles, siguienteColor, colorBoton,
} from './ticket.js';
import { reiniciarEstado } from '../data/estado.test-helper.js';

const PRODUCTOS = [
  { id: 'a', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: 5, minimo: 4, cocina: false },
  { id: 'z', cat: 'Bebidas', nombre: 'Zumo', precio: 250, iva: 10, stock: null, minimo: 0, cocina: false },
  { id: 's', cat: 'Comida', nombre: 'Sándwich', precio: 350, iva: 10, stock: 10, minimo: 2, cocina: true },
  { id: 't', cat: 'Comida', nombre: 'Tostada', precio: 220, iva: 10, stock: null, minimo: 0, cocina: true },
  { id: 'f', cat: 'Comida', nombre: 'Fruta', precio: 260, iva: 10, stock: 3, minimo: 0, cocina: true },
  { id: 'g', cat: 'Comida', nombre: 'Gofre', precio: 380, iva: 10, stock: null, minimo: 0, cocina: true,
    extras: [{ nombre: 'Nata', precio: 50 }, { nombre: 'Fresas', precio: 80 }] },
  { id: 'm', cat: 'Menús', nombre: 'Menú', precio: 590, iva: 10, stock: 20, minimo: 0, cocina: false,
    componentes: [['Sándwich', 'Tostada'], ['Zumo', 'Agua'], ['Fruta']] },
  { id: 'c', cat: 'Tienda', nombre: 'Calcetines', precio: 300, iva: 21, stock: 31, minimo: 10, cocina: false },
];
const prod = (n) => D.productos.find((p) => p.nombre === n);
const linea = (n, ...args) => lineaDe(prod(n), ...args);

beforeEach(() => {
  reiniciarEstado();
  reemplazar(D.productos, clon(PRODUCTOS));
  reemplazar(D.salas, [{ id: 's1', nombre: 'Sala Órbita', color: '#ff5b3d', capacidad: 25 }]);
  CAT.mesas = 4;
  D.parque.persona = '';
  Object.assign(E, {
    dentro: [{ pulsera: 14, familia: 'f1', nino: 'Leo', entrada: Date.now() - 60000, consumo: [] }],
    fiestas: [
      { id: 'c1', cumple: 'Ana', dia: diaPagina, sala: 's1', extras: 0 },
      { id: 'c2', cumple: 'Bea', dia: diaPagina, sala: 'borrada' },
      { id: 'c3', cumple: 'Cris', dia: diaPagina, sala: 's1', terminada: true },
      { id: 'c4', cumple: 'Dani', dia: '2000-01-01', sala: 's1' },
    ],
  });
});

test('the open ticket merges by name and price; wristbands and tables by name alone', () => {
  unirAlTicket(linea('Agua'));
  unirAlTicket(linea('Agua'));
  unirAlTicket(linea('Menú', [], ['Sándwich', 'Zumo', 'Fruta']));
  unirAlTicket(linea('Menú', [], ['Tostada', 'Zumo', 'Fruta']));
  prod('Agua').precio = 180; // price changed while the ticket is open
  unirAlTicket(linea('Agua'));
  assert.deepEqual(E.ticket.map((l) => [l.nombre, l.precio, l.cantidad]), [
    ['Agua', 150, 2],
    ['Menú (Sándwich, Zumo, Fruta)', 590, 1],
    ['Menú (Tostada, Zumo, Fruta)', 590, 1],
    ['Agua', 180, 1],
  ]);
  const consumo = [];
  for (const l of E.ticket) unirPorNombre(consumo, l);
  assert.deepEqual(consumo.map((l) => [l.nombre, l.precio, l.cantidad]), [
    ['Agua', 150, 3], // the price already there stays
    ['Menú (Sándwich, Zumo, Fruta)', 590, 1],
    ['Menú (Tostada, Zumo, Fruta)', 590, 1],
  ]);
  // Copies: the account does not share line records with the ticket.
  consumo[1].partes.push('x');
  assert.deepEqual(E.ticket[1].partes, ['Sándwich', 'Zumo', 'Fruta']);
});

test('the destination list offers bar, tables, children inside and today\'s open parties', () => {
  E.cuentas.push({ id: 'm2', mesa: 2, lineas: [{ nombre: 'Agua', precio: 150, iva: 10, cantidad: 3 }], abierta: 1 });
  assert.deepEqual(destinosTpv(), [
    ['barra', 'Barra · se cobra ahora'],
    ['m1', 'Mesa 1'], ['m2', 'Mesa 2 · lleva 4,50 €'], ['m3', 'Mesa 3'], ['m4', 'Mesa 4'],
    ['p14', 'Pulsera #14 · Leo (paga a la salida)'],
    ['fc1', 'Fiesta de Ana · Sala Órbita'],
    ['fc2', 'Fiesta de Bea · Sala borrada'],
  ]);
});

test('a destination that is gone falls back to the bar when drawing', () => {
  const casos = [
    // [destination, change, kept?]
    ['p14', () => {}, true],
    ['p14', () => { E.dentro = []; }, false],
    ['m4', () => { CAT.mesas = 3; }, false],
    ['fc1', () => { E.fiestas[0].terminada = true; }, false],
    ['fc1', () => { E.fiestas = []; }, false],
    ['constructor', () => {}, false],
  ];
  for (const [destino, cambio, sigue] of casos) {
    const fiestas = clon(E.fiestas); const dentro = clon(E.dentro); const mesas = CAT.mesas;
    V.destino = destino;
    cambio();
    assert.equal(destinoVigente(), sigue ? destino : 'barra', destino);
    E.fiestas = fiestas; E.dentro = dentro; CAT.mesas = mesas;
  }
});

// One ticket: a sandwich (kitchen, tracked) and two waters (tracked, low).
function llenar() {
  unirAlTicket(linea('Sándwich'));
  unirAlTicket(linea('Agua'));
  unirAlTicket(linea('Agua'));
}

test('every destination: the sale or account line, the stock, the kitchen order and the ticket', () => {
  const casos = [
    { destino: 'barra', para: 'Barra · caja', aviso: null,
      mira: () => {
        assert.equal(E.ventas.length, 1);
        const v = E.ventas[0];
        assert.equal(v.total, 650);
        assert.equal(v.modulo, 'Cafetería');
        assert.equal(v.quien, 'Barra');
        assert.equal(v.metodo, 'tarjeta');
        assert.deepEqual(v.lineas.map((l) => [l.n, l.c, l.t]), [['Sándwich', 1, 350], ['Agua', 2, 300]]);
      } },
    { destino: 'm3', para: 'Mesa 3', aviso: '6,50 € apuntados a la mesa 3 · lleva 6,50 €',
      mira: () => {
        assert.equal(E.ventas.length, 0);
        assert.equal(E.cuentas.length, 1);
        assert.equal(E.cuentas[0].id, 'm3');
        assert.equal(E.cuentas[0].mesa, 3);
        assert.equal(typeof E.cuentas[0].abierta, 'number');
        assert.deepEqual(E.cuentas[0].lineas.map((l) => [l.nombre, l.cantidad]), [['Sándwich', 1], ['Agua', 2]]);
      } },
    { destino: 'p14', para: 'Pulsera #14 · Leo', aviso: '6,50 € apuntados a la pulsera #14 · Leo',
      mira: () => {
        assert.equal(E.ventas.length, 0);
        assert.deepEqual(E.dentro[0].consumo.map((l) => [l.nombre, l.precio, l.cantidad]), [['Sándwich', 350, 1], ['Agua', 150, 2]]);
      } },
    { destino: 'fc1', para: 'Fiesta de Ana', aviso: '6,50 € apuntados a la fiesta de Ana',
      mira: () => {
        assert.equal(E.ventas.length, 0);
        assert.equal(E.fiestas[0].extras, 650);
      } },
    { destino: 'fc2', para: 'Fiesta de Bea', aviso: '6,50 € apuntados a la fiesta de Bea',
      mira: () => assert.equal(E.fiestas[1].extras, 650) }, // no extras yet counts 0
  ];
  for (const c of casos) {
    reemplazar(D.productos, clon(PRODUCTOS));
    Object.assign(E, { ticket: [], ventas: [], cuentas: [], comandas: [] });
    V.destino = c.destino;
    E.dentro[0].consumo = [];
    E.fiestas[0].extras = 0; delete E.fiestas[1].extras;
    llenar();
    let bajos;
    if (c.destino === 'barra') {
      ({ bajos } = venderEnBarra({ metodo: 'tarjeta' }));
    } else {
      const r = apuntarTicket();
      assert.equal(r.ok, true);
      assert.equal(r.aviso, c.aviso);
      ({ bajos } = r);
    }
    c.mira();
    assert.equal(prod('Sándwich').stock, 9, c.destino);
    assert.equal(prod('Agua').stock, 3, c.destino);
    assert.deepEqual(prod('Agua').movs.map((m) => [m.cant, m.motivo]), [[-2, 'venta']]);
    assert.deepEqual(bajos.map((p) => p.nombre), ['Agua'], c.destino);
    assert.equal(E.comandas.length, 1, c.destino);
    const k = E.comandas[0];
    assert.equal(k.para, c.para);
    assert.equal(k.estado, 'nueva');
    assert.deepEqual(k.lineas, [{ nombre: 'Sándwich', cantidad: 1 }]);
    assert.deepEqual(E.ticket, [], c.destino);
    assert.equal(V.destino, 'barra');
  }
});

test('a gone wristband or party keeps the ticket and books nothing', () => {
  const casos = [
    ['p99', 'Esa pulsera ya ha salido'],
    ['fzz', 'Esa fiesta ya no está'],
  ];
  for (const [destino, aviso] of casos) {
    E.ticket = []; V.destino = destino;
    llenar();
    assert.deepEqual(apuntarTicket(), { ok: false, aviso });
    assert.equal(E.ticket.length, 2);
    assert.equal(V.destino, destino);
    assert.equal(prod('Agua').stock, 5);
    assert.equal(E.comandas.length, 0);
    assert.equal(E.ventas.length, 0);
  }
  // A table beyond the present count books nothing and the ticket goes back
  // to the bar, kept.
  V.destino = 'm9';
  assert.equal(apuntarTicket(), null);
  assert.deepEqual([V.destino, E.ticket.length, E.cuentas.length, E.comandas.length], ['barra', 2, 0, 0]);
  // An empty ticket does nothing at all.
  E.ticket = []; V.destino = 'p14';
  assert.equal(apuntarTicket(), null);
});

test('booking merges into an existing account by name, keeping its price', () => {
  E.cuentas.push({ id: 'm1', mesa: 1, lineas: [{ nombre: 'Agua', base: 'Agua', precio: 120, iva: 10, cantidad: 1 }], abierta: 5 });
  V.destino = 'm1';
  unirAlTicket(linea('Agua'));
  const r = apuntarTicket();
  assert.equal(r.aviso, '1,50 € apuntados a la mesa 1 · lleva 2,40 €');
  assert.deepEqual(E.cuentas.map((c) => [c.id, c.abierta, c.lineas.length, c.lineas[0].cantidad]), [['m1', 5, 1, 2]]);
});

test('a menu moves its own stock and each chosen part, and sends its kitchen parts', () => {
  const menu = linea('Menú', [], ['Sándwich', 'Agua', 'Fruta']);
  menu.cantidad = 2;
  const gofre = linea('Gofre', ['Fresas', 'Nata']);
  const bajos = despachar([menu, gofre], 'Mesa 1');
  assert.deepEqual(
    ['Menú', 'Sándwich', 'Agua', 'Fruta', 'Tostada', 'Zumo'].map((n) => prod(n).stock),
    [18, 8, 3, 1, null, null],
  );
  assert.deepEqual(bajos.map((p) => p.nombre), ['Agua']);
  assert.deepEqual(E.comandas[0].lineas, [
    { nombre: 'Sándwich', cantidad: 2, de: 'Menú' },
    { nombre: 'Fruta', cantidad: 2, de: 'Menú' },
    { nombre: 'Gofre (Nata, Fresas)', cantidad: 1 },
  ]);
  // Nothing for the kitchen: no order at all.
  despachar([linea('Zumo')], 'Mesa 2');
  assert.equal(E.comandas.length, 1);
});

test('a low product sold twice in one ticket is named once', () => {
  const bajos = despachar([linea('Agua'), linea('Menú', [], ['Tostada', 'Agua', 'Fruta'])], 'Barra · caja');
  assert.equal(textoQuedaPoco(bajos), 'Queda poco: Agua (3)');
});

test('the kitchen order carries the name on shift', () => {
  D.parque.persona = 'Marta';
  unirAlTicket(linea('Tostada'));
  venderEnBarra({ metodo: 'efectivo' });
  assert.equal(E.comandas[0].para, 'Barra · Marta');
  assert.equal(E.comandas[0].quien, 'Marta');
  assert.equal(E.ventas[0].cajero, 'Marta');
});

test('visible buttons follow the chosen chip and the button order', () => {
  prod('Fruta').orden = 0;
  prod('Agua').orden = 1;
  V.catTpv = 'Comida';
  assert.deepEqual(productosVisibles().map((p) => p.nombre), ['Fruta', 'Sándwich', 'Tostada', 'Gofre']);
  V.catTpv = 'Todo';
  assert.deepEqual(productosVisibles().slice(0, 3).map((p) => p.nombre), ['Fruta', 'Agua', 'Zumo']);
});

test('button colours: own, else the category\'s, and the dot cycles from the first', () => {
  assert.equal(colorBoton(prod('Sándwich')), '#f0b85a');
  assert.equal(colorBoton(prod('Menú')), '#7fd6e0');
  const casos = [[undefined, '#9fb3ff'], ['#123456', '#9fb3ff'], ['#9fb3ff', '#f0b85a'], ['#7fd1a1', '#9fb3ff']];
  for (const [color, sigue] of casos) assert.equal(siguienteColor({ cat: 'Comida', color }), sigue, String(color));
});
