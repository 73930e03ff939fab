// The public booking page, the widget and the return page in Chromium against
// the real backend on loopback (built app/ served by it, local payments).
// The backend's change feed is read here directly; parque.browser.test.js
// follows a booking on to a signed-in device of the park.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancarConOrigen, leerFeed, sitioAjeno } from '../server/ayuda-pruebas.js';
import { APP, lanzarChromium } from '../tools/navegador.mjs';

const CATALOGO = {
  id: 'catalogo',
  salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }],
  paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200, incluye: 'Merienda y 2 horas' }],
};
const AJUSTES = { id: 'ajustes', canales: { fiestas: true }, webColor: '#00a878', web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 60 } };

let s;
let browser;
let sitio;

before(async () => {
  s = await arrancarConOrigen({ OB_APP: APP });
  sitio = await sitioAjeno();
  browser = await lanzarChromium();
});
after(async () => {
  await browser?.close();
  await s?.cerrar();
  await sitio?.cerrar();
});

async function parque({ cobros = true } = {}) {
  const a = await s.cuenta('Saltos');
  const docs = [{ id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla' }, AJUSTES, CATALOGO];
  await s.escribir(a.uid, a.token, docs.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })));
  if (cobros) {
    const alta = new URL((await s.llamar('conectarStripe', {}, a.token)).json.result.url);
    await s.pedir('POST', alta.pathname);
  }
  return a;
}

async function pagina(en = browser) {
  const ctx = await en.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 420, height: 900 } });
  const page = await ctx.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  return page;
}

// Chooses the first free day (its first free hour comes with it) and types
// the family's details.
async function elegirYRellenar(raiz, { nombre = 'Lucía' } = {}) {
  await raiz.locator('.dia.libre').first().click();
  await raiz.locator('#nino-0').fill(nombre);
  await raiz.locator('#edad-0').fill('7');
  await raiz.locator('#tutor').fill('Marta Ruiz');
  await raiz.locator('#tel').fill('600 123 456');
}

test('una familia reserva y paga la señal; la fiesta llega al parque con su pago', async () => {
  const a = await parque();
  const feed = leerFeed(`${s.url}/parques/${a.uid}/cambios`, { token: a.token });
  await feed.esperar((e) => e.some((x) => x.event === 'aldia'));
  const page = await pagina();
  await page.goto(`${s.url}/reservar/?p=${a.uid}`);
  await page.getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor();
  assert.equal(await page.title(), 'Reserva tu fiesta · Saltos');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--c').trim()), '#00a878');
  const boton = page.locator('.reservar');
  assert.equal(await boton.innerText(), 'Reservar y pagar');
  assert.equal(await boton.isDisabled(), true);

  await elegirYRellenar(page);
  await page.locator('#tel').fill('600 12 345');
  assert.equal(await boton.isDisabled(), true, 'un móvil de 8 cifras no deja reservar');
  await page.locator('#tel').fill('600 123 456');
  assert.match(await page.locator('.barra-txt').innerText(), /Total 144 € · señal hoy\s+50 €/);
  const dia = await page.locator('.dia.elegido').getAttribute('data-dia');
  await boton.click();

  await page.waitForURL(/\/pago-local\/cs_local_/);
  await page.getByRole('button', { name: /^Pagar 50,00/ }).click();
  await page.waitForURL(/hecha=w/);
  await page.getByRole('heading', { name: '¡Fiesta reservada!' }).waitFor();
  const numero = await page.locator('.numero').innerText();
  assert.match(await page.locator('.hecha').innerText(), /La fiesta de Lucía, .+ a las 11:00\.\s+Señal pagada\. Guarda este número/);
  assert.equal(await page.evaluate(() => Object.keys(sessionStorage).filter((k) => k.startsWith('ob-clave-')).length), 0, 'la clave se olvida');

  await feed.esperar(() => feed.cambios().some((e) => e.data.col === 'ventas'));
  const ultima = JSON.parse(feed.cambios().filter((e) => e.data.col === 'fiestas').at(-1).data.d);
  assert.deepEqual([ultima.numero, ultima.dia, ultima.inicio, ultima.origen, ultima.estadoWeb, ultima.pagado, ultima.nueva],
    [numero, dia, '11:00', 'web', 'pagada', 5000, true]);
  assert.match(ultima.id, /^w/);
  assert.deepEqual(ultima.pagos.map((p) => [p.metodo, p.importe]), [['online', 5000]]);
  const [doc] = await s.almacen.consultar(a.uid, 'fiestas');
  assert.equal(JSON.parse(doc.d).estadoWeb, 'pagada');
  await feed.cerrar();
  assert.deepEqual(page.errores, []);
});

