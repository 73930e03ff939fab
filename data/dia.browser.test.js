// No day lost on the way into the demo: entering it again from the login
// overlay, after a browser killed before its demo choice was kept, and after
// the browser dropped the whole store; and a payment the store refuses is
// never told as charged. On the browser's real storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { abrirNavegador, APP } from '../tools/navegador.mjs';
import { leerCopia } from './copia.test-helper.js';
import { servir } from '../tools/servir.mjs';
import {
  MODO, abrirCafe, cobrarAgua, cobrado, irACafe, lanzar, sinGuia, ventasCafe,
} from './caja.test-helper.js';

const RESUMEN = 'ostrel-brin:datos:resumen';
let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

const hoy = () => new Intl.DateTimeFormat('sv-SE', { timeZone: 'Europe/Madrid' }).format(new Date());
const alDisco = (page) => page.evaluate(() => window.terminarEscrituras());
const visible = (page) => page.locator('#aviso-guardado:not([hidden])');
const falta = (page) => page.locator('#aviso-guardado[data-estado="falta"]:not([hidden])');
const resumen = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), RESUMEN);

// What the browser does on a full disk: the whole database goes. The open
// page's connection closes when asked, so nothing holds it back.
const borrarBase = (page) => page.evaluate(() => new Promise((ok) => {
  const p = indexedDB.deleteDatabase('ostrel-brin');
  p.onsuccess = () => ok('borrada');
  p.onerror = () => ok(String(p.error));
  p.onblocked = () => ok('bloqueada');
}));

// A bar sale of one water, and the number its ticket was printed with.
async function venderAgua(page) {
  await cobrarAgua(page);
  const panel = page.locator('#panel.abierto', { hasText: 'Cobrado' });
  await panel.waitFor();
  const numero = Number(/Ticket T-(\d+)/.exec(await panel.innerText())?.[1]);
  await page.keyboard.press('Escape');
  return numero;
}

// «Probar con el ejemplo» on the login overlay, and the program entered.
async function probarEjemplo(page) {
  await page.locator('#entrada:not([hidden]) [data-accion="probar-ejemplo"]').waitFor();
  await page.click('[data-accion="probar-ejemplo"]');
  await page.locator('#entrada').waitFor({ state: 'hidden' });
  await page.locator('#menu a').first().waitFor();
}

test('a sale, then «Crear o entrar» and «Probar con el ejemplo»: the sale stays, and the window still charges', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html');
  await probarEjemplo(page);
  await irACafe(page);
  await cobrarAgua(page);
  await cobrado(page);
  assert.equal((await ventasCafe(page)).length, 1);

  await page.evaluate(() => { location.hash = '#/ajustes'; });
  await page.click('[data-accion="ir-cuenta"]');
  await page.locator('#entrada:not([hidden]) #f-crear').waitFor();
  await probarEjemplo(page);
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 1, 'the stored sale, after entering the demo again');
  // The same window still holds the device's writing: no "another window".
  assert.equal(await visible(page).count(), 0);

  await irACafe(page);
  await cobrarAgua(page);
  await cobrado(page);
  await page.reload();
  await page.locator('#menu a').first().waitFor();
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 2, 'both sales after a reload');
  assert.deepEqual(page.errores, []);
});

