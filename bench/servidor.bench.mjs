// The backend on loopback: 200 parks with two devices each on the change
// feed, every park writing a sale a second; from the write leaving one
// device to the event reaching the other (goal: p95 ≤ 50 ms), with the events
// that came late and those that never came counted apart. Then the
// sustained writes per second over HTTP and straight into the store.
// The server runs in its own process so the clients do not share its loop.
// Measured on SQLite (one process) and, side by side, on PostgreSQL with two
// processes: each park's two devices sit on different processes and the
// sale goes through the writer's one, so every event crosses the database.
import { spawn } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fila } from './parque-grande.mjs';
import { abrirSqlite } from '../server/almacen/sqlite.js';
import { abrirPostgres } from '../server/almacen/postgres.js';
import { arrancarPostgres } from '../server/almacen/pg-pruebas.js';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PARQUES = 200;
const SEGUNDOS_FEED = 10;
const SEGUNDOS_ESCRITURA = 4;
const ESCRITORES = 16;
// An event later than this after its write counts as late; one that has not
// come this long after the last write was answered counts as lost. Late and
// lost are told apart: a loaded machine delays events, it must not lose them.
const TARDE_MS = 500;
const PERDIDA_MS = 30_000;

function arrancarServidor(datos, bd = '') {
  const hijo = spawn(process.execPath, [path.join(raiz, 'server/main.js')], {
    env: { ...process.env, OB_BD: bd, OB_PUERTO: '0', OB_HOST: '127.0.0.1', OB_DATOS: datos, OB_REGISTRO: '0', OB_COSTE_CLAVE: '1024', OB_LIMITE_ENTRAR: '100000', OB_LIMITE_PUBLICO: '1000000', OB_APP: path.join(datos, 'sin-app') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let salida = '';
    hijo.on('exit', (c) => reject(new Error(`el servidor terminó (${c})`)));
    hijo.stdout.on('data', (b) => {
      salida += b;
      const m = salida.match(/http:\/\/127\.0\.0\.1:(\d+)/);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}`, hijo });
    });
  });
}

// Plain node:http with kept-alive sockets: the client's own cost stays small
// next to what is measured.
const agente = new http.Agent({ keepAlive: true, maxSockets: 64 });

function pedir(url, cuerpo, token) {
  return new Promise((resolve, reject) => {
    const datos = JSON.stringify(cuerpo);
    const req = http.request(url, {
      method: 'POST',
      agent: agente,
      headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(datos), ...(token ? { authorization: `Bearer ${token}` } : {}) },
    }, (res) => {
      let texto = '';
      res.setEncoding('utf8');
      res.on('data', (t) => { texto += t; });
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(texto)) : reject(new Error(`${url}: ${res.statusCode} ${texto}`))));
    });
    req.on('error', reject);
    req.end(datos);
  });
}

// Opens a feed and calls alCambio(doc) for each change after it is up to date.
function abrirFeed(url, token, alCambio) {
  return new Promise((resolve, reject) => {
    const req = http.get(url, { headers: { authorization: `Bearer ${token}` } }, (res) => {
      let resto = '';
      res.setEncoding('utf8');
      res.on('data', (trozo) => {
        resto += trozo;
        let i;
        while ((i = resto.indexOf('\n\n')) >= 0) {
          const bloque = resto.slice(0, i);
          resto = resto.slice(i + 2);
          if (bloque.includes('event: aldia')) resolve(() => req.destroy());
          else if (bloque.includes('event: cambio')) alCambio(JSON.parse(bloque.slice(bloque.indexOf('data: ') + 6)));
        }
      });
    });
    req.on('error', (e) => { if (!req.destroyed) reject(e); });
  });
}

// urls: [writer's process, listener's process] (the same one on SQLite).
async function feed([url, otra]) {
  const parques = [];
  for (let i = 0; i < PARQUES; i += 20) {
    parques.push(...await Promise.all(Array.from({ length: Math.min(20, PARQUES - i) }, (_, k) =>
      pedir(`${url}/cuentas/crear`, { correo: `bench${i + k}@parque.es`, clave: 'secreta1', nombre: 'Bench' }))));
  }
  const salidas = new Map();
  const ms = [];
  const cierres = [];
  for (const p of parques) {
    cierres.push(await abrirFeed(`${url}/parques/${p.uid}/cambios`, p.token, () => {}));
    cierres.push(await abrirFeed(`${otra}/parques/${p.uid}/cambios`, p.token, (c) => {
      const t0 = salidas.get(c.id);
      if (t0 !== undefined) {
        ms.push(performance.now() - t0);
        salidas.delete(c.id);
      }
    }));
  }
  // One park writes every 1000/PARQUES ms, so each park writes once a second.
  const escrituras = [];
  const paso = 1000 / PARQUES;
  const inicio = performance.now();
  for (let n = 0; n < PARQUES * SEGUNDOS_FEED; n++) {
    const espera = inicio + n * paso - performance.now();
    if (espera > 0) await new Promise((r) => setTimeout(r, espera));
    const p = parques[n % PARQUES];
    const id = `v${n}`;
    const hora = Date.now();
    salidas.set(id, performance.now());
    escrituras.push(pedir(`${url}/parques/${p.uid}/lote`, {
      ops: [{ op: 'set', col: 'ventas', id, d: JSON.stringify({ id, hora, total: 350, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra' }), t: hora }],
    }, p.token));
  }
  await Promise.all(escrituras);
  const limite = performance.now() + PERDIDA_MS;
  while (salidas.size > 0 && performance.now() < limite) await new Promise((r) => setTimeout(r, 50));
  cierres.forEach((c) => c());
  return { ms, tarde: ms.filter((x) => x > TARDE_MS).length, perdidos: salidas.size, parques };
}

async function sostenidas(urls, parques) {
  let hechas = 0;
  const fin = performance.now() + SEGUNDOS_ESCRITURA * 1000;
  await Promise.all(Array.from({ length: ESCRITORES }, async (_, w) => {
    const p = parques[w % parques.length];
    const url = urls[w % urls.length];
    for (let n = 0; performance.now() < fin; n++) {
      const id = `s${w}-${n}`;
      await pedir(`${url}/parques/${p.uid}/lote`, { ops: [{ op: 'set', col: 'ventas', id, d: `{"id":"${id}","total":100}`, t: Date.now() }] }, p.token);
      hechas++;
    }
  }));
  return hechas / SEGUNDOS_ESCRITURA;
}

// The public booking page's data call, which counts against the per-address
// limit (in the database when processes share PostgreSQL).
async function publicas(urls, p) {
  const config = [
    { id: 'ajustes', canales: { fiestas: true }, web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], antelacion: 2, hasta: 90 } },
    { id: 'catalogo', salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }], paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200 }] },
  ];
  await pedir(`${urls[0]}/parques/${p.uid}/lote`, { ops: config.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })) }, p.token);
  let hechas = 0;
  const fin = performance.now() + SEGUNDOS_ESCRITURA * 1000;
  await Promise.all(Array.from({ length: ESCRITORES }, async (_, w) => {
    const url = urls[w % urls.length];
    while (performance.now() < fin) {
      await pedir(`${url}/fn/webDatos`, { data: { p: p.uid, ninos: 12 } });
      hechas++;
    }
  }));
  return hechas / SEGUNDOS_ESCRITURA;
}

async function almacenSolo(a) {
  try {
    let hechas = 0;
    const fin = performance.now() + SEGUNDOS_ESCRITURA * 1000;
    while (performance.now() < fin) {
      const id = `a${hechas}`;
      await a.escribir(`p${hechas % PARQUES}`, [{ col: 'ventas', id, d: `{"id":"${id}","total":100}`, t: Date.now() }]);
      hechas++;
    }
    return hechas / SEGUNDOS_ESCRITURA;
  } finally {
    await a.cerrar();
  }
}

// One engine: its servers (one per url), the feed, then the sustained writes.
async function motor(nombre, servidores, abrirSolo) {
  const urls = [];
  try {
    for (const s of servidores) urls.push((await s).url);
    const { ms, tarde, perdidos, parques } = await feed([urls[0], urls.at(-1)]);
    if (perdidos > 0) {
      throw new Error(`${nombre}: ${perdidos} escrituras no llegaron al otro dispositivo en ${PERDIDA_MS / 1000} s (y ${tarde} llegaron tarde, a más de ${TARDE_MS} ms)`);
    }
    const porSegundo = await sostenidas(urls, parques);
    const datos = await publicas(urls, parques[0]);
    const solo = await almacenSolo(await abrirSolo());
    const donde = `${nombre}, ${urls.length === 1 ? 'un proceso' : `${urls.length} procesos`}`;
    return [
      fila(`${donde} · feed: escritura → otro dispositivo (${PARQUES} parques × 2, 1 venta/s cada uno)`, ms),
      { accion: `${donde} · feed: llegadas tarde, a más de ${TARDE_MS} ms (de ${ms.length})`, n: tarde, p50: null, p95: null },
      { accion: `${donde} · feed: perdidas, sin llegar en ${PERDIDA_MS / 1000} s`, n: perdidos, p50: null, p95: null },
      { accion: `${donde} · escrituras sostenidas por HTTP, ${ESCRITORES} a la vez (por segundo)`, n: Math.round(porSegundo * SEGUNDOS_ESCRITURA), p50: porSegundo, p95: null },
      { accion: `${donde} · webDatos por HTTP, ${ESCRITORES} a la vez (por segundo)`, n: Math.round(datos * SEGUNDOS_ESCRITURA), p50: datos, p95: null },
      { accion: `${nombre} · escrituras sostenidas en el almacén, sin HTTP (por segundo)`, n: Math.round(solo * SEGUNDOS_ESCRITURA), p50: solo, p95: null },
    ];
  } finally {
    await Promise.all(servidores.map(async (s) => {
      const { hijo } = await s.catch(() => ({}));
      if (!hijo) return;
      hijo.removeAllListeners('exit');
      hijo.kill('SIGTERM');
      await new Promise((r) => hijo.once('exit', r));
    }));
  }
}

export default async function medir() {
  const datos = mkdtempSync(path.join(tmpdir(), 'ob-bench-'));
  let cluster = null;
  try {
    const filas = await motor('SQLite', [arrancarServidor(datos)], () => abrirSqlite(path.join(datos, 'solo')));
    cluster = await arrancarPostgres();
    if (cluster.motivo) {
      filas.push({ accion: `PostgreSQL: sin medir (${cluster.motivo})`, n: 0, p50: null, p95: null });
      return filas;
    }
    const bd = await cluster.nuevaBase();
    const solo = await cluster.nuevaBase();
    filas.push(...await motor('PostgreSQL', [arrancarServidor(datos, bd), arrancarServidor(datos, bd)], () => abrirPostgres(solo)));
    return filas;
  } finally {
    agente.destroy();
    cluster?.parar?.();
    rmSync(datos, { recursive: true, force: true });
  }
}

// Run on its own: node bench/servidor.bench.mjs
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  console.table(await medir());
}
