// The technician's commands of the README, run as written: each block is read
// from the README itself, with the installation's folders, its settings file
// and its database address replaced by this test's, `sudo` dropped (the test
// is the service's user) and `systemctl` done by stopping and starting the
// backend here. A hot copy while the park writes, a restore from it (what
// it takes back, on the backend and on the devices), the kept mail's query
// and the maker account's command.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { arrancar, leerFeed } from './ayuda-pruebas.js';
import { arrancarPostgres } from './almacen/pg-pruebas.js';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const README = readFileSync(path.join(raiz, 'README.md'), 'utf8');

// The README's indented command blocks (four spaces or more, after a blank line).
function bloques() {
  const fuera = [];
  let actual = null;
  let previaVacia = true;
  for (const linea of README.split('\n')) {
    const m = /^( {4,})(\S.*)$/.exec(linea);
    if (m && (actual || previaVacia)) {
      actual ??= { sangria: m[1].length, lineas: [] };
      actual.lineas.push(linea.slice(actual.sangria));
    } else if (actual && linea.trim() === '') {
      actual.lineas.push('');
    } else if (actual) {
      fuera.push(actual.lineas.join('\n').trim());
      actual = null;
    }
    previaVacia = linea.trim() === '';
  }
  if (actual) fuera.push(actual.lineas.join('\n').trim());
  return fuera;
}
// The one block that holds `texto`.
function bloque(texto) {
  const hallados = bloques().filter((b) => b.includes(texto));
  assert.equal(hallados.length, 1, `un bloque del README con ${texto}: ${hallados.length}`);
  return hallados[0];
}

// How long one block of the README may run, and one test: a command that
// hangs fails the test instead of holding the run.
const ORDEN_MS = 60_000;
const PRUEBA = { timeout: 180_000 };

const sqlite3 = spawnSync('sqlite3', ['-version']).status === 0;
const sinSqlite = sqlite3 ? false : 'falta la orden sqlite3 (apt-get install sqlite3; tools/dev.sh test la instala)';

const cluster = await arrancarPostgres();
after(() => cluster.parar?.());

// A block's lines, each as the shell runs it: `systemctl` lines go to
// `sistema(accion)`, the others to bash with the test's folders.
async function correr(texto, { cambios, sistema = () => assert.fail('systemctl no esperado'), entorno = {}, entrada } = {}) {
  const salidas = [];
  let guion = '';
  // Run in the background: the backend of this same process goes on
  // answering (and the park on writing) meanwhile.
  const soltar = async () => {
    if (!guion) return;
    const hijo = spawn('bash', ['-euo', 'pipefail', '-c', guion], { cwd: raiz, env: { ...process.env, ...entorno } });
    guion = '';
    const r = { stdout: '', stderr: '' };
    hijo.stdout.setEncoding('utf8').on('data', (t) => { r.stdout += t; });
    hijo.stderr.setEncoding('utf8').on('data', (t) => { r.stderr += t; });
    // A command that never reads its input may end before it is written: its
    // status says how it went, not the broken pipe.
    hijo.stdin.on('error', () => {});
    hijo.stdin.end(entrada ?? '');
    const plazo = setTimeout(() => hijo.kill('SIGKILL'), ORDEN_MS);
    r.status = await new Promise((resolve) => hijo.on('close', (codigo, senal) => resolve(senal ? `${senal} tras ${ORDEN_MS} ms` : codigo)));
    clearTimeout(plazo);
    salidas.push(r);
    if (r.status !== 0) throw Object.assign(new Error(`falló (${r.status}): ${r.stderr}`), { r });
  };
  for (let linea of texto.split('\n')) {
    for (const [de, a] of cambios) linea = linea.split(de).join(a);
    linea = linea.replace(/^sudo -u ostrel /, '').replace(/^sudo /, '');
    const s = /^systemctl (stop|start) ostrel$/.exec(linea.trim());
    if (s) { await soltar(); await sistema(s[1]); continue; }
    guion += linea + '\n';
  }
  await soltar();
  return salidas;
}

const ventas = async (s, c) => (await s.pedir('GET', `/parques/${c.uid}/docs/ventas`, { token: c.token })).json.docs.map((d) => d.id).sort();
const venta = (id) => ({ op: 'set', col: 'ventas', id, d: JSON.stringify({ id, total: 500 }), t: Date.now() });