test('tras perder la respuesta, reservar otra vez enseña la reserva que se hizo, no la de la pantalla', async () => {
  const a = await parque({ cobros: false });
  const page = await pagina();
  await page.goto(`${s.url}/reservar/?p=${a.uid}`);
  await elegirYRellenar(page);
  let perder = true;
  await page.route('**/fn/webReservar', async (route) => {
    if (!perder) return route.continue();
    perder = false;
    await route.fetch(); // the booking is made…
    await route.abort('connectionreset'); // …and its answer lost
  });
  await page.locator('.reservar').click();
  await page.locator('.error').waitFor();
  assert.equal(await page.locator('.reservar').isDisabled(), false, 'se puede volver a pulsar');
  await page.getByRole('button', { name: /17:00/ }).click();
  await page.locator('.reservar').click();
  await page.getByRole('heading', { name: '¡Fiesta reservada!' }).waitFor();
  assert.match(await page.locator('.hecha').innerText(), /a las 11:00\./);
  assert.doesNotMatch(await page.locator('.hecha').innerText(), /Señal pagada/);
  assert.equal((await s.almacen.consultar(a.uid, 'fiestas')).length, 1);
});

test('la dirección del pago se sigue solo si es el pago del proveedor por https o el pago local', async () => {
  const a = await parque();
  const casos = [
    // [address the answer carries, followed]
    ['https://checkout.stripe.com/c/pay/cs_test_1', true],
    ['http://checkout.stripe.com/c/pay/cs_test_1', false],
    ['https://checkout.stripe.com.malo.prueba/c/pay', false],
    ['https://malo.prueba/pago-local/cs_local_1', false],
    ['javascript:alert(1)', false],
    [`${s.url}/reservar/?p=x`, false],
    [`${s.url}/pago-local/cs_local_x`, true],
  ];
  for (const [pago, seguido] of casos) {
    const page = await pagina();
    await page.route('**/fn/webReservar', (route) => route.fulfill({ json: { result: { numero: 'W-261121-AAAA', pago, senal: 5000 } } }));
    await page.route('https://checkout.stripe.com/**', (route) => route.fulfill({ body: 'pasarela', contentType: 'text/html' }));
    await page.goto(`${s.url}/reservar/?p=${a.uid}`);
    await elegirYRellenar(page);
    await page.locator('.reservar').click();
    if (seguido) {
      await page.waitForURL(pago);
    } else {
      await page.locator('.error').waitFor();
      assert.equal(await page.locator('.error').innerText(), 'No se ha podido. Inténtalo de nuevo.', pago);
      assert.match(page.url(), /\/reservar\/\?p=/, pago);
    }
    await page.context().close();
  }
});

test('el color del parque llega al estilo solo como # y seis cifras hexadecimales', async () => {
  const page = await pagina();
  await page.route('**/fn/webDatos', (route) => route.fulfill({
    json: { result: { nombre: '<b>Saltos</b>', ciudad: '', color: 'red;background:url(//malo.prueba)', abierto: false } },
  }));
  await page.goto(`${s.url}/reservar/?p=cualquiera`);
  await page.getByRole('heading', { name: 'Vaya' }).waitFor();
  assert.equal(await page.locator('.vaya p').innerText(), 'Este parque no tiene las reservas por internet abiertas ahora mismo.');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--c').trim()), '#ff5b3d');
  assert.equal(await page.title(), 'Reserva tu fiesta · <b>Saltos</b>');
});

test('sin parque en el enlace: «Vaya» sin pedir nada', async () => {
  const page = await pagina();
  const pedidas = [];
  page.on('request', (r) => { if (r.url().includes('/fn/')) pedidas.push(r.url()); });
  await page.goto(`${s.url}/reservar/`);
  await page.getByRole('heading', { name: 'Vaya' }).waitFor();
  assert.equal(await page.locator('.vaya p').innerText(), 'Falta el parque en el enlace.');
  assert.deepEqual(pedidas, []);
});

