// Cloud mode in Chromium against the real backend on loopback, which also
// serves the pages (so the page's own origin is the backend): a park created
// from the login overlay and seeded once, a second device that follows it,
// a device that goes offline, keeps selling, restarts with its queue and
// uploads on reconnect, a sale made before the park's first answer uploaded
// when it comes, and the help badge's toasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from '../server/ayuda-pruebas.js';
import { servidorConArnes } from '../frame/arnes.test-helper.js';

// Waits, not timings: a loaded machine may take long to draw the demo park.
const ESPERA = 60_000;

const h = servidorConArnes((raiz) => arrancar({ env: { OB_APP: raiz } }));

async function dispositivo() {
  const contexto = await h.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  const page = await contexto.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  return { contexto, page };
}

const insignia = (page) => page.evaluate(() => document.querySelector('.bt-estado').textContent);
const docs = async (cuenta, col) => (await h.s.pedir('GET', `/parques/${cuenta.uid}/docs/${col}`, { token: cuenta.token })).json.docs;
let n = 0;

async function crearParque(page, { ejemplo = true } = {}) {
  const correo = `parque${++n}.${Date.now()}@prueba.es`;
  await page.goto(h.s.url + '/prueba.html');
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await page.click('[data-accion="entrada"][data-vista="crear"]');
  await page.fill('#f-crear [name="parque"]', 'Pequeños Saltos');
  await page.fill('#f-crear [name="ciudad"]', 'Teruel');
  await page.fill('#f-crear [name="persona"]', 'Lola');
  await page.fill('#f-crear [name="aforo"]', '-5');
  await page.fill('#f-crear [name="correo"]', correo);
  await page.fill('#f-crear [name="clave"]', 'secreta1');
  if (!ejemplo) await page.uncheck('#f-crear [name="ejemplo"]');
  await page.click('#f-crear [type="submit"]');
  await page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Pequeños Saltos', null, { timeout: ESPERA });
  const cuenta = (await h.s.pedir('POST', '/cuentas/entrar', { body: { correo, clave: 'secreta1' } })).json;
  return { correo, cuenta };
}

async function entrar(page, correo) {
  await page.goto(h.s.url + '/prueba.html');
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await page.fill('#f-entrar [name="correo"]', correo);
  await page.fill('#f-entrar [name="clave"]', 'secreta1');
  await page.click('#f-entrar [type="submit"]');
  await page.waitForSelector('#entrada[hidden]', { state: 'attached', timeout: ESPERA });
}

test('un parque nuevo se siembra una vez y otro dispositivo ve su venta, su fiesta y un ajuste', async () => {
  const a = await dispositivo();
  const { correo, cuenta } = await crearParque(a.page);
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').dataset.estado === 'bien', null, { timeout: ESPERA });
  assert.equal(await insignia(a.page), 'Sincronizado · Windows y web con los mismos datos');
  const parque = JSON.parse((await docs(cuenta, 'config')).find((d) => d.id === 'parque').d);
  assert.deepEqual([parque.nombre, parque.slug, parque.aforo, parque.persona, parque.ejemplo], ['Pequeños Saltos', 'pequenos-saltos', 1, 'Lola', true]);
  const familias = (await docs(cuenta, 'familias')).length;
  assert.ok(familias > 0, 'the demo families were seeded');
  assert.equal((await docs(cuenta, 'ventas')).length, 0, 'no sales are seeded');

  const b = await dispositivo();
  await entrar(b.page, correo);
  await b.page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Pequeños Saltos', null, { timeout: ESPERA });
  await b.page.waitForFunction((nf) => window.prueba.estado.D.familias.length === nf, familias, { timeout: ESPERA });

  await a.page.evaluate(() => {
    const { E } = window.prueba.estado;
    window.prueba.ventas.nuevaVenta({ total: 900, metodo: 'tarjeta', modulo: 'Entradas', quien: 'Prueba nube' });
    E.fiestas.push({ id: 'fiesta-nube', cumple: 'Nube', dia: '2026-12-20', inicio: '17:00', pagos: [], pagado: 0 });
    E.ajustes.imprimirAuto = true;
    window.prueba.almacen.guardar();
  });
  await b.page.waitForFunction(() => {
    const { E } = window.prueba.estado;
    return E.ventas.some((v) => v.quien === 'Prueba nube') && E.fiestas.some((f) => f.id === 'fiesta-nube') && E.ajustes.imprimirAuto === true;
  }, null, { timeout: ESPERA });

  // The same record changed on both: the last write wins, nothing else is lost.
  await a.page.evaluate(() => { window.prueba.estado.E.fiestas.find((f) => f.id === 'fiesta-nube').cumple = 'Desde A'; window.prueba.almacen.guardar(); });
  await b.page.waitForFunction(() => window.prueba.estado.E.fiestas.find((f) => f.id === 'fiesta-nube')?.cumple === 'Desde A', null, { timeout: ESPERA });
  await b.page.evaluate(() => { window.prueba.estado.E.fiestas.find((f) => f.id === 'fiesta-nube').cumple = 'Desde B'; window.prueba.almacen.guardar(); });
  await a.page.waitForFunction(() => window.prueba.estado.E.fiestas.find((f) => f.id === 'fiesta-nube')?.cumple === 'Desde B', null, { timeout: ESPERA });
  assert.equal(await a.page.evaluate(() => window.prueba.estado.E.ventas.length), 1);

  // A reload signs in with the kept session and never seeds again.
  await a.page.reload();
  await a.page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Pequeños Saltos', null, { timeout: ESPERA });
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').dataset.estado === 'bien', null, { timeout: ESPERA });
  assert.equal((await docs(cuenta, 'familias')).length, familias);
  assert.deepEqual([...a.page.errores, ...b.page.errores], []);
  await a.contexto.close();
  await b.contexto.close();
});

