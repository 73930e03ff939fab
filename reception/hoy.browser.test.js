// The program opens on the dashboard, drawn in full on the demo park; the
// reception screen keeps the route when a wristband is read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { pausarReloj } from '../frame/arnes.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// Wednesday 16 December 2026, 17:00 in Madrid (paused: only runFor moves it).
async function abrir(hash = '') {
  const page = await n.pagina();
  await pausarReloj(page);
  await page.goto(`${n.url}/index.html?captura${hash}`);
  await page.locator('#vista .cabeza h1').waitFor();
  return page;
}

const texto = (page, sel) => page.locator(sel).first().innerText();

test('the program opens on a full dashboard', async () => {
  const page = await abrir();
  assert.equal(await page.evaluate(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href')), '#/hoy');
  assert.match(await texto(page, '#vista h1'), /^Buenas tardes, Marta$/);
  assert.match(await texto(page, '#vista .cabeza p'), /^miércoles, 16 de diciembre · Rora Vadora$/);
  // Álex (#30) entered 126 minutes ago: extra time under the weekday tariff.
  assert.match(await texto(page, '.aviso-precio'), /Álex \(#30\) lleva 2 h 6 min: ya está en tiempo extra/);
  assert.equal(await page.locator('.kpis > .tarjeta').count(), 4);
  assert.match(await texto(page, '.kpis'), /Dentro ahora\s+17 %\s+10\s*\/60 niños\s+50 plazas libres · aforo seguro/);
  assert.match(await texto(page, '.kpis'), /Caja de hoy\s+1284,50 €\s+▲ 18 % que el sábado pasado/);
  assert.match(await texto(page, '.kpis'), /Fiestas hoy[\s\S]*3\s+32 invitados por llegar\s+Próxima: Hugo y Leo a las 17:00/);
  assert.equal(await page.locator('.lt-sala').count(), 3);
  assert.equal(await page.locator('.lt-bloque').count(), 3);
  assert.equal(await page.locator('.barras > div').count(), 9);
  assert.equal(await page.locator('.rejilla-hoy [data-reloj]').count(), 6);
  // The clock filled the live figures right after drawing.
  assert.match(await page.locator('.rejilla-hoy [data-reloj]').first().innerText(), /^2:06:0\d$/);
  // Bars and blocks get their size from the style sheet through custom properties.
  const alto = await page.locator('.barras .pico i').evaluate((el) => el.getBoundingClientRect().height);
  assert.ok(alto > 50, `tallest bar ${alto}px`);
  const bloque = await page.locator('.lt-bloque[data-id="c2"]').evaluate((el) => {
    const p = el.parentElement.getBoundingClientRect();
    const b = el.getBoundingClientRect();
    return [(b.left - p.left) / p.width, b.width / p.width];
  });
  assert.ok(Math.abs(bloque[0] - 7.5 / 11) < 0.01 && Math.abs(bloque[1] - 2.5 / 11) < 0.01, String(bloque));

  await page.click('.lt-bloque[data-id="c2"]');
  await page.locator('#panel.abierto').waitFor();
  assert.match(await texto(page, '#panel h2'), /Olivia/);
  assert.deepEqual(page.errores, []);
});

test('a wristband read on the reception screen opens its checkout there', async () => {
  const page = await abrir('#/mostrador');
  assert.match(await texto(page, '#vista'), /Recepción[\s\S]*Llega una fiesta\s+2 hoy · Hugo y Leo a las 17:00/);
  assert.match(await page.locator('.mo-dentro > button').first().getAttribute('class'), /estado-mal/);
  await page.evaluate(() => {
    for (const key of [...'OB30', 'Enter']) document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  });
  await page.clock.runFor(200);
  await page.locator('#panel.abierto').waitFor();
  assert.equal(await page.evaluate(() => location.hash), '#/mostrador');
  assert.match(await texto(page, '#panel'), /Álex/);
  assert.deepEqual(page.errores, []);
});
