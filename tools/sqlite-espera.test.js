// While the test command still compiles better-sqlite3, a process that
// imports it waits for the build's end and the others go on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The children below load the module built on this machine: under the test
// command, this file first waits for that build like any other.
await import('better-sqlite3');

const aqui = path.dirname(fileURLToPath(import.meta.url));
const raiz = path.join(aqui, '..');

// A node process with the wait loaded, as the test command starts them; it
// prints "antes", then runs `cuerpo`. Resolves to its output and exit code.
function proceso(marca, cuerpo, alEscribir = () => {}) {
  const hijo = spawn(process.execPath, ['--input-type=module', '-e', `console.log('antes'); ${cuerpo}`], {
    cwd: raiz,
    env: { ...process.env, OB_SQLITE_COMPILANDO: marca, NODE_OPTIONS: `--import="${path.join(aqui, 'sqlite-espera.mjs')}"` },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let salida = '';
  hijo.stdout.on('data', (d) => { salida += d; if (salida.startsWith('antes')) alEscribir(); });
  hijo.stderr.on('data', (d) => { salida += d; });
  return new Promise((r) => { hijo.on('exit', (codigo) => r({ codigo, salida })); });
}

test('a process that imports it waits for the build: a failed build is its error, not a half-built module', async (t) => {
  const carpeta = mkdtempSync(path.join(tmpdir(), 'sqlite-espera-'));
  t.after(() => rmSync(carpeta, { recursive: true, force: true }));
  const marca = path.join(carpeta, 'marca');
  // Had it not waited, the module (built on this machine) would have loaded.
  const r = await proceso(marca, "await import('better-sqlite3'); console.log('cargado');",
    () => writeFileSync(marca, 'fallo'));
  assert.notEqual(r.codigo, 0);
  assert.match(r.salida, /better-sqlite3 no se ha podido compilar/);
  assert.doesNotMatch(r.salida, /cargado/);
});

test('once the build is ok it loads; a process that never imports it does not wait', async (t) => {
  const carpeta = mkdtempSync(path.join(tmpdir(), 'sqlite-espera-'));
  t.after(() => rmSync(carpeta, { recursive: true, force: true }));
  const marca = path.join(carpeta, 'marca');
  const otro = await proceso(marca, "console.log('hecho');");
  assert.deepEqual(otro, { codigo: 0, salida: 'antes\nhecho\n' });
  writeFileSync(marca, 'ok');
  const r = await proceso(marca, "const { default: D } = await import('better-sqlite3'); console.log(new D(':memory:').prepare('select 2 as x').get().x);");
  assert.deepEqual(r, { codigo: 0, salida: 'antes\n2\n' });
});
