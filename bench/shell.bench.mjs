// The desktop shell against headed Chromium under the same Xvfb, in one run:
//   - start to the first frame the main page draws, warm (a kept home or
//     profile, its first start discarded) and cold (a fresh home or profile
//     each time): from the moment the process is started to the page's own
//     first contentful paint, read afterwards from the page on both sides
//     (WebKit and Chromium report it alike, on the same wall clock). Chromium
//     is started as a plain process, as a user starts it, and driven only
//     after that through its debugging port, so no driver's launch is counted;
//   - memory (PSS and USS of every process of each) after the same minute of
//     use on both: the same script, run in the page, goes through the demo
//     park's sections and the palette;
//   - the asset scheme's serving against plain Brotli decoding of the same streams.
// The two alternate start by start, so a busy machine weighs on both alike.
// The window runs under Xvfb and a session bus of its own, as in the tests.
import { execFile, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { procesosDe } from '../shell/pruebas/sonda.mjs';

const ejecutar = promisify(execFile);
const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.OSTREL_BUILD ?? path.join(raiz, 'build');
const SONDA = path.join(BUILD, 'shell', 'ostrel-brin-sonda');
const MEDIR = path.join(BUILD, 'shell', 'medir-recursos');
const limitar = (n) => Math.max(1, Math.min(n, Number(process.env.OB_VUELTAS) || n));
const VUELTAS = limitar(Number(process.env.VUELTAS ?? 7));
// Rounds of memory, each a fresh start and a minute of use on each side.
const VUELTAS_MEMORIA = limitar(3);
const USO_MS = Number(process.env.OB_USO_MS ?? 60000);
const ANCHO = 1440, ALTO = 900;

// Wall clock in ms with the fraction, the same clock the pages' timeOrigin uses.
const ahora = () => performance.timeOrigin + performance.now();

const cuantil = (xs, q) => {
  const o = [...xs].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor(q * o.length))];
};
const fila = (accion, xs) => ({ accion, p50: cuantil(xs, 0.5), p95: cuantil(xs, 0.95), n: xs.length });
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- memory ---------------------------------------------------------------------

// Memory in MB of a process and all its descendants: PSS (each shared page
// counted once across every process of the machine that maps it) and USS (the
// pages only they hold). Another program mapping the same libraries lowers
// PSS; USS does not move with it.
function memoria(pid) {
  const ps = procesosDe(pid);
  return { pss: ps.reduce((n, p) => n + p.pss, 0), uss: ps.reduce((n, p) => n + p.uss, 0) };
}

// ---- in the page, the same on both sides ------------------------------------

// The wall-clock instant of the page's first contentful paint.
const PRIMER_CUADRO = `
  const fcp = await new Promise((ok) => {
    const ya = performance.getEntriesByName('first-contentful-paint')[0];
    if (ya) return ok(ya);
    new PerformanceObserver((l, o) => { o.disconnect(); ok(l.getEntries()[0]); }).observe({ type: 'paint', buffered: true });
  });
  return performance.timeOrigin + fcp.startTime;`;

// The demo park chosen, as a member of staff does on a fresh device (the page
// loads again with it).
const A_EJEMPLO = `localStorage.setItem('ostrel-brin:modo', 'ejemplo'); localStorage.setItem('ostrel-brin:guia', 'no');
  setTimeout(() => location.reload(), 0); return true;`;
const LISTA = `return !!document.querySelector('#menu a') && !document.querySelector('#carga');`;

// A stretch of use: every 400 ms the next section from the menu, and every
// fifth step the palette opened, a name typed and closed again.
const usar = (ms) => `
  const enlaces = [...document.querySelectorAll('#menu a')].map((a) => a.getAttribute('href'));
  const espera = (t) => new Promise((r) => setTimeout(r, t));
  const tecla = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
  const fin = performance.now() + ${ms};
  for (let i = 0; performance.now() < fin; i++) {
    location.hash = enlaces[i % enlaces.length];
    await espera(400);
    if (i % 5 === 4) {
      tecla({ key: 'k', ctrlKey: true });
      const q = document.querySelector('#paleta-q');
      for (const c of 'mar') { if (q) { q.value += c; q.dispatchEvent(new Event('input', { bubbles: true })); } await espera(60); }
      tecla({ key: 'Escape' });
    }
  }
  return true;`;

// The minute of use, in stretches (a command to the page has its own bound).
async function minutoDeUso(correr) {
  for (let hecho = 0; hecho < USO_MS; hecho += 10000) await correr(usar(Math.min(10000, USO_MS - hecho)));
}

// ---- the desktop ----------------------------------------------------------------

