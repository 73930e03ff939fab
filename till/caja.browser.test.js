// The till in the page: the cash count, the day's file with a mixed sale and
// the closing with its Z report printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, textoDescarga } from '../tools/navegador.mjs';
import { leerCopia } from '../data/copia.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// Records what the print zone holds each time the page prints.
async function paginaQueImprime() {
  const page = await n.pagina({ acceptDownloads: true });
  await page.addInitScript(() => {
    window.__impresos = [];
    window.print = () => {
      window.__impresos.push({
        html: document.getElementById('impresion')?.innerHTML ?? '',
        imprimiendo: document.documentElement.classList.contains('imprimiendo'),
      });
    };
  });
  return page;
}

const texto = (page, sel) => page.locator(sel).innerText();

test('a day closed with its Z report printed, after a mixed café sale', async () => {
  const page = await paginaQueImprime();
  await page.goto(n.url + '/index.html?captura#/cafeteria');
  await page.locator('#vista .producto').first().waitFor();
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  await page.click('[data-accion="metodo-pago"][data-m="mixto"]');
  await page.fill('#pg-efectivo', '1');
  await page.fill('#pg-tarjeta', '0,50');
  await page.click('[data-cobrar]');
  await page.locator('#panel .ticket').waitFor();

  await page.goto(n.url + '/index.html?captura#/caja');
  await page.locator('#contado').waitFor();
  // Demo figures plus the sale: 412,50 € sample cash and 1,00 € of the mixed sale.
  const pagos = await texto(page, '.metodos');
  assert.match(pagos, /Tarjeta\s+689,50 €/);
  assert.match(pagos, /Efectivo\s+413,50 €/);
  assert.doesNotMatch(pagos, /Online/);
  assert.match(await texto(page, '.cierre-caja'), /Debería haber en el cajón\s+563,50 €/);

  const casos = [['563', /0,50 €\s+Falta/], ['564,00', /0,50 €\s+Sobra/], ['563,5', /✓\s+Cuadra al céntimo/]];
  for (const [tecleado, esperado] of casos) {
    await page.fill('#contado', tecleado);
    assert.match(await texto(page, '.descuadre'), esperado, tecleado);
  }
  assert.equal(await page.locator('#contado').evaluate((el) => el === document.activeElement), true);
  await page.fill('#contado', 'mucho');
  assert.equal(await page.locator('.descuadre').count(), 0);
  assert.equal(await page.locator('[data-accion="cerrar-caja"]').isDisabled(), true);

  // The day's file: the mixed sale split in its row, no sample figures.
  const bajada = page.waitForEvent('download');
  await page.click('[data-accion="exportar"]');
  const d = await bajada;
  assert.match(d.suggestedFilename(), /^caja-\d{4}-\d{2}-\d{2}\.csv$/);
  const filas = (await textoDescarga(d)).replace(/^\uFEFF/, '').split('\r\n');
  assert.equal(filas.length, 2);
  assert.equal(filas[0], 'Fecha;Hora;Sección;Concepto;Forma de pago;Efectivo;Tarjeta;Bizum;Online;Total;Cobró');
  assert.match(filas[1], /^\d{1,2}\/\d{1,2}\/\d{4};\d{2}:\d{2};Cafetería;Barra;mixto;1,00;0,50;0,00;0,00;1,50;/);

  await page.fill('#contado', '563,5');
  await page.click('[data-accion="cerrar-caja"]');
  await page.waitForFunction(() => window.__impresos.length === 1);
  const [z] = await page.evaluate(() => window.__impresos);
  assert.equal(z.imprimiendo, true);
  const hoja = await page.evaluate((html) => {
    const papel = document.createElement('div');
    papel.style.cssText = 'position:absolute;left:-9999px;width:320px';
    papel.innerHTML = html;
    document.body.append(papel);
    const t = papel.innerText;
    papel.remove();
    return t;
  }, z.html);
  assert.match(hoja, /RORA VADORA/);
  assert.match(hoja, /CIERRE DE CAJA \(Z\)/);
  assert.match(hoja, /Tickets\s+1\b/);
  assert.match(hoja, /Efectivo\s+413,50 €\s+Tarjeta\s+0,50 €\s+Bizum\s+0,00 €\s+Online\s+0,00 €/);
  assert.match(hoja, /Fondo al abrir\s+150,00 €\s+Debería haber\s+563,50 €\s+Contado\s+563,50 €/);
  assert.match(hoja, /Descuadre\s+0,00 €\s+TOTAL\s+414,00 €/);
  assert.match(await texto(page, '#aviso'), /Caja cerrada · cuadra al céntimo/);

  // A new period: the sample cash was counted, the count field is empty.
  assert.equal(await page.inputValue('#contado'), '');
  assert.match(await texto(page, '.cierre-caja'), /desde las \d{2}:\d{2}[\s\S]*Ventas en efectivo\s+0,00 €\s+Debería haber en el cajón\s+150,00 €/);
  assert.match(await texto(page, '#vista'), /Cierres de hoy[\s\S]*414,00 € · cuadró/);
  const s = await leerCopia(page);
  assert.equal(s.cierres.length, 1);
  assert.deepEqual(s.cierres[0].metodos, { Efectivo: 41350, Tarjeta: 50, Bizum: 0, Online: 0 });

  await page.click('[data-accion="reimprimir-z"]');
  await page.waitForFunction(() => window.__impresos.length === 2);
  assert.equal((await page.evaluate(() => window.__impresos[1].html)), z.html);
  assert.deepEqual(page.errores, []);
});

