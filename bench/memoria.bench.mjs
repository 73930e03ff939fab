// Memory through a long stretch of use, the desktop against headed Chromium
// driven the same way on the same pages, all at once under one Xvfb:
//   - at the till's pace: an action every 1.5 s (a child in, checkouts by card
//     and by cash, café sales, a party opened, the palette, Caja → Informes);
//   - the section walk: the next section of the menu every 1.5 s, nothing else.
// Every 30 s the memory of every process of each side is read (PSS and USS);
// the rows give each side's total at the start, after 10 minutes and at the
// end, the desktop's web process growth over minute 10 to the end (MB an
// hour, least squares) and the end's ratio desktop / Chromium.
// OB_SOAK_MIN sets the minutes (30 by default); OB_SOAK=caja or secciones runs
// only one of the two. The desktop renews its web process past a size at a
// moment of rest (shell/src/renovacion.cpp): the walk, made without input,
// gives it those moments; the till's round, an input every 1.5 s, never does.
import { spawn, execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const ejecutar = promisify(execFile);
const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.OSTREL_BUILD ?? path.join(raiz, 'build');
const SONDA = path.join(BUILD, 'shell', 'ostrel-brin-sonda');
const MINUTOS = Number(process.env.OB_SOAK_MIN ?? 30);
const PASO_MS = 1500;
const MUESTRA_MS = 30_000;
const ANCHO = 1440, ALTO = 900;
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- in the page, the same on both sides ------------------------------------

const A_EJEMPLO = `localStorage.setItem('ostrel-brin:modo', 'ejemplo'); localStorage.setItem('ostrel-brin:guia', 'no');
  setTimeout(() => location.reload(), 0); return true;`;
const LISTA = `return !!document.querySelector('#menu a') && !document.querySelector('#carga');`;

// Helpers every step starts with: a bounded wait, a click, a key on the document.
const AYUDA = `
  const $ = (s) => document.querySelector(s);
  const hasta = async (cond, ms = 3000) => {
    const fin = performance.now() + ms;
    while (!cond()) { if (performance.now() > fin) return false; await new Promise((r) => setTimeout(r, 25)); }
    return true;
  };
  const tecla = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
  const ir = async (h) => { location.hash = h; return hasta(() => $('#menu a[aria-current="page"]')?.getAttribute('href') === h); };
  const cobrado = () => $('#panel.abierto h2')?.textContent === 'Cobrado';
  const cobrar = async (metodo) => {
    $('#panel [data-accion="metodo-pago"][data-m="' + metodo + '"]')?.click();
    const b = $('#panel [data-cobrar]:not([disabled])');
    if (!b) return false;
    b.click();
    const ok = await hasta(cobrado);
    tecla({ key: 'Escape' });
    return ok;
  };`;

// The till's round: one step every 1.5 s, in this order, over and over.
const PASOS_CAJA = [
  `return ir('#/entradas');`,
  // A child in: a family searched, its first child not inside, in.
  `const q = $('#q-fam'); if (!q) return false;
   q.value = ['lucia', 'mar', 'garcia', 'pablo', 'carmen'][Math.floor(Math.random() * 5)];
   q.dispatchEvent(new Event('input', { bubbles: true }));
   if (!await hasta(() => $('[data-accion="elegir-familia"]'))) return false;
   $('[data-accion="elegir-familia"]').click();
   if (!await hasta(() => $('[data-accion="toggle-nino"]'))) return false;
   const nino = $('[data-accion="toggle-nino"]:not([disabled])[aria-pressed="false"]');
   if (nino) nino.click();
   const dar = $('[data-accion="dar-entrada"]:not([disabled])');
   if (!dar) { q.value = ''; q.dispatchEvent(new Event('input', { bubbles: true })); return false; }
   dar.click(); return true;`,
  `const t = $('#vista .pulsera'); if (!t) return false; t.click();
   if (!await hasta(() => $('#panel.abierto [data-cobrar]'))) return false; return cobrar('tarjeta');`,
  `return ir('#/cafeteria');`,
  `const ps = [...document.querySelectorAll('#vista [data-accion="anadir"]')].filter((b) => !/menú|extras/.test(b.textContent));
   for (const b of ps.slice(0, 2)) b.click(); return ps.length > 0;`,
  `const b = $('#vista [data-cobrar]:not([disabled])'); if (!b) return false; b.click();
   const ok = await hasta(cobrado); tecla({ key: 'Escape' }); return ok;`,
  `return ir('#/entradas');`,
  `const t = [...document.querySelectorAll('#vista .pulsera')].pop(); if (!t) return false; t.click();
   if (!await hasta(() => $('#panel.abierto [data-cobrar]'))) return false; return cobrar('efectivo');`,
  `return ir('#/fiestas');`,
  `const f = $('[data-accion="fiesta"]'); if (!f) return false; f.click();
   await hasta(() => $('#panel.abierto')); tecla({ key: 'Escape' }); return true;`,
  `tecla({ key: 'k', ctrlKey: true }); const q = await hasta(() => $('#paleta-q')) && $('#paleta-q');
   for (const c of 'mar') { if (q) { q.value += c; q.dispatchEvent(new Event('input', { bubbles: true })); } await new Promise((r) => setTimeout(r, 60)); }
   tecla({ key: 'Escape' }); return !!q;`,
  `if (!await ir('#/caja')) return false;
   const b = $('[data-accion="caja-tab"][data-t="informes"]'); if (!b) return false; b.click();
   return hasta(() => $('[data-accion="informe-rango"]'));`,
];

// The section walk: the next section of the menu, nothing else.
const pasoSeccion = (i) => `const s = [...document.querySelectorAll('#menu a')].map((a) => a.getAttribute('href'));
  return ir(s[${i} % s.length]);`;

const paso = (guion, i) => `${AYUDA}\n${guion === 'caja' ? PASOS_CAJA[i % PASOS_CAJA.length] : pasoSeccion(i)}`;

// ---- one side's stretch of use --------------------------------------------------

// Runs the steps at their pace for the minutes given, reading the memory of
// `pid`'s processes every 30 s; gives the samples and how many steps failed.
async function estirar(js, pid, guion, procesosDe, procesoWeb) {
  const muestras = [];
  const t0 = Date.now();
  let fallos = 0;
  let siguienteMuestra = 0;
  for (let i = 0; Date.now() - t0 < MINUTOS * 60_000; i++) {
    const ahora = Date.now() - t0;
    if (ahora >= siguienteMuestra) {
      const ps = procesosDe(pid);
      const suma = (k) => ps.reduce((s, p) => s + p[k], 0);
      muestras.push({ min: ahora / 60_000, pss: suma('pss'), uss: suma('uss'), web: procesoWeb(ps)?.uss ?? null, pidWeb: procesoWeb(ps)?.pid ?? null });
      siguienteMuestra += MUESTRA_MS;
    }
    const inicio = Date.now();
    try { if (!(await js(paso(guion, i)))) fallos++; } catch { fallos++; }
    await esperar(Math.max(0, PASO_MS - (Date.now() - inicio)));
  }
  const ps = procesosDe(pid);
  const suma = (k) => ps.reduce((s, p) => s + p[k], 0);
  muestras.push({ min: (Date.now() - t0) / 60_000, pss: suma('pss'), uss: suma('uss'), web: procesoWeb(ps)?.uss ?? null, pidWeb: procesoWeb(ps)?.pid ?? null });
  return { muestras, fallos };
}

async function escritorio(guion, sonda) {
  const p = await sonda.arrancar(SONDA, await sonda.casaNueva());
  try {
    await p.cargada();
    const desde = p.eventos.length;
    await p.js(A_EJEMPLO);
    await p.cargada(undefined, desde);
    while (!(await p.js(LISTA))) await esperar(100);
    return await estirar((c) => p.js(c), p.proc.pid, guion, sonda.procesosDe, sonda.procesoWeb);
  } finally {
    await p.terminar();
  }
}

const BANDERAS = ['--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--password-store=basic', `--window-size=${ANCHO},${ALTO}`,
  '--remote-debugging-port=0'];

async function chromium(guion, url, sonda) {
  const { chromium: pw } = await import('playwright-core');
  const perfil = await mkdtemp(path.join(tmpdir(), 'ostrel-chromium-'));
  const puerto = path.join(perfil, 'DevToolsActivePort');
  const proc = spawn(process.env.CHROMIUM ?? '/usr/bin/chromium', [...BANDERAS, `--user-data-dir=${perfil}`, url], { stdio: 'ignore' });
  const acabado = new Promise((r) => proc.on('exit', r));
  let navegador = null;
  try {
    const limite = Date.now() + 60_000;
    while (!existsSync(puerto) || !readFileSync(puerto, 'utf8').includes('\n')) {
      if (proc.exitCode !== null || Date.now() > limite) throw new Error(`Chromium no arrancó (${proc.exitCode})`);
      await esperar(20);
    }
    navegador = await pw.connectOverCDP(`http://127.0.0.1:${readFileSync(puerto, 'utf8').split('\n')[0]}`);
    let page = null;
    for (let i = 0; !page && i < 3000; i++) {
      page = navegador.contexts().flatMap((c) => c.pages()).find((x) => x.url().startsWith(url.split('#')[0])) ?? null;
      if (!page) await esperar(20);
    }
    if (!page) throw new Error('Chromium sin la página');
    const js = (cuerpo) => page.evaluate(`(async () => { ${cuerpo} })()`);
    await js(A_EJEMPLO);
    await page.waitForFunction(() => localStorage.getItem('ostrel-brin:modo') === 'ejemplo' && document.readyState === 'complete'
      && !!document.querySelector('#menu a') && !document.querySelector('#carga'), null, { timeout: 60_000, polling: 100 });
    return await estirar(js, proc.pid, guion, sonda.procesosDe, () => null);
  } finally {
    await navegador?.close().catch(() => {});
    proc.kill('SIGTERM');
    await acabado;
    // Chromium's helpers may still be writing the profile as it ends: a
    // folder that cannot go is left in the temporary folder, not the figures lost.
    await rm(perfil, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }).catch(() => {});
  }
}