async function escritorio(casa, { medirMemoria = false, extra = {} } = {}) {
  const { arrancar } = await import('../shell/pruebas/sonda.mjs');
  const t0 = ahora();
  const p = await arrancar(SONDA, casa, extra);
  try {
    await p.cargada();
    const ms = (await p.js(PRIMER_CUADRO)) - t0;
    let mb = null;
    if (medirMemoria) {
      const desde = p.eventos.length;
      await p.js(A_EJEMPLO);
      await p.cargada(undefined, desde);
      while (!(await p.js(LISTA))) await esperar(100);
      await minutoDeUso((cuerpo) => p.js(cuerpo));
      mb = memoria(p.proc.pid);
    }
    return { ms, mb };
  } finally {
    await p.terminar();
  }
}

// ---- Chromium ---------------------------------------------------------------------

const BANDERAS = ['--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--password-store=basic', `--window-size=${ANCHO},${ALTO}`,
  '--remote-debugging-port=0'];

// Chromium started as a user starts it, with the page's address; the driver
// connects through the debugging port only to read the page.
async function chromiumCon(perfil, url, { medirMemoria = false } = {}) {
  const { chromium } = await import('playwright-core');
  const puerto = path.join(perfil, 'DevToolsActivePort');
  await rm(puerto, { force: true });
  const t0 = ahora();
  const proc = spawn(process.env.CHROMIUM ?? '/usr/bin/chromium', [...BANDERAS, `--user-data-dir=${perfil}`, url],
    { stdio: 'ignore' });
  const acabado = new Promise((r) => proc.on('exit', r));
  let navegador = null;
  try {
    while (!existsSync(puerto) || !readFileSync(puerto, 'utf8').includes('\n')) {
      if (proc.exitCode !== null) throw new Error(`Chromium terminó (${proc.exitCode})`);
      await esperar(20);
    }
    navegador = await chromium.connectOverCDP(`http://127.0.0.1:${readFileSync(puerto, 'utf8').split('\n')[0]}`);
    const pagina = async () => {
      for (;;) {
        const p = navegador.contexts().flatMap((c) => c.pages()).find((x) => x.url().startsWith(url.split('#')[0]));
        if (p) return p;
        await esperar(20);
      }
    };
    const page = await pagina();
    const js = (cuerpo) => page.evaluate(`(async () => { ${cuerpo} })()`);
    const ms = (await js(PRIMER_CUADRO)) - t0;
    let mb = null;
    if (medirMemoria) {
      await js(A_EJEMPLO);
      await page.waitForFunction(() => localStorage.getItem('ostrel-brin:modo') === 'ejemplo' && document.readyState === 'complete'
        && !!document.querySelector('#menu a') && !document.querySelector('#carga'), null, { timeout: 60000, polling: 100 });
      await minutoDeUso(js);
      mb = memoria(proc.pid);
    }
    return { ms, mb };
  } finally {
    await navegador?.close().catch(() => {});
    proc.kill('SIGTERM');
    await acabado;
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
      r.templado.escritorio.push((await escritorio(casa)).ms);
      r.templado.chromium.push((await chromiumCon(perfil, url)).ms);
      r.templado.gl.push((await escritorio(casaGl, { extra: { GSK_RENDERER: 'gl' } })).ms);
      r.frio.escritorio.push((await escritorio(await casaNueva())).ms);
      r.frio.chromium.push((await chromiumCon(await perfilNuevo(), url)).ms);
    }
    // Memory from fresh homes and profiles, so the timed warm starts above
    // keep opening on the same page.
    for (let i = 0; i < VUELTAS_MEMORIA; i++) {
      r.memoria.escritorio.push((await escritorio(await casaNueva(), { medirMemoria: true })).mb);
      r.memoria.chromium.push((await chromiumCon(await perfilNuevo(), url, { medirMemoria: true })).mb);
      r.memoria.gl.push((await escritorio(await casaNueva(), { medirMemoria: true, extra: { GSK_RENDERER: 'gl' } })).mb);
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
    fila('escritorio templado: arranque hasta el primer cuadro de la página principal (ms)', m.templado.escritorio),
    fila('Chromium con ventana, perfil guardado: arranque hasta el primer cuadro de la página (ms)', m.templado.chromium),
    fila('escritorio templado con el renderizador GL de GTK (GSK_RENDERER=gl) (ms)', m.templado.gl),
    fila('escritorio en frío (casa nueva) (ms)', m.frio.escritorio),
    fila('Chromium con ventana en frío (perfil nuevo) (ms)', m.frio.chromium),
    fila('escritorio: memoria tras un minuto de uso (MB PSS)', m.memoria.escritorio.map((x) => x.pss)),
    fila('Chromium con ventana: memoria tras un minuto de uso (MB PSS)', m.memoria.chromium.map((x) => x.pss)),
    fila('escritorio con GSK_RENDERER=gl: memoria tras un minuto de uso (MB PSS)', m.memoria.gl.map((x) => x.pss)),
    fila('escritorio: memoria propia tras un minuto de uso (MB USS)', m.memoria.escritorio.map((x) => x.uss)),
    fila('Chromium con ventana: memoria propia tras un minuto de uso (MB USS)', m.memoria.chromium.map((x) => x.uss)),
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
