import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { crc32, codificarPng, marca, pngMarca } from './artwork.mjs';

// A minimal PNG reader for what codificarPng writes (8-bit RGBA, filters 0 and 2),
// checking every chunk's CRC on the way.
function leerPng(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let o = 8;
  let ancho = 0;
  let alto = 0;
  const idat = [];
  const tipos = [];
  while (o < buf.length) {
    const largo = buf.readUInt32BE(o);
    const tipo = buf.toString('latin1', o + 4, o + 8);
    const datos = buf.subarray(o + 8, o + 8 + largo);
    assert.equal(buf.readUInt32BE(o + 8 + largo), crc32(buf.subarray(o + 4, o + 8 + largo)), `CRC de ${tipo}`);
    tipos.push(tipo);
    if (tipo === 'IHDR') {
      ancho = datos.readUInt32BE(0);
      alto = datos.readUInt32BE(4);
      assert.deepEqual([...datos.subarray(8)], [8, 6, 0, 0, 0]);
    }
    if (tipo === 'IDAT') idat.push(datos);
    o += 12 + largo;
  }
  assert.deepEqual(tipos, ['IHDR', 'IDAT', 'IEND']);
  const crudo = inflateSync(Buffer.concat(idat));
  const fila = ancho * 4;
  const rgba = new Uint8Array(fila * alto);
  for (let y = 0; y < alto; y++) {
    const filtro = crudo[y * (fila + 1)];
    for (let x = 0; x < fila; x++) {
      const v = crudo[y * (fila + 1) + 1 + x];
      const arriba = y > 0 ? rgba[(y - 1) * fila + x] : 0;
      rgba[y * fila + x] = filtro === 2 ? (v + arriba) & 0xff : v;
    }
  }
  return { ancho, alto, rgba };
}

test('crc32 matches the standard check values', () => {
  for (const [texto, esperado] of [['', 0], ['123456789', 0xcbf43926], ['IEND', 0xae426082]]) {
    assert.equal(crc32(Buffer.from(texto, 'latin1')), esperado, texto);
  }
});

test('a PNG written and read back gives the same pixels, odd sizes included', () => {
  const ancho = 3;
  const alto = 5;
  const rgba = Uint8Array.from({ length: ancho * alto * 4 }, (_, i) => (i * 37 + (i >> 3) * 11) & 0xff);
  const leido = leerPng(codificarPng(ancho, alto, rgba));
  assert.equal(leido.ancho, ancho);
  assert.equal(leido.alto, alto);
  assert.deepEqual(leido.rgba, rgba);
  assert.throws(() => codificarPng(2, 2, new Uint8Array(15)), /tamaño/);
});

test('the mark renders at icon sizes with transparent corners and an opaque badge', () => {
  for (const tam of [32, 128, 256]) {
    const { ancho, alto, rgba } = leerPng(pngMarca(tam));
    assert.deepEqual([ancho, alto], [tam, tam]);
    const alfa = (x, y) => rgba[(y * tam + x) * 4 + 3];
    assert.equal(alfa(0, 0), 0, `${tam}: corner`);
    assert.equal(alfa(tam - 1, tam - 1), 0, `${tam}: corner`);
    assert.equal(alfa(tam >> 1, tam - 2), 255, `${tam}: edge of the badge`);
    // The ring's white figure is there: some pixels are near-white, some accent.
    const claros = [];
    for (let k = 0; k < rgba.length; k += 4) if (rgba[k + 3] === 255 && rgba[k + 2] > 240) claros.push(k);
    assert.ok(claros.length > tam * tam * 0.08, `${tam}: figure present`);
  }
  assert.equal(marca(64).rgba.length, 64 * 64 * 4);
});