test('a new device killed before its demo choice was kept: the demo chosen again finds every sale', async () => {
  const perfil = await mkdtemp(path.join(os.tmpdir(), 'ostrel-perfil-'));
  const host = await servir(APP);
  const VENTAS = 5;
  let c;
  try {
    c = await lanzar(perfil);
    let page = await c.contexto.newPage();
    await sinGuia(page);
    await page.goto(host.url + '/index.html');
    await probarEjemplo(page);
    await irACafe(page);
    for (let i = 0; i < VENTAS; i++) {
      await cobrarAgua(page);
      await cobrado(page);
    }
    // The browser had not yet kept the demo choice when it was killed.
    await page.evaluate((k) => localStorage.removeItem(k), MODO);
    c.proc.kill('SIGKILL');
    await c.fin;

    c = await lanzar(perfil);
    page = await c.contexto.newPage();
    // Whether the killed browser had kept the removal is its own race: the
    // mark is taken away again before the first load's scripts run.
    await page.addInitScript((k) => {
      if (sessionStorage.getItem('sin-marca')) return;
      localStorage.removeItem(k);
      sessionStorage.setItem('sin-marca', '1');
    }, MODO);
    await page.goto(host.url + '/index.html');
    await probarEjemplo(page);
    await alDisco(page);
    assert.equal((await ventasCafe(page)).length, VENTAS);
    assert.equal(await falta(page).count(), 0, 'nothing missing is told');

    await page.reload();
    await page.locator('#menu a').first().waitFor();
    assert.equal((await ventasCafe(page)).length, VENTAS, 'and after a reload');
  } finally {
    c?.proc.kill('SIGKILL');
    await c?.fin;
    await host.cerrar();
    // A killed browser's helper processes may still be writing the profile
    // for a moment; a folder that cannot go yet is left in the temporary folder.
    await rm(perfil, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => {});
  }
});

test('the store dropped behind the program: the staff are told with the figures, and the record waits for «Entendido»', async () => {
  const page = await n.pagina();
  await abrirCafe(page, n.url);
  for (let i = 0; i < 2; i++) {
    await cobrarAgua(page);
    await cobrado(page);
  }
  await alDisco(page);
  const antes = await resumen(page);
  assert.deepEqual(antes, { dia: hoy(), ventas: 2, ticket: 2383 });

  assert.equal(await borrarBase(page), 'borrada');
  await page.reload();
  await falta(page).waitFor();
  const texto = await falta(page).innerText();
  const [a, m, d] = hoy().split('-');
  assert.match(texto, /han vuelto más vacíos de lo que se dejaron/);
  assert.match(texto, new RegExp(`Día ${d}/${m}/${a} · ventas guardadas: había 2 y ahora hay 0`));
  assert.match(texto, /último ticket guardado: T-2383/);

  // The program goes on working, and the record keeps what was there.
  await cobrarAgua(page);
  await cobrado(page);
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 1);
  assert.deepEqual(await resumen(page), antes, 'not written over before «Entendido»');
  await page.reload();
  await falta(page).waitFor();
  assert.match(await falta(page).innerText(), /ventas guardadas: había 2 y ahora hay 1/);

  await page.click('[data-accion="entendido-falta"]');
  await visible(page).waitFor({ state: 'hidden' });
  // The sale after the drop was handed T-2384: the record said T-2383 was printed.
  assert.deepEqual(await resumen(page), { dia: hoy(), ventas: 1, ticket: 2384 });
  await page.reload();
  await page.locator('#menu a').first().waitFor();
  await alDisco(page);
  assert.equal(await visible(page).count(), 0, 'told until acknowledged, then no more');

  // «Volver al ejemplo» empties the day on purpose: no loss to tell.
  await irACafe(page);
  await cobrarAgua(page);
  await cobrado(page);
  await page.evaluate(() => { location.hash = '#/ajustes'; });
  await page.click('[data-accion="reiniciar"]');
  await page.locator('[data-accion="reiniciar"]', { hasText: 'Pulsa otra vez para borrarlo' }).waitFor();
  await Promise.all([page.waitForEvent('load'), page.click('[data-accion="reiniciar"]')]);
  await page.locator('#menu a').first().waitFor();
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 0);
  assert.equal(await visible(page).count(), 0, 'the reset is not told as a loss');
  assert.deepEqual(page.errores, []);
});

