// Runs every *.test.js of the source folders under node's test runner, with
// the park's time zone so day boundaries and summer time are exercised.
import { readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CARPETAS = ['rules', 'data', 'frame', 'reception', 'parties', 'cafe', 'till', 'cloud',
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

const r = spawnSync(process.execPath, ['--test', '--test-concurrency=4', ...ficheros], {
  cwd: raiz,
  stdio: 'inherit',
  env: { ...process.env, TZ: 'Europe/Madrid' },
});
process.exit(r.status ?? 1);
