// Reception on the large park (2,000 families, 150 children inside), from
// the action to the next painted frame: typing in the entry search, opening a
// checkout from a wristband card and charging it, and the one-second clock
// over the entries screen's 150 cards. Goals: p95 within 16 ms; the clock's
// pass within 4 ms.
import { abrirParqueGrande, filas as medidas } from './parque-grande.mjs';

const VUELTAS = 40;

export default async function () {
  const { page, cerrar, conVacia } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(() => { location.hash = '#/entradas'; });
    await page.waitForFunction(() => document.querySelectorAll('#vista .pulsera').length === 150);

    // Through the page's input listener, as a keystroke arrives; and the
    // reception's own redraw of the entry form alone, for comparison.
    const busqueda = await page.evaluate(async (vueltas) => {
      const recepcion = window.prueba.entradas;
      const textos = ['6', '61', '612', '612 4', 'l', 'lu', 'luc', 'lucí', 'mart', 'garcía'];
      const teclear = [];
      const formulario = [];
      for (let i = 0; i < vueltas; i++) {
        const texto = textos[i % textos.length];
        const q = document.getElementById('q-fam');
        q.focus();
        teclear.push(await window.medir(() => { q.value = texto; q.dispatchEvent(new Event('input', { bubbles: true })); }));
        const q2 = document.getElementById('q-fam');
        formulario.push(await window.medir(() => { q2.value = texto; recepcion.buscarEntrada(q2); }));
      }
      return { teclear, formulario };
    }, VUELTAS);
    filas.push(...medidas('entradas: teclear en la búsqueda', busqueda.teclear));
    filas.push(...medidas('entradas: búsqueda, solo el formulario', busqueda.formulario));

    const abrir = await page.evaluate(async (vueltas) => {
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const tarjetas = document.querySelectorAll('#vista .pulsera');
        ms.push(await window.medir(() => tarjetas[(i * 7) % tarjetas.length].click()));
      }
      return ms;
    }, VUELTAS);
    filas.push(...medidas('salida: abrir desde una pulsera', abrir));

    // Each charge takes one child out by card; the panel opens unmeasured.
    const cobrar = await page.evaluate(async (vueltas) => {
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        document.querySelector('#vista .pulsera').click();
        const boton = document.querySelector('#panel [data-cobrar]');
        ms.push(await window.medir(() => boton.click()));
      }
      return ms;
    }, VUELTAS);
    filas.push(...medidas('salida: cobrar con tarjeta', cobrar));

    // The clock over the cards the entries screen really draws.
    await page.evaluate(() => { window.prueba.rutas.pintar(); });
    const reloj = await page.evaluate(async (vueltas) => {
      const ms = [];
      for (let i = 0; i < vueltas; i++) ms.push(await window.medir(() => window.prueba.reloj.tic()));
      return ms;
    }, VUELTAS);
    filas.push(...medidas(`reloj: una pasada con ${150 - VUELTAS} pulseras`, reloj));
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return await conVacia(filas);
  } finally {
    await cerrar();
  }
}
