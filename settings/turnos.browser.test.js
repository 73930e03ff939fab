// Shifts in Chromium on the demo park with staff: the PIN overlay and the
// login overlay cover the page until they are answered, stored fingerprints
// of the first form are accepted and written again, and wrong PINs make the
// pad wait, over a reload too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerCopia } from '../data/copia.test-helper.js';
import { huellaPin } from '../rules/negocio.js';

const INICIO = new Date('2026-12-16T17:00:00+01:00');
const DIA = '2026-12-16';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// Marta (owner, 1234) and Iván (till, 5678), their PINs kept in the first
// form, as parks set up before today hold them.
const EQUIPO = [
  { id: 'e1', nombre: 'Marta', papel: 'duena', pin: huellaPin('1234', 'e1') },
  { id: 'e2', nombre: 'Iván', papel: 'caja', pin: huellaPin('5678', 'e2') },
];

// The demo park with that staff and nobody on shift; seeded once per tab, so
// a reload reads what the page stored. `pausado`: only runFor moves time.
async function abrir(ruta, { pausado = false, turno = null, equipo = EQUIPO } = {}) {
  // The change of section's transition plays, as on a till with default settings.
  const page = await n.pagina({ reducedMotion: 'no-preference' });
  await page.addInitScript(([dia, miembros, turnoGuardado]) => {
    if (sessionStorage.getItem('sembrado')) return;
    sessionStorage.setItem('sembrado', '1');
    localStorage.setItem('ostrel-brin:modo', 'ejemplo');
    localStorage.setItem('ostrel-brin:datos:v1', JSON.stringify({ dia, equipo: miembros }));
    if (turnoGuardado) localStorage.setItem('ostrel-brin:turno:ejemplo', turnoGuardado);
  }, [DIA, equipo, turno]);
  // Paused, the clock is put well before the pause, so that however long the
  // machine takes between the two calls the pause is never in its past. No
  // page runs in between.
  await page.clock.install({ time: pausado ? new Date(INICIO.getTime() - 600_000) : INICIO });
  if (pausado) await page.clock.pauseAt(new Date(INICIO.getTime() + 2000));
  // With time paused the curtain never lifts: capture mode has none.
  await page.goto(`${n.url}/index.html${pausado ? '?captura' : ''}#/${ruta}`);
  await page.locator('#vista .cabeza h1').waitFor();
  if (!turno) await page.locator('#turno .turno-caja').waitFor();
  return page;
}

const hash = (page) => page.evaluate(() => location.hash);
const aviso = (page) => page.evaluate(() => document.querySelector('#aviso').textContent);
const foco = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return !a || a === document.body ? 'body' : a.closest('#turno') ? 'turno' : a.closest('#entrada') ? 'entrada' : a.id || a.tagName;
});
const aviso2 = (page, t) => page.waitForFunction((x) => document.querySelector('#turno .mal')?.textContent === x, t);

async function pin(page, nombre, digitos) {
  await page.locator('#turno [data-accion="turno-elegir"]', { hasText: nombre }).click();
  for (const k of digitos) await page.keyboard.press(k);
}

