// Start-up of the real page: demo mode, the loading curtain, the theme, the
// routes and the function keys.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerCopia } from '../data/copia.test-helper.js';
import { pausarReloj } from './arnes.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

const hoy = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

test('a first start shows the login overlay; trying the demo enters it with the park in the frame', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html');
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  assert.deepEqual(await page.evaluate(() => [
    document.querySelector('.bt-estado').dataset.estado, document.querySelector('.bt-estado').textContent,
  ]), ['gris', 'Sin sesión · entra o prueba el ejemplo']);
  assert.equal(await page.evaluate(() => localStorage.getItem('ostrel-brin:datos:v1')), null, 'nothing saved without a mode');
  await page.click('[data-accion="probar-ejemplo"]');
  await page.waitForSelector('#menu a');
  assert.equal(await page.isHidden('#entrada'), true);
  const r = await page.evaluate(() => ({
    menu: [...document.querySelectorAll('#menu a')].map((a) => a.getAttribute('href')),
    parque: document.querySelector('#bt-parque').textContent,
    lat: document.querySelector('#lat-nombre').textContent,
    detalle: document.querySelector('#lat-detalle').textContent,
    persona: document.querySelector('#lat-persona').textContent,
    sello: document.querySelector('.lat-sello').textContent,
    modo: localStorage.getItem('ostrel-brin:modo'),
    web: document.documentElement.classList.contains('en-web'),
    vista: !!document.querySelector('#vista .cabeza'),
  }));
  assert.equal(r.menu.length, 10);
  assert.equal(r.menu[0], '#/hoy');
  assert.ok(r.parque.length > 0);
  assert.equal(r.lat, r.parque);
  assert.equal(r.detalle, 'Caja 1 · modo ejemplo');
  assert.match(r.persona, /^(Turno de .+|Sesión abierta)$/);
  assert.match(r.sello, /^[A-ZÁÉÍÓÚÑ]{1,2}$/);
  assert.equal(r.modo, 'ejemplo');
  assert.ok(r.web, 'a browser gets en-web');
  assert.ok(r.vista, 'the start section is drawn');
  let guardado = null;
  for (let i = 0; i < 50 && !guardado; i++) {
    guardado = await leerCopia(page);
    if (!guardado) await new Promise((ok) => setTimeout(ok, 100));
  }
  assert.equal(guardado?.dia, hoy(), 'the day is stored on entering');
  assert.deepEqual(page.errores, []);
});

test('the curtain counts up over 1.9 s and lifts once, by 2.5 s without frames', async () => {
  // Paused, so only runFor moves the page's time, however slow the machine.
  const T0 = new Date('2026-12-16T10:00:00+01:00');
  const page = await n.pagina();
  await pausarReloj(page, T0);
  await page.goto(n.url + '/index.html');
  await page.clock.runFor(1000);
  const p = Number(await page.textContent('#carga-p'));
  assert.ok(p >= 80 && p <= 95, `eased progress at 1 s: ${p}`);
  assert.equal(await page.$eval('#carga', (c) => c.classList.contains('fuera')), false);
  await page.clock.runFor(1200);
  assert.equal(await page.$eval('#carga', (c) => c.classList.contains('fuera')), true);
  assert.equal(await page.textContent('#carga-p'), '100');
  await page.clock.runFor(1000);
  assert.equal(await page.$('#carga'), null);

  // A minimised window draws no frames.
  const quieta = await n.pagina();
  await pausarReloj(quieta, T0);
  await quieta.addInitScript(() => { window.requestAnimationFrame = () => 0; });
  await quieta.goto(n.url + '/index.html');
  await quieta.clock.runFor(2400);
  assert.equal(await quieta.$eval('#carga', (c) => c.classList.contains('fuera')), false);
  await quieta.clock.runFor(200);
  assert.equal(await quieta.$eval('#carga', (c) => c.classList.contains('fuera')), true);
  assert.deepEqual([...page.errores, ...quieta.errores], []);
});

test('with captura there is no curtain and the demo starts at once', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html?captura');
  await page.waitForSelector('#menu a');
  assert.equal(await page.$('#carga'), null);
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains('captura')));
  assert.deepEqual(page.errores, []);
});

