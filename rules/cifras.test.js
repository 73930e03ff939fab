import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CAMPOS, leerCifra, cifraEn, cifra, contar } from './cifras.js';

const dinero = { etiqueta: 'Precio', min: 0, max: 100_000, dinero: true };
const plazas = { etiqueta: 'Plazas', min: 1, max: 500, dinero: false };

test('leerCifra: plain amounts and counts are read; anything else is refused with its reason', () => {
  const casos = [
    [dinero, '12,50', 1250], [dinero, '12,5 €', 1250], [dinero, ' 7 ', 700], [dinero, '1.000,00', 100_000],
    [dinero, '12.5', 1250], [dinero, '0,005', 1], [dinero, '0', 0], [dinero, ',5', 50],
    [plazas, '20', 20], [plazas, '+3', 3], [plazas, '007', 7], [plazas, '12,0', 12],
    [dinero, '1e9', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, '1E3', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, '0x10', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, 'Infinity', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, '12 euros', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, '1.23,5', 'Precio: escribe solo cifras y la coma, como 12,50'],
    [dinero, '1.000,01', 'Precio: escribe un importe entre 0,00 € y 1000,00 €'],
    [dinero, '-5', 'Precio: escribe un importe entre 0,00 € y 1000,00 €'],
    [dinero, '99999999999999', 'Precio: escribe un importe entre 0,00 € y 1000,00 €'],
    [plazas, '1e9', 'Plazas: escribe solo cifras, como 12'],
    [plazas, '2,5', 'Plazas: escribe un número entero'],
    [plazas, '0', 'Plazas: escribe un número entre 1 y 500'],
    [plazas, '99999999999999999999999', 'Plazas: escribe un número entre 1 y 500'],
    [plazas, '12 niños', 'Plazas: escribe solo cifras, como 12'],
    // A thousand with its point is no 1 in a count, whether or not it rounds.
    [plazas, '1.000', 'Plazas: escribe solo cifras, como 12'],
    [{ ...plazas, redondea: true }, '1.000', 'Plazas: escribe solo cifras, como 12'],
    [plazas, '1.000,0', 'Plazas: escribe un número entre 1 y 500'],
  ];
  for (const [campo, texto, esperado] of casos) {
    const r = leerCifra(texto, campo);
    if (typeof esperado === 'number') assert.deepEqual(r, { valor: esperado }, texto);
    else assert.deepEqual(r, { error: esperado }, texto);
  }
  assert.deepEqual(leerCifra('  ', plazas), { vacio: true, error: 'Plazas: escribe un número' });
  assert.deepEqual(leerCifra(undefined, dinero), { vacio: true, error: 'Precio: escribe un importe' });
  assert.deepEqual(leerCifra('', plazas, null), { valor: null });
  assert.deepEqual(leerCifra(' ', dinero, 0), { valor: 0 });
  assert.deepEqual(leerCifra('7,5', { ...plazas, redondea: true }), { valor: 8 }, 'a count that rounds takes halves up');
  assert.ok(Object.is(leerCifra('-0', plazas.min === 1 ? { ...plazas, min: 0 } : plazas).valor, 0), 'never −0');
});

test('every field of CAMPOS refuses one past each bound, an exponent and a huge number, and takes its bounds', () => {
  for (const [nombre, campo] of Object.entries(CAMPOS)) {
    const escribe = (n) => (campo.dinero ? (n / 100).toFixed(2).replace('.', ',') : String(n));
    assert.ok(Number.isSafeInteger(campo.min) && Number.isSafeInteger(campo.max) && campo.min < campo.max, nombre);
    // A whole field of a park can be summed many times without leaving exact integers.
    assert.ok(Math.abs(campo.max) * 1e6 < Number.MAX_SAFE_INTEGER, `${nombre}: bound too large`);
    assert.deepEqual(leerCifra(escribe(campo.min), campo), { valor: campo.min }, nombre);
    assert.deepEqual(leerCifra(escribe(campo.max), campo), { valor: campo.max }, nombre);
    for (const fuera of [escribe(campo.min - 1), escribe(campo.max + 1), '1e9', '99999999999999999999999']) {
      const r = leerCifra(fuera, campo);
      assert.ok(typeof r.error === 'string' && r.error.startsWith(campo.etiqueta) && !('valor' in r), `${nombre}: ${fuera}`);
      assert.ok(Number.isNaN(cifraEn(fuera, campo)), `${nombre}: ${fuera}`);
    }
  }
});

test('cifra writes counts as people read them', () => {
  for (const [n, t] of [[0, '0'], [1000, '1000'], [99_999, '99.999'], [-99_999, '\u221299.999'], [1_000_000, '1.000.000']]) {
    assert.equal(cifra(n), t);
  }
});

test('contar: singular for one, plural otherwise', () => {
  assert.deepEqual([contar(1, 'día', 'días'), contar(0, 'día', 'días'), contar(2, 'plaza', 'plazas'), contar(10000, 'año', 'años')],
    ['1 día', '0 días', '2 plazas', '10.000 años']);
});
