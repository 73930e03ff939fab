import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  precioFiesta, cabe, tarifaPara, cumpleaneros, nombreFiesta, quienCelebra,
  pagosDe, anotarPago, turnoDe, estadoFiesta, semanaDe,
} from './fiestas.js';

test('precioFiesta by package and children', () => {
  const minimo10 = { precio: 1500, minimo: 10 };
  const fijo = { fijo: 26000, semi: 750 };
  const casos = [
    [{ ninos: 8 }, minimo10, 15000],
    [{ ninos: 12 }, minimo10, 18000],
    [{ ninos: 8, semi: 3 }, { precio: 1500, minimo: 10, semi: 500 }, 16500], // half-rate guests do not fill the minimum
    [{ ninos: 40 }, fijo, 26000],
    [{ ninos: 1, semi: 3 }, fijo, 28250],
    [{ ninos: 'doce' }, { precio: 1000 }, 0],
    [{ ninos: -4, semi: -1 }, { precio: 1000, semi: 500 }, 0],
    [{ ninos: 12.9 }, { precio: 1000 }, 12000],
    [{ ninos: 12 }, { precio: 1000, minimo: 'x' }, 12000],
    [{ ninos: 12 }, null, 0],
  ];
  for (const [f, p, esperado] of casos) assert.equal(precioFiesta(f, p), esperado, JSON.stringify([f, p]));
});

test('cabe: range of children, hasta 0 without upper bound', () => {
  const casos = [
    [{ desde: 1, hasta: 15 }, 15, true],
    [{ desde: 1, hasta: 15 }, 16, false],
    [{ desde: 16 }, 15, false],
    [{ desde: 16, hasta: 0 }, 500, true],
    [{}, 0, true],
  ];
  for (const [p, n, esperado] of casos) assert.equal(cabe(p, n), esperado, JSON.stringify([p, n]));
});

test('tarifaPara switches only within a group and only to a package that fits', () => {
  const paquetes = [
    { id: 'suelto', precio: 1000 },
    { id: 'peq', grupo: 'cumple', desde: 1, hasta: 15 },
    { id: 'gran', grupo: 'cumple', desde: 16 },
    { id: 'otro', grupo: 'otro', desde: 1, hasta: 5 },
  ];
  const casos = [
    ['peq', 20, 'gran'],
    ['gran', 10, 'peq'],
    ['peq', 10, 'peq'],
    ['suelto', 99, 'suelto'],
    ['otro', 9, 'otro'], // nobody of its group fits
    ['borrado', 9, 'borrado'],
    ['', 12, ''],
  ];
  for (const [actual, n, esperado] of casos) assert.equal(tarifaPara(paquetes, actual, n), esperado, `${actual} ${n}`);
});

test('birthday children and names, older records included', () => {
  const casos = [
    [{ cumpleaneros: [{ nombre: ' Lucía ', edad: 6 }] }, 'Lucía', 'Lucía, 6 años'],
    [{ cumpleaneros: [{ nombre: 'Lucía', edad: 6 }, { nombre: '  ', edad: 3 }, { nombre: 'Leo', edad: 0 }] }, 'Lucía y Leo', 'Lucía (6) y Leo'],
    [{ cumpleaneros: [{ nombre: 'A', edad: 1 }, { nombre: 'B', edad: 2 }, { nombre: 'C', edad: 3 }] }, 'A, B y C', 'A (1), B (2) y C (3)'],
    [{ cumple: 'Marta', edad: 5 }, 'Marta', 'Marta, 5 años'],
    [{ cumpleaneros: [], cumple: 'Marta' }, 'Marta', 'Marta'],
    [{}, 'Sin nombre', 'Sin nombre'],
  ];
  for (const [f, nombre, quien] of casos) {
    assert.equal(nombreFiesta(f), nombre);
    assert.equal(quienCelebra(f), quien);
  }
  assert.deepEqual(cumpleaneros({ cumple: 'Marta', edad: 5 }), [{ nombre: 'Marta', edad: 5 }]);
});

test('pagosDe reads older records as one payment made before', () => {
  assert.deepEqual(pagosDe({ pagado: 3000 }), [{ en: null, metodo: '', importe: 3000, nota: 'Pagado antes' }]);
  assert.deepEqual(pagosDe({ pagado: 0 }), []);
  const pagos = [{ en: 1, metodo: 'tarjeta', importe: 500 }];
  assert.equal(pagosDe({ pagos, pagado: 99 }), pagos);
});

test('anotarPago records, rounds and refuses', () => {
  const casos = [
    // [record, amount, pagado after, number of payments after] or an error
    [{ pagado: 0, pagos: [] }, 5000, 5000, 1],
    [{ pagado: 0, pagos: [] }, 12.4, 12, 1],
    [{ pagado: 0, pagos: [] }, 12.5, 13, 1],
    [{ pagado: 3000 }, 1000, 4000, 2], // the older implicit payment becomes real
    [{ pagado: 0, pagos: [] }, 0, 'error'],
    [{ pagado: 0, pagos: [] }, -50, 'error'],
    [{ pagado: 0, pagos: [] }, 0.4, 'error'],
    [{ pagado: 0, pagos: [] }, 'letras', 'error'],
  ];
  for (const [r, importe, pagado, n] of casos) {
    const antes = JSON.stringify(r);
    if (pagado === 'error') {
      assert.deepEqual(anotarPago(r, { en: 1, metodo: 'efectivo', importe }), { error: 'El pago tiene que ser de más de 0 €' });
      assert.equal(JSON.stringify(r), antes, 'a refused payment changes nothing');
      continue;
    }
    const pago = { en: 7, metodo: 'bizum', importe, quien: 'Ana' };
    assert.equal(anotarPago(r, pago), r);
    assert.equal(r.pagado, pagado);
    assert.equal(r.pagos.length, n);
    assert.deepEqual(r.pagos.at(-1), { en: 7, metodo: 'bizum', importe: pagado - (n === 2 ? 3000 : 0), quien: 'Ana' });
    assert.equal(pago.importe, importe, 'the caller\'s payment is copied, not changed');
  }
  const viejo = { pagado: 3000 };
  anotarPago(viejo, { importe: 100 });
  assert.equal(viejo.pagos[0].nota, 'Pagado antes');
});

test('turnoDe and estadoFiesta', () => {
  for (const [h, t] of [['14:59', 'Mañana'], ['15:00', 'Tarde'], ['', 'Mañana'], [undefined, 'Mañana'], ['9:30', 'Mañana'], ['20:00', 'Tarde']]) {
    assert.equal(turnoDe(h), t, String(h));
  }
  for (const [pagado, total, e] of [[0, 1000, 'sin-senal'], [500, 1000, 'senal'], [1000, 1000, 'pagada'], [1500, 1000, 'pagada'], [0, 0, 'pagada']]) {
    assert.equal(estadoFiesta({ pagado }, total), e);
  }
});

test('semanaDe gives Monday to Sunday, across summer-time changes', () => {
  assert.deepEqual(semanaDe('2026-03-29'), // Sunday of the spring change
    ['2026-03-23', '2026-03-24', '2026-03-25', '2026-03-26', '2026-03-27', '2026-03-28', '2026-03-29']);
  assert.deepEqual(semanaDe('2026-10-26'), // Monday after the autumn change
    ['2026-10-26', '2026-10-27', '2026-10-28', '2026-10-29', '2026-10-30', '2026-10-31', '2026-11-01']);
  assert.deepEqual(semanaDe('2026-12-31').slice(0, 1).concat(semanaDe('2026-12-31').slice(-1)), ['2026-12-28', '2027-01-03']);
});