test('the theme switches and is kept across a reload', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html?captura');
  const tema = () => page.evaluate(() => [document.documentElement.dataset.tema, document.querySelector('#tema-txt').textContent]);
  assert.deepEqual(await tema(), ['noche', 'Modo día']);
  await page.click('#tema');
  assert.deepEqual(await tema(), ['dia', 'Modo noche']);
  await page.reload();
  await page.waitForSelector('#menu a');
  assert.deepEqual(await tema(), ['dia', 'Modo noche']);
  assert.equal(await page.getAttribute('#tema', 'title'), 'Cambiar a modo día');
  await page.click('#tema');
  assert.deepEqual(await tema(), ['noche', 'Modo día']);
  assert.deepEqual(page.errores, []);
});

const titulo = (page) => page.evaluate(() => document.querySelector('#vista h1')?.textContent ?? null);

test('routes: further segments, unknown names and the start section', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html?captura#/hoy');
  await page.waitForSelector('#menu a');
  const deHoy = await titulo(page);
  const casos = [
    ['#/cafeteria/mesa/2', '#/cafeteria'],
    ['#/constructor', null],
    ['#/__proto__', null],
    ['#/familias', '#/familias'],
  ];
  for (const [hash, menu] of casos) {
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForFunction((m) => (document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') ?? null) === m, menu);
    if (!menu) assert.equal(await titulo(page), deHoy, `${hash} draws Hoy`);
  }
  assert.deepEqual(page.errores, []);
});

test('function keys change the section, also from inside a field', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html?captura#/hoy');
  await page.waitForSelector('#menu a');
  const casos = [['F5', '#/familias'], ['F10', '#/mostrador'], ['F9', '#/cocina'], ['F2', '#/entradas'], ['F1', '#/hoy']];
  for (const [tecla, hash] of casos) {
    await page.keyboard.press(tecla);
    await page.waitForFunction((h) => location.hash === h, hash);
    await page.waitForFunction((h) => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === h, hash);
  }
  await page.evaluate(() => {
    const campo = document.createElement('input');
    campo.id = 'prueba-campo';
    document.querySelector('#vista').prepend(campo);
    campo.focus();
  });
  await page.keyboard.press('F6');
  await page.waitForFunction(() => location.hash === '#/caja');
  assert.deepEqual(page.errores, []);
});

test('a kitchen member sees only the kitchen, whatever the address says', async () => {
  const page = await n.pagina();
  await page.addInitScript((dia) => {
    if (localStorage.getItem('ostrel-brin:datos:v1')) return;
    localStorage.setItem('ostrel-brin:datos:v1', JSON.stringify({
      dia, equipo: [{ id: 'e1', nombre: 'Ane', papel: 'duena', pin: 'x' }, { id: 'e2', nombre: 'Koldo', papel: 'cocina', pin: 'y' }],
    }));
    localStorage.setItem('ostrel-brin:turno:ejemplo', 'e2');
  }, hoy());
  await page.goto(n.url + '/index.html?captura#/cocina');
  await page.waitForSelector('#menu a');
  const deCocina = await titulo(page);
  await page.evaluate(() => { location.hash = '#/caja'; });
  // The address is put back to the section drawn, which the menu marks.
  await page.waitForFunction(() => location.hash === '#/cocina'
    && document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === '#/cocina');
  assert.equal(await titulo(page), deCocina);
  assert.deepEqual(await page.$$eval('#menu a', (as) => as.map((a) => a.textContent.replace(/F\d+$/, ''))), ['Cocina']);

  // F6 (Caja) moves nobody, and the browser's own use of the key is cancelled.
  await page.evaluate(() => {
    location.hash = '#/cocina';
    document.addEventListener('keydown', (e) => { window.cancelada = e.defaultPrevented; });
  });
  await page.waitForFunction(() => document.querySelector('#menu a[aria-current]'));
  await page.keyboard.press('F6');
  assert.equal(await page.evaluate(() => location.hash), '#/cocina');
  assert.equal(await page.evaluate(() => window.cancelada), true);
  assert.equal(await page.textContent('#lat-persona'), 'Turno de Koldo');
  assert.equal(await page.textContent('#lat-detalle'), 'Cocina · cambiar de turno');
  assert.deepEqual(page.errores, []);
});
