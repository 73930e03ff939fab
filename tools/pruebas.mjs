// Runs every *.test.js of the source folders under node's test runner, with
// the park's time zone so day boundaries and summer time are exercised.
//
// What the browser files would each set up again is set up once per run: the
// test harness (the app's copy that exposes its modules) and one Chromium that
// every file connects to, each test in a context of its own. Files that need a
// browser of their own (one they kill, or launched with other flags) still
// launch it themselves.
import { readdirSync } from 'node:fs';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { NAVEGADOR_COMPARTIDO, servidorChromium } from './navegador.mjs';
import { ARNES_COMPARTIDO, construirArnes } from '../frame/arnes.test-helper.js';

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

// The browser files are the long ones: started first, they are not left to
// run alone at the end.
const navegador = ficheros.filter((f) => f.includes('.browser.test.'));
const orden = [...navegador, ...ficheros.filter((f) => !navegador.includes(f))];
const concurrencia = Number(process.env.OB_PRUEBAS_A_LA_VEZ) || availableParallelism();

function correr(lista, env) {
  if (lista.length === 0) return Promise.resolve(0);
  const hijo = spawn(process.execPath, ['--test', `--test-concurrency=${concurrencia}`, ...lista], {
    cwd: raiz,
    stdio: 'inherit',
    env: { ...process.env, ...env, TZ: 'Europe/Madrid' },
  });
  // Ctrl-C reaches the runner too; this process waits for it to stop so that
  // the shared browser and harness are removed after the files, not under them.
  for (const s of ['SIGINT', 'SIGTERM']) process.on(s, () => hijo.kill(s));
  return new Promise((ok) => hijo.on('exit', (codigo) => ok(codigo ?? 1)));
}

let arnes = null;
let chromium = null;
let estado = 1;
try {
  const env = {};
  if (navegador.length > 0) {
    [arnes, chromium] = await Promise.all([construirArnes(), servidorChromium()]);
    env[ARNES_COMPARTIDO] = arnes.raiz;
    env[NAVEGADOR_COMPARTIDO] = chromium.ws;
  }
  estado = await correr(orden, env);
} finally {
  await chromium?.cerrar();
  await arnes?.borrar();
}
process.exit(estado === 0 ? 0 : 1);
