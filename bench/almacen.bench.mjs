// The save of the demo day on the large park (2,000 families, 150 children
// inside, 60 days of sales): a card charge at checkout, from the press to the
// end of the save's own work (the changes worked out and handed to IndexedDB),
// and until the "Cobrado" panel shows (the write on the disk). Also a save
// after a drawing that changed nothing. Goal: the charge's work p95 ≤ 8 ms.
import { abrirParqueGrande, fila } from './parque-grande.mjs';

const VUELTAS = 40;

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    await page.evaluate(() => { location.hash = '#/entradas'; });
    await page.waitForFunction(() => document.querySelectorAll('#vista .pulsera').length === 150);
    // The day's first save writes the large park once; it is not measured.
    await page.evaluate(() => window.prueba.almacen.terminarEscrituras());

    const r = await page.evaluate(async (vueltas) => {
      const trabajo = [];
      const hastaCobrado = [];
      const vacio = [];
      const panel = document.querySelector('#panel');
      for (let i = 0; i < vueltas; i++) {
        document.querySelector('#vista .pulsera').click();
        const boton = document.querySelector('#panel [data-cobrar]');
        const t0 = performance.now();
        boton.click();
        // The dispatcher's save runs in the microtask queued before this one.
        await Promise.resolve();
        trabajo.push(performance.now() - t0);
        while (!/Cobrado/.test(panel.querySelector('.panel-cab, h2, header')?.textContent ?? panel.textContent)) {
          await new Promise((ok) => setTimeout(ok, 0));
        }
        hastaCobrado.push(performance.now() - t0);
        await window.prueba.almacen.terminarEscrituras();
        const t1 = performance.now();
        window.prueba.almacen.guardar();
        await Promise.resolve();
        vacio.push(performance.now() - t1);
      }
      return { trabajo, hastaCobrado, vacio, estado: window.prueba.almacen.estadoAlmacen };
    }, VUELTAS);
    if (r.estado !== 'libre') throw new Error('el almacén acabó en ' + r.estado);
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return [
      fila('salida: cobrar con tarjeta, guardado incluido · trabajo', r.trabajo),
      fila('salida: cobrar con tarjeta, hasta «Cobrado» (escrito en disco)', r.hastaCobrado),
      fila('guardar sin cambios · trabajo', r.vacio),
    ];
  } finally {
    await cerrar();
  }
}
