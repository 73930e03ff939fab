import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, vista, textoVista, aviso, impreso } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, D, CAT, V, clon, reemplazar } = await import('../data/estado.js');
const { ejecutar } = await import('../frame/acciones.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { pintar } = await import('../frame/rutas.js');
const { hoyISO, hhmm } = await import('../frame/util.js');
const { CHAPAS } = await import('../frame/registro.js');
const { campana } = await import('./cocina.js');
const { tocaPitido } = await import('./trastienda.js');

const MIN = 60000;
const accion = (nombre, datos = {}) => ejecutar(nombre, datos);
let pitidos = 0;
const comanda = (id, estado, hace, para = 'Mesa 1', lineas = [{ nombre: 'Tostada', cantidad: 1 }]) => (
  { id, hora: Date.now() - hace * MIN - 1000, para, lineas, estado, quien: 'Marta' });

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/cocina');
  campana.sonar = () => { pitidos++; };
  // The remembered count is the page's: an empty kitchen drawn sets it to 0.
  pintar();
  pitidos = 0;
});

test('three columns, oldest first, with minutes, lines and the next step; delivered orders hidden', () => {
  E.comandas = [
    comanda('b', 'nueva', 2, 'Barra · Marta', [{ nombre: 'Gofre (Nata)', cantidad: 2 }, { nombre: 'Tostada', cantidad: 1, de: 'Menú' }]),
    comanda('a', 'nueva', 9, 'Pulsera #4 · Leo'),
    comanda('c', 'lista', 1, 'Fiesta de Vera'),
    comanda('d', 'entregada', 20, 'Mesa 7'),
  ];
  pintar();
  const t = textoVista();
  assert.match(t, /Cocina Los pedidos de la cafetería llegan aquí al momento\. Toca un pedido para pasarlo al siguiente paso\. Imprimir pendientes/);
  assert.match(t, /Nuevos 2 Pulsera #4 · Leo 9 min 1× Tostada Empezar → Barra · Marta 2 min 2× Gofre \(Nata\) 1× Tostada Empezar →/);
  assert.match(t, /Preparando 0 Nada\. Listos para servir 1 Fiesta de Vera 1 min 1× Tostada Entregada →/);
  assert.doesNotMatch(t, /Mesa 7|Menú/);
  assert.match(vista(), /class="comanda est-nueva" data-accion="comanda" data-id="a"/);
  assert.equal(CHAPAS.get('cocina')(), 2);
});

test('advancing: new → preparing → ready → delivered, each step stamped; delivered stays as it was', () => {
  E.comandas = [comanda('a', 'nueva', 3)];
  const c = E.comandas[0];
  const pasos = [['preparando', 'Preparando 1'], ['lista', 'Listos para servir 1'], ['entregada', 'Listos para servir 0']];
  for (const [estado, columna] of pasos) {
    const antes = Date.now();
    accion('comanda', { id: 'a' });
    assert.equal(c.estado, estado);
    assert.ok(c[estado] >= antes && c[estado] <= Date.now());
    assert.match(textoVista(), new RegExp(columna));
  }
  const entregada = c.entregada;
  accion('comanda', { id: 'a' });
  assert.deepEqual([c.estado, c.entregada], ['entregada', entregada]);
  assert.equal(CHAPAS.get('cocina')(), 0);
  accion('comanda', { id: 'no-existe' });
  E.comandas.push({ id: 'x', hora: 1, para: 'Mesa 2', lineas: [], estado: 'constructor' });
  accion('comanda', { id: 'x' });
  assert.equal(E.comandas[1].estado, 'entregada');
});

test('the beep rule', () => {
  const casos = [
    [1, 0, true, true],
    [2, 2, true, false],
    [1, 2, true, false],
    [3, 0, false, false],
  ];
  for (const [nuevas, vistas, enCocina, suena] of casos) assert.equal(tocaPitido(nuevas, vistas, enCocina), suena, `${nuevas} ${vistas} ${enCocina}`);
});

test('the beep sequence: first drawing, a move with an arrival, away and back', () => {
  E.comandas = [comanda('a', 'nueva', 5), comanda('b', 'nueva', 4)];
  pintar();
  assert.equal(pitidos, 1, 'the first drawing beeps for the orders waiting');
  pintar();
  assert.equal(pitidos, 1);
  // One moves on while another arrives: still two new, no beep.
  E.comandas.push(comanda('c', 'nueva', 0));
  accion('comanda', { id: 'a' });
  assert.equal(pitidos, 1);
  // Away from the kitchen nothing beeps; back with more waiting, it does.
  globalThis.location.hash = '#/cafeteria';
  E.comandas.push(comanda('d', 'nueva', 0));
  pintar();
  assert.equal(pitidos, 1);
  globalThis.location.hash = '#/cocina';
  pintar();
  assert.equal(pitidos, 2);
  accion('comanda', { id: 'b' });
  globalThis.location.hash = '#/cafeteria';
  pintar();
  globalThis.location.hash = '#/cocina';
  pintar();
  assert.equal(pitidos, 2, 'fewer new orders than at the last kitchen drawing');
});

test('bar notes of today\'s unfinished parties, by start time', () => {
  E.fiestas = [
    { id: 'f1', dia: hoyISO, inicio: '18:00', cumple: 'Vera', sala: 's1', ninos: 14, bar: 'Tarta a las 18:15' },
    { id: 'f2', dia: hoyISO, inicio: '16:30', cumple: 'Hugo', sala: 'borrada', ninos: 9, bar: 'Pizza' },
    { id: 'f3', dia: hoyISO, inicio: '12:00', cumple: 'Noa', sala: 's1', ninos: 9, bar: '  ' },
    { id: 'f4', dia: hoyISO, inicio: '11:00', cumple: 'Iker', sala: 's1', ninos: 9, bar: 'Zumos', terminada: true },
    { id: 'f5', dia: '2001-01-01', inicio: '11:00', cumple: 'Zoe', sala: 's1', ninos: 9, bar: 'Agua' },
    { id: 'f6', dia: hoyISO, inicio: '19:00', cumple: 'Ona', sala: 's1', ninos: 1, bar: 'Zumo' },
  ];
  pintar();
  const sala = D.salas.find((s) => s.id === 's1').nombre;
  assert.match(textoVista(), new RegExp(`Fiestas de hoy · para el bar 16:30 · Hugo Sala borrada · 9 niños Pizza 18:00 · Vera ${sala} · 14 niños Tarta a las 18:15 19:00 · Ona ${sala} · 1 niño Zumo Nuevos`));
  assert.doesNotMatch(textoVista(), /Noa|Iker|Zoe/);
  E.fiestas = [];
  pintar();
  assert.doesNotMatch(textoVista(), /para el bar/);
});

test('printing the pending orders: one ticket each, in stored order; none: a toast', () => {
  E.comandas = [comanda('a', 'lista', 1)];
  accion('imprimir-cocina');
  assert.equal(aviso(), 'No hay pedidos pendientes');
  assert.equal(impreso(), '');
  E.comandas = [comanda('b', 'preparando', 3, 'Mesa 2'), comanda('a', 'nueva', 9, 'Barra · caja', [{ nombre: 'Gofre', cantidad: 2 }]), comanda('c', 'lista', 1)];
  E.comandas[1].quien = '';
  accion('imprimir-cocina');
  const h = impreso();
  assert.equal(h, `<div class="ticket"><div class="t-titulo">COCINA · Mesa 2</div><div class="t-centro">${hhmm(E.comandas[0].hora)} · Marta</div><hr class="t-raya"><div class="t-cocina">1× Tostada</div></div>`
    + '<div class="corte"></div>'
    + `<div class="ticket"><div class="t-titulo">COCINA · Barra · caja</div><div class="t-centro">${hhmm(E.comandas[1].hora)}</div><hr class="t-raya"><div class="t-cocina">2× Gofre</div></div>`);
  assert.deepEqual(E.comandas.map((c) => c.estado), ['preparando', 'nueva', 'lista']);
});

test('a sale from the till reaches the kitchen; only the kitchen part of a menu goes', () => {
  reemplazar(D.productos, clon([
    { id: 't', cat: 'Comida', nombre: 'Tostada', precio: 220, iva: 10, stock: null, cocina: true },
    { id: 'z', cat: 'Bebidas', nombre: 'Zumo', precio: 250, iva: 10, stock: null, cocina: false },
    { id: 'm', cat: 'Menús', nombre: 'Menú', precio: 500, iva: 10, stock: null, cocina: false, componentes: [['Tostada'], ['Zumo']] },
  ]));
  CAT.mesas = 2;
  globalThis.location.hash = '#/cafeteria';
  accion('anadir', { n: 'Zumo' });
  V.destino = 'm1';
  accion('cobrar-tpv');
  assert.equal(E.comandas.length, 0);
  accion('anadir', { n: 'Menú' });
  V.destino = 'm1';
  accion('cobrar-tpv');
  assert.deepEqual(E.comandas.map((c) => [c.para, c.estado, c.lineas]), [['Mesa 1', 'nueva', [{ nombre: 'Tostada', cantidad: 1, de: 'Menú' }]]]);
});

test('hostile texts on the kitchen screen and paper stay text', () => {
  E.comandas = [{ id: HOSTIL, hora: Date.now(), para: HOSTIL, lineas: [{ nombre: HOSTIL, cantidad: HOSTIL }], estado: 'nueva', quien: HOSTIL }];
  E.fiestas = [{ id: 'f', dia: hoyISO, inicio: HOSTIL, cumple: HOSTIL, sala: HOSTIL, ninos: HOSTIL, bar: HOSTIL }];
  pintar();
  accion('imprimir-cocina');
  assert.doesNotMatch(vista() + impreso(), /<img/);
});
