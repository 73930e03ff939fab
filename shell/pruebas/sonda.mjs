// Drives a build of the shell that carries the test channel: starts it in a
// home folder of its own, waits for its events and runs code in its page.
import { spawn, execFile } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { chmod, mkdtemp, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';

const ejecutar = promisify(execFile);
export const ESPERA = 60_000;

export const hayPantalla = Boolean(process.env.DISPLAY);

// The build under test and its pages, as ctest hands them in.
export const PROGRAMA = process.env.OSTREL_SONDA;
export const PAGINAS = process.env.OSTREL_PAGINAS;

// Why a window test of the main page cannot run here, or false.
export const faltaPrincipal = !hayPantalla ? 'hace falta DISPLAY'
  : !PROGRAMA ? 'hace falta OSTREL_SONDA'
  : !existsSync(path.join(PAGINAS ?? '', 'index.html')) ? 'aún no hay página principal'
  : false;

// A fresh home with its data, cache and download folders, and a default
// handler for web and mail links that notes each address in enlaces.txt.
const casas = [];
// WebKit's helper processes may still be writing their caches as the test
// ends: the removal retries, and a folder it still cannot remove is left in
// the temporary folder rather than failing a test that passed.
process.on('exit', () => {
  for (const c of casas) {
    try { rmSync(c, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 }); } catch { /* left behind */ }
  }
});

// In the page: `esperar(cond)` until `cond()` holds (the page's own time, bounded).
export const ESPERAR = `const esperar = async (cond) => {
  for (let i = 0; i < 400 && !cond(); i++) await new Promise((r) => setTimeout(r, 25));
  if (!cond()) throw new Error('no llegó: ' + cond);
};`;

// In the page: a fresh home starts at the account overlay, and the demo is
// chosen there, as a park trying the program would, with the guided tour
// already seen; until the menu is drawn.
export const ENTRAR_AL_EJEMPLO = `${ESPERAR}
  localStorage.setItem('ostrel-brin:guia', 'no');
  await esperar(() => document.querySelector('#entrada:not([hidden]) [data-accion="probar-ejemplo"]'));
  document.querySelector('[data-accion="probar-ejemplo"]').click();
  await esperar(() => document.querySelector('#menu a'));`;

