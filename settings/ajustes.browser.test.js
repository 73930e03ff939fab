// Settings, staff and the guided tour in Chromium on the demo park: the owner
// changes a tariff and the children's prices follow, a second member takes
// the shift with a PIN, and the tour's keys, steps and stored choice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { cambiarCopia } from '../data/copia.test-helper.js';

// Wednesday 16 December 2026, 17:00 in Madrid: the weekday tariff.
const INICIO = new Date('2026-12-16T17:00:00+01:00');

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// `pausado`: only runFor moves the page's time, however slow the machine.
async function abrir(ruta, { pausado = false, ...opciones } = {}, consulta = '') {
  const page = await n.pagina(opciones);
  // Without ?captura the program asks for an account first: the demo was chosen before.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  // Paused, the clock is put well before the pause, so that however long the
  // machine takes between the two calls the pause is never in its past. No
  // page runs in between.
  await page.clock.install({ time: pausado ? new Date(INICIO.getTime() - 600_000) : INICIO });
  if (pausado) await page.clock.pauseAt(new Date(INICIO.getTime() + 2000));
  await page.goto(`${n.url}/index.html${consulta}#/${ruta}`);
  await page.locator('#vista .cabeza h1').waitFor();
  return page;
}

const texto = (page, sel) => page.locator(sel).first().innerText();
const guardado = (page, clave) => page.evaluate((k) => localStorage.getItem(k), clave);

test('the owner changes the weekday tariff and the prices of the children inside follow', async () => {
  const page = await abrir('ajustes');
  await page.locator('[data-accion="tarifa-edit"][data-k="laborable"]').click();
  assert.equal(await page.locator('[data-accion="tarifa-edit"][aria-pressed="true"]').innerText(), 'Tarde de diario');
  assert.equal(await texto(page, '#sim-precio'), '9,00 €');

  const precio = page.locator('#tar-0-precio');
  assert.equal(await precio.inputValue(), '5,50');
  await precio.fill('7');
  // The simulator follows at once; leaving the field stores it.
  await page.locator('#sim').fill('30');
  assert.equal(await texto(page, '#sim-dur'), '30 min');
  assert.equal(await texto(page, '#sim-precio'), '7,00 €');
  await precio.press('Tab');
  await page.locator('#tar-1-precio').fill('10,5');
  await page.locator('#tar-1-precio').press('Tab');
  // A step ending before the one above it is refused and the field shows what is stored.
  await page.locator('#tar-1-hasta').fill('45');
  await page.locator('#tar-1-hasta').press('Tab');
  assert.equal(await texto(page, '#aviso'), 'Cada tramo tiene que llegar a más minutos que el anterior');
  assert.equal(await page.locator('#tar-1-hasta').inputValue(), '120');
  assert.equal(page.errores.length, 0, page.errores.join('\n'));

  await page.keyboard.press('F2');
  await page.locator('.pulseras').waitFor();
  await page.clock.runFor(1000);
  // Cards are laid out once the browser has seen which are in view: their
  // rendered text is empty until then.
  const pintados = () => [...document.querySelectorAll('[data-precio]')].every((e) => e.innerText !== '');
  await page.waitForFunction(pintados);
  const precios = await page.locator('[data-precio]').allInnerTexts();
  assert.equal(precios.filter((p) => p.startsWith('7,00 €')).length, 5, precios.join(' | '));
  assert.equal(precios.filter((p) => p.startsWith('10,50 €')).length, 4, precios.join(' | '));
  assert.equal(precios.filter((p) => /^5,50 €|^9,00 €/.test(p)).length, 0, precios.join(' | '));

  // Kept over a reload, as the demo keeps everything.
  await page.reload();
  await page.locator('[data-precio]').first().waitFor();
  await page.waitForFunction(pintados);
  assert.equal((await page.locator('[data-precio]').allInnerTexts()).filter((p) => p.startsWith('7,00 €')).length, 5);
});

