// Runs every *.test.js of the source folders under node's test runner, with
// the park's time zone so day boundaries and summer time are exercised.
import { readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CARPETAS = ['rules', 'data', 'frame', 'reception', 'parties', 'cafe', 'till', 'cloud', 'server',
  'reservar', 'import', 'settings', 'creador', 'tools'];

function buscar(dir, fuera = []) {
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const f = path.join(dir, e.name);
    if (e.isDirectory()) buscar(f, fuera);
    else if (e.name.endsWith('.test.js') || e.name.endsWith('.test.mjs')) fuera.push(path.relative(raiz, f));
  }
  return fuera;
}

const filtro = process.argv.slice(2);
const ficheros = CARPETAS.flatMap((c) => {
  try { return buscar(path.join(raiz, c)); } catch { return []; }
}).filter((f) => filtro.length === 0 || filtro.some((x) => f.includes(x))).sort();

// Browser files each start a Chromium: fewer at once keeps a small CI machine
// from turning page loads into timeouts.
const navegador = ficheros.filter((f) => f.includes('.browser.test.'));
const resto = ficheros.filter((f) => !navegador.includes(f));
const nucleos = availableParallelism();

function correr(lista, concurrencia) {
  if (lista.length === 0) return 0;
  const r = spawnSync(process.execPath, ['--test', `--test-concurrency=${concurrencia}`, ...lista], {
    cwd: raiz,
    stdio: 'inherit',
    env: { ...process.env, TZ: 'Europe/Madrid' },
  });
  return r.status ?? 1;
}

const fallos = [correr(resto, nucleos), correr(navegador, Math.max(1, Math.min(3, nucleos - 1)))];
process.exit(fallos.some((s) => s !== 0) ? 1 : 0);
