// Test harness: a throw-away PostgreSQL cluster in a temporary folder, on a
// free loopback port, stopped when the tests end (also when they fail).
// initdb refuses root, so as root the cluster belongs to `nobody`. Without
// the server binaries the PostgreSQL tests are skipped with the reason, unless
// OB_PG_OBLIGATORIO=1 (tools/dev.sh test installs them and sets it).
import { execFileSync, spawn } from 'node:child_process';
import { chownSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import net from 'node:net';
import pg from 'pg';

const NOBODY = 65534;

function binarios() {
  const raiz = '/usr/lib/postgresql';
  if (!existsSync(raiz)) return null;
  const versiones = readdirSync(raiz).filter((v) => existsSync(path.join(raiz, v, 'bin', 'initdb')))
    .sort((a, b) => Number(b) - Number(a));
  return versiones.length ? path.join(raiz, versiones[0], 'bin') : null;
}

function puertoLibre() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer().on('error', reject).listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

function sinCluster(motivo) {
  if (process.env.OB_PG_OBLIGATORIO === '1') throw new Error(`PostgreSQL es obligatorio aquí y no se puede arrancar: ${motivo}`);
  console.log(`# sin PostgreSQL: ${motivo}`);
  return { motivo };
}

// → { motivo } when no cluster can be had, else
//   { url(base), nuevaBase(): Promise<url of a fresh empty database>, parar() }.
export async function arrancarPostgres() {
  const bin = binarios();
  if (!bin) return sinCluster('no está instalado (falta initdb en /usr/lib/postgresql/*/bin; apt-get install postgresql)');
  const root = process.getuid?.() === 0;
  const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-pg-'));
  if (root) chownSync(carpeta, NOBODY, NOBODY);
  const datos = path.join(carpeta, 'datos');
  const registro = path.join(carpeta, 'registro.txt');
  const correr = (prog, args) => execFileSync(root ? 'runuser' : path.join(bin, prog),
    root ? ['-u', 'nobody', '--', path.join(bin, prog), ...args] : args, { stdio: 'pipe', cwd: carpeta });

  let puerto;
  let arrancado = false;
  const parar = () => {
    if (arrancado) {
      arrancado = false;
      try { correr('pg_ctl', ['stop', '-D', datos, '-m', 'immediate', '-w']); } catch { /* already gone */ }
    }
    rmSync(carpeta, { recursive: true, force: true });
  };
  try {
    correr('initdb', ['-D', datos, '-U', 'ob', '-A', 'trust', '-E', 'UTF8', '--locale=C', '--no-sync']);
    // A port taken between the look and the start is tried again.
    for (let intento = 0; !arrancado; intento++) {
      puerto = await puertoLibre();
      const opciones = `-p ${puerto} -k ${carpeta} -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300`;
      try {
        correr('pg_ctl', ['start', '-D', datos, '-l', registro, '-w', '-t', '120', '-o', opciones]);
        arrancado = true;
      } catch (e) {
        // A start that only ran out of time may still come up: stop it first.
        try { correr('pg_ctl', ['stop', '-D', datos, '-m', 'immediate', '-w']); } catch { /* it never came up */ }
        if (intento >= 2) throw e;
      }
    }
  } catch (e) {
    let detalle = String(e.stderr ?? e.message).trim();
    try { detalle += `\n${readFileSync(registro, 'utf8').slice(-2000)}`; } catch { /* no log yet */ }
    parar();
    return sinCluster(`no arranca: ${detalle}`);
  }
  process.once('exit', parar);
  // A run cut short (a timeout, a killed test runner) leaves no cluster
  // behind either: a watchman outlives this process and stops it.
  const parada = [...(root ? ['runuser', '-u', 'nobody', '--'] : []), path.join(bin, 'pg_ctl'), 'stop', '-D', datos, '-m', 'immediate']
    .map((x) => `'${x}'`).join(' ');
  spawn('sh', ['-c', `while kill -0 ${process.pid} 2>/dev/null; do sleep 1; done; ${parada} >/dev/null 2>&1; rm -rf '${carpeta}'`],
    { detached: true, stdio: 'ignore' }).unref();

  const base = `postgres://ob@127.0.0.1:${puerto}`;
  let n = 0;
  return {
    url: base,
    async nuevaBase() {
      const nombre = `ob_${process.pid}_${++n}`;
      const c = new pg.Client({ connectionString: `${base}/postgres` });
      await c.connect();
      try { await c.query(`CREATE DATABASE ${nombre}`); } finally { await c.end(); }
      return `${base}/${nombre}`;
    },
    parar,
  };
}
