import { test } from 'node:test';
import assert from 'node:assert/strict';
import { igualJSON } from './igualdad.js';

const guardado = (x) => JSON.parse(JSON.stringify(x));
const FAMILIA = { id: 'f1', tutor: 'Lucía', puntos: 10, ninos: [{ n: 'Pau', edad: 3 }], autorizados: [], fotos: false };

// The save trusts a true answer and writes nothing: it must be true only when
// the record's text would hold the same data. A false answer only costs time.
test('true only when the record written out would hold the same data', () => {
  const CASOS = [
    ['the same data', FAMILIA, (r) => r, true],
    ['a top-level number', FAMILIA, (r) => { r.puntos = 11; }, false],
    ['a nested field', FAMILIA, (r) => { r.ninos[0].edad = 4; }, false],
    ['a nested field added', FAMILIA, (r) => { r.ninos[0].alergia = 'Gluten'; }, false],
    ['a field removed', FAMILIA, (r) => { delete r.fotos; }, false],
    ['a list grown', FAMILIA, (r) => { r.autorizados.push('Amparo'); }, false],
    ['a list shortened', FAMILIA, (r) => { r.ninos.pop(); }, false],
    ['an object made a list', FAMILIA, (r) => { r.ninos[0] = ['Pau', 3]; }, false],
    ['a number made text', FAMILIA, (r) => { r.puntos = '10'; }, false],
    ['false made null', FAMILIA, (r) => { r.fotos = null; }, false],
    // Left out as text, so the same data, but never trusted: written out and compared.
    ['a field set to undefined', FAMILIA, (r) => { r.extra = undefined; }, false],
    ['a field set to a function', FAMILIA, (r) => { r.extra = () => 1; }, false],
    ['a field undefined where text held null', { a: null }, (r) => { r.a = undefined; }, false],
    ['keys in another order', { a: 1, b: 2 }, () => ({ b: 2, a: 1 }), true],
    // Values JSON writes otherwise than they are: never trusted.
    ['a date', { d: '2026-12-16T16:00:00.000Z' }, (r) => { r.d = new Date('2026-12-16T16:00:00.000Z'); }, false],
    ['NaN against the null it was written as', { n: null }, (r) => { r.n = NaN; }, false],
    ['a hole against the null it was written as', { l: [1, null] }, (r) => { r.l = [1, , ]; r.l.length = 2; }, false], // eslint-disable-line no-sparse-arrays
    ['an object with its own toJSON', { a: 1 }, (r) => { r.toJSON = () => ({ a: 2 }); }, false],
    ['a class instance holding the same fields', { a: 1 }, () => new (class { constructor() { this.a = 1; } })(), true],
    ['a date against an empty object', {}, () => new Date(0), false],
  ];
  for (const [que, base, cambiar, esperado] of CASOS) {
    const texto = guardado(base);
    let vivo = guardado(base);
    vivo = cambiar(vivo) ?? vivo;
    assert.equal(igualJSON(vivo, texto), esperado, que);
    if (esperado) assert.deepEqual(guardado(vivo), texto, que + ': the texts agree');
  }
});
