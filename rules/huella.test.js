import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fnv1a } from './huella.js';
import { huellaPin } from './negocio.js';
import { huellaCopiaLocal } from '../data/lectura.js';

// FNV-1a over UTF-16 code units, worked out with big integers.
function referencia(texto) {
  let h = 0x811c9dc5n;
  for (let i = 0; i < texto.length; i++) h = ((h ^ BigInt(texto.charCodeAt(i))) * 0x01000193n) % 2n ** 32n;
  return Number(h);
}

test('fnv1a: the published 32-bit vectors, and code units beyond ASCII as the reference', () => {
  for (const [texto, esperado] of [
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
  ]) assert.equal(fnv1a(texto), esperado, JSON.stringify(texto));
  for (const texto of ['Íñigo €', '🎈 cumple', 'x'.repeat(10000), '\u0000\uffff']) {
    assert.equal(fnv1a(texto), referencia(texto), JSON.stringify(texto.slice(0, 12)));
  }
});

// Fingerprints written to disk by earlier versions must still match: each
// stored form, as it was written before the hash had one home.
test('the stored forms built on it have not moved', () => {
  for (const [nombre, hecho, guardado] of [
    ['PIN, first form', huellaPin('1234', 'e1'), '5ud9xo'],
    ['snapshot joined', huellaCopiaLocal('{"dia":"2026-12-18","ventas":[]}'), '32:s4fbrm'],
    ['snapshot joined, beyond ASCII', huellaCopiaLocal('Iñigo €'), '7:k97opw'],
  ]) assert.equal(hecho, guardado, nombre);
});
