import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { RESUMEN, leerResumen, textoResumen, anotarResumen, faltaDelDia, textoFalta } from './resumen.js';

class Almacen {
  constructor() { this.m = new Map(); }
  getItem(k) { return this.m.has(k) ? this.m.get(k) : null; }
  setItem(k, v) { this.m.set(k, String(v)); }
  removeItem(k) { this.m.delete(k); }
}
let almacen;
beforeEach(() => {
  almacen = new Almacen();
  Object.defineProperty(globalThis, 'localStorage', { value: almacen, configurable: true, writable: true });
});

const DIA = '2026-12-17';
const dejado = { dia: DIA, ventas: 20, ticket: 2401 };

test('an emptier day of the same date is found; a fuller one, another day or no record is not', () => {
  const CASOS = [
    ['the whole store gone', { dia: DIA, ventas: 0, ticket: 2381 }, { esperadas: 20, halladas: 0, ticketHallado: 2381 }],
    ['sales missing, counter kept', { dia: DIA, ventas: 12, ticket: 2401 }, { esperadas: 20, halladas: 12, ticketHallado: 2401 }],
    ['the counter went back alone', { dia: DIA, ventas: 20, ticket: 2390 }, { esperadas: 20, halladas: 20, ticketHallado: 2390 }],
    ['as it was left', { dia: DIA, ventas: 20, ticket: 2401 }, null],
    ['more than was left (the record lags a crash)', { dia: DIA, ventas: 21, ticket: 2402 }, null],
    ['a new day starts afresh', { dia: '2026-12-18', ventas: 0, ticket: 2381 }, null],
  ];
  for (const [que, hallado, esperado] of CASOS) {
    const f = faltaDelDia(dejado, hallado);
    assert.deepEqual(f, esperado && { dia: DIA, ticket: 2401, ...esperado }, que);
  }
  assert.equal(faltaDelDia(null, { dia: DIA, ventas: 0, ticket: 2381 }), null, 'no record: an older program, or a first day');
});

test('the record reads back what was written and nothing that is not a record', () => {
  assert.equal(anotarResumen(textoResumen(dejado)), true);
  assert.deepEqual(leerResumen(), dejado);
  for (const [que, texto] of [
    ['not JSON', '{"dia":'],
    ['no day', '{"ventas":1,"ticket":2382}'],
    ['a count as text', '{"dia":"2026-12-17","ventas":"1","ticket":2382}'],
    ['a negative count', '{"dia":"2026-12-17","ventas":-1,"ticket":2382}'],
    ['null', 'null'],
  ]) {
    almacen.setItem(RESUMEN, texto);
    assert.equal(leerResumen(), null, que);
  }
  assert.equal(textoResumen({ dia: DIA, ventas: 1.5, ticket: 2382 }), null);
  assert.equal(anotarResumen(null), false);
});

test('the notice gives the day, the sales expected and found, and the last ticket', () => {
  assert.match(textoFalta(faltaDelDia(dejado, { dia: DIA, ventas: 0, ticket: 2381 })),
    /Día 17\/12\/2026 · ventas guardadas: había 20 y ahora hay 0 · último ticket guardado: T-2401 \(ahora ninguno\)\./);
  assert.match(textoFalta(faltaDelDia({ dia: DIA, ventas: 1, ticket: 2381 }, { dia: DIA, ventas: 0, ticket: 2381 })),
    /ventas guardadas: había 1 y ahora hay 0 · último ticket guardado: ninguno\./);
});
