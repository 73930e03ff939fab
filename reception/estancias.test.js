import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import { tarifaHoy, minutosDe, estadoPulsera, figuras, siguientePulsera, numerosLibres, porEntrada } from './estancias.js';
import { cargar, AHORA, MIN } from './fixtura.test-helper.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  cargar();
});
afterEach(() => mock.timers.reset());

const pulsera = (min) => ({ pulsera: 1, familia: 'f1', nino: 'Martina', entrada: Date.now() - min * MIN, consumo: [] });

test('states under the weekday tariff (5 courtesy minutes, steps to 60 and 120)', () => {
  const CASOS = [
    [0, 'bien'],
    [53, 'bien'], // 12 minutes to the next price
    [58.9, 'bien'], // countdown 7
    [59, 'espera'], // countdown 6: six minutes, not five
    [60, 'espera'],
    [65, 'bien'], // a new step starts: 60 minutes to go
    [119, 'espera'],
    [125, 'bien'], // the limit itself is not past it; the extra block starts with 30 to go
    [125 + 1 / 60, 'mal'],
    [400, 'mal'],
  ];
  for (const [min, estado] of CASOS) assert.equal(estadoPulsera(pulsera(min)), estado, `${min} min`);
});

test('live figures under the weekday tariff', () => {
  const CASOS = [
    [53, '5,50 € · sube en 12 min', 'bien'],
    [60, '5,50 € · sube en 5 min', 'espera'],
    [66, '9,00 € · sube en 59 min', 'bien'],
    [125 + 1 / 60, '9,00 € · tiempo extra', 'mal'], // extra time before the next whole minute is priced
    [126, '11,50 € · tiempo extra', 'mal'],
  ];
  for (const [min, precio, estado] of CASOS) {
    const f = figuras(pulsera(min));
    assert.equal(f.textoPrecio, precio, `${min} min`);
    assert.equal(f.estado, estado, `${min} min`);
  }
  assert.equal(figuras(pulsera(112 + 7 / 60)).reloj, '1:52:07');
  assert.equal(figuras(pulsera(62.5)).v, 62.5 / 125);
  assert.equal(figuras(pulsera(300)).v, 1);
});

test('minutes inside are fractional and follow the clock', () => {
  const p = pulsera(0);
  mock.timers.tick(90 * 1000);
  assert.equal(minutosDe(p), 1.5);
});

test('the tariff is read again at every call: midnight between Friday and Saturday', () => {
  mock.timers.setTime(new Date(2026, 11, 18, 23, 59, 59).getTime());
  assert.equal(tarifaHoy().nombre, 'Tarde de diario');
  mock.timers.tick(2000);
  assert.equal(tarifaHoy().nombre, 'Fin de semana');
  // An edit of the tariff is seen at once too.
  D.tarifas.finde.nombre = 'Sábado';
  assert.equal(tarifaHoy().nombre, 'Sábado');
});

test('the lowest free wristband numbers', () => {
  const con = (...nums) => { E.dentro = nums.map((n) => ({ ...pulsera(1), pulsera: n })); };
  con();
  assert.equal(siguientePulsera(), 1);
  con(1, 2, 4);
  assert.equal(siguientePulsera(), 3);
  assert.deepEqual(numerosLibres(3), [3, 5, 6]);
  con(1, 3);
  assert.deepEqual(numerosLibres(2), [2, 4]);
  con(1, 2, 4);
  E.dentro = E.dentro.filter((p) => p.pulsera !== 2);
  assert.equal(siguientePulsera(), 2);
});

test('children inside by entry time, earliest first, those who came together in their order', () => {
  const CASOS = [
    [[], []],
    [[[1, 10], [2, 20], [3, 30]], [1, 2, 3]],
    [[[1, 30], [2, 10], [3, 20]], [2, 3, 1]],
    [[[1, 20], [2, 10], [3, 20], [4, 10]], [2, 4, 1, 3]],
    [[[1, 10], [2, 30], [3, 30], [4, 20]], [1, 4, 2, 3]],
  ];
  for (const [dentro, orden] of CASOS) {
    const lista = dentro.map(([num, entrada]) => ({ pulsera: num, entrada }));
    const copia = [...lista];
    assert.deepEqual(porEntrada(lista).map((p) => p.pulsera), orden, JSON.stringify(dentro));
    assert.deepEqual(lista, copia, 'the list itself is left as it was');
  }
});
