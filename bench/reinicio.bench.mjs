// A park's backend restarted (an upgrade) while its devices go on selling:
// three devices of one park in Chromium against the real backend on
// loopback, the backend stopped for 10 to 60 s on the same port and data
// folder, each device selling once meanwhile. Measured from the moment the
// backend answers again until every device has drawn every sale on its till
// (goal: p95 ≤ 5 s over the outages). Pages and the bench share one clock
// (performance.timeOrigin).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { lanzarChromium } from '../tools/navegador.mjs';
import { arrancar } from '../server/ayuda-pruebas.js';
import { prepararArnes } from '../frame/arnes.test-helper.js';
import { fila } from './parque-grande.mjs';

// Outage lengths in seconds, each run REINICIO_VUELTAS times (default once).
const CAIDAS = (process.env.REINICIO_CAIDAS ?? '10,20,30,40,50,60').split(',').map(Number).filter((x) => x > 0);
const VUELTAS = Number(process.env.REINICIO_VUELTAS) || 1;
const DISPOSITIVOS = 3;
const ESPERA = 120_000;

const reloj = () => performance.timeOrigin + performance.now();

function puertoLibre() {
  return new Promise((resolve) => {
    const srv = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// In the page: the shared clock at the first frame painted once the till
// shows `tickets` tickets of today and every name in `nombres`.
function instalarEspera() {
  const listo = (tickets, nombres) => {
    const v = document.querySelector('#vista');
    if (!v || !v.textContent.includes(`${tickets} tickets hoy`)) return false;
    const dibujados = new Set([...v.querySelectorAll('.mini-lista .ml-texto > b')].map((b) => b.textContent));
    return nombres.every((x) => dibujados.has(x));
  };
  window.cajaDibujada = (tickets, nombres) => new Promise((resolve) => {
    const pintado = () => requestAnimationFrame(() => {
      const c = new MessageChannel();
      c.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
      c.port2.postMessage(0);
    });
    if (listo(tickets, nombres)) { pintado(); return; }
    const o = new MutationObserver(() => {
      if (!listo(tickets, nombres)) return;
      o.disconnect();
      pintado();
    });
    o.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ }
}

const vender = (page, quien) => page.evaluate((q) => {
  window.prueba.ventas.nuevaVenta({ total: 500, metodo: 'efectivo', modulo: 'Entradas', quien: q });
  window.prueba.almacen.guardar();
  window.prueba.rutas.repintar();
}, quien);

const sincronizado = (page) => page.waitForFunction(() => document.querySelector('.bt-estado')?.textContent.startsWith('Sincronizado'), null, { timeout: ESPERA });

export default async function () {
  const arnes = await prepararArnes();
  const datos = mkdtempSync(path.join(tmpdir(), 'ob-reinicio-'));
  const puerto = await puertoLibre();
  let s = null;
  const encender = async () => {
    s = await arrancar({ env: { OB_APP: arnes.raiz, OB_DATOS: datos, OB_PUERTO: String(puerto), OB_BASE: `http://127.0.0.1:${puerto}` } });
  };
  const apagar = async () => { const x = s; s = null; await x?.cerrar(); };
  await encender();
  const browser = await lanzarChromium();
  const contextos = [];
  const filas = [];
  const todas = [];
  try {
    const correo = `bench.reinicio.${Date.now()}@prueba.es`;
    await s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Marta' } });
    const paginas = [];
    for (let i = 0; i < DISPOSITIVOS; i++) {
      const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
      contextos.push(ctx);
      await ctx.addInitScript(instalarEspera);
      const page = await ctx.newPage();
      await page.goto(`${s.url}/prueba.html`);
      await page.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
      await page.fill('#f-entrar [name="correo"]', correo);
      await page.fill('#f-entrar [name="clave"]', 'secreta1');
      await page.click('#f-entrar [type="submit"]');
      await page.waitForSelector('#entrada[hidden]', { state: 'attached', timeout: ESPERA });
      await page.evaluate(() => { location.hash = '#/caja'; });
      await sincronizado(page);
      paginas.push(page);
    }
    let tickets = 0;
    const orden = [];
    for (let v = 0; v < VUELTAS; v++) orden.push(...CAIDAS);
    for (const [n, segundos] of orden.entries()) {
      await apagar();
      const parado = Date.now();
      const nombres = [];
      for (const [i, page] of paginas.entries()) {
        const quien = `caída ${n + 1} en ${i + 1}`;
        nombres.push(quien);
        await vender(page, quien);
      }
      tickets += paginas.length;
      await new Promise((r) => setTimeout(r, Math.max(0, segundos * 1000 - (Date.now() - parado))));
      const vistas = paginas.map((page) => page.evaluate(([t, ns]) => window.cajaDibujada(t, ns), [tickets, nombres]));
      await encender();
      const t0 = reloj();
      const cuando = await Promise.all(vistas.map((p) => Promise.race([p, new Promise((_, mal) => setTimeout(() => mal(new Error('sin dibujar')), ESPERA))])));
      const ultimo = Math.max(...cuando) - t0;
      todas.push(ultimo);
      console.log(`reinicio: caída de ${segundos} s → todo dibujado en los ${paginas.length} a los ${Math.round(ultimo)} ms (carga ${loadavg().map((x) => x.toFixed(1)).join(' ')})`);
      for (const page of paginas) await sincronizado(page);
    }
    filas.push(fila(`reinicio del servidor (caídas de ${CAIDAS.join(', ')} s) → toda venta dibujada en los ${DISPOSITIVOS} (objetivo p95 ≤ 5000)`, todas));
  } finally {
    for (const c of contextos) await c.close().catch(() => {});
    await browser.close();
    await apagar();
    rmSync(datos, { recursive: true, force: true });
    await arnes.borrar();
  }
  return filas;
}
