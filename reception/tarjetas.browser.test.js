// A full park's wristband cards: the browser draws the cards out of sight
// only when they are scrolled near, yet every card is in the list from the
// start. The last of 150 shows its child, clock and price once scrolled to,
// opens its checkout, and is found by the palette before anyone scrolls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from '../frame/arnes.test-helper.js';

const nav = navegadorConArnes();

test('150 cards: all in the list; the last, out of sight, is found by the palette and drawn whole when scrolled to', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.evaluate(() => {
    const { estado, rutas } = window.prueba;
    const fams = estado.D.familias;
    const ahora = Date.now();
    estado.E.dentro = Array.from({ length: 150 }, (_, i) => ({
      pulsera: 1001 + i, familia: fams[i % fams.length].id, nino: `Úrsula ${1001 + i}`,
      entrada: ahora - (i % 170) * 60000, consumo: [], avisoWa: false,
    }));
    rutas.repintar();
  });
  const tarjetas = page.locator('#vista .pulseras > .pulsera');
  assert.equal(await tarjetas.count(), 150);
  assert.match(await page.locator('#vista .cabeza p').innerText(), /^150 niños dentro/);
  const ultima = tarjetas.last();
  const num = await ultima.getAttribute('data-pulsera');
  const nombre = `Úrsula ${num}`;
  assert.ok(await ultima.evaluate((el) => el.getBoundingClientRect().top > innerHeight), 'the last card starts out of sight');

  // Found before it was ever drawn.
  await page.keyboard.press('Control+k');
  await page.keyboard.type(nombre);
  await page.locator('#paleta-res', { hasText: nombre }).waitFor();
  await page.keyboard.press('Escape');

  await ultima.scrollIntoViewIfNeeded();
  await page.waitForFunction(() => {
    const el = document.querySelector('#vista .pulseras > .pulsera:last-child');
    const r = el.getBoundingClientRect();
    return r.top < innerHeight && r.bottom > 0 && el.querySelector('[data-reloj]').textContent !== '';
  });
  const texto = await ultima.innerText();
  assert.match(texto, new RegExp(nombre));
  assert.match(texto, new RegExp(num));
  assert.match(texto, /€/, 'its price');
  const caja = await ultima.boundingBox();
  const primera = await tarjetas.first().boundingBox();
  assert.ok(caja.height >= primera.height * 0.8, `drawn whole: ${caja.height} px against ${primera.height} px`);

  await ultima.click();
  await page.locator('#panel.abierto', { hasText: nombre }).waitFor();
  assert.deepEqual(page.errores, []);
});
