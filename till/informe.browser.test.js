// The reports tab in the page: this week fetched on the first visit, a
// range chosen, and the report's file downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, textoDescarga } from '../tools/navegador.mjs';
import { pausarReloj } from '../frame/arnes.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('a report exported', async () => {
  const page = await n.pagina({ acceptDownloads: true });
  await pausarReloj(page); // Wednesday 16 December 2026, 17:00
  await page.goto(`${n.url}/index.html?captura#/caja`);
  await page.locator('[data-accion="caja-tab"][data-t="informes"]').click();
  await page.clock.runFor(50);
  await page.locator('[data-accion="informe-csv"]').waitFor();
  assert.equal(await page.getAttribute('[data-accion="informe-rango"][data-k="semana"]', 'aria-pressed'), 'true');
  assert.match(await page.locator('#vista .cabeza p').innerText(), /^Del 14 de diciembre al 16 de diciembre de 2026$/);
  assert.equal(await page.inputValue('#inf-desde'), '2026-12-14');
  assert.equal(await page.locator('.barras > div').count(), 3);

  // Yesterday alone: the demo month's sales of that day.
  await page.click('[data-accion="informe-rango"][data-k="ayer"]');
  await page.clock.runFor(50);
  await page.waitForFunction(() => document.querySelector('[data-k="ayer"]')?.getAttribute('aria-pressed') === 'true'
    && document.querySelector('[data-accion="informe-csv"]'));
  const vendido = await page.locator('.kpis-informe .grande').first().innerText();
  assert.notEqual(vendido, '0,00 €');

  const bajada = page.waitForEvent('download');
  await page.click('[data-accion="informe-csv"]');
  const d = await bajada;
  assert.equal(d.suggestedFilename(), 'ventas-2026-12-15-a-2026-12-15.csv');
  const filas = (await textoDescarga(d)).replace(/^\uFEFF/, '').split('\r\n');
  assert.equal(filas[0], 'Fecha;Hora;Agrupación;Concepto;Forma de pago;Total;Base;IVA');
  assert.match(filas[1], /^15\/12\/2026;\d{2}:\d{2};(Entradas|Cafetería);(Entrada|Barra);(tarjeta|efectivo|bizum);\d+,\d{2};\d+,\d{2};\d+,\d{2}$/);
  const resumen = filas.indexOf('Resumen de IVA');
  assert.ok(resumen > 1 && filas[resumen - 1] === '' && filas[resumen + 1] === 'Tipo;Base;Cuota;Total', 'the VAT block');
  const total = (t) => Number(t.replace(',', '.'));
  const ventas = filas.slice(1, resumen - 1);
  const suma = ventas.reduce((s, f) => s + total(f.split(';')[5]), 0);
  const tipos = filas.slice(resumen + 2).reduce((s, f) => s + total(f.split(';')[3]), 0);
  assert.equal(suma.toFixed(2), tipos.toFixed(2));
  assert.equal(`${suma.toFixed(2).replace('.', ',')} €`, vendido);
  assert.deepEqual(page.errores, []);
});
