// The served tree keeps each module script as its own file: a rule module
// bundled into another script would run as a second copy with its own state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { construir, MODULOS } from './build.mjs';

let salida;
before(async () => {
  salida = await mkdtemp(path.join(tmpdir(), 'ob-app-'));
  await construir(salida);
});
after(() => rm(salida, { recursive: true, force: true }));

const importaciones = (texto) =>
  [...texto.matchAll(/^\s*(?:import|export)\b[^'"]*?from\s*['"]([^'"]+)['"]/gm)].map((m) => m[1]);

test('module scripts import only served module scripts, by relative path', async () => {
  for (const nombre of Object.keys(MODULOS)) {
    const f = path.join(salida, 'scripts', `${nombre}.js`);
    if (!existsSync(f)) continue;
    for (const destino of importaciones(await readFile(f, 'utf8'))) {
      assert.match(destino, /^\.\/[a-z]+\.js$/, `${nombre}.js importa ${destino}`);
      assert.ok(existsSync(path.join(salida, 'scripts', destino)), `${nombre}.js: falta ${destino}`);
    }
  }
});

test('the main bundle loads rule modules as separate files instead of inlining them', async () => {
  const app = path.join(salida, 'scripts', 'app.js');
  if (!existsSync(app)) return;
  const texto = await readFile(app, 'utf8');
  const destinos = importaciones(texto);
  assert.ok(destinos.includes('./tarifas.js'), 'app.js debe importar ./tarifas.js');
  for (const d of destinos) assert.ok(existsSync(path.join(salida, 'scripts', d)), `falta ${d}`);
  assert.doesNotMatch(texto, /^function euros\(/m);
});

test('fonts and pages land on their served paths', () => {
  for (const f of [
    'assets/fonts/inter-latin-wght-normal.woff2',
    'assets/fonts/instrument-serif-latin-400-normal.woff2',
    'assets/fonts/instrument-serif-latin-400-italic.woff2',
  ]) assert.ok(existsSync(path.join(salida, f)), f);
});