describe('las órdenes del técnico, tal como las da el README (SQLite)', { skip: sinSqlite }, () => {
  let carpeta;
  let datos;
  let copias;
  let s = null;
  const encender = async () => { s = await arrancar({ env: { OB_DATOS: datos } }); };
  const apagar = async () => { const x = s; s = null; await x?.cerrar(); };
  const cambios = () => [['/var/lib/ostrel', datos], ['/var/backups/ostrel', copias]];
  before(async () => {
    carpeta = mkdtempSync(path.join(tmpdir(), 'ob-copias-'));
    datos = path.join(carpeta, 'datos');
    copias = path.join(carpeta, 'copias');
    mkdirSync(datos);
    await encender();
  });
  after(async () => {
    await apagar();
    rmSync(carpeta, { recursive: true, force: true });
  });

  it('la copia en caliente mientras el parque escribe; volver a ella devuelve el servidor y los equipos a ese momento', PRUEBA, async () => {
    const copiar = bloque('sudo -u ostrel sqlite3 /var/lib/ostrel/almacen.db "VACUUM INTO');
    const c = await s.cuenta('Marta');
    await s.escribir(c.uid, c.token, [venta('antes')]);

    // Without its folder the copy fails and says so; nothing is made.
    await assert.rejects(correr(copiar, { cambios: cambios() }), /unable to open|cannot open|no such file/i);
    mkdirSync(copias);

    // The park writes all the time the copy runs.
    let escribiendo = true;
    let escritas = 0;
    const escritor = (async () => {
      while (escribiendo) {
        const r = await s.escribir(c.uid, c.token, [venta(`durante-${escritas}`)]);
        assert.equal(r.status, 200);
        escritas++;
      }
    })();
    const hasta = Date.now() + 30_000;
    while (escritas < 20) {
      assert.ok(Date.now() < hasta, `el parque solo escribió ${escritas} ventas en 30 s`);
      await Promise.race([escritor, new Promise((r) => setTimeout(r, 10))]);
    }
    const inicio = performance.now();
    const antesDeCopiar = escritas;
    await correr(copiar, { cambios: cambios() });
    const copiado = performance.now() - inicio;
    const durante = escritas - antesDeCopiar;
    escribiendo = false;
    await escritor;
    const [copia, ...otras] = readdirSync(copias);
    assert.deepEqual(otras, []);
    assert.match(copia, /^almacen-\d{4}-\d{2}-\d{2}-\d{4}\.db$/);
    const rutaCopia = path.join(copias, copia);
    assert.equal(execFileSync('sqlite3', [rutaCopia, 'PRAGMA integrity_check'], { encoding: 'utf8' }).trim(), 'ok');
    const enCopia = execFileSync('sqlite3', [rutaCopia, `SELECT id FROM documentos WHERE col = 'ventas' ORDER BY id`], { encoding: 'utf8' }).trim().split('\n');
    assert.ok(enCopia.includes('antes'));
    assert.ok(durante > 0, 'el parque escribió mientras se copiaba');
    console.log(`# copia en caliente: ${Math.round(copiado)} ms, con ${durante} escrituras del parque mientras tanto`);

    // After the copy: a sale, a session, and a device that saw them.
    await s.escribir(c.uid, c.token, [venta('despues')]);
    const nueva = (await s.pedir('POST', '/cuentas/entrar', { body: { correo: (await s.pedir('GET', '/cuentas/yo', { token: c.token })).json.correo, clave: 'secreta1' } })).json;
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token: nueva.token })).status, 200);
    const visto = leerFeed(`${s.url}/parques/${c.uid}/cambios`, { token: c.token });
    await visto.esperar((e) => e.some((x) => x.event === 'aldia'), 10_000);
    const seq = Math.max(...visto.eventos.map((e) => e.id).filter(Number.isInteger));
    await visto.cerrar();

    // Back to the copy, with the README's own lines.
    const volver = bloque('almacen.db-wal').replace(/^COPIA=.*$/m, `COPIA=${rutaCopia}`);
    const pasos = [];
    await correr(volver, {
      cambios: cambios(),
      sistema: async (accion) => {
        pasos.push(accion);
        if (accion === 'stop') await apagar(); else await encender();
      },
    });
    assert.deepEqual(pasos, ['stop', 'start']);

    const despues = await ventas(s, c);
    assert.ok(despues.includes('antes'));
    assert.ok(!despues.includes('despues'), 'lo escrito tras la copia ya no está');
    assert.deepEqual(despues.filter((id) => id.startsWith('durante-')), enCopia.filter((id) => id.startsWith('durante-')));
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token: c.token })).status, 200, 'la sesión de antes de la copia sigue');
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token: nueva.token })).status, 401, 'la de después ya no vale');
    // A device that saw further starts again from what the backend holds.
    const equipo = leerFeed(`${s.url}/parques/${c.uid}/cambios`, { token: c.token, cabeceras: { 'last-event-id': String(seq) } });
    await equipo.esperar((e) => e.some((x) => x.event === 'aldia'), 10_000);
    assert.equal(equipo.eventos[0].event, 'reinicio');
    assert.ok(!equipo.cambios().some((x) => x.data.id === 'despues'));
    await equipo.cerrar();
  });

  it('la copia de cada noche, tal como cron corre la línea del README', PRUEBA, async () => {
    const linea = bloque('* * *');
    const noche = path.join(carpeta, 'noche');
    mkdirSync(noche);
    let orden = /^(?:\S+\s+){5}(.*)$/.exec(linea)[1];
    for (const [de, a] of [['/var/lib/ostrel', datos], ['/var/backups/ostrel', noche]]) orden = orden.split(de).join(a);
    // What cron does with it: the first % without a backslash ends the
    // command (the rest goes to its input), and \% is a %.
    const corte = orden.search(/(?<!\\)%/);
    const mandato = (corte < 0 ? orden : orden.slice(0, corte)).replace(/\\%/g, '%');
    const entrada = corte < 0 ? '' : orden.slice(corte + 1).replace(/(?<!\\)%/g, '\n');
    const r = spawnSync('sh', ['-c', mandato], { cwd: carpeta, input: entrada, encoding: 'utf8' });
    assert.equal(r.status, 0, `la orden de cron falla: ${r.stderr}`);
    const [copia, ...otras] = readdirSync(noche);
    assert.deepEqual(otras, []);
    assert.match(copia ?? '', /^almacen-\d{4}-\d{2}-\d{2}-\d{4}\.db$/);
    assert.equal(execFileSync('sqlite3', [path.join(noche, copia), 'PRAGMA integrity_check'], { encoding: 'utf8' }).trim(), 'ok');
  });

  it('el correo guardado se lee con la consulta del README', PRUEBA, async () => {
    const c = await s.cuenta('Lola');
    const correo = (await s.pedir('GET', '/cuentas/yo', { token: c.token })).json.correo;
    assert.equal((await s.pedir('POST', '/cuentas/recuperar', { body: { correo } })).status, 200);
    const [r] = await correr(bloque("tipo = 'correo'"), { cambios: cambios() });
    const fila = r.stdout.split('\n').find((l) => l.includes(correo));
    assert.ok(fila, r.stdout);
    assert.match(fila, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\|/);
    // The mail's text runs on over the next lines, with its link.
    assert.match(r.stdout.slice(r.stdout.indexOf(fila)), /\/cuenta\/clave\?codigo=\S+/);
  });

  it('la cuenta de creador va a la base del servicio cuando se le dan sus ajustes', PRUEBA, async () => {
    const ajustes = path.join(carpeta, 'ostrel.env');
    writeFileSync(ajustes, `OB_PROXY=1\nOB_BASE=https://nube.miparque.es\nOB_DATOS=${datos}\nOB_CORREO_DE="Saltos <no-responder@miparque.es>"\nOB_COSTE_CLAVE=1024\n`);
    const alta = bloque('server/creador.js alta');
    const correo = `yo.${Date.now()}@miparque.es`;
    const [r] = await correr(alta.replace('yo@miparque.es', correo), { cambios: [['/etc/ostrel/ostrel.env', ajustes], ['cd /srv/ostrel', `cd ${raiz}`]], entrada: 'muy-secreta\n' });
    assert.match(r.stdout, /Cuenta de creador creada/);
    const yo = await s.pedir('POST', '/cuentas/entrar', { body: { correo, clave: 'muy-secreta' } });
    assert.equal(yo.status, 200, 'el servidor la ve: está en su base');
    assert.ok(!existsSync(path.join(raiz, 'server', 'datos', 'almacen.db')) || !execFileSync('sqlite3', [path.join(raiz, 'server', 'datos', 'almacen.db'), `SELECT count(*) FROM cuentas WHERE correo = '${correo}'`], { encoding: 'utf8' }).trim().startsWith('1'));
  });
});

