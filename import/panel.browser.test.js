// The import panel in Chromium on the demo park: a CSV dropped on the zone
// and another chosen through the file field, previewed, imported and undone
// from the settings card.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerCopia } from '../data/copia.test-helper.js';

const INICIO = new Date('2026-12-16T17:00:00+01:00');
const CSV = 'Artículo;PVP;% IVA;Stock\nZumo de pera <b>x</b>;2,50;10;12\nBatido de fresa;3;10;\nSin precio;gratis;10;\n';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

async function abrir() {
  const page = await n.pagina();
  // Without ?captura the program asks for an account first: the demo was chosen before.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.clock.install({ time: INICIO });
  await page.goto(`${n.url}/index.html#/ajustes`);
  await page.locator('#vista .cabeza h1').waitFor();
  await page.locator('[data-accion="importar"]').click();
  await page.locator('#panel .imp-zona').waitFor();
  return page;
}

// The day as the device's store holds it, once the save under way has landed.
async function guardado(page, esperado) {
  let texto = '';
  for (let i = 0; i < 50; i++) {
    texto = JSON.stringify(await leerCopia(page));
    if (esperado.test(texto)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return texto;
}

async function previaYDeshacer(page) {
  await page.locator('#panel [data-imp="tipo"]').waitFor();
  assert.equal(await page.locator('#panel [data-imp="tipo"]').inputValue(), 'productos');
  const texto = await page.locator('#panel').innerText();
  assert.match(texto, /2 productos nuevas/);
  assert.match(texto, /Fila 4: Precio que no se entiende: «gratis»/);
  assert.match(texto, /Zumo de pera <b>x<\/b>/);
  assert.equal(await page.locator('#panel b', { hasText: /^x$/ }).count(), 0);

  await page.locator('[data-accion="imp-guardar"]').click();
  assert.match(await page.locator('#aviso').innerText(), /^2 productos importados\./);
  assert.match(await guardado(page, /Batido de fresa/), /Batido de fresa/);

  const deshacer = page.locator('#vista [data-accion="imp-deshacer"]');
  assert.equal(await deshacer.count(), 1);
  await deshacer.click();
  assert.equal(await page.locator('#aviso').innerText(), 'Importación deshecha');
  assert.equal(await page.locator('#vista [data-accion="imp-deshacer"]').count(), 0);
  assert.doesNotMatch(await guardado(page, /^(?![\s\S]*Batido de fresa)/), /Batido de fresa/);
}

test('a CSV dropped on the zone is previewed, imported and undone', async () => {
  const page = await abrir();
  // Dropping elsewhere on the page starts nothing.
  const soltar = (sel) => page.evaluate(({ csv, sel }) => {
    const dt = new DataTransfer();
    dt.items.add(new File([csv], 'productos.csv', { type: 'text/csv' }));
    const z = document.querySelector(sel);
    z.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
    const encima = z.classList.contains('encima');
    z.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return encima;
  }, { csv: CSV, sel });
  await soltar('#vista .cabeza h1');
  assert.equal(await page.locator('#panel [data-imp="tipo"]').count(), 0);
  assert.equal(await soltar('#panel .imp-zona'), true);
  assert.equal(await page.locator('#panel .imp-zona.encima').count(), 0);
  await previaYDeshacer(page);
  assert.deepEqual(page.errores, []);
});

test('a CSV chosen through the file field is previewed, imported and undone', async () => {
  const page = await abrir();
  await page.locator('#imp-archivo').setInputFiles({ name: 'productos.csv', mimeType: 'text/csv', buffer: Buffer.from(CSV) });
  await previaYDeshacer(page);
  assert.deepEqual(page.errores, []);
});
