// The demo day on the browser's real storage: a full disk refuses the charge
// and keeps what was charged before, two windows of one origin never write
// over each other, a damaged snapshot is kept aside and told, and a browser
// killed right after a charge still has the sale when it comes back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { abrirNavegador, APP } from '../tools/navegador.mjs';
import { servir } from '../tools/servir.mjs';
import { leerCopia, CLAVE } from './copia.test-helper.js';
import { abrirCafe as abrirCafeEn, cobrarAgua, cobrado, ventasCafe, lanzar } from './caja.test-helper.js';

const RESPALDO = 'ostrel-brin:datos:v1:respaldo';
let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

const hoy = () => new Intl.DateTimeFormat('sv-SE', { timeZone: 'Europe/Madrid' }).format(new Date());

const abrirCafe = (page, url = n.url) => abrirCafeEn(page, url);

// The store is written a moment after the action that changed it.
async function hasta(f, que) {
  for (let i = 0; i < 100; i++) {
    const r = await f();
    if (r) return r;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error('no llegó: ' + que);
}

const aviso = (page, estado) => page.locator(`#aviso-guardado[data-estado="${estado}"]`);

// A disk of its own, small enough to fill: the profile lives on it.
function discoPequeno() {
  if (process.getuid?.() !== 0) return null;
  const dir = mkdtempSync(path.join(os.tmpdir(), 'ostrel-disco-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48m', 'tmpfs', dir]);
    return dir;
  } catch {
    rmSync(dir, { recursive: true, force: true });
    return null;
  }
}
const disco = discoPequeno();

test('with the storage full a charge is refused and told, and what was charged before survives', {
  skip: disco ? false : 'hace falta montar un disco pequeño (root)',
}, async () => {
  const host = await servir(APP);
  let c;
  try {
    c = await lanzar(path.join(disco, 'perfil'));
    const page = await c.contexto.newPage();
    page.on('console', (m) => { if (process.env.VER) console.log('consola:', m.text()); });
    await abrirCafe(page, host.url);
    await cobrarAgua(page);
    await cobrado(page);

    // Filled up to the quota, in random bytes the store cannot squeeze.
    const lleno = await page.evaluate(async () => {
      const db = await new Promise((ok, no) => {
        const p = indexedDB.open('relleno');
        p.onupgradeneeded = () => p.result.createObjectStore('x');
        p.onsuccess = () => ok(p.result);
        p.onerror = () => no(p.error);
      });
      const poner = (i, largo) => new Promise((ok, no) => {
        const a = new Uint8Array(largo);
        for (let k = 0; k < largo; k += 65536) crypto.getRandomValues(a.subarray(k, k + 65536));
        const t = db.transaction('x', 'readwrite');
        t.objectStore('x').put(a, i);
        t.oncomplete = ok;
        t.onabort = () => no(t.error);
      });
      let i = 0;
      for (const largo of [500_000, 20_000, 1_000]) {
        try {
          for (;;) { await poner(i++, largo); if (i > 5000) return 'sin límite'; }
        } catch (e) {
          if (e?.name !== 'QuotaExceededError') return String(e);
        }
      }
      db.close();
      return 'lleno';
    });
    assert.equal(lleno, 'lleno');

    await cobrarAgua(page);
    await aviso(page, 'fallo').waitFor();
    assert.match(await aviso(page, 'fallo').innerText(), /^No se puede guardar en este equipo[\s\S]*Reintentar/);
    assert.match(await page.locator('#aviso').innerText(), /No se puede guardar en este equipo/);
    assert.doesNotMatch(await page.locator('#panel').innerText(), /Cobrado/);
    // Again: refused at once, before anything changes.
    await page.click('[data-cobrar]').catch(() => {});
    assert.doesNotMatch(await page.locator('#panel').innerText(), /Cobrado/);
    assert.equal((await ventasCafe(page)).length, 1);

    await page.reload();
    await page.locator('#menu a').first().waitFor();
    assert.equal((await ventasCafe(page)).length, 1, 'the earlier sale is still stored');

    // Space again: "Reintentar" clears the notice and charging works.
    await page.evaluate(() => new Promise((ok) => { const p = indexedDB.deleteDatabase('relleno'); p.onsuccess = ok; p.onerror = ok; }));
    await abrirCafe(page, host.url);
    if (await aviso(page, 'fallo').count()) await page.click('[data-accion="reintentar-guardado"]');
    await page.locator('#aviso-guardado[data-estado]').waitFor({ state: 'hidden' }).catch(() => {});
    assert.equal(await page.locator('#aviso-guardado:not([hidden])').count(), 0);
    await cobrarAgua(page);
    await cobrado(page);
    assert.equal((await ventasCafe(page)).length, 2);
  } finally {
    c?.proc.kill('SIGKILL');
    await c?.fin;
    await host.cerrar();
    // Chromium's helpers may still hold it for a moment: detached lazily.
    try { execFileSync('umount', ['-l', disco]); } catch { /* left for the system */ }
    try { rmSync(disco, { recursive: true, force: true }); } catch { /* the mount point goes with the temp folder */ }
  }
});