test('the store dropped under the open page: the sales charged after it load with the day, and no ticket number comes twice', async () => {
  const page = await n.pagina();
  await abrirCafe(page, n.url);
  const impresos = [];
  for (let i = 0; i < 3; i++) impresos.push(await venderAgua(page));
  await alDisco(page);
  assert.equal(await borrarBase(page), 'borrada');
  for (let i = 0; i < 2; i++) impresos.push(await venderAgua(page));
  await alDisco(page);
  assert.deepEqual(impresos, [2382, 2383, 2384, 2385, 2386]);

  await page.reload();
  await page.locator('#menu a').first().waitFor();
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 5, 'the three before the drop and the two after it');
  assert.equal(await visible(page).count(), 0, 'nothing missing, nothing to tell');
  assert.deepEqual(await resumen(page), { dia: hoy(), ventas: 5, ticket: 2386 });
  await irACafe(page);
  assert.equal(await venderAgua(page), 2387);
  assert.deepEqual(page.errores, []);
});

// The counter the store kept, damaged in each way, with and without the
// record kept apart: the next ticket still comes after the highest printed.
test('a damaged ticket counter in the store: numbering goes on after the highest ticket printed', async () => {
  const page = await n.pagina();
  await abrirCafe(page, n.url);
  let mayor = 0;
  for (let i = 0; i < 3; i++) mayor = await venderAgua(page);
  const CASOS = [
    ['abc', true], ['-5', false], ['0', true], ['2382', false], ['2383.5', true],
    ['1e400', false], ['9007199254740993', true], ['', false],
  ];
  for (const [valor, conRegistro] of CASOS) {
    await alDisco(page);
    await page.evaluate(async ([v, con, clave]) => {
      const db = await new Promise((ok, no) => {
        const p = indexedDB.open('ostrel-brin');
        p.onsuccess = () => ok(p.result);
        p.onerror = () => no(p.error);
      });
      const t = db.transaction('copia', 'readwrite');
      t.objectStore('copia').put(v, 'numTicket');
      await new Promise((ok) => { t.oncomplete = ok; });
      db.close();
      if (!con) localStorage.removeItem(clave);
    }, [valor, conRegistro, RESUMEN]);
    await page.reload();
    await irACafe(page);
    const siguiente = await venderAgua(page);
    assert.equal(siguiente, mayor + 1, `counter «${valor}», ${conRegistro ? 'with' : 'without'} the record`);
    mayor = siguiente;
    assert.equal(await visible(page).count(), 0, `nothing told for «${valor}»`);
  }
  assert.deepEqual(page.errores, []);
});

