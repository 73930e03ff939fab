// The desktop shell side by side with headless Chromium: time from start to
// the main page loaded (the document's load event), and the asset scheme's
// serving throughput (every packed asset looked up and decompressed).
// The window runs under Xvfb and a session bus of its own, as in the tests.
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const ejecutar = promisify(execFile);
const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.OSTREL_BUILD ?? path.join(raiz, 'build');
const SONDA = path.join(BUILD, 'shell', 'ostrel-brin-sonda');
const MEDIR = path.join(BUILD, 'shell', 'medir-recursos');
const VUELTAS = 7;

const cuantil = (xs, q) => {
  const o = [...xs].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor(q * o.length))];
};
const fila = (accion, xs) => ({ accion, p50: cuantil(xs, 0.5), p95: cuantil(xs, 0.95), n: xs.length });

async function medirEscritorio() {
  const { arrancar, casaNueva } = await import('../shell/pruebas/sonda.mjs');
  const tiempos = [];
  for (let i = 0; i < VUELTAS; i++) {
    const casa = await casaNueva();
    const t0 = performance.now();
    const p = await arrancar(SONDA, casa);
    await p.cargada();
    tiempos.push(performance.now() - t0);
    await p.terminar();
  }
  return tiempos;
}

async function medirChromium() {
  const { chromium } = await import('playwright-core');
  const { servir } = await import('../tools/servir.mjs');
  const host = await servir(path.join(raiz, 'app'));
  const total = [];
  const carga = [];
  try {
    for (let i = 0; i < VUELTAS; i++) {
      const t0 = performance.now();
      const browser = await chromium.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
          '--disable-component-update', '--disable-sync'],
      });
      const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
      const t1 = performance.now();
      await page.goto(host.url + '/index.html', { waitUntil: 'load' });
      const t2 = performance.now();
      total.push(t2 - t0);
      carga.push(t2 - t1);
      await browser.close();
    }
  } finally {
    await host.cerrar();
  }
  return { total, carga };
}

// Inside Xvfb: measures and prints one JSON line.
async function medir() {
  const escritorio = await medirEscritorio();
  const { total, carga } = await medirChromium();
  const { stdout } = await ejecutar(MEDIR);
  console.log(JSON.stringify({ escritorio, total, carga, esquema: JSON.parse(stdout) }));
}

export default async function () {
  // The shell carries the tree it was built with: pack the current one first.
  for (const objetivo of ['ostrel-brin-sonda', 'medir-recursos']) {
    await ejecutar('cmake', ['--build', BUILD, '--target', objetivo], { maxBuffer: 1 << 24 });
  }
  if (!existsSync(SONDA)) throw new Error(`falta ${SONDA}: construye con tools/dev.sh`);
  const hijo = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', 'dbus-run-session', '--',
    process.execPath, fileURLToPath(import.meta.url), '--medir'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let salida = '';
  hijo.stdout.on('data', (d) => { salida += d; });
  const codigo = await new Promise((r) => hijo.on('exit', r));
  const linea = salida.split('\n').find((l) => l.startsWith('{"escritorio"'));
  if (codigo !== 0 || !linea) throw new Error(`la medida falló (${codigo}): ${salida.slice(-500)}`);
  const r = JSON.parse(linea);
  const filas = [
    fila('escritorio: arranque hasta la página principal cargada (ms)', r.escritorio),
    fila('Chromium sin cabeza: arranque hasta la página cargada (ms)', r.total),
    fila('Chromium sin cabeza: solo la carga de la página (ms)', r.carga),
    { accion: `esquema: ${r.esquema.ficheros} recursos, ${r.esquema.servidos} bytes servidos (MB/s)`, p50: r.esquema.mb_s, p95: null, n: r.esquema.vueltas },
  ];
  for (const f of filas) console.log(`${f.accion}: p50 ${f.p50?.toFixed(1)}${f.p95 != null ? `, p95 ${f.p95.toFixed(1)}` : ''}`);
  return filas;
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.argv.includes('--medir')) {
  await medir();
  process.exit(0);
}