test('two windows of one origin: one writes, the other is told and takes over without losing a sale', async () => {
  const contexto = await n.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  try {
    const a = await contexto.newPage();
    await abrirCafe(a);
    const b = await contexto.newPage();
    await abrirCafe(b);
    await aviso(b, 'otra').waitFor();
    assert.match(await aviso(b, 'otra').innerText(), /abierto en otra ventana/);
    assert.equal(await a.locator('#aviso-guardado:not([hidden])').count(), 0);

    // The second window neither charges nor writes.
    await cobrarAgua(b);
    assert.match(await b.locator('#aviso').innerText(), /otra ventana/);
    assert.doesNotMatch(await b.locator('#panel').innerText(), /Cobrado/);

    await cobrarAgua(a);
    await cobrado(a);
    assert.deepEqual((await leerCopia(a)).ticket, [], 'b\'s ticket never reached the store');

    // b takes over: it reads the store afresh, a stops and says so.
    await b.click('[data-accion="usar-aqui"]');
    await b.locator('#vista [data-accion="anadir"][data-n="Agua"]').waitFor();
    await aviso(a, 'perdida').waitFor();
    assert.equal(await b.locator('#aviso-guardado:not([hidden])').count(), 0);
    await b.evaluate(() => { location.hash = '#/caja'; });
    await b.locator('#vista', { hasText: 'Cafetería' }).waitFor();

    await cobrarAgua(a);
    assert.match(await a.locator('#aviso').innerText(), /ya no guarda/);
    assert.doesNotMatch(await a.locator('#panel').innerText(), /Cobrado/);

    await abrirCafe(b);
    await cobrarAgua(b);
    await cobrado(b);
    assert.equal((await ventasCafe(b)).length, 2, 'the sale of each window');
    assert.deepEqual((await leerCopia(b)).ticket, [], 'a\'s later ticket never reached the store');
  } finally {
    await contexto.close();
  }
});

test('a snapshot cut short by one character is kept aside whole, told once, and its sales load', async () => {
  const ahora = Date.now();
  const ventas = [150, 300, 1400, 990].map((total, i) => ({
    id: 'v' + i, hora: ahora - (i + 1) * 60000, cajero: '', total, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra',
  }));
  const texto = JSON.stringify({ dia: hoy(), numTicket: 2390, ventas, fondo: 20000 });
  const cortado = texto.slice(0, -1);
  const page = await n.pagina();
  await page.addInitScript(([clave, t]) => {
    if (!sessionStorage.getItem('puesto')) { localStorage.setItem(clave, t); sessionStorage.setItem('puesto', '1'); }
  }, [CLAVE, cortado]);
  await page.goto(n.url + '/index.html?captura#/caja');
  await aviso(page, 'danada').waitFor();
  assert.match(await aviso(page, 'danada').innerText(), /estaba dañada: se ha apartado tal cual/);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), RESPALDO), cortado);
  const guardadas = await hasta(async () => { const v = await ventasCafe(page); return v.length ? v : null; }, 'ventas');
  assert.deepEqual(guardadas.map((v) => v.id), ['v0', 'v1', 'v2', 'v3']);

  await page.click('[data-accion="cerrar-aviso-guardado"]');
  await page.reload();
  await page.locator('#menu a').first().waitFor();
  assert.equal(await page.locator('#aviso-guardado:not([hidden])').count(), 0, 'told once');
  assert.equal((await ventasCafe(page)).length, 4);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), CLAVE), cortado, 'never written over');
  assert.deepEqual(page.errores, []);
});

test('the browser killed right after a charge still has the sale when it comes back', async () => {
  const perfil = await mkdtemp(path.join(os.tmpdir(), 'ostrel-perfil-'));
  const host = await servir(APP);
  let c;
  try {
    c = await lanzar(perfil);
    let page = await c.contexto.newPage();
    await abrirCafe(page, host.url);
    await cobrarAgua(page);
    await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();
    c.proc.kill('SIGKILL');
    await c.fin;

    c = await lanzar(perfil);
    page = await c.contexto.newPage();
    await abrirCafe(page, host.url);
    const ventas = await ventasCafe(page);
    assert.deepEqual(ventas.map((v) => [v.total, v.metodo]), [[150, 'tarjeta']]);
  } finally {
    c?.proc.kill('SIGKILL');
    await c?.fin;
    await host.cerrar();
    await rm(perfil, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => {});
  }
});

// A sale's write that fails undoes the charge in memory; the sales charged
// after it, each appended to the day's kept list, are all on disk in order.
test('a charge whose write fails is undone, and every sale charged after it is kept', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await cobrarAgua(page);
  await cobrado(page);
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    window.volverAPoner = () => { IDBObjectStore.prototype.put = put; };
    IDBObjectStore.prototype.put = function (v, k) {
      if (String(k).startsWith('r:ventas:')) throw new DOMException('Sin sitio', 'QuotaExceededError');
      return put.call(this, v, k);
    };
  });
  await cobrarAgua(page);
  await page.locator('#aviso', { hasText: 'no se ha cobrado' }).waitFor();
  assert.doesNotMatch(await page.locator('#panel').innerText(), /Cobrado/);
  // With room again the next write, or «Reintentar», clears any notice.
  await page.evaluate(() => window.volverAPoner());
  if (await aviso(page, 'fallo').count()) await page.click('[data-accion="reintentar-guardado"]').catch(() => {});
  await aviso(page, 'fallo').waitFor({ state: 'detached' });
  await page.keyboard.press('Escape');
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('[data-cobrar]');
  await cobrado(page);
  await cobrarAgua(page);
  await cobrado(page);

  const enDisco = async () => (await ventasCafe(page)).map((v) => [v.id, v.total]);
  const antes = await hasta(async () => { const v = await enDisco(); return v.length === 3 && v; }, 'tres ventas en disco');
  // The undone water stayed on the ticket and was charged at the next press.
  assert.deepEqual(antes.map(([, t]) => t), [150, 150, 150]);
  assert.equal(new Set(antes.map(([id]) => id)).size, 3);
  await page.reload();
  await page.locator('#vista [data-accion="anadir"][data-n="Agua"]').waitFor();
  assert.deepEqual(await enDisco(), antes);
  assert.deepEqual(page.errores.filter((e) => !/Sin sitio/.test(e)), []);
});
