// What a save costs against the size of the park: the same charge at checkout
// on a park of 500 families and on one of 8,000 (150 children inside, 60 days
// of sales). The save compares only the records an action marked as changed,
// so both should cost about the same. Rows: the save alone after the changes
// a card charge makes (one family, one stay gone, one sale), and the whole
// charge from the press, save included.
import { parqueGrande, abrirParqueGrande, fila, vueltasHasta } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(60);

async function medir(familias) {
  const { page, cerrar } = await abrirParqueGrande({ parque: parqueGrande({ familias }) });
  await page.evaluate(() => { location.hash = '#/entradas'; });
  await page.waitForFunction(() => window.prueba && document.querySelectorAll('#vista .pulsera').length === 150, null, { timeout: 60000 });
  // The day's first save writes the whole park once; it is not measured.
  await page.evaluate(() => window.prueba.almacen.terminarEscrituras());
  const r = await page.evaluate(async (vueltas) => {
    const { estado: { D, E }, almacen } = window.prueba;
    const descanso = () => new Promise((ok) => setTimeout(ok, 30));
    const guardado = [];
    const cobro = [];
    // The first rounds after the load pay for compiling the save's code and
    // for collecting what loading left: not measured.
    const CALENTAR = 5;
    for (let i = -CALENTAR; i < vueltas; i++) {
      // The save alone: what a charge changes, then the save's own work.
      const f = D.familias[((i + CALENTAR) * 37) % D.familias.length];
      f.puntos += 1;
      f.visitas += 1;
      const estancia = E.dentro.pop();
      E.ventas.push({ id: 'b' + (i + CALENTAR), hora: Date.now(), cajero: '', total: 900, metodo: 'tarjeta', modulo: 'Entradas', quien: estancia.nino, lineas: [] });
      let t0 = performance.now();
      const escrito = almacen.guardarYa();
      if (i >= 0) guardado.push(performance.now() - t0);
      E.dentro.unshift(estancia);
      await escrito;
      await almacen.guardarYa();
      await descanso();

      // The whole charge from the press, save included.
      const tarjeta = document.querySelector('#vista .pulsera');
      tarjeta.click();
      const boton = document.querySelector('#panel [data-cobrar]');
      t0 = performance.now();
      boton.click();
      await Promise.resolve();
      if (i >= 0) cobro.push(performance.now() - t0);
      await almacen.terminarEscrituras();
      // The other cards close the gap in a drawing of their own.
      while (tarjeta.isConnected) await descanso();
      await descanso();
    }
    return { guardado, cobro, estado: almacen.estadoAlmacen };
  }, VUELTAS);
  const errores = [...page.errores];
  await cerrar();
  if (r.estado !== 'libre') throw new Error('el almacén acabó en ' + r.estado);
  if (errores.length) throw new Error(errores.join('\n'));
  return r;
}

// The page's clock counts in tenths of a millisecond (it is not isolated from
// other origins), the size of a save: one tick more is a third more. The mean
// of the rounds is not held to those steps.
const media = (ms) => +(ms.reduce((x, y) => x + y, 0) / ms.length).toFixed(2);

export default async function () {
  const filas = [];
  const medidas = {};
  for (const familias of [500, 8000]) {
    const r = await medir(familias);
    medidas[familias] = r;
    filas.push({ ...fila(`guardar lo de un cobro · trabajo (${familias} familias)`, r.guardado), media: media(r.guardado) });
    filas.push({ ...fila(`salida: cobrar con tarjeta, guardado incluido · trabajo (${familias} familias)`, r.cobro), media: media(r.cobro) });
  }
  for (const [k, nombre] of [['guardado', 'guardar lo de un cobro'], ['cobro', 'cobrar con tarjeta']]) {
    const a = fila('', medidas[500][k]);
    const b = fila('', medidas[8000][k]);
    filas.push({
      accion: `${nombre}: 8.000 familias / 500`, n: VUELTAS, p50: b.p50 / a.p50, p95: b.p95 / a.p95,
      media: +(media(medidas[8000][k]) / media(medidas[500][k])).toFixed(2),
    });
  }
  return filas;
}
