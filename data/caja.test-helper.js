// Browser-test steps shared by the tests of the device's store: the café
// till as the staff use it, and a Chromium of its own that a test can kill.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';
import { leerCopia } from './copia.test-helper.js';

export const MODO = 'ostrel-brin:modo';

// Pages made outside the harness (own contexts, killed browsers) skip the
// guided tour as the harness's pages do, or it would cover the till.
export async function sinGuia(page) {
  await page.addInitScript(() => {
    try { if (localStorage.getItem('ostrel-brin:guia') === null) localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* no storage */ }
  });
}

export async function abrirCafe(page, url) {
  await sinGuia(page);
  await page.goto(url + '/index.html?captura#/cafeteria');
  await page.locator('#vista [data-accion="anadir"][data-n="Agua"]').waitFor();
}

// The café till of a page already in the program.
export async function irACafe(page) {
  await page.evaluate(() => { location.hash = '#/cafeteria'; });
  await page.locator('#vista [data-accion="anadir"][data-n="Agua"]').waitFor();
}

// A bar sale of one water by card, as the staff make it.
export async function cobrarAgua(page) {
  await page.click('#vista [data-accion="anadir"][data-n="Agua"]');
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('[data-cobrar]');
}

export async function cobrado(page) {
  await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();
  await page.keyboard.press('Escape');
}

export const ventasCafe = async (page) => ((await leerCopia(page))?.ventas ?? []).filter((v) => v.modulo === 'Cafetería');

// Counts the page's writes to its store: each save is one read-write
// transaction of IndexedDB, whatever it holds.
export const contarEscrituras = (page) => page.addInitScript(() => {
  window.escrituras = 0;
  const transaccion = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (almacenes, modo, ...resto) {
    if (modo === 'readwrite') window.escrituras += 1;
    return transaccion.call(this, almacenes, modo, ...resto);
  };
});

// Until the page has drawn twice and its idle saves have run: a save asked
// after an action waits for the drawing, and a second one would be seen.
export const calmarse = (page) => page.evaluate(() => new Promise((ok) => {
  const cuadro = (f) => requestAnimationFrame(() => setTimeout(f, 0));
  cuadro(() => cuadro(() => setTimeout(ok, 400)));
}));

// Chromium on a profile folder of its own, driven over its debugging port so
// that the test can kill the real process.
export async function lanzar(perfil) {
  const proc = spawn(process.env.CHROMIUM ?? '/usr/bin/chromium', [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${perfil}`, '--remote-debugging-port=0', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const fin = new Promise((ok) => proc.on('exit', ok));
  const ws = await new Promise((ok, no) => {
    let visto = '';
    proc.stderr.on('data', (d) => {
      visto += d;
      const m = /DevTools listening on (ws:\S+)/.exec(visto);
      if (m) ok(m[1]);
    });
    fin.then(() => no(new Error('chromium terminó: ' + visto.slice(-400))));
  });
  let browser;
  try {
    browser = await chromium.connectOverCDP(ws, { timeout: 120000 });
  } catch (e) {
    // A browser left running would keep the test process alive.
    proc.kill('SIGKILL');
    throw e;
  }
  return { proc, fin, browser, contexto: browser.contexts()[0] };
}