// The browser holds the store's opening back, without any event, while
// another tab keeps an old connection to a database being dropped: the demo
// start waits on it, and so does a charge once the store was dropped under
// the open page.
test('the store held by an old connection in another tab: the staff are told, and the demo and the charge go on once it lets go', async () => {
  const page = await n.pagina();
  const otra = await page.context().newPage();
  await otra.goto(n.url + '/no-es-el-programa');
  // An old program's tab: it keeps its connection when asked to let go.
  const abrirVieja = () => otra.evaluate(() => new Promise((ok, no) => {
    const p = indexedDB.open('ostrel-brin');
    p.onupgradeneeded = () => p.result.createObjectStore('copia');
    p.onsuccess = () => { window.vieja = p.result; ok(); };
    p.onerror = () => no(p.error);
  }));
  const soltarVieja = () => otra.evaluate(() => window.vieja.close());
  const lenta = page.locator('#aviso-guardado[data-estado="lenta"]:not([hidden])');
  const TEXTO = /tardando en abrirse[\s\S]*otra pestaña o ventana de este programa[\s\S]*ciérrala/;

  await abrirVieja();
  assert.equal(await otra.evaluate(() => new Promise((ok) => {
    const b = indexedDB.deleteDatabase('ostrel-brin');
    b.onblocked = () => ok('bloqueada');
    b.onsuccess = () => ok('borrada');
  })), 'bloqueada');
  await page.goto(n.url + '/index.html');
  await page.locator('#entrada:not([hidden]) [data-accion="probar-ejemplo"]').waitFor();
  await page.click('[data-accion="probar-ejemplo"]');
  await lenta.waitFor();
  assert.match(await lenta.innerText(), TEXTO);
  assert.equal(await page.locator('#entrada').isVisible(), true, 'still on the overlay: nothing entered half-loaded');
  // Shown above the overlay, not behind it.
  assert.equal(await page.evaluate(() => {
    const r = document.querySelector('#aviso-guardado').getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('#aviso-guardado') != null;
  }), true);
  await soltarVieja();
  await page.locator('#entrada').waitFor({ state: 'hidden' });
  await lenta.waitFor({ state: 'detached' });
  await irACafe(page);
  assert.equal(await venderAgua(page), 2382);
  await alDisco(page);

  // Dropped under the open page while the old tab holds on: the charge waits.
  await abrirVieja();
  assert.equal(await borrarBase(page), 'bloqueada');
  await cobrarAgua(page);
  await lenta.waitFor();
  assert.match(await lenta.innerText(), TEXTO);
  assert.doesNotMatch(await page.locator('#panel').innerText(), /Cobrado/, 'not told as charged before it is on disk');
  await soltarVieja();
  await page.locator('#panel.abierto', { hasText: 'Ticket T-2383' }).waitFor();
  await page.keyboard.press('Escape');
  await lenta.waitFor({ state: 'detached' });
  await alDisco(page);

  await page.reload();
  await page.locator('#menu a').first().waitFor();
  await alDisco(page);
  assert.equal((await ventasCafe(page)).length, 2, 'the sale before the drop and the one after it');
  assert.equal(await visible(page).count(), 0);
  assert.deepEqual(page.errores, []);
});

test('a camp payment the store refuses is not told as charged, and neither it nor the enrolment stays', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/index.html?captura#/fiestas');
  const aviso = page.locator('#aviso');
  const panel = page.locator('#panel');
  await page.locator('[data-accion="fiestas-tab"][data-t="campamentos"]').click();
  await page.locator('.cabeza [data-accion="camp-nuevo"]').click();
  await panel.locator('#cp-nombre').fill('Campus de invierno');
  await panel.locator('#cp-precio').fill('45,5');
  await panel.locator('#cp-plazas').fill('10');
  await panel.getByRole('button', { name: 'Guardar' }).click();
  await panel.getByText('Aún no hay nadie inscrito.').waitFor();
  await panel.locator('[data-accion="camp-inscribir"]').click();
  await panel.locator('#ci-fam').selectOption('f1|Martina');
  await panel.locator('#ci-paga').fill('20');
  await alDisco(page);

  // From here the browser refuses this page's writes: a newer version of the
  // database, opened beside it, closes its connection for good.
  await page.evaluate(() => new Promise((ok, no) => {
    const p = indexedDB.open('ostrel-brin', 2);
    p.onsuccess = () => { p.result.close(); ok(); };
    p.onerror = () => no(p.error);
  }));
  await panel.locator('[data-accion="camp-inscribir-ya"]').click();
  await aviso.getByText('No se puede guardar en este equipo: no se ha cobrado').waitFor();
  assert.doesNotMatch(await aviso.innerText(), /cobrados/);
  assert.match(await panel.innerText(), /Inscribir · Campus de invierno/, 'the form stays to try again');

  const guardado = await leerCopia(page);
  assert.deepEqual(guardado.ventas.filter((v) => v.modulo === 'Campamentos'), []);
  assert.deepEqual(guardado.campamentos.find((c) => c.nombre === 'Campus de invierno').inscritos ?? [], []);
  const tarjeta = page.locator('#vista .campamento', { hasText: 'Campus de invierno' });
  assert.match(await tarjeta.textContent(), /0 de 10 plazas/, 'nobody shown enrolled');
  assert.deepEqual(page.errores, []);
});
