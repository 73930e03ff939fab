// The frame's own actions on the large park, with real input from the input
// event to the first frame drawn with its effect, each round beside an empty
// action of the same kind: section change from the menu, palette open and
// search, payment block typing.
import { abrirParqueGrande, filas as medidas, vueltasHasta, clicConVacia, teclaConVacia } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(40);

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(() => {
      window.dibujos = 0;
      new MutationObserver(() => { window.dibujos++; }).observe(document.querySelector('#vista'), { childList: true });
    });

    const cambiarSeccion = async () => {
      const ids = await page.evaluate(() => window.prueba.rutas.SECCIONES.map((s) => s.id));
      const ms = [];
      for (let i = 0; i < VUELTAS; i++) {
        const id = ids[(i + 1) % ids.length];
        const antes = await page.evaluate(() => window.dibujos);
        // The drawing runs on the fragment's change event, after the click.
        ms.push(await clicConVacia(page, page.locator(`#menu a[href="#/${id}"]`), `() => window.dibujos > ${antes}`));
        await page.waitForTimeout(400); // the forced redraw at 350 ms is not part of the next change
      }
      // Only the frame counts: the drawing runs outside the click's handlers.
      return ms.map(({ trabajo, ...m }) => m);
    };
    const rutas = await cambiarSeccion();
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const sinTransicion = await cambiarSeccion();
    await page.emulateMedia({ reducedMotion: null });
    filas.push(...medidas('cambio de sección', rutas));
    filas.push(...medidas('cambio de sección sin transición (movimiento reducido)', sinTransicion));

    // The drawing alone (view, menu, clock pass), and the write of the day's
    // copy that the drawing's save schedules for the end of its task.
    const dibujo = await page.evaluate((vueltas) => {
      const { rutas: R, almacen } = window.prueba;
      const ms = [];
      const guardado = [];
      for (let i = 0; i < vueltas; i++) {
        let t = performance.now();
        R.pintar();
        ms.push(performance.now() - t);
        t = performance.now();
        almacen.guardarYa();
        guardado.push(performance.now() - t);
      }
      return { ms, guardado };
    }, VUELTAS);
    filas.push(...medidas('pintar la sección · trabajo', dibujo.ms));
    filas.push(...medidas('guardar la copia del día · trabajo', dibujo.guardado));

    const abierta = () => !document.querySelector('#paleta').hidden;
    const paleta = async (n) => {
      const abrir = [];
      const buscar = [];
      for (let i = 0; i < n; i++) {
        await page.locator('#menu').hover();
        abrir.push(await teclaConVacia(page, 'Control+k', 'keydown', abierta));
        for (const c of 'marti') buscar.push(await teclaConVacia(page, c, 'input'));
        await page.keyboard.press('Escape');
        await page.locator('#paleta').waitFor({ state: 'hidden' });
      }
      return { abrir, buscar };
    };
    const enPaleta = await paleta(Math.ceil(VUELTAS / 2));
    filas.push(...medidas('abrir la paleta', enPaleta.abrir));
    filas.push(...medidas('buscar en la paleta (por tecla)', enPaleta.buscar));

    await page.evaluate(() => {
      const { pago: P, util } = window.prueba;
      P.nuevoPago('efectivo');
      const dibujar = () => util.abrirPanel(util.cabPanel('Cobro') + P.htmlPago(3745, 'cobrar-tpv'));
      dibujar();
      P.ponerGanchosPago(() => 3745, dibujar);
    });
    const pago = [];
    const campo = page.locator('#pg-entregado');
    for (let i = 0; i < VUELTAS; i++) {
      if (i % 4 === 0) await campo.fill('');
      await campo.focus();
      pago.push(await teclaConVacia(page, String((3 + i) % 10), 'input'));
    }
    await page.evaluate(() => window.prueba.util.cerrarPanel());
    filas.push(...medidas('teclear en el bloque de pago', pago));
    // The one-second clock with a card, a clock, a price and a bar for each of the 150 stays.
    const reloj = await page.evaluate((vueltas) => {
      const { estado } = window.prueba;
      const vista = document.querySelector('#vista');
      vista.innerHTML = estado.E.dentro.map((p) => `<div class="pulsera estado-bien" data-pulsera="${p.pulsera}">`
        + `<b data-reloj="${p.pulsera}"></b><span data-precio="${p.pulsera}"></span><i data-barra="${p.pulsera}"></i></div>`).join('');
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const t = performance.now();
        window.prueba.reloj.tic();
        ms.push(performance.now() - t);
      }
      return ms;
    }, VUELTAS);
    filas.push(...medidas('pasada del reloj, 150 estancias · trabajo', reloj));

    // The palette again, now over the 150 live cards: what the entries screen pays.
    await page.evaluate(() => { location.hash = '#/entradas'; });
    await page.waitForFunction(() => document.querySelectorAll('#vista .pulsera').length === 150);
    const encima = [];
    for (let i = 0; i < Math.ceil(VUELTAS / 2); i++) {
      await page.locator('#menu').hover();
      encima.push(await teclaConVacia(page, 'Control+k', 'keydown', abierta));
      await page.keyboard.press('Escape');
      await page.locator('#paleta').waitFor({ state: 'hidden' });
    }
    filas.push(...medidas('abrir la paleta sobre 150 tarjetas', encima));
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return filas;
  } finally {
    await cerrar();
  }
}