// In the full browser: the headless shell finds a button inside a
// cross-origin frame outside its viewport and never clicks it.
test('el widget: dos marcos, su altura solo por mensajes de su origen y tipo, y «Hora guardada» dentro', async (t) => {
  const completo = await lanzarChromium({ completo: true });
  t.after(() => completo.close());
  const a = await parque();
  const page = await pagina(completo);
  sitio.pagina = `<!doctype html><meta charset="utf-8"><h1>Mi parque</h1>
    <script src="${s.url}/w" data-parque="${a.uid}" async></script>
    <div id="segundo"><script src="${s.url}/w" data-parque="${a.uid}" async></script></div>
    <script src="${s.url}/w" async></script>`;
  await page.goto(`${sitio.url}/`);
  const marcos = page.locator('iframe');
  await page.waitForFunction(() => document.querySelectorAll('iframe').length === 2);
  // Async scripts all run before the page's load event: the third has run too.
  await page.waitForLoadState('load');
  assert.equal(await marcos.count(), 2, 'sin data-parque no se pone nada');
  const m = marcos.first();
  assert.deepEqual(await m.evaluate((f) => [f.src, f.title, f.loading, f.allow, f.style.minHeight, f.style.borderRadius]),
    [`${s.url}/reservar/?p=${encodeURIComponent(a.uid)}`, 'Reserva tu fiesta', 'lazy', 'payment', '720px', '18px']);

  const dentro = page.frameLocator('iframe').first();
  await dentro.getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor();
  await page.frameLocator('iframe').nth(1).getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor();
  // The booking pages answer every resize with their own height: they are
  // silenced here so that only the table's messages move the frames.
  const paginas = page.frames().filter((f) => f.url().startsWith(`${s.url}/reservar/`));
  assert.equal(paginas.length, 2);
  for (const f of paginas) await f.evaluate(() => { window.arriba = window.parent; window.parent = window; });
  const marco = paginas[0];
  const alturas = () => marcos.evaluateAll((fs) => fs.map((f) => f.style.height));
  // Each message is followed by a mark from the same sender: messages from one
  // sender arrive in order, so once the site has seen the mark it has handled
  // the message, whether or not it moved anything.
  await page.evaluate(() => {
    window.marcas = 0;
    addEventListener('message', (e) => { if (e.data === 'marca-de-prueba') window.marcas++; });
  });
  let marcas = 0;
  const enviar = (quien) => async (datos) => {
    await quien.evaluate((d) => {
      const destino = window.arriba ?? window;
      destino.postMessage(d, '*');
      destino.postMessage('marca-de-prueba', '*');
    }, datos);
    await page.waitForFunction((n) => window.marcas === n, ++marcas);
  };
  const desdeMarco = enviar(marco);
  const desdeSitio = enviar(page.mainFrame());

  const casos = [
    // [who sends, data, heights of the two frames after it]
    [desdeMarco, { tipo: 'ostrel-reservas-altura', alto: 1500 }, ['1500px', '1500px']],
    [desdeMarco, { tipo: 'ostrel-reservas-altura', alto: 300 }, ['600px', '600px']],
    [desdeMarco, { tipo: 'ostrel-reservas-altura', alto: 1200 }, ['1200px', '1200px']],
    [desdeMarco, { tipo: 'ostrel-reservas-altura', alto: 'mucho' }, ['600px', '600px']],
    [desdeMarco, { tipo: 'ostrel-reservas-altura', alto: '900' }, ['900px', '900px']],
    [desdeMarco, { tipo: 'otro', alto: 2000 }, ['900px', '900px']],
    [desdeMarco, 'ostrel-reservas-altura', ['900px', '900px']],
    [desdeMarco, null, ['900px', '900px']],
    [desdeSitio, { tipo: 'ostrel-reservas-altura', alto: 3000 }, ['900px', '900px']],
  ];
  for (const [quien, datos, esperado] of casos) {
    await quien(datos);
    assert.deepEqual(await alturas(), esperado, JSON.stringify(datos));
  }
  await desdeMarco({ tipo: 'ostrel-reservas-altura', alto: 300 });
  assert.equal(await m.evaluate((f) => f.getBoundingClientRect().height), 720, 'la altura mínima sigue en pie');

  for (const f of paginas) await f.evaluate(() => { window.parent = window.arriba; });
  await elegirYRellenar(dentro);
  await dentro.locator('.reservar').click();
  await dentro.getByRole('heading', { name: 'Hora guardada' }).waitFor();
  assert.match(await dentro.locator('.hecha').innerText(), /Último paso: paga la señal de 50 € y la fiesta queda confirmada\./);
  const enlace = dentro.getByRole('link', { name: 'Pagar la señal' });
  assert.deepEqual([await enlace.getAttribute('target'), new URL(await enlace.getAttribute('href')).pathname.startsWith('/pago-local/')], ['_top', true]);
  assert.equal(page.url(), `${sitio.url}/`);
  assert.deepEqual(page.errores, []);
});

test('la página de vuelta: pago recibido sin enlace, y «Listo» con enlace', async () => {
  const page = await pagina();
  const casos = [
    // [que, title, text, link back]
    ['pagado', '¡Pago recibido!', 'Gracias. El parque ya lo tiene apuntado en vuestra fiesta.', false],
    ['stripe', 'Cobros online', 'Vuelve a Ostrel Brincamo: en Ajustes → Cobros online verás si Stripe ya ha terminado de revisar tus datos.', true],
    ['<b>x</b>', 'Listo', 'Ya puedes cerrar esta pestaña.', true],
    [null, 'Listo', 'Ya puedes cerrar esta pestaña.', true],
  ];
  for (const [que, titulo, texto, enlace] of casos) {
    await page.goto(`${s.url}/vuelta.html${que === null ? '' : `?que=${encodeURIComponent(que)}`}`);
    await page.waitForLoadState('load');
    await page.waitForFunction((t) => document.querySelector('h1').textContent === t, titulo);
    assert.equal(await page.locator('#texto').innerText(), texto);
    assert.equal(await page.locator('#volver').count(), enlace ? 1 : 0, String(que));
  }
});
