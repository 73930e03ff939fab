// A copy of the built app/ whose page also exposes the frame's modules as
// `window.prueba`, so browser tests and benchmarks can set up state and read
// it back. The page starts exactly as the real one does.
import { build } from 'esbuild';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import { APP, abrirNavegador, lanzarChromium } from '../tools/navegador.mjs';

const aqui = path.dirname(fileURLToPath(import.meta.url));

const ENTRADA = `
import * as app from './app.js';
import * as tarifas from '../rules/tarifas.js';
import * as estado from '../data/estado.js';
import * as almacen from '../data/almacen.js';
import * as marcas from '../data/marcas.js';
import * as ventas from '../data/ventas.js';
import * as util from './util.js';
import * as pago from './pago.js';
import * as cobrado from './cobrado.js';
import * as rutas from './rutas.js';
import * as acciones from './acciones.js';
import * as paleta from './paleta.js';
import * as reloj from './reloj.js';
import * as registro from './registro.js';
import * as entradas from '../reception/entradas.js';
window.prueba = { app, tarifas, estado, almacen, marcas, ventas, util, pago, cobrado, rutas, acciones, paleta, reloj, registro, entradas };
`;

// The test runner builds the copy once for the whole run and names its folder
// here; a test file started on its own finds nothing and builds its own.
export const ARNES_COMPARTIDO = 'OB_PRUEBAS_ARNES';

// Builds the copy into a new temporary folder; returns { raiz, borrar }.
export async function construirArnes() {
  const raiz = await mkdtemp(path.join(os.tmpdir(), 'ostrel-arnes-'));
  await cp(APP, raiz, { recursive: true });
  await build({
    stdin: { contents: ENTRADA, resolveDir: aqui, loader: 'js' },
    outfile: path.join(raiz, 'scripts', 'prueba.js'),
    bundle: true,
    format: 'esm',
    target: 'es2022',
    logLevel: 'error',
  });
  const html = await readFile(path.join(raiz, 'index.html'), 'utf8');
  await writeFile(path.join(raiz, 'prueba.html'), html.replace('scripts/app.js', 'scripts/prueba.js'));
  return { raiz, borrar: () => rm(raiz, { recursive: true, force: true }) };
}

// Returns { raiz, borrar }: a served tree with /prueba.html. The run's copy is
// only read by the files, so it is left to the runner to remove.
export async function prepararArnes() {
  const compartido = process.env[ARNES_COMPARTIDO];
  if (compartido) return { raiz: compartido, borrar: async () => {} };
  return construirArnes();
}

// The browser over a prepared copy, for one test file: opened before its tests
// and closed after them. Read `.n` inside the tests.
export function navegadorConArnes() {
  const h = { n: null };
  let arnes;
  before(async () => {
    arnes = await prepararArnes();
    h.n = await abrirNavegador({ raiz: arnes.raiz });
  });
  after(async () => { await h.n?.cerrar(); await arnes?.borrar(); });
  return h;
}

// The prepared copy served by the real backend on loopback, and a browser,
// for one test file. `arrancar(raiz)` starts the backend serving `raiz`. Read
// `.s` (the backend) and `.browser` inside the tests.
export function servidorConArnes(arrancar) {
  const h = { s: null, browser: null };
  let arnes;
  before(async () => {
    arnes = await prepararArnes();
    h.s = await arrancar(arnes.raiz);
    h.browser = await lanzarChromium();
  });
  after(async () => { await h.browser?.close(); await h.s?.cerrar(); await arnes?.borrar(); });
  return h;
}

// A Wednesday afternoon (the weekday tariff). With the clock paused only
// runFor moves the page's time and timers, however slow the machine.
export const T0 = new Date('2026-12-16T17:00:00+01:00');

// The clock is put well before the pause, so that however long the machine
// takes between the two calls the pause is never in its past; no page runs
// in between.
export async function pausarReloj(page, t0 = T0) {
  await page.clock.install({ time: new Date(t0.getTime() - 600_000) });
  await page.clock.pauseAt(new Date(t0.getTime() + 2000));
}

// The exposed page in capture mode (no curtain, demo data), drawn.
export async function abrirPrueba(n, hash = '#/hoy', { reloj = false } = {}) {
  const page = await n.pagina();
  if (reloj) await pausarReloj(page);
  await page.goto(n.url + '/prueba.html?captura' + hash);
  // The park is drawn once the day's load is done: a form filled before
  // that would be drawn again under the test's hands.
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a') && window.prueba.almacen.estadoAlmacen !== 'cargando');
  return page;
}
