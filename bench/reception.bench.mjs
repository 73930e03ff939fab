// Reception on the large park (2,000 families, 150 children inside), with
// real input, from the input event to the first frame drawn with its effect:
// typing in the entry search, opening a checkout from a wristband card and
// charging it by card; and the one-second clock over the entries screen's
// 150 cards. Each round measures the empty action of the same kind right
// before. Goals: p95 within 1.5 times the empty action's.
import { abrirParqueGrande, filas as medidas, fila, vueltasHasta, clicar, clicConVacia, teclaConVacia, contarEstilo } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(40);
const DENTRO = 150;

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(() => { location.hash = '#/entradas'; });
    await page.waitForFunction((n) => document.querySelectorAll('#vista .pulsera').length === n, DENTRO);

    // The browser's composited layers on the screen at rest, once the cards'
    // entrance has played: each is rastered and drawn apart at every change,
    // by software on a machine without a graphics card.
    await page.waitForFunction(() => !document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity));
    const cdp = await page.context().newCDPSession(page);
    const capas = new Promise((resolve) => cdp.on('LayerTree.layerTreeDidChange', (e) => { if (e.layers) resolve(e.layers.length); }));
    await cdp.send('LayerTree.enable');
    filas.push(fila('entradas en reposo: capas compuestas', [await capas]));
    await cdp.detach();

    // The clock first, while all the stays are inside: a pass over the cards
    // the entries screen really draws.
    const reloj = await page.evaluate(async (vueltas) => {
      const ms = [];
      for (let i = 0; i < vueltas; i++) ms.push(await window.medirPar(() => window.prueba.reloj.tic()));
      return ms;
    }, VUELTAS);
    filas.push(...medidas(`reloj: una pasada con ${DENTRO} pulseras`, reloj));

    // Typed key by key: each word is typed from an empty field, one key a
    // round; the field is emptied unmeasured.
    const palabras = ['612 4', 'lucia', 'mart', 'garcia'];
    const teclear = [];
    const formulario = [];
    const q = page.locator('#q-fam');
    for (let i = 0; teclear.length < VUELTAS; i++) {
      const w = palabras[i % palabras.length];
      await q.fill('');
      await q.focus();
      for (const c of w) {
        if (teclear.length >= VUELTAS) break;
        teclear.push(await teclaConVacia(page, c === ' ' ? 'Space' : c, 'input'));
      }
    }
    filas.push(...medidas('entradas: teclear en la búsqueda', teclear));
    // The key shows in the field in the frame after it; the families found
    // are drawn right after that frame. That drawing, here in the same task
    // as the text's change, to its own frame.
    formulario.push(...await page.evaluate(async (vueltas) => {
      const textos = ['6', '61', '612', '612 4', 'l', 'lu', 'luc', 'lucí', 'mart', 'garcía'];
      const ms = [];
      const { entradas } = window.prueba;
      for (let i = 0; i < vueltas; i++) {
        const q2 = document.getElementById('q-fam');
        q2.value = textos[i % textos.length];
        ms.push(await window.medirPar(() => { entradas.buscarEntrada(q2); entradas.ponerFormulario(); }));
      }
      return ms;
    }, VUELTAS));
    filas.push(...medidas('entradas: búsqueda, el dibujo de las familias encontradas', formulario));
    await q.fill('');

    const tarjetas = page.locator('#vista .pulsera');
    const panelDeSalida = () => /^Salida de/.test(document.querySelector('#panel.abierto h2')?.textContent ?? '');
    const abrir = [];
    for (let i = 0; i < VUELTAS; i++) {
      await page.keyboard.press('Escape');
      abrir.push(await clicConVacia(page, tarjetas.nth((i * 7) % DENTRO), panelDeSalida));
    }
    filas.push(...medidas('salida: abrir desde una pulsera', abrir));

    // Each charge takes the first card's child (and the siblings ticked
    // beside it) out by card; the panel opens unmeasured. Rounds take turns
    // between three ends: the first frame after the press, what the staff see
    // answer at once (the card gone); the frame where the other cards have
    // closed its gap; and «Cobrado» drawn (the charge is on the device's disk
    // by then). Waiting for a later end asks the page for frames that would
    // hold back the first. Those who left come back in unmeasured, as they
    // were, so that every round charges with the 150 inside and the same
    // overdue cards on screen.
    const dentro = await page.evaluate(() => window.prueba.estado.E.dentro.map((p) => JSON.parse(JSON.stringify(p))));
    const volverADentro = async () => {
      await page.evaluate((todos) => {
        const { E } = window.prueba.estado;
        const hay = new Set(E.dentro.map((p) => p.pulsera));
        E.dentro.push(...todos.filter((p) => !hay.has(p.pulsera)));
        window.prueba.entradas.redibujarEntradas();
        window.prueba.almacen.guardar();
      }, dentro);
      await page.waitForFunction((n) => document.querySelectorAll('#vista .pulsera').length === n, DENTRO);
    };
    const cobros = [];
    const cobrado = () => document.querySelector('#panel.abierto h2')?.textContent === 'Cobrado';
    const cobrarPrimera = async (medir) => {
      await page.keyboard.press('Escape');
      await tarjetas.first().click();
      await page.locator('#panel.abierto [data-cobrar]').waitFor();
      const m = await medir();
      await page.waitForFunction(cobrado);
      await volverADentro();
      return m;
    };
    const siguiente = [];
    const hueco = [];
    // As source: it crosses into the page.
    const cerrado = `() => document.querySelectorAll('#vista .pulsera').length < ${DENTRO}`;
    for (let i = 0; i < 3 * VUELTAS; i++) {
      const boton = page.locator('#panel [data-cobrar]');
      if (i % 3 === 1) siguiente.push(await cobrarPrimera(() => clicConVacia(page, boton)));
      else if (i % 3 === 2) hueco.push(await cobrarPrimera(() => clicConVacia(page, boton, cerrado)));
      else cobros.push(await cobrarPrimera(() => clicConVacia(page, boton, cobrado)));
    }
    filas.push(...medidas('salida: cobrar con tarjeta, hasta el siguiente fotograma', siguiente));
    filas.push(...medidas('salida: cobrar con tarjeta, hasta que las demás cierran el hueco', hueco));
    filas.push(...medidas('salida: cobrar con tarjeta, hasta «Cobrado» (escrito en disco)', cobros));

    // The same charge again under the browser's trace (which slows it, so
    // apart): how many elements are restyled and objects laid out from the
    // click to the frame that follows it.
    const traza = [];
    for (let i = 0; i < Math.min(VUELTAS, 10); i++) {
      traza.push(await cobrarPrimera(() => contarEstilo(page, 'click', () => clicar(page, page.locator('#panel [data-cobrar]'), cobrado))));
    }
    filas.push(fila('salida: cobrar con tarjeta, elementos restilados en el fotograma (traza)', traza.map((m) => m.estilos)));
    filas.push(fila('salida: cobrar con tarjeta, objetos maquetados en el fotograma (traza)', traza.map((m) => m.maquetados)));
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return filas;
  } finally {
    await cerrar();
  }
}
