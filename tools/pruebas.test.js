// The test runner stopped from outside (a CI job cancelled, a terminal
// closed) ends what it started: the test files and the processes they
// started, such as a backend of their own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const aqui = path.dirname(fileURLToPath(import.meta.url));

const vivo = (pid) => {
  try {
    const t = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return t.slice(t.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
};

async function hasta(condicion, plazo = 60_000) {
  for (const fin = Date.now() + plazo; !condicion();) {
    if (Date.now() > fin) return false;
    await new Promise((r) => { setTimeout(r, 50); });
  }
  return true;
}

test('SIGTERM to the runner ends the files it started and what they started', async (t) => {
  // A file of its own under this folder, found by the runner's filter: it
  // starts a process that would run forever and waits.
  const carpeta = mkdtempSync(path.join(aqui, 'parada-'));
  const pids = path.join(carpeta, 'pids');
  t.after(() => rmSync(carpeta, { recursive: true, force: true }));
  writeFileSync(path.join(carpeta, 'espera.test.js'), `
    import { test } from 'node:test';
    import { spawn } from 'node:child_process';
    import { writeFileSync } from 'node:fs';
    test('espera', async () => {
      const hijo = spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'ignore' });
      writeFileSync(${JSON.stringify(pids)}, JSON.stringify([process.pid, hijo.pid]));
      await new Promise(() => { setInterval(() => {}, 1000); });
    });
  `);
  const filtro = path.relative(path.join(aqui, '..'), carpeta) + path.sep;
  // Started as from a shell: a runner inside node's test runner would report
  // to it instead.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const runner = spawn(process.execPath, [path.join(aqui, 'pruebas.mjs'), filtro], { stdio: 'ignore', env });
  const fin = new Promise((r) => { runner.on('exit', (codigo) => r(codigo)); });
  t.after(() => { if (runner.exitCode === null) runner.kill('SIGKILL'); });

  let vistos = null;
  assert.ok(await hasta(() => {
    try { vistos = JSON.parse(readFileSync(pids, 'utf8')); } catch { /* not yet */ }
    return vistos !== null;
  }), 'the file never started');
  assert.ok(vistos.every(vivo));

  runner.kill('SIGTERM');
  assert.equal(await fin, 1, 'a stopped run is not a passed one');
  const quedan = vistos.filter(vivo);
  for (const pid of quedan) process.kill(pid, 'SIGKILL');
  assert.deepEqual(quedan, [], 'the file and its child end with the runner');
});