test('sin conexión sigue vendiendo, vuelve a arrancar con su cola y al volver lo sube todo', async () => {
  const a = await dispositivo();
  const { cuenta } = await crearParque(a.page, { ejemplo: false });
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').dataset.estado === 'bien', null, { timeout: ESPERA });
  await a.contexto.setOffline(true);
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
  await a.page.evaluate(() => {
    for (let i = 0; i < 3; i++) window.prueba.ventas.nuevaVenta({ total: 100 + i, metodo: 'efectivo', modulo: 'Entradas', quien: 'Sin red ' + i });
    window.prueba.almacen.guardar();
  });
  assert.equal(await insignia(a.page), 'Sin conexión · sigue funcionando y se sube al volver');
  // The restart comes once the three sales are in the device's queue on disk.
  await a.page.waitForFunction(() => new Promise((bien) => {
    const pet = indexedDB.open('ostrel-brin-nube');
    pet.onsuccess = () => {
      const todo = pet.result.transaction('cola').objectStore('cola').getAll();
      todo.onsuccess = () => { pet.result.close(); bien(JSON.stringify(todo.result).includes('Sin red 2')); };
      todo.onerror = () => { pet.result.close(); bien(false); };
    };
    pet.onerror = () => bien(false);
  }), null, { timeout: ESPERA, polling: 100 });

  // Restart with the backend out of reach: the page comes from the same host,
  // so only the backend's calls are cut.
  await a.contexto.route(/\/(parques|cuentas)\//, (r) => r.abort());
  await a.contexto.setOffline(false);
  await a.page.reload();
  await a.page.waitForFunction(() => window.prueba?.estado.E.ventas.length === 3, null, { timeout: ESPERA });
  assert.equal(await a.page.textContent('#bt-parque'), 'Pequeños Saltos', 'the cached park, not the placeholder');
  await a.page.evaluate(() => { window.prueba.ventas.nuevaVenta({ total: 400, metodo: 'efectivo', modulo: 'Entradas', quien: 'Tras arrancar' }); window.prueba.almacen.guardar(); });
  assert.equal((await docs(cuenta, 'ventas')).length, 0);

  await a.contexto.unroute(/\/(parques|cuentas)\//);
  // The network coming back wakes the queue at once.
  await a.contexto.setOffline(true);
  await a.contexto.setOffline(false);
  const fin = Date.now() + ESPERA;
  while ((await docs(cuenta, 'ventas')).length < 4 && Date.now() < fin) await new Promise((r) => setTimeout(r, 100));
  assert.equal((await docs(cuenta, 'ventas')).length, 4);
  const parque = JSON.parse((await docs(cuenta, 'config')).find((d) => d.id === 'parque').d);
  assert.equal(parque.nombre, 'Pequeños Saltos', 'no placeholder went up');
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').dataset.estado === 'bien', null, { timeout: ESPERA });
  await a.contexto.close();
});

// The sale is saved by its action while the park's lists have not come yet:
// nothing of them is uploaded then. The answer keeps it beside the park's
// documents and the redraw it brings saves again, which uploads it: no other
// action is needed.
test('lo vendido antes de la primera respuesta del servidor se sube cuando llega, sin otra acción', async () => {
  const a = await dispositivo();
  const { correo, cuenta } = await crearParque(a.page, { ejemplo: false });
  await a.page.waitForFunction(() => document.querySelector('.bt-estado').dataset.estado === 'bien', null, { timeout: ESPERA });
  await a.contexto.close();

  const b = await dispositivo();
  // The guided tour would hold a panel open, which rightly puts redraws off.
  await b.contexto.addInitScript(() => { try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* none */ } });
  let soltar;
  const suelta = new Promise((r) => { soltar = r; });
  const retener = async (ruta) => { await suelta; await ruta.continue().catch(() => {}); };
  await b.contexto.route(/\/parques\//, retener);
  await entrar(b.page, correo);
  await b.page.evaluate(() => {
    window.prueba.ventas.nuevaVenta({ total: 350, metodo: 'efectivo', modulo: 'Entradas', quien: 'Antes de la respuesta' });
    window.prueba.almacen.guardar();
  });
  assert.equal((await docs(cuenta, 'ventas')).length, 0);

  soltar();
  await b.contexto.unroute(/\/parques\//, retener);
  const fin = Date.now() + ESPERA;
  let ventas = [];
  while (Date.now() < fin) {
    ventas = (await docs(cuenta, 'ventas')).map((d) => JSON.parse(d.d).quien);
    if (ventas.length) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(ventas, ['Antes de la respuesta']);
  assert.deepEqual(b.page.errores, []);
  await b.contexto.close();
});

test('la chapa de ayuda: el aviso solo cuando sube la cuenta de respuestas sin leer', async () => {
  const a = await dispositivo();
  await a.page.clock.install();
  const { cuenta } = await crearParque(a.page, { ejemplo: false });
  for (const asunto of ['Impresora', 'Cajón']) {
    const r = await h.s.llamar('soporteEnviar', { asunto, mensaje: 'No va bien' }, cuenta.token);
    assert.equal(r.status, 200);
  }
  const hilos = await h.s.almacen.registros('consulta', { parque: cuenta.uid });
  const contestar = (id) => h.s.almacen.cambiarRegistro('consulta', id, (r) => ({
    valor: { ...r.valor, estado: 'respondido', noLeido: true, mensajes: [...r.valor.mensajes, { de: 'ostrel', en: Date.now(), texto: 'Mira el cable' }] },
  }));
  // Every toast shown is recorded: the toast itself goes away on a timer.
  await a.page.evaluate(() => {
    window.avisosVistos = [];
    new MutationObserver(() => window.avisosVistos.push(document.querySelector('#aviso').textContent))
      .observe(document.querySelector('#aviso'), { childList: true, subtree: true });
    // Each poll that gets its answer draws the count on the help buttons
    // again: counted, so the check waits for the poll's end, not for a time.
    window.chapasPintadas = 0;
    new MutationObserver((cambios) => {
      for (const c of cambios) {
        for (const el of c.addedNodes) if (el.classList?.contains('chapa') && el.parentElement?.matches('[data-accion="ayuda"]')) window.chapasPintadas++;
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  const sondeo = async () => {
    const antes = await a.page.evaluate(() => { window.avisosVistos.length = 0; return window.chapasPintadas; });
    // Jumped over, not run through: running the five minutes fires every
    // timer in them, among them the poll's own 30 s time limit when the poll
    // falls early in them (a slow start on a loaded machine), which cut the
    // poll before its answer came.
    await a.page.clock.fastForward(300_000);
    await a.page.waitForFunction((cuantas) => window.chapasPintadas > cuantas, antes, { timeout: ESPERA });
    return a.page.evaluate(() => [window.avisosVistos.join(' | '), document.querySelector('[data-accion="ayuda"] > .chapa')?.textContent ?? '']);
  };
  await contestar(hilos[0].id);
  const aviso = 'Ostrel Studio ha contestado tu consulta · mira en Ayuda';
  assert.deepEqual(await sondeo(), [aviso, '1']);
  assert.deepEqual(await sondeo(), ['', '1']);
  await contestar(hilos[1].id);
  assert.deepEqual(await sondeo(), [aviso, '2']);

  // Opening help marks them read: the count goes to 0 on every help button.
  await a.page.click('.lat-ayuda');
  await a.page.waitForFunction(() => !document.querySelector('[data-accion="ayuda"] > .chapa') && document.querySelectorAll('#panel .consulta').length === 2, null, { timeout: ESPERA });
  assert.equal(await a.page.locator('#panel .msj.ostrel').count(), 2);
  assert.deepEqual(a.page.errores, []);
  await a.contexto.close();
});
