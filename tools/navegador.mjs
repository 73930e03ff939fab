// Browser tests: Debian's Chromium driven by playwright-core, headless, against
// the built app/ served on loopback. Page errors fail the test that caused them.
import { chromium } from 'playwright-core';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { servir } from './servir.mjs';
import { SIN_MARCA } from '../data/marcas.js';

export const APP = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'app');

const BANDERAS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// The test runner starts a few Chromiums for the whole run, one for each file
// it runs at once, and names them here with a folder of claims: a file takes a
// free one and hands it back when it closes it. A file started on its own, or
// finding none free, launches its own. One browser for every file was slower:
// its single browser process draws and routes every page of every file.
export const NAVEGADOR_COMPARTIDO = 'OB_PRUEBAS_NAVEGADOR';

// Tests drive Debian's headless shell (package chromium-headless-shell), the
// same engine without the full browser around it: a context and a page load
// cost about half the CPU, and the browser tests are bound by that CPU. What
// needs the full browser asks for it (`completo`): a click inside a
// cross-origin frame, which the shell finds outside its viewport. Benchmarks
// and scripts, outside node's test runner, measure the full browser.
const COMPLETO = process.env.CHROMIUM ?? '/usr/bin/chromium';
const LIGERO = process.env.CHROMIUM_LIGERO ?? '/usr/lib/chromium/chromium-headless-shell';
const enPruebas = Boolean(process.env.NODE_TEST_CONTEXT);
const deLanzar = (ligero) => ({ executablePath: ligero && existsSync(LIGERO) ? LIGERO : COMPLETO, headless: true, args: BANDERAS });

// Debian's Chromium, headless, with the flags this closed network needs. Under
// the runner it is a connection to one of the run's browsers: closing it
// closes the contexts made through it and leaves the browser to other files.
// `completo`: the full browser, always one of its own.
export async function lanzarChromium({ completo = false } = {}) {
  const compartidos = completo ? null : process.env[NAVEGADOR_COMPARTIDO];
  if (compartidos) {
    const { navegadores, reservas } = JSON.parse(compartidos);
    for (const [i, ws] of navegadores.entries()) {
      const reserva = path.join(reservas, String(i));
      try { mkdirSync(reserva); } catch { continue; }
      const soltar = () => rmSync(reserva, { recursive: true, force: true });
      try {
        const browser = await chromium.connect(ws);
        browser.on('disconnected', soltar);
        return browser;
      } catch (e) {
        soltar();
        process.stderr.write(`sin el navegador compartido (${e.message.split('\n')[0]}): este fichero lanza el suyo\n`);
        break;
      }
    }
  }
  return chromium.launch(deLanzar(enPruebas && !completo));
}

// The run's browsers, for the runner: { reservas, env, cerrar }, env being
// the value of NAVEGADOR_COMPARTIDO and reservas the folder of claims. A
// browser that ends before the run does is told, with how it ended.
export async function navegadoresCompartidos(cuantos) {
  const reservas = mkdtempSync(path.join(os.tmpdir(), 'ostrel-navegadores-'));
  let cerrando = false;
  const servidores = await Promise.all(Array.from({ length: cuantos }, async () => {
    const servidor = await chromium.launchServer({ ...deLanzar(true), host: '127.0.0.1' });
    servidor.process().on('exit', (codigo, senal) => {
      if (!cerrando) process.stderr.write(`un navegador compartido ha terminado (código ${codigo}, señal ${senal})\n`);
    });
    return servidor;
  }));
  return {
    reservas,
    env: JSON.stringify({ navegadores: servidores.map((x) => x.wsEndpoint()), reservas }),
    async cerrar() {
      cerrando = true;
      await Promise.all(servidores.map((x) => x.close()));
      rmSync(reservas, { recursive: true, force: true });
    },
  };
}

// Starts the host and the browser (or the connection to the run's) once per
// test file.
// Returns { url, browser, pagina(opciones), cerrar }.
export async function abrirNavegador({ raiz = APP } = {}) {
  const host = await servir(raiz);
  const browser = await lanzarChromium();
  return {
    url: host.url,
    browser,
    // A fresh page in a context of its own (own storage); `errores` collects
    // uncaught page errors. Options go to browser.newContext, except `guia`:
    // the guided tour starts by itself on a fresh device and would cover the
    // page under test, so it is turned off unless a test asks for it.
    async pagina({ guia = false, ...opciones } = {}) {
      const contexto = await browser.newContext({
        locale: 'es-ES',
        timezoneId: 'Europe/Madrid',
        viewport: { width: 1440, height: 900 },
        ...opciones,
      });
      if (!guia) {
        await contexto.addInitScript(() => {
          try {
            if (localStorage.getItem('ostrel-brin:guia') === null) localStorage.setItem('ostrel-brin:guia', 'no');
          } catch { /* no storage: the test sees the tour */ }
        });
      }
      // The states a test waits for come, however loaded the machine: with
      // eight files at once on a machine shared with other work, a page's
      // load passed Playwright's 30 s. A wait that ends in failure takes
      // longer to tell it; none checks anything different.
      contexto.setDefaultTimeout(90_000);
      const page = await contexto.newPage();
      page.errores = [];
      page.on('pageerror', (e) => page.errores.push(String(e)));
      // A record saved only by the store's idle check is a fault of the program.
      page.on('console', (m) => { if (m.type() === 'error' && m.text().includes(SIN_MARCA)) page.errores.push(m.text()); });
      return page;
    },
    async cerrar() {
      await browser.close();
      await host.cerrar();
    },
  };
}

// The text of a download. Read through the connection, as a browser shared
// over the network keeps the file on its own side.
export async function textoDescarga(descarga) {
  const trozos = [];
  for await (const t of await descarga.createReadStream()) trozos.push(t);
  return Buffer.concat(trozos).toString('utf8');
}
