// The project's own artwork, drawn from shapes so it can be regenerated at any size:
//   node tools/artwork.mjs                     writes assets/ostrel-studio-logo-512.png (and -64) and assets/carga-os.png
//   node tools/artwork.mjs marca 128 out.png   writes the mark at another size (icons)
// Shapes are signed distance functions; a pixel's coverage comes from its distance
// to the edge, so every size is antialiased without supersampling.
import { deflateSync } from 'node:zlib';
import { writeFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// ---------------------------------------------------------------- PNG

const TABLA_CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

// CRC-32 as PNG and zip use it (reflected, polynomial 0xEDB88320).
export function crc32(bytes, crc = 0) {
  let c = ~crc >>> 0;
  for (let i = 0; i < bytes.length; i++) c = TABLA_CRC[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

function trozo(tipo, datos) {
  const cab = Buffer.alloc(8);
  cab.writeUInt32BE(datos.length, 0);
  cab.write(tipo, 4, 'latin1');
  const cola = Buffer.alloc(4);
  cola.writeUInt32BE(crc32(Buffer.concat([cab.subarray(4), datos])), 0);
  return Buffer.concat([cab, datos, cola]);
}

// RGBA pixels (straight alpha, rows top to bottom) → PNG file bytes.
export function codificarPng(ancho, alto, rgba) {
  if (rgba.length !== ancho * alto * 4) throw new Error('tamaño de píxeles incorrecto');
  const fila = ancho * 4;
  const crudo = Buffer.alloc((fila + 1) * alto);
  // Filter "up" per row: the artwork is mostly flat, so this packs well.
  for (let y = 0; y < alto; y++) {
    const o = y * (fila + 1);
    crudo[o] = y === 0 ? 0 : 2;
    for (let x = 0; x < fila; x++) {
      const v = rgba[y * fila + x];
      crudo[o + 1 + x] = y === 0 ? v : (v - rgba[(y - 1) * fila + x]) & 0xff;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(ancho, 0);
  ihdr.writeUInt32BE(alto, 4);
  ihdr[8] = 8; // bits per channel
  ihdr[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    trozo('IHDR', ihdr),
    trozo('IDAT', deflateSync(crudo, { level: 9 })),
    trozo('IEND', Buffer.alloc(0)),
  ]);
}

// ---------------------------------------------------------------- drawing

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const mezcla = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const limitar = (v, a = 0, b = 1) => Math.min(b, Math.max(a, v));

// A canvas in unit coordinates (0..1 both ways) painted with "over" compositing.
class Lienzo {
  constructor(tam) {
    this.tam = tam;
    this.px = new Float64Array(tam * tam * 4); // premultiplied
  }

  // sdf(x, y) in unit space; color(x, y) → [r, g, b] or a fixed [r, g, b]; alpha 0..1.
  pintar(sdf, color, alfa = 1) {
    const { tam, px } = this;
    const medio = 0.5 / tam; // half a pixel in unit space: width of the antialiased edge
    for (let j = 0; j < tam; j++) {
      const y = (j + 0.5) / tam;
      for (let i = 0; i < tam; i++) {
        const x = (i + 0.5) / tam;
        const d = sdf(x, y);
        if (d > medio) continue;
        const cob = limitar(0.5 - d / (2 * medio)) * (typeof alfa === 'function' ? alfa(x, y) : alfa);
        if (cob <= 0) continue;
        const c = typeof color === 'function' ? color(x, y) : color;
        const k = (j * tam + i) * 4;
        const inv = 1 - cob;
        px[k] = c[0] * cob + px[k] * inv;
        px[k + 1] = c[1] * cob + px[k + 1] * inv;
        px[k + 2] = c[2] * cob + px[k + 2] * inv;
        px[k + 3] = 255 * cob + px[k + 3] * inv;
      }
    }
  }

  rgba() {
    const out = new Uint8Array(this.px.length);
    for (let k = 0; k < this.px.length; k += 4) {
      const a = this.px[k + 3];
      if (a <= 0) continue;
      const f = 255 / a;
      out[k] = Math.round(limitar(this.px[k] * f, 0, 255));
      out[k + 1] = Math.round(limitar(this.px[k + 1] * f, 0, 255));
      out[k + 2] = Math.round(limitar(this.px[k + 2] * f, 0, 255));
      out[k + 3] = Math.round(limitar(a, 0, 255));
    }
    return out;
  }
}

// Signed distances (negative inside).
const circulo = (cx, cy, r) => (x, y) => Math.hypot(x - cx, y - cy) - r;
const anillo = (cx, cy, r, g) => (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - r) - g / 2;
function cuadradoRedondo(cx, cy, mitad, radio) {
  return (x, y) => {
    const qx = Math.abs(x - cx) - mitad + radio;
    const qy = Math.abs(y - cy) - mitad + radio;
    return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radio;
  };
}
// An arc of a ring with round ends, from angle a0 running clockwise by `barrido`
// (radians, 0 at twelve o'clock, screen coordinates).
function arco(cx, cy, r, g, a0, barrido) {
  const fin = a0 + barrido;
  const punto = (a) => [cx + r * Math.sin(a), cy - r * Math.cos(a)];
  const [x0, y0] = punto(a0);
  const [x1, y1] = punto(fin);
  return (x, y) => {
    let a = Math.atan2(x - cx, -(y - cy));
    a = ((a - a0) % (2 * Math.PI) + 2 * Math.PI) % (2 * Math.PI);
    if (a <= barrido) return Math.abs(Math.hypot(x - cx, y - cy) - r) - g / 2;
    return Math.min(Math.hypot(x - x0, y - y0), Math.hypot(x - x1, y - y1)) - g / 2;
  };
}

const ACENTO = hex('#ff5b3d');
const NARANJA = hex('#ff9a5b');
const PAPEL = hex('#fffefb');

// ---------------------------------------------------------------- the mark

// The maker's mark: an accent badge with a wristband ring left open at the top
// right, and a dot where the ring is still filling.
export function marca(tam = 512) {
  const l = new Lienzo(tam);
  const fondo = cuadradoRedondo(0.5, 0.5, 0.5, 0.225);
  // Warm diagonal light: accent at the bottom left, orange at the top right.
  l.pintar(fondo, (x, y) => mezcla(ACENTO, NARANJA, limitar((x + (1 - y)) / 2 - 0.1, 0, 1) ** 1.3));
  // A soft sheen on the upper half.
  l.pintar(fondo, [255, 255, 255], (x, y) => 0.1 * limitar(1 - y * 2.2));
  const abre = 0.62; // half the opening, in radians
  l.pintar(arco(0.5, 0.5, 0.255, 0.115, abre, 2 * Math.PI - 2 * abre), PAPEL);
  // The dot sits in the opening, on the ring's path.
  l.pintar(circulo(0.5, 0.5 - 0.255, 0.064), PAPEL);
  return { ancho: tam, alto: tam, rgba: l.rgba() };
}

export const pngMarca = (tam = 512) => {
  const m = marca(tam);
  return codificarPng(m.ancho, m.alto, m.rgba);
};

// ---------------------------------------------------------------- the curtain's picture

// A shaded ball of the ball pit: base colour, light from the top left.
function bola(l, cx, cy, r, color) {
  const luz = mezcla(color, [255, 255, 255], 0.45);
  const sombra = mezcla(color, [0, 0, 0], 0.35);
  l.pintar(circulo(cx, cy, r), (x, y) => {
    const dx = (x - (cx - r * 0.35)) / r;
    const dy = (y - (cy - r * 0.4)) / r;
    const t = limitar(Math.hypot(dx, dy) / 1.45);
    return t < 0.5 ? mezcla(luz, color, t / 0.5) : mezcla(color, sombra, (t - 0.5) / 0.5);
  });
  // A small glint of light.
  l.pintar(circulo(cx - r * 0.38, cy - r * 0.42, r * 0.16), [255, 255, 255], 0.55);
}

// The loading picture: a live wristband ring filling up around a little pile of
// ball-pit balls, on a transparent ground (the curtain is near black). Shown
// at 210 px: twice that is sharp on any screen, and it is decoded while the
// page starts, on the page's thread.
export const CARGA_OS = 420;
export function cargaOs(tam = CARGA_OS) {
  const l = new Lienzo(tam);
  const c = 0.5;
  // A faint halo behind everything.
  l.pintar(circulo(c, c, 0.47), ACENTO, (x, y) => 0.12 * limitar(1 - Math.hypot(x - c, y - c) / 0.47) ** 2);
  // Track and the filled part of the ring, with tick marks like a clock face.
  l.pintar(anillo(c, c, 0.4, 0.05), hex('#1d1d22'));
  const barrido = 2 * Math.PI * 0.78;
  l.pintar(arco(c, c, 0.4, 0.05, 0, barrido), (x, y) => {
    let a = Math.atan2(x - c, -(y - c));
    if (a < 0) a += 2 * Math.PI;
    if (a > barrido) a = a > barrido + (2 * Math.PI - barrido) / 2 ? 0 : barrido; // the round caps
    return mezcla(hex('#f2efe9'), ACENTO, limitar(a / barrido) ** 0.8);
  });
  for (let h = 0; h < 12; h++) {
    const a = (h / 12) * 2 * Math.PI;
    const px = c + 0.455 * Math.sin(a);
    const py = c - 0.455 * Math.cos(a);
    l.pintar(circulo(px, py, h % 3 === 0 ? 0.008 : 0.005), hex('#8f8b84'), 0.8);
  }
  // The ring's live head.
  l.pintar(circulo(c + 0.4 * Math.sin(barrido), c - 0.4 * Math.cos(barrido), 0.042), PAPEL);
  l.pintar(circulo(c + 0.4 * Math.sin(barrido), c - 0.4 * Math.cos(barrido), 0.018), ACENTO);
  // The ball pit, back to front.
  const bolas = [
    [0.39, 0.6, 0.085, '#9fb3ff'],
    [0.61, 0.61, 0.08, '#7fd1a1'],
    [0.5, 0.55, 0.09, '#f0b85a'],
    [0.31, 0.68, 0.07, '#cfc4ff'],
    [0.69, 0.685, 0.068, '#ff9a7a'],
    [0.445, 0.7, 0.08, '#ff5b3d'],
    [0.575, 0.71, 0.075, '#7fd6ea'],
    [0.52, 0.4, 0.075, '#ff5b3d'],
  ];
  for (const [x, y, r, col] of bolas) bola(l, x, y, r, hex(col));
  // A four-pointed sparkle above the pile.
  const estrella = (x, y) => {
    const dx = Math.abs(x - 0.36);
    const dy = Math.abs(y - 0.33);
    return (Math.sqrt(dx) + Math.sqrt(dy)) ** 2 * 0.7 - 0.03;
  };
  l.pintar(estrella, PAPEL, 0.9);
  l.pintar(circulo(0.655, 0.36, 0.012), hex('#9fb3ff'), 0.9);
  return { ancho: tam, alto: tam, rgba: l.rgba() };
}

// ---------------------------------------------------------------- command line

function escribir(rel, buf) {
  const f = path.isAbsolute(rel) ? rel : path.join(raiz, rel);
  mkdirSync(path.dirname(f), { recursive: true });
  writeFileSync(f, buf);
  console.log(`${path.relative(process.cwd(), f)} (${buf.length} bytes)`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [orden, tam, salida] = process.argv.slice(2);
  if (orden === 'marca') {
    const n = Number(tam);
    if (!Number.isInteger(n) || n < 8 || n > 4096 || !salida) {
      console.error('uso: node tools/artwork.mjs marca TAMAÑO salida.png');
      process.exit(2);
    }
    escribir(path.resolve(salida), pngMarca(n));
  } else {
    escribir('assets/ostrel-studio-logo-512.png', pngMarca(512));
    // The tab's icon: the browser decodes it on the page's thread while the
    // page starts, and shows it at 16 or 32 px.
    escribir('assets/ostrel-studio-logo-64.png', pngMarca(64));
    const c = cargaOs(CARGA_OS);
    escribir('assets/carga-os.png', codificarPng(c.ancho, c.alto, c.rgba));
  }
}
