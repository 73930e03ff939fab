// Two tabs of one origin signed in to one park, against the real backend on
// loopback: one tab holds the park's lock and sends the shared queue, the
// other hands its writes over and follows; each sale reaches the backend in
// exactly one batch; when the writing tab closes, the other takes over. And a
// tab that found the demo day held by another one charges once signed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from '../server/ayuda-pruebas.js';
import { servidorConArnes } from '../frame/arnes.test-helper.js';
import { cobrarAgua, cobrado, irACafe } from '../data/caja.test-helper.js';

// Waits, not timings: a loaded machine may take long to draw a park.
const ESPERA = 60_000;

const h = servidorConArnes((raiz) => arrancar({ env: { OB_APP: raiz } }));

// Every operation each tab sends up, by the tab that sent it.
function vigilarLotes(page, nombre, lotes) {
  page.on('request', (r) => {
    if (r.method() !== 'POST' || !/\/parques\/[^/]+\/lote$/.test(r.url())) return;
    for (const op of JSON.parse(r.postData()).ops) lotes.push({ pestana: nombre, col: op.col, id: op.id, d: op.d });
  });
}

const vender = (page, quien) => page.evaluate((q) => {
  const v = window.prueba.ventas.nuevaVenta({ total: 700, metodo: 'efectivo', modulo: 'Entradas', quien: q });
  window.prueba.almacen.guardar();
  return v.id;
}, quien);

const tiene = (page, quien) => page.waitForFunction((q) => window.prueba.estado.E.ventas.some((v) => v.quien === q), quien, { timeout: ESPERA });
const sincronizada = (page) => page.waitForFunction(() => document.querySelector('.bt-estado')?.dataset.estado === 'bien', null, { timeout: ESPERA });

test('dos pestañas de un parque: una escribe, la otra le pasa sus ventas y la sigue; al cerrar la que escribe, la otra toma el relevo', async () => {
  const correo = `pestanas.${Date.now()}@prueba.es`;
  const cuenta = (await h.s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Ana' } })).json;
  const parque = { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', aforo: 40, slug: 'saltos', persona: 'Ana', ejemplo: false };
  await h.s.escribir(cuenta.uid, cuenta.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify(parque), t: 0 }]);

  const ctx = await h.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  await ctx.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ } });
  const errores = [];
  const lotes = [];
  const abrir = async (nombre) => {
    const page = await ctx.newPage();
    page.on('pageerror', (e) => errores.push(`${nombre}: ${e}`));
    vigilarLotes(page, nombre, lotes);
    await page.goto(h.s.url + '/prueba.html');
    return page;
  };

  const a = await abrir('A');
  await a.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
  await a.fill('#f-entrar [name="correo"]', correo);
  await a.fill('#f-entrar [name="clave"]', 'secreta1');
  await a.click('#f-entrar [type="submit"]');
  await a.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos', null, { timeout: ESPERA });
  await sincronizada(a);
  // The second tab finds the session the first one kept.
  const b = await abrir('B');
  await b.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos', null, { timeout: ESPERA });
  await sincronizada(b);
  assert.equal(await b.locator('#entrada:not([hidden])').count(), 0, 'no login asked in the second tab');

  const enA = await vender(a, 'Venta en A');
  const enB = await vender(b, 'Venta en B');
  await tiene(a, 'Venta en B');
  await tiene(b, 'Venta en A');
  await sincronizada(a);
  // B's sale was confirmed by A's upload: B stops showing it as pending.
  await sincronizada(b);
  const enServidor = async () => (await h.s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs.map((d) => d.id).sort();
  assert.deepEqual(await enServidor(), [enA, enB].sort());
  const subidas = (id) => lotes.filter((l) => l.col === 'ventas' && l.id === id).map((l) => l.pestana);
  assert.deepEqual([subidas(enA), subidas(enB)], [['A'], ['A']], 'one tab writes, each sale once');
  assert.deepEqual(lotes.filter((l) => l.pestana === 'B'), [], 'the following tab sends nothing itself');

  // The writing tab goes away: the other takes the lock and writes itself.
  await a.close();
  const tras = await vender(b, 'Tras cerrar A');
  const fin = Date.now() + ESPERA;
  // The browser tells of a request on its own way (through the run's shared
  // browser, another process): the backend may have the sale before the test
  // hears of the batch that carried it, so both are waited for.
  while (!((await enServidor()).includes(tras) && subidas(tras).length > 0) && Date.now() < fin) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(await enServidor(), [enA, enB, tras].sort());
  assert.deepEqual(subidas(tras), ['B']);
  assert.deepEqual([subidas(enA), subidas(enB)], [['A'], ['A']], 'nothing sent twice on the hand-over');
  await sincronizada(b);
  assert.deepEqual(errores, []);
  await ctx.close();
});