test('the float is kept as typed euros and moves the expected cash', async () => {
  const page = await paginaQueImprime();
  await page.goto(n.url + '/index.html?captura#/caja');
  await page.locator('#fondo').waitFor();
  assert.equal(await page.inputValue('#fondo'), '150,00');
  await page.fill('#fondo', '200');
  await page.fill('#fondo', 'abc'); // ignored
  await page.reload();
  await page.locator('#fondo').waitFor();
  assert.equal(await page.inputValue('#fondo'), '200,00');
  assert.match(await texto(page, '.cierre-caja'), /Debería haber en el cajón\s+612,50 €/);
  assert.deepEqual(page.errores, []);
});

test('typing the counted cash changes the cash-up in place, both fields kept as typed', async () => {
  const page = await paginaQueImprime();
  await page.goto(n.url + '/index.html?captura#/caja');
  await page.locator('#contado').waitFor();
  const quieto = '#vista .cabeza, #vista .kpis, #vista .metodos, #vista .mini-lista, #fondo, #contado';
  await page.$$eval(quieto, (els) => els.forEach((e) => { e.marcado = true; }));

  // A float typed (saved, nothing drawn) and then the count: the expected
  // cash follows the float at that drawing; the float keeps its typed text.
  await page.fill('#fondo', '200');
  assert.match(await texto(page, '.cierre-caja'), /Debería haber en el cajón\s+562,50 €/);
  await page.click('#contado');
  await page.keyboard.type('612');
  assert.match(await texto(page, '.cierre-caja'), /Debería haber en el cajón\s+612,50 €/);
  assert.match(await texto(page, '.descuadre'), /0,50 €\s+Falta/);
  assert.equal(await page.locator('[data-accion="cerrar-caja"]').isDisabled(), false);
  assert.equal(await page.inputValue('#fondo'), '200');

  // Typed in the middle: the caret stays where the key went.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type(',5');
  assert.equal(await page.inputValue('#contado'), '61,52');
  assert.match(await texto(page, '.descuadre'), /550,98 €\s+Falta/);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('5,5');
  assert.equal(await page.inputValue('#contado'), '615,52');
  assert.match(await texto(page, '.descuadre'), /3,02 €\s+Sobra/);
  assert.equal(await page.locator('#contado').evaluate((el) => [el === document.activeElement, el.selectionStart].join()), 'true,5');

  // Emptied, the difference goes and the button is off again.
  await page.fill('#contado', '');
  assert.equal(await page.locator('.descuadre').count(), 0);
  assert.equal(await page.locator('[data-accion="cerrar-caja"]').isDisabled(), true);
  const marcados = await page.$$eval(quieto, (els) => els.map((e) => e.marcado === true));
  assert.ok(marcados.every(Boolean), 'the rest of the till and both fields are the same elements');

  // The tab drawn again keeps the count being typed as it is.
  await page.fill('#contado', '600');
  await page.click('[data-accion="caja-tab"][data-t="hoy"]');
  assert.equal(await page.locator('#contado').evaluate((el) => el.marcado === true), true);
  assert.equal(await page.inputValue('#contado'), '600');
  assert.match(await texto(page, '.descuadre'), /12,50 €\s+Falta/);
  assert.deepEqual(page.errores, []);
});
