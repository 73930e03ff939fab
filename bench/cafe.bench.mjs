// Café till and till on the large park: adding products to the café ticket,
// charging it at the bar, and drawing the till over 60 days of sales; each
// from the action to the next painted frame. Goals: p95 within 1.5 times the
// empty action's, script work p95 within 4 ms.
import { abrirParqueGrande, filas as medidas, vueltasHasta, clicConVacia, teclaConVacia } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(40);

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(() => { location.hash = '#/cafeteria'; });
    await page.locator('#vista .producto').first().waitFor();

    // Products without a chooser, so every touch lands on the ticket.
    const simples = await page.evaluate(() => [...document.querySelectorAll('#vista [data-accion="anadir"]')]
      .filter((b) => !/menú|extras/.test(b.textContent)).map((b) => b.dataset.n));
    const producto = (nombre) => page.locator(`#vista [data-accion="anadir"][data-n="${nombre.replace(/"/g, '\\"')}"]`);
    const cobrado = () => document.querySelector('#panel.abierto h2')?.textContent === 'Cobrado';
    const anadir = [];
    const cobrar = [];
    for (let i = 0; i < VUELTAS; i++) {
      for (let k = 0; k < 3; k++) anadir.push(await clicConVacia(page, producto(simples[(i + k) % simples.length])));
      cobrar.push(await clicConVacia(page, page.locator('[data-cobrar]').first(), cobrado));
      await page.keyboard.press('Escape');
    }
    filas.push(...medidas('café: añadir un producto al ticket', anadir));
    filas.push(...medidas('café: cobrar el ticket en barra', cobrar));

    await page.evaluate(() => { location.hash = '#/caja'; });
    await page.locator('#contado').waitFor();
    const dibujar = [];
    const teclear = [];
    const hoy = page.locator('[data-accion="caja-tab"][data-t="hoy"]');
    for (let i = 0; i < VUELTAS; i++) {
      dibujar.push(await clicConVacia(page, hoy));
      // One key a round into the counted cash, from an empty field.
      if (i % 4 === 0) await page.locator('#contado').fill('');
      await page.locator('#contado').focus();
      teclear.push(await teclaConVacia(page, String((5 + i) % 10), 'input'));
    }
    filas.push(...medidas('caja: dibujar el día (60 días de ventas)', dibujar));
    filas.push(...medidas('caja: teclear el efectivo contado', teclear));

    // The day drawn whole, coming back from the reports (their drawing is
    // not measured).
    const volver = [];
    for (let i = 0; i < VUELTAS; i++) {
      await page.locator('[data-accion="caja-tab"][data-t="informes"]').click();
      await page.locator('[data-accion="informe-rango"]').first().waitFor();
      volver.push(await clicConVacia(page, hoy, () => !!document.getElementById('contado')));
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
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return filas;
  } finally {
    await cerrar();
  }
}