test('una ventana que abrió el ejemplo como «otra ventana» y entra en la nube cobra', async () => {
  const correo = `otra.${Date.now()}@prueba.es`;
  const cuenta = (await h.s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Ana' } })).json;
  const agua = { id: 'pr1', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: null, minimo: 0, cocina: false };
  await h.s.escribir(cuenta.uid, cuenta.token, [{ op: 'set', col: 'productos', id: 'pr1', d: JSON.stringify(agua), t: 0 }]);
  const ctx = await h.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  await ctx.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ } });
  const errores = [];
  const abrir = async (nombre) => {
    const page = await ctx.newPage();
    page.on('pageerror', (e) => errores.push(`${nombre}: ${e}`));
    await page.goto(h.s.url + '/prueba.html');
    return page;
  };

  // A writes the demo day; B, opened beside it, starts the demo as well and may not.
  const a = await abrir('A');
  await a.locator('#entrada:not([hidden]) [data-accion="probar-ejemplo"]').waitFor({ timeout: ESPERA });
  await a.click('[data-accion="probar-ejemplo"]');
  await a.locator('#entrada').waitFor({ state: 'hidden', timeout: ESPERA });
  const b = await abrir('B');
  const otra = b.locator('#aviso-guardado[data-estado="otra"]:not([hidden])');
  await otra.waitFor({ timeout: ESPERA });
  await irACafe(b);
  await cobrarAgua(b);
  await b.locator('#aviso', { hasText: 'otra ventana' }).waitFor({ timeout: ESPERA });
  await b.keyboard.press('Escape');

  // B goes to the park's account from the settings.
  await b.evaluate(() => { location.hash = '#/ajustes'; });
  await b.click('[data-accion="ir-cuenta"]', { timeout: ESPERA });
  await b.click('#entrada:not([hidden]) [data-accion="entrada"][data-vista="entrar"]', { timeout: ESPERA });
  await b.fill('#f-entrar [name="correo"]', correo);
  await b.fill('#f-entrar [name="clave"]', 'secreta1');
  await b.click('#f-entrar [type="submit"]');
  await b.locator('#entrada').waitFor({ state: 'hidden', timeout: ESPERA });
  await b.waitForFunction(() => window.prueba.estado.modo === 'nube', null, { timeout: ESPERA });
  assert.equal(await b.locator('#aviso-guardado:not([hidden])').count(), 0, 'no notice of the demo\'s storage in cloud mode');

  await irACafe(b);
  await b.evaluate(() => { window.prueba.estado.E.ticket = []; });
  await cobrarAgua(b);
  await cobrado(b);
  const enServidor = async () => (await h.s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs
    .map((d) => JSON.parse(d.d)).map((v) => [v.total, v.metodo, v.modulo]);
  const fin = Date.now() + ESPERA;
  while (!(await enServidor()).length && Date.now() < fin) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(await enServidor(), [[150, 'tarjeta', 'Cafetería']]);
  assert.deepEqual(errores, []);
  await ctx.close();
});

// What the desktop waits for before its window goes (or its page is
// renewed): once the page says its writes are done, a sale made just before
// is in the device's queue, even with the disk slow to take it, and a page
// opened later sends it.
test('una venta hecha justo antes de cerrar, con el disco lento, está en la cola cuando la página dice que ha terminado', async () => {
  const correo = `cerrar.${Date.now()}@prueba.es`;
  const cuenta = (await h.s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Ana' } })).json;
  const parque = { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', aforo: 40, slug: 'saltos', persona: 'Ana', ejemplo: false };
  await h.s.escribir(cuenta.uid, cuenta.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify(parque), t: 0 }]);
  const ctx = await h.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  await ctx.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ } });

  const a = await ctx.newPage();
  await a.goto(h.s.url + '/prueba.html');
  await a.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
  await a.fill('#f-entrar [name="correo"]', correo);
  await a.fill('#f-entrar [name="clave"]', 'secreta1');
  await a.click('#f-entrar [type="submit"]');
  await sincronizada(a);
  // Only the queue on this device can keep the sale: nothing reaches the backend from this page.
  await a.route('**/lote', (r) => r.abort());

  const dijo = await a.evaluate(async () => {
    // A long write on the queue's store (a busy disk): the sale's batch waits behind it.
    const db = await new Promise((ok, no) => { const p = indexedDB.open('ostrel-brin-nube'); p.onsuccess = () => ok(p.result); p.onerror = () => no(p.error); });
    const tx = db.transaction('cola', 'readwrite');
    const fin = performance.now() + 600;
    let ocupado = true;
    const seguir = () => { if (performance.now() < fin) tx.objectStore('cola').count().onsuccess = seguir; };
    seguir();
    tx.oncomplete = () => { ocupado = false; db.close(); };
    const v = window.prueba.ventas.nuevaVenta({ total: 700, metodo: 'efectivo', modulo: 'Entradas', quien: 'Antes de cerrar' });
    window.prueba.almacen.guardar();
    const bien = await window.terminarEscrituras();
    return { id: v.id, bien, ocupado };
  });
  assert.deepEqual({ bien: dijo.bien, ocupado: dijo.ocupado }, { bien: true, ocupado: false }, 'it said done while the sale waited for the disk');
  await a.close();

  const b = await ctx.newPage();
  await b.goto(h.s.url + '/prueba.html');
  await sincronizada(b);
  const limite = Date.now() + ESPERA;
  const enServidor = async () => (await h.s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs.map((d) => d.id);
  while (!(await enServidor()).includes(dijo.id) && Date.now() < limite) await new Promise((r) => setTimeout(r, 100));
  assert.ok((await enServidor()).includes(dijo.id), 'the sale made before closing reached the backend');
  await ctx.close();
});
