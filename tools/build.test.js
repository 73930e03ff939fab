// The served tree keeps each module script as its own file: a rule module
// bundled into another script would run as a second copy with its own state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { construir, MODULOS, ordenDeModulos } from './build.mjs';
import { huellaContenido } from '../server/conservar.js';

let salida;
before(async () => {
  salida = await mkdtemp(path.join(tmpdir(), 'ob-app-'));
  await construir(salida);
});
after(() => rm(salida, { recursive: true, force: true }));

const importaciones = (texto) =>
  [...texto.matchAll(/^\s*(?:import|export)\b[^'"]*?from\s*['"]([^'"]+)['"]/gm)].map((m) => m[1]);
// A served address without the hash of its content.
const sinHuella = (d) => d.replace(/\?v=[0-9a-f]{16}$/, '');

test('module scripts import only served module scripts, by relative path', async () => {
  for (const nombre of Object.keys(MODULOS)) {
    const f = path.join(salida, 'scripts', `${nombre}.js`);
    if (!existsSync(f)) continue;
    for (const destino of importaciones(await readFile(f, 'utf8'))) {
      assert.match(destino, /^\.\/[a-z]+\.js\?v=[0-9a-f]{16}$/, `${nombre}.js importa ${destino}`);
      assert.ok(existsSync(path.join(salida, 'scripts', sinHuella(destino))), `${nombre}.js: falta ${destino}`);
    }
  }
});

test('the main bundle loads rule modules as separate files instead of inlining them', async () => {
  const app = path.join(salida, 'scripts', 'app.js');
  if (!existsSync(app)) return;
  const texto = await readFile(app, 'utf8');
  const destinos = importaciones(texto);
  assert.ok(destinos.some((d) => sinHuella(d) === './tarifas.js'), 'app.js debe importar ./tarifas.js');
  for (const d of destinos) assert.ok(existsSync(path.join(salida, 'scripts', sinHuella(d))), `falta ${d}`);
  assert.doesNotMatch(texto, /^function euros\(/m);
});

test('fonts and pages land on their served paths', () => {
  for (const f of [
    'assets/fonts/inter-latin-wght-normal.woff2',
    'assets/fonts/instrument-serif-latin-400-normal.woff2',
    'assets/fonts/instrument-serif-latin-400-italic.woff2',
  ]) assert.ok(existsSync(path.join(salida, f)), f);
});

// The main page's preloads, read back from the page as built.
const precargas = (html) => [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);

test('the main page preloads every module script app.js reaches, each after those it imports', async () => {
  const pagina = path.join(salida, 'index.html');
  if (!existsSync(path.join(salida, 'scripts', 'app.js'))) return;
  const lista = precargas(await readFile(pagina, 'utf8'));
  for (const f of lista) assert.ok(existsSync(path.join(salida, sinHuella(f))), `la precarga ${f} no existe`);
  assert.equal(new Set(lista).size, lista.length, 'precargas repetidas');

  // The closure walked from the built files themselves, not from the build's own notes.
  const alcanzados = new Set();
  const pendientes = ['scripts/app.js'];
  while (pendientes.length) {
    const f = pendientes.pop();
    for (const d of importaciones(await readFile(path.join(salida, sinHuella(f)), 'utf8'))) {
      const servida = path.posix.join(path.posix.dirname(f), d);
      if (!alcanzados.has(servida)) { alcanzados.add(servida); pendientes.push(servida); }
    }
  }
  assert.deepEqual([...lista].sort(), [...alcanzados].sort());
  for (const f of lista) {
    for (const d of importaciones(await readFile(path.join(salida, sinHuella(f)), 'utf8'))) {
      const servida = path.posix.join(path.posix.dirname(f), d);
      assert.ok(lista.indexOf(servida) < lista.indexOf(f), `${servida} debe ir antes que ${f}`);
    }
  }
});

// The backend lets the browser keep for good a file asked for by the hash of
// its bytes: an address whose hash is not that of the file it names would
// keep an old script running after an update, or load a module twice.
test('every hashed address names the hash of the bytes it loads', async () => {
  const textos = ['index.html', 'css/app.css', 'reservar/reservar.js', ...Object.keys(MODULOS).map((n) => `scripts/${n}.js`), 'scripts/app.js', 'scripts/previa.js']
    .filter((f) => existsSync(path.join(salida, f)));
  const vistas = new Set();
  for (const f of textos) {
    const texto = await readFile(path.join(salida, f), 'utf8');
    for (const [, ruta, h] of texto.matchAll(/["(]((?:\.\.?\/)*[a-z0-9/._-]+)\?v=([^"')]*)["')]/g)) {
      const destino = path.posix.join(path.posix.dirname(f), ruta);
      assert.equal(h, huellaContenido(await readFile(path.join(salida, destino))), `${f} → ${ruta}`);
      vistas.add(destino);
    }
  }
  // The main page names its scripts, style sheet and fonts by their hashes.
  if (existsSync(path.join(salida, 'scripts', 'app.js'))) {
    for (const f of ['scripts/app.js', 'scripts/previa.js', 'scripts/tarifas.js', 'css/app.css', 'assets/fonts/inter-latin-wght-normal.woff2']) {
      assert.ok(vistas.has(f), `${f} sin huella`);
    }
  }
});

test('module order: each module once, after what it imports, cycles and missing entries tolerated', () => {
  const casos = [
    ['nothing imported', [['a', []]], []],
    ['a diamond', [['a', ['b', 'c']], ['b', ['d']], ['c', ['d']], ['d', []]], ['d', 'b', 'c']],
    ['a cycle back to the start', [['a', ['b']], ['b', ['c']], ['c', ['a', 'b']]], ['c', 'b']],
    ['an import with no entry of its own', [['a', ['x', 'b']], ['b', []]], ['x', 'b']],
  ];
  for (const [nombre, grafo, esperado] of casos) assert.deepEqual(ordenDeModulos(new Map(grafo), 'a'), esperado, nombre);
});
