import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cobroConBonos, tieneBono, textoBonos } from './bonos.js';

import { TARIFAS } from './fixtura.test-helper.js';

const LABORABLE = TARIFAS.laborable;
const HOY = '2026-06-15';

// Runs a checkout and checks the family came back untouched.
function cobrar(ninos, fam, usar = true) {
  const antes = structuredClone(fam);
  const r = cobroConBonos(ninos, fam, LABORABLE, HOY, usar);
  assert.deepEqual(fam, antes, 'the family is not changed');
  return r;
}

const resumen = (r) => r.detalle.map((d) => [d.nombre, d.cubre, d.precio, d.minBono]);

test('order of use: day already paid, new day, entry, minutes, then price', () => {
  const casos = [
    ['one day for two children', { bonoDias: 1 }, [['Leo', 90], ['Sara', 30]],
      [['Leo', 'dia', 0, 0], ['Sara', null, 550, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [`${HOY}:Leo`] }],
    ['a day paid earlier today is not spent again', { bonoDias: 0, diasUsados: [`${HOY}:Leo`] }, [['Leo', 200]],
      [['Leo', 'dia', 0, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [`${HOY}:Leo`] }],
    ['yesterday\'s key does not count', { bonoEntradas: 1, diasUsados: ['2026-06-14:Leo'] }, [['Leo', 200]],
      [['Leo', 'entrada', 0, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: ['2026-06-14:Leo'] }],
    ['day before entry before minutes, one kind per child', { bonoDias: 1, bonoEntradas: 1, bonoMin: 30 }, [['A', 100], ['B', 100], ['C', 100], ['D', 100]],
      [['A', 'dia', 0, 0], ['B', 'entrada', 0, 0], ['C', 'minutos', 900, 30], ['D', null, 900, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [`${HOY}:A`] }],
    ['leftover minutes priced as a stay of their own', { bonoMin: 120 }, [['Leo', 130.7]],
      [['Leo', 'minutos', 550, 120]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [] }],
    ['minutes drained child by child', { bonoMin: 120 }, [['A', 100], ['B', 100]],
      [['A', 'minutos', 0, 100], ['B', 'minutos', 900, 20]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [] }],
    ['nothing left to charge costs nothing', { bonoMin: 50 }, [['Leo', 0]],
      [['Leo', 'minutos', 0, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 50, diasUsados: [] }],
    ['no family: normal prices', null, [['Leo', 0], ['Sara', 66]],
      [['Leo', null, 550, 0], ['Sara', null, 900, 0]],
      { bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [] }],
  ];
  for (const [nombre, fam, ninos, detalle, bonos] of casos) {
    const r = cobrar(ninos.map(([n, m]) => ({ nombre: n, minutos: m })), fam);
    assert.deepEqual(resumen(r), detalle, nombre);
    assert.deepEqual(r.bonos, bonos, nombre);
  }
});

test('the same child leaving twice on one day spends one day', () => {
  const fam = { bonoDias: 1 };
  const primera = cobrar([{ nombre: 'Leo', minutos: 40 }], fam);
  Object.assign(fam, primera.bonos); // what the checkout writes back
  const segunda = cobrar([{ nombre: 'Leo', minutos: 300 }], fam);
  assert.deepEqual(resumen(segunda), [['Leo', 'dia', 0, 0]]);
  assert.equal(segunda.bonos.bonoDias, 0);
  assert.deepEqual(segunda.bonos.diasUsados, [`${HOY}:Leo`]);
});

test('detail of each child: whole minutes, never negative', () => {
  const r = cobrar([{ nombre: 'Leo', minutos: 65.99 }, { nombre: 'Sara', minutos: -3 }], {});
  assert.deepEqual(r.detalle, [
    { nombre: 'Leo', minutos: 65, precio: 550, cubre: null, minBono: 0 },
    { nombre: 'Sara', minutos: 0, precio: 550, cubre: null, minBono: 0 },
  ]);
});

test('usar false prices normally and keeps the balances, days cut to 60', () => {
  const diasUsados = Array.from({ length: 65 }, (_, i) => `2026-04-${String(i % 30 + 1).padStart(2, '0')}:N${i}`);
  const fam = { bonoDias: 2, bonoEntradas: 3, bonoMin: 40, diasUsados };
  const r = cobrar([{ nombre: 'N64', minutos: 70 }], fam, false);
  assert.deepEqual(resumen(r), [['N64', null, 900, 0]]);
  assert.deepEqual(r.bonos, { bonoDias: 2, bonoEntradas: 3, bonoMin: 40, diasUsados: diasUsados.slice(-60) });
});

test('a day list of 60 that gains a key drops its oldest', () => {
  const diasUsados = Array.from({ length: 60 }, (_, i) => `2026-05-01:N${i}`);
  const r = cobrar([{ nombre: 'Nuevo', minutos: 10 }], { bonoDias: 1, diasUsados });
  assert.equal(r.bonos.diasUsados.length, 60);
  assert.equal(r.bonos.diasUsados[0], '2026-05-01:N1');
  assert.equal(r.bonos.diasUsados.at(-1), `${HOY}:Nuevo`);
});

test('tieneBono and textoBonos', () => {
  for (const [fam, tiene, texto] of [
    [null, false, ''],
    [{}, false, ''],
    [{ bonoDias: 0, bonoEntradas: 0, bonoMin: 0, diasUsados: [`${HOY}:Leo`] }, true, ''],
    [{ bonoDias: 1, bonoMin: 45 }, true, '1 día · 45 min'],
    [{ bonoDias: 3, bonoEntradas: 8, bonoMin: 120 }, true, '3 días · 8 entradas · 120 min'],
    [{ bonoEntradas: 1 }, true, '1 entrada'],
    [{ bonoEntradas: 2 }, true, '2 entradas'],
    // Used on two tills at once while offline: owed, never shown as a balance left.
    [{ bonoEntradas: -1 }, false, 'debe 1 entrada'],
    [{ bonoDias: 2, bonoEntradas: -2, bonoMin: -30 }, true, '2 días · debe 2 entradas · debe 30 min'],
  ]) {
    assert.equal(tieneBono(fam), tiene, JSON.stringify(fam));
    assert.equal(textoBonos(fam), texto, JSON.stringify(fam));
  }
});
