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
  assert.match(texto, /2 productos nuevos/);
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
  const soltar = (destino) => page.evaluate(({ csv, sel }) => {
    const dt = new DataTransfer();
    dt.items.add(new File([csv], 'productos.csv', { type: 'text/csv' }));
    const z = document.querySelector(sel);
    z.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
    const encima = z.classList.contains('encima');
    z.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return encima;
  }, { csv: CSV, sel: destino });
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

// The Fiestas screen's header count and the cards of one day, as the staff see them.
async function fiestasEnPantalla(page, dia) {
  await page.evaluate(() => { location.hash = '#/fiestas'; });
  const cabeza = page.locator('#vista .cabeza', { hasText: 'cumpleaños apuntados' });
  await cabeza.waitFor();
  const total = Number(/(\d+) cumpleaños apuntados/.exec(await cabeza.innerText())[1]);
  await page.locator(`#vista [data-accion="dia"][data-d="${dia}"]`).click();
  await page.locator(`#vista [data-accion="dia"][data-d="${dia}"][aria-pressed="true"]`).waitFor();
  const tarjetas = await page.locator('#vista .fiesta h3').allInnerTexts();
  return { total, tarjetas };
}

async function pegar(page, texto) {
  await page.evaluate(() => { location.hash = '#/ajustes'; });
  await page.locator('#vista [data-accion="importar"]').click();
  await page.locator('#imp-texto').fill(texto);
  await page.locator('[data-accion="imp-pegado"]').click();
  await page.locator('#panel [data-imp="tipo"]').waitFor();
}

test('imported parties show on the Fiestas screen, stay after a reload, and undo takes exactly their batch', async () => {
  const page = await abrir();
  await page.locator('#panel [data-accion="cerrar-panel"]').click();
  const antes = await fiestasEnPantalla(page, '2026-12-20');
  assert.deepEqual(antes.tarjetas, []);

  // Batch A: two parties; batch B: one.
  await pegar(page, 'Fecha;Hora;Cumpleañero;Invitados\n20/12/2026;17:00;Lúa;12\n21/12/2026;18:00;Brais;8\n');
  assert.match(await page.locator('#panel').innerText(), /2 fiestas nuevas/);
  await page.locator('[data-accion="imp-guardar"]').click();
  assert.match(await page.locator('#aviso').innerText(), /^2 fiestas importadas\./);
  await pegar(page, 'Fecha;Hora;Cumpleañero;Invitados\n27/12/2026;17:30;Noa;15\n20/12/2026;17:00;Lua;12\n');
  // The party of batch A is the park's now.
  assert.match(await page.locator('#panel').innerText(), /1 fiesta nueva\s*1 ya estaba/);
  await page.locator('[data-accion="imp-guardar"]').click();
  assert.match(await page.locator('#aviso').innerText(), /^1 fiesta importada\./);

  const despues = await fiestasEnPantalla(page, '2026-12-20');
  assert.equal(despues.total, antes.total + 3);
  assert.deepEqual(despues.tarjetas, ['Lúa']);
  assert.match(await guardado(page, /Lúa[\s\S]*Noa|Noa[\s\S]*Lúa/), /"Brais"/);

  // The card lists B then A; undo A.
  await page.evaluate(() => { location.hash = '#/ajustes'; });
  const botones = page.locator('#vista [data-accion="imp-deshacer"]');
  await botones.nth(1).waitFor();
  const [idB, idA] = await Promise.all([botones.nth(0).getAttribute('data-id'), botones.nth(1).getAttribute('data-id')]);
  assert.notEqual(idA, idB);
  await botones.nth(1).click();
  assert.equal(await page.locator('#aviso').innerText(), 'Importación deshecha');
  assert.deepEqual(await page.locator('#vista [data-accion="imp-deshacer"]').evaluateAll((l) => l.map((b) => b.dataset.id)), [idB]);

  const tras = await fiestasEnPantalla(page, '2026-12-20');
  assert.equal(tras.total, antes.total + 1);
  assert.deepEqual(tras.tarjetas, []);
  const enDisco = JSON.parse(await guardado(page, /^(?![\s\S]*"Brais")/));
  assert.deepEqual(enDisco.fiestas.filter((f) => f.importacion).map((f) => [f.cumple, f.importacion]), [['Noa', idB]]);

  // After a reload the park has batch B and nothing of batch A.
  await page.reload();
  await page.locator('#vista .cabeza h1').waitFor();
  const recargada = await fiestasEnPantalla(page, '2026-12-27');
  assert.equal(recargada.total, antes.total + 1);
  assert.deepEqual(recargada.tarjetas, ['Noa']);
  assert.deepEqual((await fiestasEnPantalla(page, '2026-12-20')).tarjetas, []);
  assert.deepEqual(page.errores, []);
});
