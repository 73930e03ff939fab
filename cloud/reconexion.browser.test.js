// Two devices of one park in Chromium against the real backend on loopback,
// through what breaks a connection: a device offline that sells meanwhile, a
// change of the other device arriving while this one's own write is not yet
// confirmed, a write or a feed whose request is never answered, and the
// backend stopped and started again with writes made on both sides meanwhile. What is checked is what each till shows, without
// changing view, and what the backend holds: nothing lost, nothing doubled.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { arrancar } from '../server/ayuda-pruebas.js';
import { prepararArnes } from '../frame/arnes.test-helper.js';
import { lanzarChromium } from '../tools/navegador.mjs';

// Waits, not timings: a loaded machine may take long.
const ESPERA = 60_000;

let arnes;
let browser;
let datos;
let puerto;
let s = null;

function puertoLibre() {
  return new Promise((resolve) => {
    const srv = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// The backend on one port and one data folder, so it can be stopped and
// started again as a maker restarts it: accounts, sessions and documents stay.
const encender = async () => {
  s = await arrancar({ env: { OB_APP: arnes.raiz, OB_DATOS: datos, OB_PUERTO: String(puerto), OB_BASE: `http://127.0.0.1:${puerto}` } });
};
const apagar = async () => { const x = s; s = null; await x?.cerrar(); };

before(async () => {
  arnes = await prepararArnes();
  datos = mkdtempSync(path.join(tmpdir(), 'ob-reconexion-'));
  puerto = await puertoLibre();
  await encender();
  browser = await lanzarChromium();
});
after(async () => {
  await browser?.close();
  await apagar();
  rmSync(datos, { recursive: true, force: true });
  await arnes?.borrar();
});

async function dispositivo() {
  const contexto = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  // The guided tour would hold a panel open, which rightly puts redraws off.
  await contexto.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* none */ } });
  const page = await contexto.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  return { contexto, page };
}

let n = 0;
// A new park made from A's overlay (its products seeded), and B signed in to it.
async function dosDispositivos() {
  const correo = `reconexion${++n}.${Date.now()}@prueba.es`;
  const a = await dispositivo();
  await a.page.goto(s.url + '/prueba.html');
  await a.page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await a.page.click('[data-accion="entrada"][data-vista="crear"]');
  await a.page.fill('#f-crear [name="parque"]', 'Saltos');
  await a.page.fill('#f-crear [name="correo"]', correo);
  await a.page.fill('#f-crear [name="clave"]', 'secreta1');
  await a.page.uncheck('#f-crear [name="ejemplo"]');
  await a.page.click('#f-crear [type="submit"]');
  await a.page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos', null, { timeout: ESPERA });
  const cuenta = (await s.pedir('POST', '/cuentas/entrar', { body: { correo, clave: 'secreta1' } })).json;

  const b = await dispositivo();
  await b.page.goto(s.url + '/prueba.html');
  await b.page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await b.page.fill('#f-entrar [name="correo"]', correo);
  await b.page.fill('#f-entrar [name="clave"]', 'secreta1');
  await b.page.click('#f-entrar [type="submit"]');
  await b.page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos', null, { timeout: ESPERA });
  for (const d of [a, b]) {
    await d.page.evaluate(() => { location.hash = '#/caja'; });
    await sincronizado(d.page);
  }
  return { a, b, cuenta };
}