describe('las copias de PostgreSQL, tal como las da el README', { skip: cluster.motivo ?? false }, () => {
  it('pg_dump con el parque en marcha y pg_restore con el servidor parado lo devuelven a ese momento', PRUEBA, async () => {
    const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-copias-pg-'));
    const bd = await cluster.nuevaBase();
    const cambios = [['/var/backups/ostrel', carpeta], ['postgres://usuario:contraseña@servidor:5432/base', bd]];
    let s = await arrancar({ env: { OB_BD: bd } });
    try {
      const c = await s.cuenta('Marta');
      await s.escribir(c.uid, c.token, [venta('antes')]);
      await correr(bloque('pg_dump'), { cambios });
      const [copia] = readdirSync(carpeta);
      assert.match(copia, /^parques-\d{4}-\d{2}-\d{2}-\d{4}\.dump$/);
      await s.escribir(c.uid, c.token, [venta('despues')]);
      await s.cerrar();
      s = null;
      const volver = bloque('pg_restore').replace(/^COPIA=.*$/m, `COPIA=${path.join(carpeta, copia)}`);
      await correr(volver, { cambios });
      s = await arrancar({ env: { OB_BD: bd } });
      assert.deepEqual(await ventas(s, c), ['antes']);
    } finally {
      await s?.cerrar();
      rmSync(carpeta, { recursive: true, force: true });
    }
  });
});
