// docs/decisiones.md stays a map of the tree: every file or folder it names in
// backticks exists, and its index lists its sections in order. A file that
// is moved or deleted otherwise leaves the decisions pointing at nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const TEXTO = readFileSync(path.join(raiz, 'docs/decisiones.md'), 'utf8');

// The repository's own folders: a name in backticks that starts with one of
// them is a path of the tree. `app/` is the built served tree, and its paths
// (like "/scripts/…" or "scripts/tarifas.js?v=") are addresses, not files.
const CARPETAS = new Set(readdirSync(raiz, { withFileTypes: true })
  .filter((e) => e.isDirectory() && !['node_modules', 'app', '.git'].includes(e.name)).map((e) => e.name));

// The paths named in backticks in `texto`: no spaces, no placeholders
// ("<nombre>", "…"), first part a folder of the tree; an address's query goes.
export function rutasNombradas(texto, carpetas = CARPETAS) {
  const fuera = new Set();
  for (const [, dentro] of texto.matchAll(/`([^`\n]+)`/g)) {
    if (/[\s<>…]/.test(dentro)) continue;
    const ruta = dentro.replace(/^\.\//, '').replace(/[?#].*$/, '');
    const primera = ruta.split('/')[0];
    if (ruta.includes('/') && carpetas.has(primera)) fuera.add(ruta);
  }
  return [...fuera];
}

// Whether `ruta` is in the tree; a "*" in its last part matches any text.
function existe(ruta) {
  if (!ruta.includes('*')) return existsSync(path.join(raiz, ruta));
  const carpeta = path.posix.dirname(ruta);
  const patron = new RegExp('^' + path.posix.basename(ruta).split('*').map((t) => t.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*') + '$');
  try { return readdirSync(path.join(raiz, carpeta)).some((f) => patron.test(f)); } catch { return false; }
}

// The anchor a Markdown viewer gives a heading (GitHub's form): lower case,
// punctuation gone, spaces as hyphens.
export const ancla = (titulo) => titulo.toLowerCase().replace(/[^\p{L}\p{N}\p{M} _-]/gu, '').replace(/ /g, '-');

test('what counts as a path of the tree', () => {
  const carpetas = new Set(['data', 'frame', 'server', 'import']);
  const casos = [
    ['`data/almacen.js`', ['data/almacen.js']],
    ['`./frame/util.js` y `server/`', ['frame/util.js', 'server/']],
    ['`frame/tamanos-*.browser.test.js`', ['frame/tamanos-*.browser.test.js']],
    ['`import/x.js?v=1`', ['import/x.js']],
    // Addresses, placeholders, commands and names without a folder are not paths.
    ['`/scripts/importar.js` `scripts/tarifas.js?v=` `xl/workbook.xml`', []],
    ['`<nombre>-<n>.browser.test.js` `server/…` `node tools/pruebas.mjs`', []],
    ['`almacen.js` `cola.js`', []],
  ];
  for (const [texto, rutas] of casos) assert.deepEqual(rutasNombradas(texto, carpetas), rutas, texto);
});

test('every file and folder the decisions name exists', () => {
  const rutas = rutasNombradas(TEXTO);
  assert.ok(rutas.length > 50, 'the paths were found');
  assert.deepEqual(rutas.filter((r) => !existe(r)), []);
});

test('the index lists every section, in order, with its anchor', () => {
  const secciones = [...TEXTO.matchAll(/^## (.+)$/gm)].map((m) => m[1]);
  assert.equal(secciones[0], 'Índice');
  const indice = TEXTO.slice(TEXTO.indexOf('## Índice'), TEXTO.indexOf(`## ${secciones[1]}`));
  const enlaces = [...indice.matchAll(/^- \[(.+)\]\(#(.+)\)$/gm)].map((m) => [m[1], m[2]]);
  assert.deepEqual(enlaces, secciones.slice(1).map((s) => [s, ancla(s)]));
});

test('anchors as a Markdown viewer makes them', () => {
  for (const [titulo, esperado] of [
    ['Reglas y datos', 'reglas-y-datos'],
    ['Decisiones: reglas de campamentos (`parties/campamentos.js`)', 'decisiones-reglas-de-campamentos-partiescampamentosjs'],
    ['Decisiones: reservas por internet (servidor, página de reservas, widget, vuelta y «Tu web»)',
      'decisiones-reservas-por-internet-servidor-página-de-reservas-widget-vuelta-y-tu-web'],
  ]) assert.equal(ancla(titulo), esperado);
});
