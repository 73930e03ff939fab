// Runs every *.test.js of the source folders under node's test runner, with
// the park's time zone so day boundaries and summer time are exercised.
//
// What the browser files would each set up again is set up once per run: the
// test harness (the app's copy that exposes its modules) and the Chromiums,
// one for each file run at once, that the files connect to, each test in a
// context of its own. Files that need a browser of their own (one they kill,
// or launched with other flags) still launch it themselves.
import { readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { setMaxListeners } from 'node:events';
import { run } from 'node:test';
import { tap } from 'node:test/reporters';
import path from 'node:path';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { NAVEGADOR_COMPARTIDO, navegadoresCompartidos } from './navegador.mjs';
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

// The browser files are the long ones, and the longest of them go first, so
// that none is left to run alone at the end. How long a file takes is guessed
// from its length (a fresh clone has no earlier run to go by), a fair guess
// for files whose every test drives pages. A file split in parts,
// `<name>-<n>.browser.test.js`, counts the helper they share,
// `<name>.test-helper.js`, as its own.
function peso(f) {
  let n = statSync(path.join(raiz, f)).size;
  const partes = /^(.+)-\d+\.browser\.test\.js$/.exec(f);
  if (partes) {
    try { n += statSync(path.join(raiz, `${partes[1]}.test-helper.js`)).size; } catch { /* none shared */ }
  }
  return n;
}
const porPeso = (lista) => lista.map((f) => [peso(f), f]).sort((a, b) => b[0] - a[0]).map(([, f]) => f);
const navegador = porPeso(ficheros.filter((f) => f.includes('.browser.test.')));
const orden = [...navegador, ...porPeso(ficheros.filter((f) => !navegador.includes(f)))];
const concurrency = Number(process.env.OB_PRUEBAS_A_LA_VEZ) || availableParallelism();

// Stopping the run aborts it: node's runner then ends the files it started
// and starts no more.
const corte = new AbortController();
// Every file listens for it.
setMaxListeners(0, corte.signal);

// node's runner, not `node --test`, which would sort the files by name.
function correr(lista) {
  if (lista.length === 0) return Promise.resolve(0);
  const flujo = run({ files: lista.map((f) => path.join(raiz, f)), concurrency, signal: corte.signal });
  let fallos = 0;
  flujo.on('test:fail', () => { fallos++; });
  // TAP on a terminal too: one form to read, and what CI keeps.
  const informe = flujo.compose(tap);
  informe.pipe(process.stdout, { end: false });
  return new Promise((ok) => informe.on('end', () => ok(fallos)));
}

process.env.TZ = 'Europe/Madrid';
let arnes = null;
let navegadores = null;
// However the run ends, the harness it built does not stay behind (and the
// browsers it launched go with it). Stopped, it stops: node's runner alone
// would go on starting files.
process.on('exit', () => {
  for (const d of [arnes?.raiz, navegadores?.reservas]) if (d) rmSync(d, { recursive: true, force: true });
});

// What a file started would outlive it: a backend in a process of its own, a
// Chromium a test kills itself. These are this run's descendants in its
// process group. What starts in a group of its own looks after itself: a
// browser Playwright launched goes with its connection, and the PostgreSQL
// watchman stops its cluster once its file has gone.
function estado(pid) {
  const t = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const [s, padre, grupo] = t.slice(t.lastIndexOf(')') + 2).split(' ');
  return { s, padre: Number(padre), grupo: Number(grupo) };
}
function descendientes() {
  const grupo = estado(process.pid).grupo;
  const hijos = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const e = estado(d);
      if (e.grupo === grupo) hijos.set(e.padre, [...(hijos.get(e.padre) ?? []), Number(d)]);
    } catch { /* gone meanwhile */ }
  }
  const fuera = [];
  for (let pendientes = [process.pid]; pendientes.length > 0;) {
    const p = pendientes.pop();
    for (const h of hijos.get(p) ?? []) { fuera.push(h); pendientes.push(h); }
  }
  return fuera;
}
const vivo = (pid) => { try { return estado(pid).s !== 'Z'; } catch { return false; } };
const senal = (pid, s) => { try { process.kill(pid, s); } catch { /* already gone */ } };

async function parar() {
  let quedan = [];
  try { quedan = descendientes(); } catch { /* no /proc: the runner's abort is all */ }
  corte.abort();
  for (const pid of quedan) senal(pid, 'SIGTERM');
  for (const hasta = Date.now() + 5000; quedan.some(vivo) && Date.now() < hasta;) await new Promise((r) => { setTimeout(r, 100); });
  for (const pid of quedan.filter(vivo)) senal(pid, 'SIGKILL');
  await navegadores?.cerrar();
}
let parando = false;
for (const s of ['SIGINT', 'SIGTERM']) {
  process.on(s, () => {
    if (parando) return;
    parando = true;
    parar().catch(() => {}).finally(() => process.exit(1));
  });
}
let fallos = 1;
try {
  if (navegador.length > 0) {
    [arnes, navegadores] = await Promise.all([construirArnes(), navegadoresCompartidos(Math.min(concurrency, navegador.length))]);
    process.env[ARNES_COMPARTIDO] = arnes.raiz;
    process.env[NAVEGADOR_COMPARTIDO] = navegadores.env;
  }
  fallos = await correr(orden);
} finally {
  // Stopped, the run ends when what it started has: parar() exits.
  if (!parando) await navegadores?.cerrar();
}
if (parando) await new Promise(() => {});
process.exit(fallos === 0 ? 0 : 1);
