// The command palette's keys and the barcode reader, on the page with its
// modules exposed (window.prueba).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from './arnes.test-helper.js';

const nav = navegadorConArnes();

// Paused clock: the gaps between keys are exactly those that teclear() gives.
const abrir = (hash = '#/hoy', opciones) => abrirPrueba(nav.n, hash, opciones);

// Keys `ms` apart on the page's clock.
async function teclear(page, texto, ms) {
  for (const c of texto) {
    await page.keyboard.press(c);
    await page.clock.runFor(ms);
  }
}

async function intro(page) {
  await page.keyboard.press('Enter');
  await page.clock.runFor(400);
}

// Enter on a scan that moves to another section: the section is drawn (on
// the hash change, a task of its own that a loaded machine may run late)
// before the clock runs on to the checkout's opening, which drawing the
// section would close again.
async function introHastaSeccion(page) {
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === location.hash);
  await page.clock.runFor(400);
}

const panelAbierto = (page) => page.evaluate(() => document.querySelector('#panel').classList.contains('abierto'));
const dentro = (page) => page.evaluate(() => window.prueba.estado.E.dentro.map((p) => p.pulsera));
const paletaVisible = (page) => page.evaluate(() => !document.querySelector('#paleta').hidden);
const resultados = (page) => page.$$eval('#paleta-res .pal-item b', (bs) => bs.map((b) => b.textContent));
const elegido = (page) => page.evaluate(() => Number(document.querySelector('#paleta-res [aria-selected="true"]')?.dataset.i));

test('palette: Ctrl+K opens it on the first eleven, typing searches, keys move and run', async () => {
  const page = await abrir();
  await page.keyboard.press('Control+k');
  assert.ok(await paletaVisible(page));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'paleta-q');
  const r = await resultados(page);
  assert.equal(r.length, 11);
  assert.deepEqual(r.slice(0, 3), ['Nueva entrada', 'Nueva fiesta', 'Cerrar caja']);

  await page.keyboard.type('qqqzz');
  assert.equal(await page.textContent('#paleta-res'), 'Nada con ese nombrePrueba con el teléfono o el número de pulsera');
  await page.keyboard.press('Enter');
  assert.ok(await paletaVisible(page), 'the empty entry cannot run');

  await page.fill('#paleta-q', '');
  await page.keyboard.type('tu web');
  assert.deepEqual(await resultados(page), ['Tu web']);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => location.hash === '#/web');
  assert.equal(await paletaVisible(page), false);

  for (const cerrar of [
    () => page.keyboard.press('Escape'),
    () => page.keyboard.press('Control+K'),
    () => page.mouse.click(5, 890),
  ]) {
    await page.keyboard.press('Control+k');
    assert.ok(await paletaVisible(page));
    await cerrar();
    assert.equal(await paletaVisible(page), false);
  }
  assert.equal(await page.evaluate(() => location.hash), '#/web', 'closing leaves the route');
  assert.deepEqual(page.errores, []);
});

test('palette: more than 30 results show 30 and ↑ on the first selects the 30th', async () => {
  const page = await abrir();
  await page.evaluate(() => {
    const { D } = window.prueba.estado;
    for (let i = 0; i < 40; i++) D.familias.push({ id: 'z' + i, tutor: 'Zuriñe ' + i, tel: '600 000 0' + String(i).padStart(2, '0'), ninos: [] });
  });
  await page.click('.buscar');
  await page.keyboard.type('zurine');
  assert.equal((await resultados(page)).length, 30);
  assert.equal(await elegido(page), 0);
  await page.keyboard.press('ArrowUp');
  assert.equal(await elegido(page), 29);
  await page.keyboard.press('ArrowDown');
  assert.equal(await elegido(page), 0);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await elegido(page), 2);
  await page.keyboard.type(' 1');
  assert.equal(await elegido(page), 0, 'typing goes back to the first result');
  await page.click('#paleta-res .pal-item[data-i="1"]');
  assert.equal(await paletaVisible(page), false);
  await page.waitForFunction(() => location.hash === '#/familias');
  assert.deepEqual(page.errores, []);
});

test('barcode reader: keys 8 ms apart are a scan, 150 ms apart are typing', async () => {
  const page = await abrir('#/hoy', { reloj: true });
  const [num] = await dentro(page);
  await teclear(page, `OB${num}`, 150);
  await intro(page);
  assert.equal(await page.evaluate(() => location.hash), '#/hoy', 'typed by hand: nothing');

  await teclear(page, `ob${num}`, 8);
  await introHastaSeccion(page);
  assert.equal(await page.evaluate(() => location.hash), '#/entradas');
  assert.ok(await panelAbierto(page), 'the checkout opened');

  // Not inside: the digits as read, zeros included; the route stays.
  await page.evaluate(() => { location.hash = '#/caja'; });
  await page.clock.runFor(400);
  await teclear(page, 'OB0999', 8);
  await intro(page);
  assert.ok(await page.evaluate(() => document.querySelector('#aviso').classList.contains('ver')));
  assert.equal(await page.textContent('#aviso'), 'La pulsera #0999 no está dentro');
  assert.equal(await page.evaluate(() => location.hash), '#/caja');
  assert.deepEqual(page.errores, []);
});