export async function casaNueva() {
  const casa = await mkdtemp(path.join(tmpdir(), 'ostrel-casa-'));
  casas.push(casa);
  await mkdir(path.join(casa, 'config'), { recursive: true });
  await mkdir(path.join(casa, 'data', 'applications'), { recursive: true });
  await mkdir(path.join(casa, 'Descargas'), { recursive: true });
  await writeFile(path.join(casa, 'config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
  const abre = path.join(casa, 'abre-enlace.sh');
  await writeFile(abre, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(casa, 'enlaces.txt')}'\n`);
  await chmod(abre, 0o755);
  await writeFile(path.join(casa, 'data', 'applications', 'abre-enlace.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Abre enlace', `Exec=${abre} %u`, 'NoDisplay=true',
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;', '',
  ].join('\n'));
  await writeFile(path.join(casa, 'config', 'mimeapps.list'), ['[Default Applications]',
    ...['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}=abre-enlace.desktop`), ''].join('\n'));
  return casa;
}

export function entorno(casa, extra = {}) {
  const env = { ...process.env, ...extra, HOME: casa, GDK_BACKEND: 'x11' };
  env.XDG_DATA_HOME = path.join(casa, 'data');
  env.XDG_CONFIG_HOME = path.join(casa, 'config');
  env.XDG_CACHE_HOME = path.join(casa, 'cache');
  delete env.WAYLAND_DISPLAY;
  return env;
}

function conPlazo(promesa, ms, que) {
  let t;
  const plazo = new Promise((_, no) => { t = setTimeout(() => no(new Error(`sin respuesta tras ${ms} ms: ${que}`)), ms); });
  return Promise.race([promesa, plazo]).finally(() => clearTimeout(t));
}

// Whether any process runs with `casa` as its home.
async function hayProcesosDe(casa) {
  const propia = `HOME=${casa}\0`;
  for (const pid of await readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if ((await readFile(`/proc/${pid}/environ`, 'latin1')).includes(propia)) return true;
    } catch { /* ended meanwhile, or not ours to read */ }
  }
  return false;
}

// WebKit's network and web processes outlive the program by a moment and
// commit local storage as they end; a start in the same home before that
// would read what was there before. Waits for them, within a bound.
async function helpersAcabados(casa) {
  const limite = Date.now() + 20_000;
  while (Date.now() < limite && await hayProcesosDe(casa)) await new Promise((r) => setTimeout(r, 50));
}

export async function arrancar(programa, casa, extra = {}) {
  const proc = spawn(programa, [], { env: entorno(casa, extra), stdio: ['pipe', 'pipe', 'pipe'] });
  const eventos = [];
  const esperando = new Set();
  const respuestas = new Map();
  let siguiente = 1;
  let errores = '';
  proc.stderr.on('data', (d) => { errores += d; });
  // The program's end, once its helper processes have ended too.
  const fin = new Promise((resolve) => proc.on('exit', (codigo, senal) => {
    helpersAcabados(casa).then(() => resolve({ codigo, senal }));
  }));

  createInterface({ input: proc.stdout }).on('line', (linea) => {
    let m;
    try { m = JSON.parse(linea); } catch { return; }
    if (m.evento) {
      eventos.push(m);
      for (const e of esperando) e(m);
    } else if (respuestas.has(m.id)) {
      respuestas.get(m.id)(m);
      respuestas.delete(m.id);
    }
  });

  const orden = (texto) => {
    const id = siguiente++;
    const r = new Promise((resolve) => respuestas.set(id, resolve));
    proc.stdin.write(`${id} ${texto}\n`);
    return conPlazo(r, ESPERA, texto.slice(0, 40));
  };

  return {
    proc,
    fin,
    get errores() { return errores; },
    eventos,
    // Resolves with the first event (already seen or to come) that passes `prueba`.
    evento(prueba, desde = 0) {
      const visto = eventos.slice(desde).find(prueba);
      if (visto) return Promise.resolve(visto);
      let quitar;
      const p = new Promise((resolve) => {
        const f = (m) => { if (prueba(m)) resolve(m); };
        esperando.add(f);
        quitar = () => esperando.delete(f);
      });
      return conPlazo(Promise.race([p, fin.then((f) => { throw new Error(`el programa terminó (${f.codigo}): ${errores.slice(-400)}`); })]),
        ESPERA, `evento; vistos: ${JSON.stringify(eventos.slice(desde))}`).finally(quitar);
    },
    // The web view reports a load as finished before the document's load
    // event (module scripts may still be running); this waits for both.
    async cargada(uri = 'ostrel://brin/index.html', desde = 0) {
      const m = await this.evento((e) => e.evento === 'cargada' && e.uri === uri, desde);
      await this.js(`if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));`);
      return m;
    },
    // The body of an async function run in the page (in the named script
    // world if given); its JSON-able result.
    async js(cuerpo, mundo = '') {
      const r = await orden(`js ${Buffer.from(cuerpo).toString('base64')} ${mundo}`.trimEnd());
      if (!r.ok) throw new Error(r.error);
      return r.valor;
    },
    // Gives the window the keyboard and waits until the page has it.
    async enfocar(id) {
      await ejecutar('xdotool', ['windowfocus', id]);
      const limite = Date.now() + ESPERA;
      while (!(await this.js('return document.hasFocus()'))) {
        if (Date.now() > limite) throw new Error('la página no recibe el foco');
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    cerrarComoGestor: () => orden('cerrar'),
    async acerca() {
      const r = await orden('acerca');
      if (!r.ok) throw new Error(r.error);
      return r.valor;
    },
    // Saves what the window shows; false while it has nothing drawn to give
    // (a busy machine can get here before the web view's first frame).
    async foto(fichero) {
      const r = await orden(`foto ${fichero}`);
      if (!r.ok && r.error !== 'sin foto') throw new Error(r.error);
      return r.ok;
    },
    async terminar() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      return fin;
    },
  };
}

// Windows of the X display titled exactly as the program's.
export async function ventanas(titulo = 'Ostrel Brincamo') {
  try {
    const { stdout } = await ejecutar('xdotool', ['search', '--name', `^${titulo}$`]);
    return stdout.split('\n').filter(Boolean);
  } catch (e) {
    if (e.code === 1) return [];  // none found
    throw e;
  }
}

export const xdotool = (...args) => ejecutar('xdotool', args);

// A process and all its descendants (WebKit's web and network processes run
// inside its sandbox's helpers), each with its name and its memory in MB: PSS
// (shared pages split among the processes that map them) and USS (the pages
// only it holds, which nothing else moves).
export function procesosDe(pid) {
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
  const lista = [];
  const pendientes = [pid];
  while (pendientes.length) {
    const p = pendientes.pop();
    try {
      const r = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kb = (n) => Number(new RegExp(`^${n}:\\s+(\\d+)`, 'm').exec(r)?.[1] ?? 0);
      lista.push({ pid: p, nombre: readFileSync(`/proc/${p}/comm`, 'utf8').trim(),
        pss: kb('Pss') / 1024, uss: (kb('Private_Clean') + kb('Private_Dirty')) / 1024 });
    } catch { /* gone meanwhile */ }
    pendientes.push(...(hijos.get(p) ?? []));
  }
  return lista;
}

// WebKit's web process among them (its name is cut to 15 characters).
export const procesoWeb = (lista) => lista.find((p) => p.nombre.startsWith('WebKitWebProces'));

export const conPlazoDe = conPlazo;
