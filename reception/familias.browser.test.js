// The families table of a large park draws its first rows and adds the rest
// as the view scrolls, in order, keeping the rows already drawn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from '../frame/arnes.test-helper.js';

const nav = navegadorConArnes();

test('scrolling to the end brings every family in, in order, without redrawing the rows drawn', async () => {
  const page = await abrirPrueba(nav.n, '#/familias');
  await page.locator('#q-familias').waitFor();
  const total = await page.evaluate(() => {
    const { estado, rutas } = window.prueba;
    for (let i = 0; i < 600; i++) estado.D.familias.push({ id: `g${i}`, tutor: `Familia ${i}`, tel: '', ninos: [], visitas: 1, ultima: 'hoy' });
    rutas.pintar();
    window.primera = document.querySelector('#vista tr.fila');
    return estado.D.familias.length;
  });
  const filas = () => page.locator('#vista tr.fila').count();
  assert.ok(await filas() < total, 'not every row at first');
  for (let i = 0; i < 20 && await filas() < total; i++) {
    await page.locator('#vista').press('End');
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  }
  const r = await page.evaluate(() => ({
    ids: [...document.querySelectorAll('#vista tr.fila')].map((f) => f.dataset.f),
    esperados: window.prueba.estado.D.familias.map((f) => f.id),
    misma: window.primera === document.querySelector('#vista tr.fila'),
    marca: document.querySelectorAll('#vista .mas-filas').length,
  }));
  assert.deepEqual(r.ids, r.esperados);
  assert.equal(r.misma, true);
  assert.equal(r.marca, 0);
  assert.deepEqual(page.errores, []);
});