test('barcode reader failing: a code typed by hand into a field and confirmed with Enter still opens the checkout', async () => {
  const page = await abrir('#/caja', { reloj: true });
  const [num] = await dentro(page);
  await page.evaluate(() => {
    document.querySelector('#vista').insertAdjacentHTML('afterbegin', '<input id="campo-codigo">');
  });
  await page.click('#campo-codigo');
  await teclear(page, ` ob${num} `, 150);
  await introHastaSeccion(page);
  assert.equal(await page.evaluate(() => location.hash), '#/entradas');
  assert.ok(await panelAbierto(page), 'the checkout opened');
  assert.deepEqual(page.errores, []);
});

test('barcode reader: a scan into the palette closes it; names and text areas are left alone', async () => {
  const page = await abrir('#/mostrador', { reloj: true });
  const [num] = await dentro(page);
  await page.keyboard.press('Control+k');
  await teclear(page, `OB${num}`, 8);
  await intro(page);
  assert.equal(await paletaVisible(page), false);
  assert.equal(await page.inputValue('#paleta-q'), '', 'the field is emptied');
  assert.equal(await page.evaluate(() => location.hash), '#/mostrador', 'the reception screen keeps its route');
  assert.ok(await panelAbierto(page), 'the checkout opened');

  await page.evaluate(() => {
    document.querySelector('#vista').insertAdjacentHTML('afterbegin', '<input id="campo-nombre"><textarea id="campo-notas"></textarea>');
  });
  await page.click('#campo-nombre');
  await teclear(page, 'Jacob2', 150);
  await intro(page);
  assert.equal(await page.inputValue('#campo-nombre'), 'Jacob2');

  await page.click('#campo-notas');
  await teclear(page, `OB${num}`, 8);
  await intro(page);
  assert.equal(await page.inputValue('#campo-notas'), `OB${num}\n`);
  assert.equal(await page.evaluate(() => document.querySelector('#aviso').classList.contains('ver')), false);

  // A field that takes no text (a tick box) does not stop a scan and is left as it was.
  await page.evaluate(() => {
    document.querySelector('#panel').classList.remove('abierto');
    document.querySelector('#vista').insertAdjacentHTML('afterbegin', '<input id="campo-si" type="checkbox" checked>');
  });
  await page.focus('#campo-si');
  await teclear(page, `OB${num}`, 8);
  await intro(page);
  assert.ok(await panelAbierto(page), 'the checkout opened');
  assert.deepEqual(await page.$eval('#campo-si', (c) => [c.checked, c.value]), [true, 'on']);
  assert.deepEqual(page.errores, []);
});

test('Escape closes the palette first, and only then the side panel', async () => {
  const page = await abrir();
  await page.evaluate(() => { const { util } = window.prueba; util.abrirPanel(util.cabPanel('Ficha')); });
  await page.keyboard.press('Control+k');
  await page.keyboard.press('Escape');
  assert.equal(await paletaVisible(page), false);
  assert.ok(await panelAbierto(page), 'the panel stays while the palette took the key');
  await page.keyboard.press('Escape');
  assert.equal(await panelAbierto(page), false);
  assert.deepEqual(page.errores, []);
});

test('function keys pressed faster than the section change: no page error from the skipped transitions', async () => {
  // Without ?captura, so the view transitions run; the demo was chosen before.
  const page = await nav.n.pagina();
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  // Each transition's end is kept, skipped or not, to know when all are over.
  await page.addInitScript(() => {
    const empezar = document.startViewTransition?.bind(document);
    if (!empezar) return;
    window.finTransiciones = [];
    document.startViewTransition = (...a) => {
      const t = empezar(...a);
      window.finTransiciones.push(t.finished.catch(() => {}));
      return t;
    };
  });
  await page.goto(nav.n.url + '/prueba.html#/hoy');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  const transiciones = await page.evaluate(() => typeof document.startViewTransition === 'function');
  for (const k of ['F2', 'F3', 'F4', 'F6', 'F5', 'F2', 'F4', 'F3']) await page.keyboard.press(k);
  // Settled: the section of the last key is drawn and every transition is over.
  await page.waitForFunction(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === location.hash);
  await page.evaluate(() => Promise.all(window.finTransiciones ?? []));
  assert.equal(await page.evaluate(() => location.hash), '#/fiestas');
  assert.ok(transiciones, 'this browser runs view transitions');
  assert.deepEqual(page.errores, []);
});

test('palette on the screen it leads to: a party on another day moves the strip; "Nueva entrada" leaves the new-family form', async () => {
  const page = await abrir('#/fiestas', { reloj: true });
  await page.clock.runFor(400);
  const fiesta = await page.evaluate(() => {
    const { E, V } = window.prueba.estado;
    const f = E.fiestas.find((x) => x.dia !== V.diaFiestas && document.querySelector(`[data-accion="dia"][data-d="${x.dia}"]`));
    return f && { cumple: f.cumple, dia: f.dia };
  });
  assert.ok(fiesta, 'a party on another day of the strip');
  await page.keyboard.press('Control+k');
  await page.keyboard.type('Fiesta de ' + fiesta.cumple);
  await page.keyboard.press('Enter');
  await page.clock.runFor(400);
  assert.equal(await page.getAttribute(`[data-accion="dia"][data-d="${fiesta.dia}"]`, 'aria-pressed'), 'true');

  await page.evaluate(() => { location.hash = '#/entradas'; });
  await page.clock.runFor(400);
  await page.click('[data-accion="nueva-familia"]');
  assert.ok(await page.$('#nf-tutor'));
  await page.keyboard.press('Control+k');
  await page.keyboard.type('Nueva entrada');
  await page.keyboard.press('Enter');
  await page.clock.runFor(400);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q-fam');
  assert.equal(await page.$('#nf-tutor'), null);
  assert.deepEqual(page.errores, []);
});
