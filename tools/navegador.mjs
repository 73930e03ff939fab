// Browser tests: Debian's Chromium driven by playwright-core, headless, against
// the built app/ served on loopback. Page errors fail the test that caused them.
import { chromium } from 'playwright-core';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { servir } from './servir.mjs';

export const APP = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'app');

const BANDERAS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Debian's Chromium, headless, with the flags this closed network needs.
export function lanzarChromium() {
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args: BANDERAS });
}

// Starts the host and the browser once per test file.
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
      const page = await contexto.newPage();
      page.errores = [];
      page.on('pageerror', (e) => page.errores.push(String(e)));
      // A record saved only by the store's idle check is a fault of the program.
      page.on('console', (m) => { if (m.type() === 'error' && /^(almacen|nube): registros cambiados sin marca/.test(m.text())) page.errores.push(m.text()); });
      return page;
    },
    async cerrar() {
      await browser.close();
      await host.cerrar();
    },
  };
}
