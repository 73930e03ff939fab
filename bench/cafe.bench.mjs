// Café till and till on the large park: adding products to the café ticket,
// charging it at the bar, and drawing the till over 60 days of sales; each
// from the action to the next painted frame. Goals: p95 within 1.5 times the
// empty action's, script work p95 within 4 ms.
import { abrirParqueGrande, filas as medidas } from './parque-grande.mjs';

const VUELTAS = 40;

export default async function () {
  const { page, cerrar, conVacia } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(() => { location.hash = '#/cafeteria'; });
    await page.locator('#vista .producto').first().waitFor();

    const cafe = await page.evaluate(async (vueltas) => {
      const botones = () => document.querySelectorAll('#vista [data-accion="anadir"]');
      // Products without a chooser, so every touch lands on the ticket.
      const simples = [...botones()].filter((b) => !/menú|extras/.test(b.textContent)).map((b) => b.dataset.n);
      const toca = (nombre) => document.querySelector(`#vista [data-accion="anadir"][data-n="${CSS.escape(nombre)}"]`).click();
      const anadir = [];
      const cobrar = [];
      for (let i = 0; i < vueltas; i++) {
        for (let k = 0; k < 3; k++) anadir.push(await window.medir(() => toca(simples[(i + k) % simples.length])));
        cobrar.push(await window.medir(() => document.querySelector('[data-cobrar]').click()));
        document.querySelector('#panel [data-accion="cerrar-panel"]')?.click();
      }
      return { anadir, cobrar };
    }, VUELTAS);
    filas.push(...medidas('café: añadir un producto al ticket', cafe.anadir));
    filas.push(...medidas('café: cobrar el ticket en barra', cafe.cobrar));

    await page.evaluate(() => { location.hash = '#/caja'; });
    await page.locator('#contado').waitFor();
    const caja = await page.evaluate(async (vueltas) => {
      const dibujar = [];
      const teclear = [];
      for (let i = 0; i < vueltas; i++) {
        dibujar.push(await window.medir(() => document.querySelector('[data-accion="caja-tab"][data-t="hoy"]').click()));
        const c = document.getElementById('contado');
        c.focus();
        teclear.push(await window.medir(() => { c.value = String(500 + i); c.dispatchEvent(new Event('input', { bubbles: true })); }));
      }
      return { dibujar, teclear };
    }, VUELTAS);
    filas.push(...medidas('caja: dibujar el día (60 días de ventas)', caja.dibujar));
    filas.push(...medidas('caja: teclear el efectivo contado', caja.teclear));

    // The day drawn whole, coming back from the reports (their drawing is
    // not measured).
    const volver = [];
    for (let i = 0; i < VUELTAS; i++) {
      await page.evaluate(() => document.querySelector('[data-accion="caja-tab"][data-t="informes"]').click());
      await page.locator('[data-accion="informe-rango"]').first().waitFor();
      volver.push(await page.evaluate(() => window.medir(() => document.querySelector('[data-accion="caja-tab"][data-t="hoy"]').click())));
    }
    filas.push(...medidas('caja: volver de Informes a Hoy (el día entero)', volver));

    // The views' own markup, apart from the save and the page's layout that
    // every action also pays for.
    const marcado = await page.evaluate((vueltas) => {
      const { VISTAS } = window.prueba.registro;
      const mide = (id) => Array.from({ length: vueltas }, () => {
        const t0 = performance.now();
        VISTAS.get(id)();
        return performance.now() - t0;
      });
      return { cafe: mide('cafeteria'), caja: mide('caja') };
    }, VUELTAS);
    filas.push(...medidas('café: marcado de la vista', marcado.cafe));
    filas.push(...medidas('caja: marcado de la vista', marcado.caja));
    return await conVacia(filas);
  } finally {
    await cerrar();
  }
}
