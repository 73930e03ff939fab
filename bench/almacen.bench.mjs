// The save of the demo day on the large park (2,000 families, 150 children
// inside, 60 days of sales): a card charge at checkout pressed with the mouse,
// its handlers' work with the save's own (the changes worked out and handed
// to IndexedDB), and from the press until the first frame drawn with the
// "Cobrado" panel (the write on the disk). Also a save after a drawing that
// changed nothing. Goal: the charge's work p95 ≤ 8 ms.
import { abrirParqueGrande, fila, vueltasHasta, clicar } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(40);

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    await page.evaluate(() => { location.hash = '#/entradas'; });
    await page.waitForFunction(() => document.querySelectorAll('#vista .pulsera').length === 150);
    // The day's first save writes the large park once; it is not measured.
    await page.evaluate(() => window.prueba.almacen.terminarEscrituras());

    const trabajo = [];
    const hastaCobrado = [];
    const vacio = [];
    const cobrado = () => document.querySelector('#panel.abierto h2')?.textContent === 'Cobrado';
    for (let i = 0; i < VUELTAS; i++) {
      await page.keyboard.press('Escape');
      await page.locator('#vista .pulsera').first().click();
      await page.locator('#panel.abierto [data-cobrar]').waitFor();
      const m = await clicar(page, page.locator('#panel [data-cobrar]'), cobrado);
      trabajo.push(m.trabajo);
      hastaCobrado.push(m.cuadro);
      vacio.push(await page.evaluate(async () => {
        await window.prueba.almacen.terminarEscrituras();
        const t1 = performance.now();
        window.prueba.almacen.guardar();
        await Promise.resolve();
        return performance.now() - t1;
      }));
    }
    const estado = await page.evaluate(() => window.prueba.almacen.estadoAlmacen);
    if (estado !== 'libre') throw new Error('el almacén acabó en ' + estado);
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return [
      fila('salida: cobrar con tarjeta, guardado incluido · trabajo', trabajo),
      fila('salida: cobrar con tarjeta, hasta «Cobrado» (escrito en disco)', hastaCobrado),
      fila('guardar sin cambios · trabajo', vacio),
    ];
  } finally {
    await cerrar();
  }
}
