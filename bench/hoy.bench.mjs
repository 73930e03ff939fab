// The dashboard and the reports on the large park. The dashboard drawn with
// 150 children inside and 2,000 families; a report over 365 days with
// 100,000 sales summed up and drawn (each round a fresh list, so nothing is
// reused from the round before). Goals, script work only: the dashboard
// within one 16 ms frame, the year's report within 100 ms and its summary
// (`resumen`) within 60 ms.
import { abrirParqueGrande, filas as medidas, vueltasHasta } from './parque-grande.mjs';

const VUELTAS_HOY = vueltasHasta(40);
const VUELTAS_INFORME = vueltasHasta(20);

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.waitForFunction(() => document.querySelectorAll('#vista .kpis > .tarjeta').length === 4, null, { timeout: 120000 });
    const hoy = await page.evaluate(async (vueltas) => {
      const ms = [];
      for (let i = 0; i < vueltas; i++) ms.push(await window.medirPar(() => window.prueba.rutas.pintar()));
      return ms;
    }, VUELTAS_HOY);
    filas.push(...medidas('hoy: dibujar el panel', hoy));
    // The view's own markup, apart from the page's parsing and layout.
    const marcado = await page.evaluate((vueltas) => {
      const vista = window.prueba.registro.VISTAS.get('hoy');
      return Array.from({ length: vueltas }, () => { const t0 = performance.now(); vista(); return performance.now() - t0; });
    }, VUELTAS_HOY);
    filas.push(...medidas('hoy: marcado de la vista', marcado));

    // The reports tab drawn once before measuring (its first visit fetches this week).
    await page.evaluate(() => { window.prueba.estado.V.cajaTab = 'informes'; location.hash = '#/caja'; });
    await page.locator('[data-accion="informe-rango"]').first().waitFor({ timeout: 120000 });
    const informe = await page.evaluate(async (vueltas) => {
      const { estado, rutas } = window.prueba;
      const { V } = estado;
      // 100,000 sales over the 365 days before today, seeded.
      let s = 20261217;
      const r = () => { s = (s * 16807) % 2147483647; return s / 2147483647; };
      const ahora = new Date();
      const dia = (d) => new Date(ahora.getFullYear(), ahora.getMonth(), ahora.getDate() - d);
      const iso = (f) => `${f.getFullYear()}-${String(f.getMonth() + 1).padStart(2, '0')}-${String(f.getDate()).padStart(2, '0')}`;
      const cafe = ['Agua', 'Batido', 'Café', 'Gofre con chocolate', 'Sándwich mixto', 'Palomitas', 'Croissant', 'Menú infantil'];
      const ventas = [];
      for (let i = 0; i < 100000; i++) {
        const hora = dia(Math.floor(r() * 365)).getTime() + (10 + r() * 10) * 3600000;
        if (r() < 0.5) {
          ventas.push({ hora, total: 900, metodo: 'tarjeta', modulo: 'Entradas', quien: 'Entrada', iva: [{ iva: 21, base: 744, cuota: 156 }], lineas: [{ n: 'Estancia', c: 1, t: 900, iva: 21 }] });
        } else {
          const c = 1 + Math.floor(r() * 2);
          const t = 250 * c;
          ventas.push({ hora, total: t, metodo: r() < 0.5 ? 'efectivo' : 'bizum', modulo: 'Cafetería', quien: 'Barra', iva: [{ iva: 10, base: Math.round(t / 1.1), cuota: t - Math.round(t / 1.1) }], lineas: [{ n: cafe[Math.floor(r() * cafe.length)], c, t, iva: 10, cat: 'Bebidas' }] });
        }
      }
      const desde = iso(dia(364));
      const hastaDia = iso(dia(0));
      // The summary alone, as the page's own module script computes it.
      const { resumen } = await import(new URL('scripts/informes.js', location.href).href);
      const soloResumen = [];
      for (let i = 0; i < vueltas; i++) {
        const copia = ventas.slice();
        const t0 = performance.now();
        resumen(copia, desde, hastaDia);
        soloResumen.push(performance.now() - t0);
      }
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const copia = ventas.slice();
        ms.push(await window.medirPar(() => {
          V.informe = { desde, hasta: hastaDia, clave: '', ventas: copia };
          rutas.pintar();
        }));
      }
      if (document.querySelectorAll('#vista .barras > div').length !== 365) throw new Error('no se dibujaron los 365 días');
      return { ms, soloResumen };
    }, VUELTAS_INFORME);
    filas.push(...medidas('informes: 365 días, 100.000 ventas', informe.ms));
    filas.push(...medidas('informes: solo el resumen, 365 días, 100.000 ventas · trabajo', informe.soloResumen));
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return filas;
  } finally {
    await cerrar();
  }
}