test('the PIN overlay: the keyboard road to the settings behind it ends with no new member and no shift', async () => {
  const page = await abrir('ajustes');
  // Everything but the overlay and the window's own title bar is inert while
  // it shows. (The toasts and the loading curtain take no input.)
  assert.deepEqual(await page.evaluate(() => [...document.body.children, ...document.querySelector('.ventana').children]
    .filter((e) => !e.inert && !e.querySelector(':scope > .barra-titulo')).map((e) => e.id || e.className))
    .then((l) => l.filter((x) => x !== 'carga')),
  ['turno', 'aviso', 'barra-titulo']);
  await page.evaluate(() => {
    window.cancelados = [];
    document.addEventListener('keydown', (e) => window.cancelados.push([e.key, e.defaultPrevented]));
  });

  // The road the testers took: Tab to a menu link, Enter, Tab to the staff
  // name, type a name, choose the owner's role, a PIN, Enter.
  for (const k of ['Tab', 'Enter', 'Tab', 'Tab', 'Enter', 'Tab', 'Tab', 'Tab']) {
    await page.keyboard.press(k);
    assert.equal(await foco(page), 'body', k);
  }
  await page.keyboard.type('Zed');
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await page.keyboard.type('9999');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F1');
  await page.keyboard.press('Control+k');
  assert.equal(await hash(page), '#/ajustes');
  assert.equal(await page.locator('#paleta').isHidden(), true);
  assert.deepEqual((await page.evaluate(() => window.cancelados)).filter(([, no]) => !no), [], 'every key is blocked');
  // Focusing a field behind by script does not work either.
  assert.equal(await page.evaluate(() => { document.querySelector('#eq-nombre').focus(); return document.activeElement.id; }), '');

  // Defence in depth: a click that reaches a button behind the overlay runs nothing.
  await page.evaluate(() => {
    document.querySelector('#eq-nombre').value = 'Zed';
    document.querySelector('#eq-papel').value = 'duena';
    document.querySelector('#eq-pin').value = '9999';
    document.querySelector('[data-accion="equipo-nuevo"]').click();
    document.querySelector('[data-accion="equipo-borrar"][data-id="e2"]').click();
    document.querySelector('[data-accion="ajuste"]').click();
    document.querySelector('.lat-turno').click();
  });
  assert.notEqual(await aviso(page), 'Zed ya está en el equipo');
  assert.equal(await page.locator('#turno .turno-caja').isVisible(), true);
  assert.deepEqual(await page.locator('#turno [data-accion="turno-elegir"] span:not(.avatar)').allInnerTexts(), ['Marta', 'Iván']);

  // The overlay's own pad still works: Iván's PIN gives Iván's shift.
  await pin(page, 'Iván', '5678');
  await page.locator('#turno').waitFor({ state: 'hidden' });
  assert.equal(await page.textContent('#lat-persona'), 'Turno de Iván');
  assert.deepEqual(await page.evaluate(() => [...document.body.children].filter((e) => e.inert).length), 0);
  const copia = await leerCopia(page);
  assert.deepEqual(copia.equipo.map((m) => m.nombre), ['Marta', 'Iván']);
  assert.deepEqual(page.errores, []);
});

test('ending a shift from the side bar draws the menu for nobody on shift, behind a covering overlay', async () => {
  const page = await abrir('hoy', { turno: 'e2' });
  await page.waitForFunction(() => document.querySelector('#menu a') && !document.querySelector('#menu a[href="#/ajustes"]'));
  await page.locator('.lat-turno').click();
  await page.locator('#turno .turno-caja').waitFor();
  // At once, not at the next drawing.
  assert.equal(await page.locator('#menu a[href="#/ajustes"]').count(), 1);
  assert.equal(await page.evaluate(() => document.querySelector('.cuerpo').inert), true);
  assert.equal(await page.evaluate(() => document.querySelector('.barra-titulo').inert), false);
  assert.equal(await page.textContent('#lat-persona'), 'Sesión abierta');
  assert.deepEqual(page.errores, []);
});

test('a fingerprint of the first form is accepted, written again in the new form, and that one works after a reload', async () => {
  const page = await abrir('hoy');
  await pin(page, 'Marta', '1234');
  await page.locator('#turno').waitFor({ state: 'hidden' });
  assert.equal(await page.textContent('#lat-persona'), 'Turno de Marta');
  // The stored list gets the new fingerprint; Iván's, not typed, stays as it was.
  let copia;
  for (;;) {
    copia = await leerCopia(page);
    if (copia?.equipo?.[0]?.pin?.startsWith('pbkdf2-sha256$')) break;
    await page.waitForTimeout(50);
  }
  const [marta, ivan] = copia.equipo;
  assert.match(marta.pin, /^pbkdf2-sha256\$\d+\$[\w-]{22}\$[\w-]{43}$/);
  assert.equal(ivan.pin, EQUIPO[1].pin);

  // The shift ends; after a reload the new fingerprint refuses a wrong PIN and takes the right one.
  await page.locator('.lat-turno').click();
  await page.reload();
  await page.locator('#turno .turno-caja').waitFor();
  assert.equal((await leerCopia(page)).equipo[0].pin, marta.pin);
  await pin(page, 'Marta', '1243');
  await aviso2(page, 'PIN incorrecto');
  for (const k of '1234') await page.keyboard.press(k);
  await page.locator('#turno').waitFor({ state: 'hidden' });
  assert.equal(await page.textContent('#lat-persona'), 'Turno de Marta');
  assert.equal((await leerCopia(page)).equipo[0].pin, marta.pin, 'already in the new form: kept');
  assert.deepEqual(page.errores, []);
});

