import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rescatar } from './rescate.js';

const COPIA = {
  dia: '2026-12-16', numTicket: 2390,
  ventas: [{ id: 'a', hora: 1, total: 150 }, { id: 'b', hora: 2, total: 1400, lineas: [{ n: 'Agua', c: 1 }] }],
  familias: [{ id: 'f1', puntos: 12 }],
  fondo: 15000,
};
const TEXTO = JSON.stringify(COPIA);

test('a whole text is read as it is', () => {
  assert.deepEqual(rescatar(TEXTO), { valor: COPIA, entera: true });
});

test('a text cut short keeps what closed and drops what the cut left open', () => {
  const casos = [
    // The last number may be missing digits: it goes.
    [1, { ...COPIA, fondo: undefined }],
    // Cut inside the last family: the family goes, the list stays.
    [TEXTO.length - TEXTO.indexOf('"puntos"'), { ...COPIA, familias: [], fondo: undefined }],
    // Cut inside the second sale's lines: that sale goes, the first stays.
    [TEXTO.length - TEXTO.indexOf('"Agua"'), { dia: COPIA.dia, numTicket: 2390, ventas: [COPIA.ventas[0]] }],
  ];
  for (const [corte, esperado] of casos) {
    const r = rescatar(TEXTO.slice(0, TEXTO.length - corte));
    assert.equal(r.entera, false);
    assert.deepEqual(r.valor, JSON.parse(JSON.stringify(esperado)), `cut by ${corte}`);
  }
});

test('a damaged text keeps what came before the damage; nothing sets a prototype', () => {
  const r = rescatar('{"dia":"2026-12-16","ventas":[{"id":"a","hora":1,"total":1}],"fondo":15x00,"otro":1}');
  assert.deepEqual(r.valor, { dia: '2026-12-16', ventas: [{ id: 'a', hora: 1, total: 1 }] });
  const p = rescatar('{"__proto__":{"malo":1},"a":[1,');
  assert.equal(Object.getPrototypeOf(p.valor), Object.prototype);
  assert.equal(p.valor.malo, undefined);
  assert.deepEqual(p.valor.a, [1]);
  for (const t of ['', 'x', '"abc', '-']) assert.equal(rescatar(t).valor, null, t);
});