test('a second member takes the shift with a PIN, and keeps it over a restart', async () => {
  const page = await abrir('ajustes');
  const anadir = async (nombre, papel, pin) => {
    await page.locator('#eq-nombre').fill(nombre);
    await page.locator('#eq-papel').selectOption(papel);
    await page.locator('#eq-pin').fill(pin);
    await page.locator('[data-accion="equipo-nuevo"]').click();
  };
  // The fingerprint takes a moment: each result is waited for.
  const avisa = (t) => page.waitForFunction((x) => document.querySelector('#aviso').textContent === x, t);
  await anadir('Iván', 'caja', '5678');
  await avisa('El primero tiene que ser «Dueña o encargado» (para poder entrar en Ajustes)');
  await anadir('Marta', 'duena', '1234');
  await avisa('Marta ya está en el equipo');
  assert.equal(await texto(page, '#lat-persona'), 'Turno de Marta');
  await anadir('Iván', 'caja', '5678');
  await avisa('Iván ya está en el equipo');
  assert.equal(await page.locator('#turno').isHidden(), true);

  await page.locator('.lat-turno').click();
  const capa = page.locator('#turno');
  await capa.waitFor();
  assert.match(await capa.innerText(), /¿Quién está en la caja\?[\s\S]*Toca tu nombre y escribe tu PIN\./);
  // Behind the overlay the keys do not move the program.
  await page.keyboard.press('F1');
  assert.equal(await page.evaluate(() => location.hash), '#/ajustes');

  await capa.locator('[data-accion="turno-elegir"]', { hasText: 'Iván' }).click();
  for (const k of ['5', '6', '7', '9']) await page.keyboard.press(k);
  await page.waitForFunction(() => document.querySelector('#turno .mal').textContent === 'PIN incorrecto');
  await capa.locator('[data-accion="pin"][data-k="5"]').click();
  await page.keyboard.press('6');
  await page.keyboard.press('9');
  await page.keyboard.press('Backspace');
  assert.equal(await capa.locator('.pin-puntos i.lleno').count(), 2);
  await page.keyboard.press('7');
  await page.keyboard.press('8');
  await capa.waitFor({ state: 'hidden' });
  assert.equal(await texto(page, '#aviso'), 'Turno de Iván');
  assert.equal(await texto(page, '#lat-persona'), 'Turno de Iván');
  assert.equal(await texto(page, '#lat-detalle'), 'Caja · cambiar de turno');
  // The till role has no settings: the program goes to its first section.
  assert.equal(await page.evaluate(() => location.hash), '#/hoy');
  // The menu is drawn again with the new section, after the route change.
  await page.waitForFunction(() => document.querySelector('#menu a') && !document.querySelector('#menu a[href="#/ajustes"]'));

  await page.reload();
  await page.locator('#vista .cabeza h1').waitFor();
  assert.equal(await texto(page, '#lat-persona'), 'Turno de Iván');
  assert.equal(await page.locator('#turno').isHidden(), true);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('the tour starts by itself, moves through the sections and keeps the program\'s keys', async () => {
  const page = await abrir('caja', { guia: true, pausado: true }, '?captura');
  const caja = page.locator('#guia .guia-caja');
  await page.clock.runFor(300);
  await caja.waitFor();
  assert.match(await caja.innerText(), /^1 de 11\s+Bienvenida a Ostrel Brincamo/);
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Empezar');
  // F1 stays with the tour; the route does not change.
  await page.keyboard.press('F1');
  assert.equal(await page.evaluate(() => location.hash), '#/caja');

  // To another section: the step waits for the view's change before drawing.
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => location.hash), '#/hoy');
  assert.match(await caja.innerText(), /^1 de 11/);
  await page.clock.runFor(520);
  assert.match(await caja.innerText(), /^2 de 11\s+El menú/);
  const foco = await page.locator('.guia-foco').boundingBox();
  const menu = await page.locator('#menu').boundingBox();
  assert.ok(Math.abs(foco.x - Math.max(4, menu.x - 8)) < 1 && Math.abs(foco.width - (menu.width + 16)) < 1, JSON.stringify([foco, menu]));
  // Same section: drawn at once.
  await page.keyboard.press('ArrowRight');
  assert.match(await caja.innerText(), /^3 de 11\s+Hoy, de un vistazo/);
  await page.keyboard.press('ArrowLeft');
  assert.match(await caja.innerText(), /^2 de 11/);
  // F10 still reaches the program.
  await page.keyboard.press('F10');
  assert.equal(await page.evaluate(() => location.hash), '#/mostrador');

  // Escape skips: nothing was ticked, so the key is cleared.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#guia').isHidden(), true);
  assert.equal(await guardado(page, 'ostrel-brin:guia'), null);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('the stored choice: finishing, skipping with the box ticked and unticked, and a forced start', async () => {
  const page = await abrir('ajustes', { guia: true, pausado: true }, '?captura');
  const caja = page.locator('#guia .guia-caja');
  await page.clock.runFor(300);
  await caja.waitFor();
  // A step moved away from and back again before its draw: only the last one draws.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await page.clock.runFor(600);
  assert.match(await caja.innerText(), /^1 de 11/);

  await page.locator('#guia-no').check();
  await caja.locator('[data-guia="cerrar"]').click();
  assert.equal(await guardado(page, 'ostrel-brin:guia'), 'no');

  // Turned off: it does not start by itself after a restart.
  await page.evaluate(() => { location.hash = '#/ajustes'; });
  await page.reload();
  await page.locator('#vista .rejilla-ajustes').waitFor();
  await page.clock.runFor(3000);
  assert.equal(await page.locator('#guia').isHidden(), true);

  // The settings' "Ver la guía" starts it anyway, with the box ticked.
  await page.locator('#vista [data-accion="guia"]').click();
  await caja.waitFor();
  assert.equal(await page.locator('#guia-no').isChecked(), true);
  // Unticked and skipped: the stored "no" goes.
  await page.locator('#guia-no').uncheck();
  await caja.locator('[data-guia="cerrar"]').click();
  assert.equal(await guardado(page, 'ostrel-brin:guia'), null);

  // The side bar's help button opens the panel with the guide; a start
  // while the tour shows does nothing.
  await page.locator('.lat-ayuda').click();
  await page.locator('#panel [data-accion="guia"]').click();
  await caja.waitFor();
  await page.evaluate(() => document.querySelector('#vista [data-accion="guia"]').click());
  assert.match(await caja.innerText(), /^1 de 11/);
  for (let i = 0; i < 10; i++) {
    await caja.locator('[data-principal]').click();
    await page.clock.runFor(520);
  }
  assert.match(await caja.innerText(), /^11 de 11\s+Busca lo que sea/);
  assert.equal(await caja.locator('[data-guia="cerrar"]').innerText(), 'Cerrar');
  assert.equal(await caja.locator('[data-principal]').innerText(), 'Empezar a usarlo');
  await caja.locator('[data-principal]').click();
  assert.equal(await page.locator('#guia').isHidden(), true);
  assert.equal(await guardado(page, 'ostrel-brin:guia'), 'no');
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('with the shift overlay open the tour does not start', async () => {
  const page = await n.pagina({ guia: true });
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.clock.install({ time: INICIO });
  await page.goto(`${n.url}/index.html#/hoy`);
  await page.locator('#vista .cabeza h1').waitFor();
  await page.evaluate(() => {
    localStorage.setItem('ostrel-brin:guia', 'no');
  });
  // A park with staff and nobody on shift on this device.
  await cambiarCopia(page, "c.equipo = [{ id: 'e1', nombre: 'Marta', papel: 'duena', pin: 'x' }];");
  await page.evaluate(() => localStorage.removeItem('ostrel-brin:guia'));
  await page.reload();
  await page.locator('#turno').waitFor();
  await page.clock.runFor(3500);
  assert.equal(await page.locator('#guia').isHidden(), true);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});
