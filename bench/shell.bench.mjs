// The desktop shell against headed Chromium under the same Xvfb, in one run:
//   - start to the main page's load event, warm (a kept home or profile, its
//     first start discarded) and cold (a fresh home or profile each time);
//   - memory (PSS of every process of each) with the page loaded and idle;
//   - the asset scheme's serving against plain Brotli decoding of the same streams.
// The two alternate start by start, so a busy machine weighs on both alike.
// The window runs under Xvfb and a session bus of its own, as in the tests.
import { execFile, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const ejecutar = promisify(execFile);
const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.OSTREL_BUILD ?? path.join(raiz, 'build');
const SONDA = path.join(BUILD, 'shell', 'ostrel-brin-sonda');
const MEDIR = path.join(BUILD, 'shell', 'medir-recursos');
const VUELTAS = Number(process.env.VUELTAS ?? 7);
// Left to settle after the load event before memory is read.
const REPOSO_MS = 3000;
const ANCHO = 1440, ALTO = 900;

const cuantil = (xs, q) => {
  const o = [...xs].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor(q * o.length))];
};
const fila = (accion, xs) => ({ accion, p50: cuantil(xs, 0.5), p95: cuantil(xs, 0.95), n: xs.length });
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- memory ---------------------------------------------------------------------

function hijosPorPadre() {
  const hijos = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const padre = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!hijos.has(padre)) hijos.set(padre, []);
      hijos.get(padre).push(Number(d));
    } catch { /* gone meanwhile */ }
  }
  return hijos;
}

// Memory in MB of a process and all its descendants: PSS (each shared page
// counted once across every process of the machine that maps it) and USS (the
// pages only they hold). Another program mapping the same libraries lowers
// PSS; USS does not move with it.
function memoria(pid) {
  const hijos = hijosPorPadre();
  const kb = { pss: 0, uss: 0 };
  const pendientes = [pid];
  while (pendientes.length) {
    const p = pendientes.pop();
    try {
      const r = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const campo = (n) => Number(new RegExp(`^${n}:\\s+(\\d+)`, 'm').exec(r)?.[1] ?? 0);
      kb.pss += campo('Pss');
      kb.uss += campo('Private_Clean') + campo('Private_Dirty');
    } catch { /* gone meanwhile */ }
    pendientes.push(...(hijos.get(p) ?? []));
  }
  return { pss: kb.pss / 1024, uss: kb.uss / 1024 };
}

// ---- the desktop ----------------------------------------------------------------

async function escritorio(casa, { medirMemoria = false, extra = {} } = {}) {
  const { arrancar } = await import('../shell/pruebas/sonda.mjs');
  const t0 = performance.now();
  const p = await arrancar(SONDA, casa, extra);
  try {
    await p.cargada();
    const ms = performance.now() - t0;
    let mb = null;
    if (medirMemoria) {
      await esperar(REPOSO_MS);
      mb = memoria(p.proc.pid);
    }
    return { ms, mb };
  } finally {
    await p.terminar();
  }
}

// ---- Chromium ---------------------------------------------------------------------

const BANDERAS = ['--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--window-size=${ANCHO},${ALTO}`];

async function chromiumCon(perfil, url, { medirMemoria = false } = {}) {
  const { chromium } = await import('playwright-core');
  const t0 = performance.now();
  const antes = new Set(hijosPorPadre().get(process.pid) ?? []);
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: false,
    viewport: null,
    args: BANDERAS,
  });
  try {
    const page = contexto.pages()[0] ?? await contexto.newPage();
    await page.goto(url, { waitUntil: 'load' });
    const ms = performance.now() - t0;
    let mb = null;
    if (medirMemoria) {
      await esperar(REPOSO_MS);
      const navegador = (hijosPorPadre().get(process.pid) ?? []).filter((p) => !antes.has(p));
      mb = navegador.map(memoria).reduce((a, b) => ({ pss: a.pss + b.pss, uss: a.uss + b.uss }), { pss: 0, uss: 0 });
    }
    return { ms, mb };
  } finally {
    await contexto.close();
  }
}

// Inside Xvfb: measures and prints one JSON line.
async function medir() {
  const { casaNueva } = await import('../shell/pruebas/sonda.mjs');
  const { servir } = await import('../tools/servir.mjs');
  const host = await servir(path.join(raiz, 'app'));
  const url = host.url + '/index.html';
  const perfiles = [];
  const perfilNuevo = async () => {
    const d = await mkdtemp(path.join(tmpdir(), 'ostrel-chromium-'));
    perfiles.push(d);
    return d;
  };
  const r = { templado: { escritorio: [], chromium: [], gl: [] }, frio: { escritorio: [], chromium: [] },
    memoria: { escritorio: [], chromium: [], gl: [] } };
  try {
    const casa = await casaNueva();
    const casaGl = await casaNueva();
    const perfil = await perfilNuevo();
    // The first start of a kept home or profile fills it: not a warm start.
    await escritorio(casa);
    await escritorio(casaGl, { extra: { GSK_RENDERER: 'gl' } });
    await chromiumCon(perfil, url);
    for (let i = 0; i < VUELTAS; i++) {
      const e = await escritorio(casa, { medirMemoria: true });
      const c = await chromiumCon(perfil, url, { medirMemoria: true });
      const g = await escritorio(casaGl, { medirMemoria: true, extra: { GSK_RENDERER: 'gl' } });
      r.templado.escritorio.push(e.ms); r.memoria.escritorio.push(e.mb);
      r.templado.chromium.push(c.ms); r.memoria.chromium.push(c.mb);
      r.templado.gl.push(g.ms); r.memoria.gl.push(g.mb);
      r.frio.escritorio.push((await escritorio(await casaNueva())).ms);
      r.frio.chromium.push((await chromiumCon(await perfilNuevo(), url)).ms);
    }
  } finally {
    await host.cerrar();
    await Promise.all(perfiles.map((d) => rm(d, { recursive: true, force: true })));
  }
  const { stdout } = await ejecutar(MEDIR);
  console.log(JSON.stringify({ medida: r, esquema: JSON.parse(stdout) }));
}

