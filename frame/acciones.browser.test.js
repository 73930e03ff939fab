// The save after each step of input on the browser's real storage: it waits
// for the page to draw, it is written by itself, and a step that fails right
// after another drops only its own changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { navegadorConArnes } from './arnes.test-helper.js';
import { leerCopia } from '../data/copia.test-helper.js';

const h = navegadorConArnes();

async function abrir() {
  const page = await h.n.pagina();
  await page.goto(h.n.url + '/prueba.html?captura#/caja');
  await page.waitForFunction(() => window.prueba && document.querySelector('#contado'));
  await page.evaluate(() => {
    const { registro, estado } = window.prueba;
    registro.ACCIONES.set('prueba-fondo', (d) => { estado.E.fondo = Number(d.c); });
    registro.ACCIONES.set('prueba-rompe', () => { estado.E.webColor = '#123456'; throw new Error('roto'); });
  });
  return page;
}

// Waits until the stored day satisfies `si`, and returns it.
async function guardadoQue(page, si) {
  for (let i = 0; i < 100; i++) {
    const c = await leerCopia(page);
    if (c && si(c)) return c;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error('el día guardado no llegó a ' + si);
}

test('an action is saved by itself once the page has drawn', async () => {
  const page = await abrir();
  await page.evaluate(() => window.prueba.acciones.ejecutar('prueba-fondo', { c: '4321' }));
  const c = await guardadoQue(page, (x) => x.fondo === 4321);
  assert.equal(c.fondo, 4321);
  assert.deepEqual(page.errores, []);
});

test('a step that fails right after another keeps the other\'s save and drops its own', async () => {
  const page = await abrir();
  const color = (await leerCopia(page))?.webColor;
  // Both in one task: the first one's save is still waiting when the second runs.
  await page.evaluate(() => {
    const { ejecutar } = window.prueba.acciones;
    ejecutar('prueba-fondo', { c: '12345' });
    ejecutar('prueba-rompe');
  });
  const c = await guardadoQue(page, (x) => x.fondo === 12345);
  assert.equal(c.webColor, color);
  assert.notEqual(c.webColor, '#123456');
  assert.equal(await page.locator('#aviso').innerText(), 'No se ha podido completar la acción');
});
