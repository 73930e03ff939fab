// A copy of the built app/ whose page also exposes the frame's modules as
// `window.prueba`, so browser tests and benchmarks can set up state and read
// it back. The page starts exactly as the real one does.
import { build } from 'esbuild';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { APP } from '../tools/navegador.mjs';

const aqui = path.dirname(fileURLToPath(import.meta.url));

const ENTRADA = `
import * as app from './app.js';
import * as tarifas from '../rules/tarifas.js';
import * as estado from '../data/estado.js';
import * as almacen from '../data/almacen.js';
import * as ventas from '../data/ventas.js';
import * as util from './util.js';
import * as pago from './pago.js';
import * as cobrado from './cobrado.js';
import * as rutas from './rutas.js';
import * as acciones from './acciones.js';
import * as paleta from './paleta.js';
import * as reloj from './reloj.js';
window.prueba = { app, tarifas, estado, almacen, ventas, util, pago, cobrado, rutas, acciones, paleta, reloj };
`;

// Returns { raiz, borrar }: a served tree with /prueba.html.
export async function prepararArnes() {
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