export default async function () {
  // The shell carries the tree it was built with: pack the current one first.
  for (const objetivo of ['ostrel-brin-sonda', 'medir-recursos']) {
    await ejecutar('cmake', ['--build', BUILD, '--target', objetivo], { maxBuffer: 1 << 24 });
  }
  if (!existsSync(SONDA)) throw new Error(`falta ${SONDA}: construye con tools/dev.sh`);
  const hijo = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', 'dbus-run-session', '--',
    process.execPath, fileURLToPath(import.meta.url), '--medir'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let salida = '';
  let errores = '';
  hijo.stdout.on('data', (d) => { salida += d; });
  hijo.stderr.on('data', (d) => { errores = (errores + d).slice(-20000); });
  const codigo = await new Promise((r) => hijo.on('exit', r));
  const linea = salida.split('\n').find((l) => l.startsWith('{"medida"'));
  if (codigo !== 0 || !linea) throw new Error(`la medida falló (${codigo}): ${salida.slice(-500)}\n${errores.slice(-2000)}`);
  const { medida: m, esquema } = JSON.parse(linea);
  const p50 = (xs) => cuantil(xs, 0.5);
  const proporcion = (accion, a, b, objetivo) => ({ accion: `${accion}${objetivo ? ` (objetivo ${objetivo})` : ''}`, p50: a / b, p95: null, n: null });
  const filas = [
    fila('escritorio templado: arranque hasta la página principal cargada (ms)', m.templado.escritorio),
    fila('Chromium con ventana, perfil guardado: arranque hasta la página cargada (ms)', m.templado.chromium),
    fila('escritorio templado con el renderizador GL de GTK (GSK_RENDERER=gl) (ms)', m.templado.gl),
    fila('escritorio en frío (casa nueva) (ms)', m.frio.escritorio),
    fila('Chromium con ventana en frío (perfil nuevo) (ms)', m.frio.chromium),
    fila('escritorio: memoria con la página cargada y en reposo (MB PSS)', m.memoria.escritorio.map((x) => x.pss)),
    fila('Chromium con ventana: memoria con la página cargada y en reposo (MB PSS)', m.memoria.chromium.map((x) => x.pss)),
    fila('escritorio con GSK_RENDERER=gl: memoria en reposo (MB PSS)', m.memoria.gl.map((x) => x.pss)),
    fila('escritorio: memoria propia en reposo (MB USS)', m.memoria.escritorio.map((x) => x.uss)),
    fila('Chromium con ventana: memoria propia en reposo (MB USS)', m.memoria.chromium.map((x) => x.uss)),
    { accion: `esquema: ${esquema.ficheros} recursos, ${esquema.servidos} bytes servidos (MB/s)`, p50: esquema.mb_s, p95: null, n: esquema.vueltas },
    { accion: 'Brotli solo, los mismos flujos (MB/s)', p50: esquema.brotli_mb_s, p95: null, n: esquema.vueltas },
    proporcion('proporción arranque templado escritorio / Chromium (p50)', p50(m.templado.escritorio), p50(m.templado.chromium), '≤ 0,8'),
    proporcion('proporción arranque en frío escritorio / Chromium (p50)', p50(m.frio.escritorio), p50(m.frio.chromium)),
    proporcion('proporción memoria escritorio / Chromium (PSS, p50)', p50(m.memoria.escritorio.map((x) => x.pss)), p50(m.memoria.chromium.map((x) => x.pss)), '≤ 0,6'),
    proporcion('proporción memoria propia escritorio / Chromium (USS, p50)', p50(m.memoria.escritorio.map((x) => x.uss)), p50(m.memoria.chromium.map((x) => x.uss))),
    proporcion('proporción esquema / Brotli solo', esquema.mb_s, esquema.brotli_mb_s, '≥ 0,9'),
  ];
  for (const f of filas) console.log(`${f.accion}: p50 ${f.p50?.toFixed(2)}${f.p95 != null ? `, p95 ${f.p95.toFixed(1)}` : ''}`);
  return filas;
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.argv.includes('--medir')) {
  await medir();
  process.exit(0);
}