test('five wrong PINs are free; the sixth waits 30 s, over a reload too, and each further one twice as long', async () => {
  const page = await abrir('hoy', { pausado: true });
  await pin(page, 'Iván', '0000');
  await aviso2(page, 'PIN incorrecto');
  for (let i = 1; i < 5; i++) {
    for (const k of '0000') await page.keyboard.press(k);
    await page.waitForFunction((fallos) => JSON.parse(localStorage.getItem('ostrel-brin:pin-fallos') ?? '{}').e2?.n === fallos, i + 1);
  }
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 0:30');
  assert.equal(await page.locator('#turno [data-accion="pin"][data-k="5"]').isDisabled(), true);
  // The right PIN now is not even tried.
  for (const k of '5678') await page.keyboard.press(k);
  assert.equal(await page.locator('#turno .pin-puntos i.lleno').count(), 0);
  await page.clock.runFor(10000);
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 0:20');

  // A reload does not start the count again.
  await page.reload();
  await page.locator('#turno .turno-caja').waitFor();
  await page.locator('#turno [data-accion="turno-elegir"]', { hasText: 'Iván' }).click();
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 0:20');
  await page.clock.runFor(20000);
  await page.waitForFunction(() => !document.querySelector('#turno [data-accion="pin"][data-k="5"]').disabled);
  assert.equal(await page.textContent('#turno .mal'), '', 'the countdown is gone');

  // The sixth wrong one: a minute. The clock set back an hour: at the
  // countdown's next second the wait is a minute from then, and it is that
  // one that runs, over a reload too.
  for (const k of '0000') await page.keyboard.press(k);
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 1:00');
  await page.clock.setSystemTime(await page.evaluate(() => Date.now() - 3600000));
  await page.clock.runFor(1000);
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 1:00');
  await page.clock.runFor(20000);
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 0:40');
  await page.reload();
  await page.locator('#turno .turno-caja').waitFor();
  await page.locator('#turno [data-accion="turno-elegir"]', { hasText: 'Iván' }).click();
  await aviso2(page, 'Demasiados intentos. Vuelve a probar en 0:40');
  await page.clock.runFor(40000);
  await page.waitForFunction(() => !document.querySelector('#turno [data-accion="pin"][data-k="5"]').disabled);
  for (const k of '5678') await page.keyboard.press(k);
  await page.locator('#turno').waitFor({ state: 'hidden' });
  assert.equal(await page.textContent('#lat-persona'), 'Turno de Iván');
  assert.equal(await page.evaluate(() => localStorage.getItem('ostrel-brin:pin-fallos')), null, 'the right PIN clears the count');
  assert.deepEqual(page.errores, []);
});

test('the login overlay covers the screens behind it; its own fields work', async () => {
  const page = await abrir('ajustes', { turno: 'e1' });
  await page.locator('[data-accion="ir-cuenta"]').click();
  await page.locator('#entrada #f-crear').waitFor();
  assert.equal(await page.evaluate(() => document.querySelector('.cuerpo').inert), true);
  assert.equal(await page.evaluate(() => document.querySelector('.barra-titulo').inert), false);
  assert.equal(await page.evaluate(() => document.querySelector('#entrada').inert), false);
  // Tab goes round the overlay's own fields and buttons (and the window's
  // edge between two rounds), never behind.
  const vistos = new Set();
  for (let i = 0; i < 24; i++) {
    await page.keyboard.press('Tab');
    const f = await foco(page);
    assert.ok(f === 'entrada' || f === 'body', `Tab ${i + 1}: ${f}`);
    vistos.add(f);
  }
  assert.ok(vistos.has('entrada'));
  await page.keyboard.press('F1');
  assert.equal(await hash(page), '#/ajustes');
  // A button behind, clicked by script, runs nothing.
  const salas = () => page.locator('#vista [data-edit^="salas:"][data-edit$=":nombre"]').count();
  const antes = await salas();
  await page.evaluate(() => document.querySelector('#vista [data-accion="cat-nuevo"][data-k="salas"]').click());
  assert.equal(await salas(), antes);
  // Its own fields take typing as usual.
  await page.locator('#f-crear [name="parque"]').click();
  await page.keyboard.type('Saltos');
  assert.equal(await page.inputValue('#f-crear [name="parque"]'), 'Saltos');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'ciudad');
  assert.deepEqual(page.errores, []);
});

// The whole staff: owner, till, monitor and kitchen, and the sections each sees.
const EQUIPO4 = [
  ...EQUIPO,
  { id: 'e3', nombre: 'Sara', papel: 'monitor', pin: huellaPin('2468', 'e3') },
  { id: 'e4', nombre: 'Luis', papel: 'cocina', pin: huellaPin('1357', 'e4') },
];
const VE = {
  Iván: ['hoy', 'mostrador', 'entradas', 'fiestas', 'cafeteria', 'cocina', 'familias', 'caja'],
  Sara: ['hoy', 'mostrador', 'entradas', 'fiestas', 'familias'],
  Luis: ['cocina'],
};

