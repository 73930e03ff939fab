// The one-second clock updates stays in place, and repintar keeps the caret.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from './arnes.test-helper.js';

const nav = navegadorConArnes();

test('a stay moving into the waiting state recolours its card and the badge, without redrawing', async () => {
  // The weekday tariff: 5 courtesy minutes, steps at 60 and 120.
  const page = await abrirPrueba(nav.n, '#/hoy', { reloj: true });
  await page.evaluate(() => {
    const { estado, rutas, registro } = window.prueba;
    const { E } = estado;
    E.dentro = [{ pulsera: 5, familia: 'nadie', nino: 'Ada', entrada: Date.now() - 53 * 60000, consumo: [] }];
    registro.VISTAS.set('hoy', () => '<div class="pulsera estado-bien" data-pulsera="5"><b data-reloj="5"></b>'
      + '<span data-precio="5"></span><i data-barra="5"></i></div><input id="a-medias">');
    rutas.pintar();
  });
  const ver = () => page.evaluate(() => ({
    clase: document.querySelector('.pulsera').className,
    reloj: document.querySelector('[data-reloj]').textContent,
    precio: document.querySelector('[data-precio]').textContent,
    barra: document.querySelector('[data-barra]').style.getPropertyValue('--v'),
    chapa: document.querySelector('#menu a[href="#/entradas"] .chapa')?.textContent ?? '',
  }));
  let v = await ver();
  assert.equal(v.clase, 'pulsera estado-bien');
  assert.equal(v.reloj, '0:53:00');
  assert.equal(v.precio, '5,50 € · sube en 12 min');
  assert.equal(v.chapa, '');
  await page.fill('#a-medias', 'medio escrito');
  await page.evaluate(() => { window.campo = document.querySelector('#a-medias'); });

  await page.clock.runFor(7 * 60000 + 1000);
  v = await ver();
  assert.equal(v.clase, 'pulsera estado-espera');
  assert.equal(v.precio, '5,50 € · sube en 5 min');
  assert.equal(v.chapa, '1');
  assert.ok(await page.evaluate(() => window.campo === document.querySelector('#a-medias')), 'the view was not rebuilt');
  assert.equal(await page.inputValue('#a-medias'), 'medio escrito');

  // Past the last step plus the courtesy minutes: extra time, bar full.
  await page.clock.runFor(66 * 60000);
  v = await ver();
  assert.equal(v.clase, 'pulsera estado-mal');
  assert.match(v.precio, / · tiempo extra$/);
  assert.equal(v.barra, '1');
  assert.deepEqual(page.errores, []);
});

test('typing in a search that redraws the view keeps the focus and the caret', async () => {
  const page = await abrirPrueba(nav.n);
  await page.evaluate(() => {
    const { estado, rutas, util, registro } = window.prueba;
    window.dibujos = 0;
    registro.VISTAS.set('hoy', () => { window.dibujos++; return `<input id="q-familias" value="${util.esc(estado.V.qFamilias)}">`; });
    rutas.pintar();
  });
  await page.click('#q-familias');
  await page.keyboard.type('mara');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('ti');
  assert.equal(await page.inputValue('#q-familias'), 'matira');
  assert.equal(await page.evaluate(() => window.prueba.estado.V.qFamilias), 'matira');
  assert.ok(await page.evaluate(() => window.dibujos) >= 7, 'each keystroke redrew the view');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q-familias');
  assert.equal(await page.evaluate(() => document.activeElement.selectionStart), 4);
  assert.deepEqual(page.errores, []);
});

test('a second toast replaces the first and gets its own 2.6 s', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy', { reloj: true });
  const aviso = () => page.evaluate(() => [document.querySelector('#aviso').classList.contains('ver'), document.querySelector('#aviso').textContent]);
  await page.evaluate(() => window.prueba.util.avisar('uno'));
  await page.clock.runFor(1000);
  await page.evaluate(() => window.prueba.util.avisar('dos'));
  await page.clock.runFor(2000);
  assert.deepEqual(await aviso(), [true, 'dos'], 'the first timer does not hide the second');
  await page.clock.runFor(700);
  assert.deepEqual(await aviso(), [false, 'dos']);
  assert.deepEqual(page.errores, []);
});