// Inside Xvfb and a session bus of its own (the desktop is one instance a
// bus): one stretch on both sides at once; prints one JSON line.
async function medir(guion) {
  const sonda = await import('../shell/pruebas/sonda.mjs');
  const { servir } = await import('../tools/servir.mjs');
  const host = await servir(path.join(raiz, 'app'));
  try {
    const [e, c] = await Promise.all([escritorio(guion, sonda), chromium(guion, host.url + '/index.html', sonda)]);
    console.log(JSON.stringify({ memoria: { [guion]: { escritorio: e, chromium: c } } }));
  } finally {
    await host.cerrar();
  }
}

// One stretch in its own Xvfb; its figures.
async function estiramiento(guion) {
  const hijo = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', 'dbus-run-session', '--',
    process.execPath, fileURLToPath(import.meta.url), '--medir', guion], { stdio: ['ignore', 'pipe', 'pipe'] });
  let salida = '';
  let errores = '';
  hijo.stdout.on('data', (d) => { salida += d; });
  hijo.stderr.on('data', (d) => { errores = (errores + d).slice(-20000); });
  const codigo = await new Promise((r) => hijo.on('exit', r));
  const linea = salida.split('\n').find((l) => l.startsWith('{"memoria"'));
  if (codigo !== 0 || !linea) throw new Error(`la medida falló (${codigo}): ${salida.slice(-500)}\n${errores.slice(-2000)}`);
  return JSON.parse(linea).memoria;
}