const insignia = (page) => page.evaluate(() => document.querySelector('.bt-estado').textContent);
const sincronizado = (page) => page.waitForFunction(() => document.querySelector('.bt-estado')?.textContent.startsWith('Sincronizado'), null, { timeout: ESPERA });
const ventasEnServidor = async (cuenta) => (await s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs.map((d) => JSON.parse(d.d));

async function servidorConVentas(cuenta, cuantas) {
  const fin = Date.now() + ESPERA;
  for (;;) {
    const v = await ventasEnServidor(cuenta).catch(() => []);
    if (v.length >= cuantas || Date.now() > fin) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A sale made on a device as an action makes it: recorded, saved, drawn.
const vender = (page, quien, total = 500) => page.evaluate(([q, t]) => {
  window.prueba.ventas.nuevaVenta({ total: t, metodo: 'efectivo', modulo: 'Entradas', quien: q });
  window.prueba.almacen.guardar();
  window.prueba.rutas.repintar();
}, [quien, total]);

// The till as drawn: its count of today's tickets and the names it lists.
const caja = (page) => page.evaluate(() => ({
  tickets: Number(/(\d+) tickets? hoy/.exec(document.querySelector('#vista').textContent)?.[1] ?? NaN),
  nombres: [...document.querySelectorAll('#vista .mini-lista .ml-texto > b')].map((b) => b.textContent),
}));

// Waits until the till drawn on `page` shows `tickets` and every name given.
async function cajaMuestra(page, tickets, nombres, plazo = ESPERA) {
  try {
    await page.waitForFunction(([t, ns]) => {
      const v = document.querySelector('#vista');
      const dibujados = [...v.querySelectorAll('.mini-lista .ml-texto > b')].map((b) => b.textContent);
      return v.textContent.includes(`${t} ${t === 1 ? "ticket" : "tickets"} hoy`) && ns.every((x) => dibujados.includes(x));
    }, [tickets, nombres], { timeout: plazo });
  } catch (e) {
    assert.fail(`la caja muestra ${JSON.stringify(await caja(page))}, se esperaba ${tickets} con ${nombres.join(', ')}: ${e.message}`);
  }
}

test('un dispositivo que vende sin conexión vuelve a oír a los demás al volver', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(a.page, 'A antes');
  await cajaMuestra(b.page, 1, ['A antes']);

  await b.contexto.setOffline(true);
  await b.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
  // A bar sale on B's café till, by card, as the staff make it.
  await b.page.evaluate(() => { location.hash = '#/cafeteria'; });
  await b.page.locator('[data-accion="anadir"][data-n="Agua"]').click();
  await b.page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await b.page.click('[data-cobrar]');
  await b.page.locator('#panel.abierto').waitFor();
  await b.page.keyboard.press('Escape');
  await b.page.locator('#panel.abierto').waitFor({ state: 'detached' }).catch(() => {});
  await b.page.evaluate(() => { location.hash = '#/caja'; });
  await cajaMuestra(b.page, 2, ['A antes', 'Barra']);

  await vender(a.page, 'A durante');
  await servidorConVentas(cuenta, 2);
  await b.contexto.setOffline(false);
  // B's own sale reaches the backend, and A's sale reaches B's till.
  assert.equal((await servidorConVentas(cuenta, 3)).length, 3);
  await cajaMuestra(b.page, 3, ['A antes', 'Barra', 'A durante']);
  await cajaMuestra(a.page, 3, ['A antes', 'Barra', 'A durante']);

  // And B goes on hearing A.
  await vender(a.page, 'A después');
  await cajaMuestra(b.page, 4, ['A después']);
  await sincronizado(b.page);
  const enServidor = await ventasEnServidor(cuenta);
  assert.deepEqual(enServidor.map((v) => v.quien).sort(), ['A antes', 'A después', 'A durante', 'Barra']);
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

test('un cambio de otro dispositivo que llega mientras el propio espera confirmación se dibuja', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(a.page, 'A primero');
  await cajaMuestra(b.page, 1, ['A primero']);

  // B's writes are held on their way to the backend until released.
  const retenidas = [];
  let soltar;
  const suelta = new Promise((r) => { soltar = r; });
  await b.contexto.route(/\/parques\/[^/]+\/lote$/, async (ruta) => { retenidas.push(ruta); await suelta; await ruta.continue(); });
  await vender(b.page, 'B retenida');
  await cajaMuestra(b.page, 2, ['B retenida']);
  const limite = Date.now() + ESPERA;
  while (retenidas.length === 0 && Date.now() < limite) await new Promise((r) => setTimeout(r, 50));
  assert.ok(retenidas.length > 0, "B's write is on its way");

  await vender(a.page, 'A en carrera');
  // The change has reached B's state while B's own write is unconfirmed.
  await b.page.waitForFunction(() => window.prueba.estado.E.ventas.some((v) => v.quien === 'A en carrera'), null, { timeout: ESPERA });
  assert.ok(!(await insignia(b.page)).startsWith('Sincronizado'));
  soltar();
  await cajaMuestra(b.page, 3, ['A primero', 'B retenida', 'A en carrera']);
  await sincronizado(b.page);
  await cajaMuestra(a.page, 3, ['A primero', 'B retenida', 'A en carrera']);
  assert.equal((await ventasEnServidor(cuenta)).length, 3);
  await b.contexto.unroute(/\/parques\/[^/]+\/lote$/);
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

test('el servidor se para y vuelve: lo vendido en los dos mientras tanto llega a los dos', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(b.page, 'B antes');
  await cajaMuestra(a.page, 1, ['B antes']);

  await apagar();
  // With the backend gone neither says it is in sync.
  for (const d of [a, b]) {
    await d.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
  }
  await vender(b.page, 'B en la caída');
  await vender(a.page, 'A en la caída');
  await cajaMuestra(b.page, 2, ['B antes', 'B en la caída']);
  await cajaMuestra(a.page, 2, ['B antes', 'A en la caída']);
  for (const d of [a, b]) assert.ok(!(await insignia(d.page)).startsWith('Sincronizado'));

  await encender();
  const todos = ['B antes', 'B en la caída', 'A en la caída'];
  await cajaMuestra(a.page, 3, todos);
  await cajaMuestra(b.page, 3, todos);
  await sincronizado(a.page);
  await sincronizado(b.page);
  assert.deepEqual((await ventasEnServidor(cuenta)).map((v) => v.quien).sort(), [...todos].sort());

  // Both go on hearing each other.
  await vender(a.page, 'A al final');
  await cajaMuestra(b.page, 4, ['A al final']);
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

// Requests that the page sends and that never get an answer, as a half-dead
// connection or a proxy that stopped forwarding leaves them. Released (cut)
// at the end so that nothing of the test stays behind.
function tragar(contexto, patron, cuantas = 1) {
  const tragadas = [];
  let soltar;
  const suelta = new Promise((r) => { soltar = r; });
  const manejar = async (ruta) => {
    if (tragadas.length >= cuantas) { await ruta.continue().catch(() => {}); return; }
    tragadas.push(ruta.request().url());
    await suelta;
    await ruta.abort().catch(() => {});
  };
  return {
    tragadas,
    listo: contexto.route(patron, manejar),
    async soltar() { soltar(); await contexto.unroute(patron, manejar).catch(() => {}); },
  };
}

async function hasta(f, que) {
  const limite = Date.now() + ESPERA;
  while (!(await f())) {
    if (Date.now() > limite) assert.fail(`no llegó: ${que}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('una escritura que nunca contesta no para el dispositivo: sus ventas siguientes llegan al servidor y al otro', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(a.page, 'A antes');
  await cajaMuestra(b.page, 1, ['A antes']);

  const t = tragar(b.contexto, /\/parques\/[^/]+\/lote$/);
  await t.listo;
  await vender(b.page, 'B colgada');
  await hasta(() => t.tragadas.length === 1, 'la escritura de B, en camino');
  // Ten seconds without an answer: the badge says so, and a sale made then
  // does not take it back to «Guardando…» (nothing came from the backend).
  await b.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
  await vender(b.page, 'B detrás 1');
  assert.match(await insignia(b.page), /^Sin conexión/);
  await vender(b.page, 'B detrás 2');
  assert.match(await insignia(b.page), /^Sin conexión/);

  const todos = ['A antes', 'B colgada', 'B detrás 1', 'B detrás 2'];
  assert.deepEqual((await servidorConVentas(cuenta, 4)).map((v) => v.quien).sort(), [...todos].sort());
  await cajaMuestra(a.page, 4, todos);
  await sincronizado(b.page);
  // And later sales go at once, as before.
  await vender(b.page, 'B al final');
  await cajaMuestra(a.page, 5, ['B al final']);
  assert.equal((await ventasEnServidor(cuenta)).length, 5, 'nothing doubled by the repeat');
  await t.soltar();
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

test('un feed cuya apertura no contesta se deja a su plazo y se abre otra vez: lo del otro dispositivo llega', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(a.page, 'A antes');
  await cajaMuestra(b.page, 1, ['A antes']);

  // B loses its network for a moment; its next feed is taken and never answered.
  const t = tragar(b.contexto, /\/parques\/[^/]+\/cambios(\?|$)/);
  await t.listo;
  await b.contexto.setOffline(true);
  await b.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
  await b.contexto.setOffline(false);
  await hasta(() => t.tragadas.length === 1, 'el feed de B, colgado');
  await vender(a.page, 'A con el feed de B colgado');
  await vender(b.page, 'B con su feed colgado');
  const todos = ['A antes', 'A con el feed de B colgado', 'B con su feed colgado'];
  await cajaMuestra(b.page, 3, todos);
  await cajaMuestra(a.page, 3, todos);
  await sincronizado(b.page);
  assert.deepEqual((await ventasEnServidor(cuenta)).map((v) => v.quien).sort(), [...todos].sort());
  await vender(a.page, 'A después');
  await cajaMuestra(b.page, 4, ['A después']);
  await t.soltar();
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

test('el servidor vuelve tras 40 s parado: los dos dispositivos dibujan lo vendido en la caída en menos de 5 s', async () => {
  const { a, b, cuenta } = await dosDispositivos();
  await vender(a.page, 'A antes');
  await cajaMuestra(b.page, 1, ['A antes']);

  await apagar();
  const parado = Date.now();
  await vender(a.page, 'A en la caída');
  await vender(b.page, 'B en la caída');
  await new Promise((r) => setTimeout(r, Math.max(0, 40_000 - (Date.now() - parado))));
  await encender();
  const vuelto = Date.now();
  const todos = ['A antes', 'A en la caída', 'B en la caída'];
  // Within 5 s of the backend answering again, both tills show every sale.
  await Promise.all([cajaMuestra(a.page, 3, todos, 5000), cajaMuestra(b.page, 3, todos, 5000)]);
  const tardaron = Date.now() - vuelto;
  assert.ok(tardaron <= 5000, `${tardaron} ms`);
  assert.deepEqual((await ventasEnServidor(cuenta)).map((v) => v.quien).sort(), [...todos].sort());
  await sincronizado(a.page);
  await sincronizado(b.page);
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});
