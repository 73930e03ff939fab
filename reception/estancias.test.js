import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import { tarifaHoy, minutosDe, estadoPulsera, siguientePulsera, numerosLibres } from './estancias.js';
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
