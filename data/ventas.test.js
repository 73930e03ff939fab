import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { D, E } from './estado.js';
import { nuevaVenta, nuevoId, inicioHoy, inicioDias, ventasHoy, persona, numTicket, siguienteTicket } from './ventas.js';

const local = (y, m, d, h = 0, min = 0, s = 0, ms = 0) => new Date(y, m - 1, d, h, min, s, ms).getTime();
const AHORA = local(2026, 10, 25, 17, 45);

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  E.ventas = [];
  E.equipo = [];
  E.turno = null;
  D.parque.persona = 'Marta';
});
afterEach(() => mock.timers.reset());

const ESTANCIA = { nombre: 'Estancia · Hugo (1 h 10 min)', precio: 900, iva: 21, cantidad: 1 };
const ESTANCIA2 = { nombre: 'Estancia · Leo (40 min)', precio: 550, iva: 21, cantidad: 1 };
const GOFRE = { nombre: 'Gofre con chocolate (Nata, Fresas)', base: 'Gofre con chocolate', precio: 510, iva: 10, cantidad: 2 };

test('a checkout records identifier, time, cashier, caller fields, VAT breakdown and compact lines', () => {
  const v = nuevaVenta({
    total: 2470, metodo: 'mixto', partes: { efectivo: 1000, tarjeta: 1470 }, modulo: 'Entradas',
    quien: 'Hugo y Leo', familia: 'f2', lineas: [ESTANCIA, ESTANCIA2, GOFRE],
  });
  assert.deepEqual(Object.keys(v), ['id', 'hora', 'cajero', 'total', 'metodo', 'partes', 'modulo', 'quien', 'familia', 'iva', 'lineas']);
  assert.match(v.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(v.hora, AHORA);
  assert.equal(v.cajero, 'Marta');
  // 10 % before 21 %, whatever the order of the lines; base on each rate's whole gross.
  assert.deepEqual(v.iva, [{ iva: 10, base: 927, cuota: 93 }, { iva: 21, base: 1198, cuota: 252 }]);
  assert.deepEqual(v.lineas, [
    { n: 'Estancia · Hugo (1 h 10 min)', c: 1, t: 900, iva: 21 },
    { n: 'Estancia · Leo (40 min)', c: 1, t: 550, iva: 21 },
    { n: 'Gofre con chocolate', c: 2, t: 1020, iva: 10, cat: 'Comida' },
  ]);
  assert.deepEqual(E.ventas, [v]);
});

test('category of a compact line: its own, else its product\'s, else none at all', () => {
  const casos = [
    [{ nombre: 'Agua', precio: 150, iva: 10, cantidad: 1 }, 'Bebidas'],
    [{ nombre: 'Agua', precio: 150, iva: 10, cantidad: 1, cat: 'Propia' }, 'Propia'],
    [{ nombre: 'Menú infantil (Tostada, Agua, Palomitas)', base: 'Menú infantil', precio: 590, iva: 10, cantidad: 1 }, 'Menús'],
    [{ nombre: 'Invento', precio: 100, iva: 10, cantidad: 1 }, undefined],
    [{ nombre: 'Resto de la fiesta', precio: 100, iva: 21, cantidad: 1 }, undefined],
  ];
  for (const [linea, cat] of casos) {
    const [c] = nuevaVenta({ total: linea.precio, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra', lineas: [linea] }).lineas;
    if (cat === undefined) assert.equal('cat' in c, false, linea.nombre);
    else assert.equal(c.cat, cat, linea.nombre);
  }
});

test('sales without lines carry neither VAT breakdown nor lines', () => {
  for (const lineas of [undefined, []]) {
    const v = nuevaVenta({ total: 5000, metodo: 'tarjeta', modulo: 'Fiestas', quien: 'Señal Hugo', lineas });
    assert.deepEqual(Object.keys(v), ['id', 'hora', 'cajero', 'total', 'metodo', 'modulo', 'quien']);
  }
});

test('the cashier is the member on shift, else the account holder, possibly empty', () => {
  const equipo = [{ id: 'e1', nombre: 'Marta', papel: 'duena' }, { id: 'e2', nombre: 'Iván', papel: 'caja' }];
  const casos = [
    [[], null, 'Marta', 'Marta'],
    [equipo, 'e2', 'Marta', 'Iván'],
    [equipo, null, 'Marta', 'Marta'],
    [equipo, 'borrado', 'Marta', 'Marta'],
    [equipo, null, undefined, ''],
  ];
  for (const [eq, enTurno, titular, cajero] of casos) {
    E.equipo = eq;
    E.turno = enTurno;
    if (titular === undefined) delete D.parque.persona; else D.parque.persona = titular;
    assert.equal(nuevaVenta({ total: 100, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra' }).cajero, cajero);
    assert.equal(persona(), titular ?? '');
  }
});

test('a caller cannot overwrite the identifier, the time or the cashier', () => {
  const v = nuevaVenta({ id: 'x', hora: 1, cajero: 'Otro', total: 100, metodo: 'bizum', modulo: 'Cafetería', quien: 'Barra' });
  assert.notEqual(v.id, 'x');
  assert.equal(v.hora, AHORA);
  assert.equal(v.cajero, 'Marta');
});

test('today starts at local midnight: one millisecond before is yesterday', () => {
  const medianoche = local(2026, 10, 25);
  assert.equal(inicioHoy(), medianoche);
  E.ventas = [
    { id: 'a', hora: medianoche - 1 },
    { id: 'b', hora: medianoche },
    { id: 'c', hora: AHORA },
    { id: 'd', hora: medianoche + 5 },
  ];
  assert.deepEqual(ventasHoy().map((v) => v.id), ['b', 'c', 'd']);
});

test('today\'s sales follow the list through additions, a list replaced or emptied, and midnight', () => {
  const medianoche = local(2026, 10, 25);
  const ids = () => ventasHoy().map((v) => v.id);
  E.ventas = [{ id: 'ayer', hora: medianoche - 1 }, { id: 'a', hora: medianoche + 1 }];
  assert.deepEqual(ids(), ['a']);
  const pasos = [
    ['a sale added', () => E.ventas.push({ id: 'n', hora: AHORA }), ['a', 'n']],
    ['one from yesterday added', () => E.ventas.push({ id: 'tarde', hora: medianoche - 5 }), ['a', 'n']],
    ['the list emptied in place and refilled', () => { E.ventas.length = 0; E.ventas.push({ id: 'b', hora: AHORA }); }, ['b']],
    ['the last one swapped in place', () => { E.ventas[0] = { id: 'c', hora: AHORA }; }, ['c']],
    ['the list replaced', () => { E.ventas = [{ id: 'd', hora: AHORA }, { id: 'e', hora: medianoche - 9 }]; }, ['d']],
  ];
  for (const [que, paso, esperado] of pasos) {
    paso();
    assert.deepEqual(ids(), esperado, que);
  }
  // What the caller does with the answer is its own.
  ventasHoy().push({ id: 'intrusa', hora: AHORA });
  assert.deepEqual(ids(), ['d']);
  // Past midnight yesterday's sales are gone from today.
  mock.timers.setTime(local(2026, 10, 26, 0, 1));
  assert.deepEqual(ids(), []);
});

test('inicioDias counts exact 24-hour days back from midnight, across a change of time', () => {
  // 25 Oct 2026 is 25 hours long in Madrid.
  mock.timers.setTime(local(2026, 10, 26, 10));
  assert.equal(inicioDias(0), local(2026, 10, 26));
  assert.equal(inicioDias(1), local(2026, 10, 26) - 86400000);
  assert.equal(inicioDias(1), local(2026, 10, 25, 1));
  assert.equal(inicioDias(30), local(2026, 10, 26) - 30 * 86400000);
});

test('nuevoId without a random UUID falls back to base-36 time, a hyphen and random characters', (t) => {
  const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  t.after(() => Object.defineProperty(globalThis, 'crypto', original));
  for (const sustituto of [undefined, {}, { randomUUID() { throw new Error('insecure'); } }]) {
    Object.defineProperty(globalThis, 'crypto', { value: sustituto, configurable: true, writable: true });
    const id = nuevoId();
    const [tiempo, azar] = id.split('-');
    assert.equal(parseInt(tiempo, 36), AHORA);
    assert.match(azar, /^[0-9a-z]{1,8}$/);
  }
});

test('the ticket counter starts so that the first ticket is T-2382', () => {
  assert.equal(numTicket, 2381);
  assert.equal(siguienteTicket(), 2382);
  assert.equal(numTicket, 2382);
});

test('leerVentas: the demo month then this device\'s sales in demo mode; the cloud\'s query in cloud mode', async () => {
  const { leerVentas, ganchosVentas } = await import('./ventas.js');
  const { ponerModo } = await import('./estado.js');
  const { historialVentas } = await import('./datos.js');
  const desde = local(2026, 10, 20);
  const hasta = local(2026, 10, 25, 23, 59, 59, 999);
  E.ventas = [{ hora: local(2026, 10, 19, 23, 59), total: 1 }, { hora: desde, total: 2 }, { hora: AHORA, total: 3 }, { hora: hasta + 1, total: 4 }];
  const casos = [
    // [mode, cloud query, expected]
    [null, null, [2, 3]],
    ['ejemplo', null, [...historialVentas(desde, hasta).map((v) => v.total), 2, 3]],
    ['nube', null, [2, 3]],
    ['nube', async (a, b) => [{ hora: a, total: b - a }], [hasta - desde]],
  ];
  try {
    for (const [modo, nube, esperado] of casos) {
      ponerModo(modo);
      ganchosVentas.leerNube = nube;
      const p = leerVentas(desde, hasta);
      assert.ok(p instanceof Promise, `${modo}: always a promise`);
      assert.deepEqual((await p).map((v) => v.total), esperado, `${modo} ${nube ? 'with' : 'without'} the cloud's query`);
    }
    assert.ok(historialVentas(desde, hasta).length > 0, 'the demo month covers the range');
  } finally {
    ponerModo(null);
    ganchosVentas.leerNube = null;
  }
});