test('screen left open × role taking over: the role\'s own screen is drawn before the overlay goes, and keys typed at once change nothing of the old one', async () => {
  // [screen the owner leaves open, who takes over with which PIN, where they land]
  const CASOS = [['ajustes', 'Luis', '1357', 'cocina'], ['caja', 'Sara', '2468', 'hoy'], ['web', 'Iván', '5678', 'hoy']];
  for (const [pantalla, nombre, digitos, destino] of CASOS) {
    const caso = `${pantalla} → ${nombre}`;
    const page = await abrir(pantalla, { turno: 'e1', equipo: EQUIPO4 });
    await page.waitForFunction((s) => document.querySelector('#vista').dataset.seccion === s, pantalla);
    await page.locator('.lat-turno').click();
    await page.locator('#turno .turno-caja').waitFor();
    // What is on the page at every change and every frame, from here on.
    await page.evaluate(() => {
      window.vistos = [];
      const mirar = () => window.vistos.push([document.querySelector('#turno').hidden, document.querySelector('#vista').dataset.seccion]);
      new MutationObserver(mirar).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'data-seccion'] });
      const cuadro = () => { mirar(); requestAnimationFrame(cuadro); };
      requestAnimationFrame(cuadro);
    });
    const antes = await leerCopia(page);
    await pin(page, nombre, digitos);
    await page.waitForFunction(() => document.querySelector('#turno').hidden);
    // The testers' keyboard road, at once: Tab from field to field with a 9 in each.
    for (let i = 0; i < 10; i++) {
      await page.keyboard.press('Tab');
      await page.keyboard.press('9');
    }
    await page.keyboard.press('Tab');
    // Past the change of section's transition and its 350 ms fallback.
    await page.waitForTimeout(800);
    const vistos = await page.evaluate(() => window.vistos);
    const mal = vistos.filter(([oculta, seccion]) => oculta && !VE[nombre].includes(seccion));
    assert.deepEqual(mal, [], `${caso}: the overlay hidden over a screen the role may not see`);
    assert.ok(vistos.some(([oculta]) => oculta), caso);
    assert.equal(await hash(page), '#/' + destino, caso);
    assert.equal(await page.evaluate(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href')), '#/' + destino, caso);
    assert.equal(await page.textContent('#lat-persona'), 'Turno de ' + nombre, caso);
    // Nothing stored changed but the fingerprint, written again in today's form.
    const despues = await leerCopia(page);
    for (const c of [antes, despues]) delete c.equipo;
    assert.deepEqual(despues, antes, caso);
    assert.deepEqual(page.errores, [], caso);
    await page.context().close();
  }
});

test('two tabs of one device: a shift ended in one brings the overlay in the other at once, and one begun there hides it', async () => {
  const a = await abrir('ajustes', { turno: 'e1' });
  const b = await a.context().newPage();
  b.errores = [];
  b.on('pageerror', (e) => b.errores.push(String(e)));
  await b.goto(`${n.url}/index.html#/ajustes`);
  await b.locator('#vista [data-accion="equipo-nuevo"]').waitFor();
  assert.equal(await b.locator('#turno').isHidden(), true);
  assert.equal(await b.textContent('#lat-persona'), 'Turno de Marta');

  await a.locator('.lat-turno').click();
  await b.locator('#turno .turno-caja').waitFor({ timeout: 20_000 });
  assert.equal(await b.textContent('#lat-persona'), 'Sesión abierta');
  assert.equal(await b.evaluate(() => document.querySelector('.cuerpo').inert), true);
  // The tester's road in the second tab: a new owner added there. Nothing is added.
  await b.evaluate(() => {
    document.querySelector('#eq-nombre').value = 'Zed';
    document.querySelector('#eq-papel').value = 'duena';
    document.querySelector('#eq-pin').value = '9999';
    document.querySelector('[data-accion="equipo-nuevo"]').click();
  });
  await b.waitForTimeout(300);
  assert.deepEqual((await leerCopia(b)).equipo.map((m) => m.nombre), ['Marta', 'Iván']);

  // Iván begins his shift in the first tab: the second follows, on a screen he may see.
  await pin(a, 'Iván', '5678');
  await b.waitForFunction(() => document.querySelector('#turno').hidden, null, { timeout: 20_000 });
  assert.equal(await b.textContent('#lat-persona'), 'Turno de Iván');
  assert.equal(await hash(b), '#/hoy');
  assert.equal(await b.evaluate(() => document.querySelector('#vista').dataset.seccion), 'hoy');
  assert.equal(await b.locator('#menu a[href="#/ajustes"]').count(), 0);
  assert.deepEqual([...a.errores, ...b.errores], []);
});
