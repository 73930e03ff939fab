// The frame's own actions on the large park, from the action to the next
// painted frame: route change, palette open and search, payment block typing.
import { abrirParqueGrande, filas as medidas } from './parque-grande.mjs';

const VUELTAS = 40;

export default async function () {
  const { page, cerrar, conVacia } = await abrirParqueGrande();
  try {
    const filas = [];

    const cambiarSeccion = () => page.evaluate(async (vueltas) => {
      const ids = window.prueba.rutas.SECCIONES.map((s) => s.id);
      const vista = document.querySelector('#vista');
      let dibujos = 0;
      new MutationObserver(() => { dibujos++; }).observe(vista, { childList: true });
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const antes = dibujos;
        // The drawing runs on the fragment's change event: only the frame time counts.
        ms.push((await window.medir(() => { location.hash = '#/' + ids[(i + 1) % ids.length]; }, () => dibujos > antes)).cuadro);
        await new Promise((r) => setTimeout(r, 400)); // the forced redraw at 350 ms is not part of the next change
      }
      return ms;
    }, VUELTAS);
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

    const paleta = await page.evaluate(async (vueltas) => {
      const abrir = [];
      const buscar = [];
      const tecla = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
      const q = document.querySelector('#paleta-q');
      for (let i = 0; i < vueltas; i++) {
        abrir.push(await window.medir(() => tecla({ key: 'k', ctrlKey: true })));
        let texto = '';
        for (const c of ['m', 'a', 'r', 't', 'í']) {
          texto += c;
          buscar.push(await window.medir(() => { q.value = texto; q.dispatchEvent(new Event('input', { bubbles: true })); }));
        }
        tecla({ key: 'Escape' });
      }
      return { abrir, buscar };
    }, VUELTAS / 2);
    filas.push(...medidas('abrir la paleta', paleta.abrir));
    filas.push(...medidas('buscar en la paleta (por tecla)', paleta.buscar));

    const pago = await page.evaluate(async (vueltas) => {
      const { pago: P, util } = window.prueba;
      P.nuevoPago('efectivo');
      const dibujar = () => util.abrirPanel(util.cabPanel('Cobro') + P.htmlPago(3745, 'cobrar-tpv'));
      dibujar();
      P.ponerGanchosPago(() => 3745, dibujar);
      const campo = document.querySelector('#pg-entregado');
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const texto = String(30 + (i % 30)) + ',5';
        ms.push(await window.medir(() => { campo.value = texto; campo.dispatchEvent(new Event('input', { bubbles: true })); }));
      }
      util.cerrarPanel();
      return ms;
    }, VUELTAS);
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
    const encima = await page.evaluate(async (vueltas) => {
      const tecla = (init) => document.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        ms.push(await window.medir(() => tecla({ key: 'k', ctrlKey: true })));
        tecla({ key: 'Escape' });
      }
      return ms;
    }, VUELTAS / 2);
    filas.push(...medidas('abrir la paleta sobre 150 tarjetas', encima));
    return await conVacia(filas);
  } finally {
    await cerrar();
  }
}
