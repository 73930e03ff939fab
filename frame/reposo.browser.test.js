// When the page lets the desktop renew its web process: only after a rest
// without input, with nothing open that a reload would close (unless past
// the ceiling), never while someone is typing, and with every write on disk.
// The load that follows a renewal skips its curtain; any other keeps it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { abrirCafe, cobrarAgua, sinGuia, ventasCafe } from '../data/caja.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

const renovable = (page, reposo, fuerte) => page.evaluate(([r, f]) => window.renovable(r, f), [reposo, fuerte]);

test('the page is renewable only at rest, with nothing open, nobody typing and the sale on disk', async () => {
  const page = await n.pagina();
  await abrirCafe(page, n.url);
  await cobrarAgua(page);
  await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();

  // [situation, rest asked (ms), past the ceiling, answer]
  const casos = [
    ['the ticket of the sale open', 0, false, false],
    ['the ticket open, past the ceiling', 0, true, true],
    ['a press just now', 60_000, true, false],
  ];
  for (const [que, reposo, fuerte, esperado] of casos) assert.equal(await renovable(page, reposo, fuerte), esperado, que);
  // Renewable means on disk: the sale is in the store when it says so.
  assert.equal((await ventasCafe(page)).length, 1);

  await page.keyboard.press('Escape');
  await page.locator('#panel.abierto').waitFor({ state: 'detached' }).catch(() => page.locator('#panel:not(.abierto)').waitFor());
  assert.equal(await renovable(page, 0, false), true, 'nothing open');

  // The palette's search field has the caret: not even past the ceiling.
  await page.keyboard.press('Control+k');
  await page.locator('#paleta:not([hidden]) input').waitFor();
  await page.keyboard.type('agu');
  assert.equal(await renovable(page, 0, false), false, 'palette open');
  assert.equal(await renovable(page, 0, true), false, 'typing in the palette');
});

test('the load after a renewal skips the curtain; a reload of its own keeps it', async () => {
  const page = await n.pagina();
  await sinGuia(page);
  await page.goto(n.url + '/index.html#/cafeteria');
  await page.locator('#entrada:not([hidden]) [data-accion="probar-ejemplo"]').waitFor();
  await page.click('[data-accion="probar-ejemplo"]');
  await page.locator('#vista [data-accion="anadir"][data-n="Agua"]').waitFor();
  await page.locator('#carga').waitFor({ state: 'detached' });

  assert.equal(await renovable(page, 0, false), true);
  await page.reload({ waitUntil: 'domcontentloaded' });
  assert.equal(await page.locator('#carga').count(), 0, 'no curtain after the renewal');
  await page.waitForFunction(() => window.pintada?.() === true, null, { timeout: 10_000 });
  assert.equal(await page.evaluate(() => document.querySelector('#vista').dataset.seccion), 'cafeteria');

  await page.reload({ waitUntil: 'domcontentloaded' });
  assert.equal(await page.locator('#carga').count(), 1, 'the curtain of an ordinary load');
});