// ---- figures ----------------------------------------------------------------------

// Least-squares slope of `campo` over the samples from minute `desde`, in MB an hour.
function crecimiento(muestras, campo, desde) {
  const ps = muestras.filter((m) => m.min >= desde && m[campo] != null).map((m) => [m.min / 60, m[campo]]);
  if (ps.length < 2) return null;
  const mx = ps.reduce((s, [x]) => s + x, 0) / ps.length, my = ps.reduce((s, [, y]) => s + y, 0) / ps.length;
  return ps.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0) / ps.reduce((s, [x]) => s + (x - mx) ** 2, 0);
}
// The sample nearest to minute `min`.
const en = (muestras, min) => muestras.reduce((a, m) => (Math.abs(m.min - min) < Math.abs(a.min - min) ? m : a));

export default async function () {
  await ejecutar('cmake', ['--build', BUILD, '--target', 'ostrel-brin-sonda'], { maxBuffer: 1 << 24 });
  if (!existsSync(SONDA)) throw new Error(`falta ${SONDA}: construye con tools/dev.sh`);
  // xvfb-run -a takes turns choosing a free display: one start at a time.
  const guiones = process.env.OB_SOAK ? [process.env.OB_SOAK] : ['caja', 'secciones'];
  const tandas = [];
  for (const g of guiones) {
    tandas.push(estiramiento(g));
    await esperar(5000);
  }
  const memoria = Object.assign({}, ...await Promise.all(tandas));
  const filas = [];
  const fila = (accion, valor, n = null) => filas.push({ accion, p50: valor, p95: null, n });
  const desde = +Math.min(10, MINUTOS / 3).toFixed(1);
  for (const [g, { escritorio: e, chromium: c }] of Object.entries(memoria)) {
    const nombre = g === 'caja' ? 'al ritmo de la caja' : 'recorriendo secciones';
    const fin = MINUTOS;
    for (const [lado, m] of [['escritorio', e], ['Chromium', c]]) {
      for (const min of [0, desde, fin]) {
        const s = en(m.muestras, min);
        fila(`${nombre}, ${lado}: total a los ${Math.round(s.min)} min (MB PSS)`, s.pss);
        fila(`${nombre}, ${lado}: total a los ${Math.round(s.min)} min (MB USS)`, s.uss);
      }
      fila(`${nombre}, ${lado}: pasos que no se pudieron hacer`, m.fallos, m.muestras.length);
    }
    fila(`${nombre}, escritorio: proceso web al empezar (MB USS)`, en(e.muestras, 0).web);
    fila(`${nombre}, escritorio: proceso web al final (MB USS)`, en(e.muestras, fin).web);
    fila(`${nombre}, escritorio: proceso web, el mayor de las muestras (MB USS)`, Math.max(...e.muestras.map((m) => m.web ?? 0)));
    // Each renewal (shell/src/renovacion.cpp) gives the web process a new pid.
    fila(`${nombre}, escritorio: renovaciones del proceso web`, new Set(e.muestras.map((m) => m.pidWeb).filter(Boolean)).size - 1);
    fila(`${nombre}, escritorio: el proceso web crece del minuto ${desde} al final (MB/h USS; objetivo ≤ 30)`, crecimiento(e.muestras, 'web', desde));
    fila(`${nombre}, Chromium: crece del minuto ${desde} al final (MB/h USS, total)`, crecimiento(c.muestras, 'uss', desde));
    fila(`${nombre}: proporción escritorio / Chromium al final (USS; objetivo ≤ 1,5)`, en(e.muestras, fin).uss / en(c.muestras, fin).uss);
    fila(`${nombre}: proporción escritorio / Chromium al empezar (USS)`, en(e.muestras, 0).uss / en(c.muestras, 0).uss);
  }
  for (const f of filas) console.log(`${f.accion}: ${f.p50?.toFixed(2)}`);
  return filas;
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.argv.includes('--medir')) {
  await medir(process.argv[process.argv.indexOf('--medir') + 1]);
  process.exit(0);
}
