// The operator console in Chromium against the real backend on loopback:
// the maker signs in at /admin, the framed console gets its token, answers a
// park's thread, and hostile texts in every field stay text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancarConOrigen, sitioAjeno } from '../server/ayuda-pruebas.js';
import { altaCreador } from '../server/creador.js';
import { APP, lanzarChromium } from '../tools/navegador.mjs';

const MALO = '<img src=x onerror="window.__roto=1">"\'><b>x</b>';

let s;
let browser;
let sitio;

before(async () => {
  s = await arrancarConOrigen({ OB_APP: APP });
  await altaCreador({ almacen: s.almacen, ajustes: s.ajustes, correo: 'yo@ostrel.prueba', clave: 'muy-secreta' });
  // A look-alike host on another origin that offers the console a token. The
  // console refuses to be framed there, so the look-alike opens it in a window.
  sitio = await sitioAjeno(`<!doctype html>
<script>
const maker = new URLSearchParams(location.search).get('t');
const consola = window.open('${s.url}/creador/', 'consola');
setInterval(() => consola.postMessage({ tipo: 'os-creador-token', token: maker }, '*'), 200);
</script>`);
  browser = await lanzarChromium();
});
after(async () => {
  await browser?.close();
  await s?.cerrar();
  await sitio?.cerrar();
});

async function pagina() {
  const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1400, height: 900 } });
  const page = await ctx.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  page.on('dialog', (d) => { page.alertas = [...(page.alertas ?? []), d.message()]; d.dismiss(); });
  return page;
}

async function entrar(page) {
  await page.goto(`${s.url}/admin`);
  await page.fill('#correo', 'yo@ostrel.prueba');
  await page.fill('#clave', 'muy-secreta');
  await page.click('button[type=submit]');
  const marco = page.frameLocator('#consola');
  await marco.locator('.tarjetas').waitFor();
  return marco;
}

test('el creador contesta desde la consola y al parque se le enciende la ayuda; los textos hostiles quedan inertes', async () => {
  const ana = await s.cuenta(MALO);
  await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify({ nombre: MALO, ciudad: MALO }), t: 0 }]);
  await s.llamar('soporteEnviar', {
    asunto: MALO, mensaje: `Hola\n${MALO}`, parque: MALO, plataforma: MALO, version: MALO, ruta: MALO,
    tecnico: { errores: [{ en: Date.now(), mensaje: MALO, donde: MALO }] },
  }, ana.token);
  await s.llamar('reportarError', { mensaje: MALO, donde: MALO, pila: MALO, plataforma: MALO, version: MALO, ruta: MALO }, ana.token);
  await s.llamar('soporteEnviar', { asunto: 'Sin cuenta', mensaje: 'No puedo entrar', correo: 'pepa@prueba.es' });

  const page = await pagina();
  const marco = await entrar(page);
  assert.equal(await marco.locator('[data-badge="soporte"]').textContent(), '2');
  await page.waitForFunction(() => document.getElementById('portal').textContent === 'Portal de creador (2)');

  for (const tab of ['parques', 'errores', 'soporte']) {
    await marco.locator(`[data-tab-cabecera="${tab}"]`).click();
    if (tab === 'errores') await marco.locator('details summary').first().click();
    if (tab === 'soporte') {
      await marco.locator('.fila-hilo', { hasText: '<img' }).click();
      await marco.locator('.tecnico summary').click();
    }
    assert.equal(await marco.locator('#vista img, #vista [onerror]').count(), 0, tab);
  }
  assert.equal(await marco.locator('[data-badge="soporte"]').textContent(), '1', 'abrir la consulta la marca leída al momento');
  const href = await marco.locator('.ficha a').getAttribute('href');
  assert.match(href, /^mailto:c\d+\.\d+%40prueba\.es\?subject=Ostrel%20Brincamo%20%C2%B7%20%3Cimg/);
  assert.match(await marco.locator('.conversacion').textContent(), /Hola\s*<img src=x onerror=/);

  await marco.locator('#respuesta').fill('Mira la impresora, por favor');
  await marco.locator('[data-accion="responder"]').click();
  await marco.locator('.mensaje.nuestro').waitFor();
  assert.equal(await marco.locator('#respuesta').inputValue(), '');
  assert.match(await marco.locator('.mensaje.nuestro').textContent(), /Ostrel Studio · .*Mira la impresora/);
  const mios = (await s.llamar('soporteMios', {}, ana.token)).json.result.consultas;
  assert.equal(mios[0].noLeido, true);

  // A thread without an account: no reply box, a pill that says so.
  await marco.locator('[data-filtro-soporte="todas"]').click();
  await marco.locator('.fila-hilo', { hasText: 'Sin cuenta' }).click();
  assert.equal(await marco.locator('#respuesta').count(), 0);
  assert.match(await marco.locator('.ficha').textContent(), /sin cuenta: contesta por correo/);

  assert.equal(await page.evaluate(() => window.__roto), undefined);
  assert.equal(await marco.locator('body').evaluate(() => window.__roto), undefined);
  assert.deepEqual(page.errores, []);
  await page.context().close();
});

test('un token ofrecido desde otro origen no vale: a los 4 s, «Ábrelo desde»', async () => {
  const maker = (await s.pedir('POST', '/cuentas/entrar', { body: { correo: 'yo@ostrel.prueba', clave: 'muy-secreta' } })).json;
  const page = await pagina();
  const ventana = page.waitForEvent('popup');
  await page.goto(`${sitio.url}/?t=${maker.token}`);
  const marco = await ventana;
  // The box comes 4 s after the console starts; a loaded machine may take long to open it.
  await marco.locator('.error-caja').waitFor({ timeout: 60_000 });
  // The sign-in is at the backend that serves the console.
  assert.equal(await marco.locator('.error-caja').textContent(), `Ábrelo desde ${new URL(s.url).host}/admin → Portal de creador con la sesión del panel.`);
  assert.equal(await marco.locator('.tarjetas').count(), 0);
  await page.context().close();
});

test('una cuenta de parque no entra en /admin', async () => {
  const ana = await s.cuenta('Ana');
  const page = await pagina();
  await page.goto(`${s.url}/admin`);
  await page.fill('#correo', ana.correo);
  await page.fill('#clave', 'secreta1');
  await page.click('button[type=submit]');
  await page.waitForFunction(() => document.getElementById('aviso').textContent !== '');
  assert.equal(await page.locator('#aviso').textContent(), 'Esta cuenta no es de creador.');
  assert.equal(await page.locator('#panel').isHidden(), true);
  await page.context().close();
});

test('el refresco de cada minuto espera mientras se escribe una respuesta', async () => {
  const ana = await s.cuenta('Bea');
  await s.llamar('soporteEnviar', { asunto: 'Refresco', mensaje: 'Hola, una duda' }, ana.token);
  const page = await pagina();
  await page.clock.install();
  let cargas = 0;
  page.on('request', (r) => { if (r.url().endsWith('/fn/creador') && r.postData()?.includes('"resumen"')) cargas++; });
  const marco = await entrar(page);
  await marco.locator('[data-tab-cabecera="soporte"]').click();
  await marco.locator('.fila-hilo', { hasText: 'Refresco' }).click();
  const antes = cargas;
  await marco.locator('#respuesta').fill('Estoy escribiendo');
  await page.clock.fastForward('01:05');
  // A request of the console's own after the minute: its requests are seen in
  // the order it makes them, so a reload started by the minute is seen first.
  const marca = page.waitForRequest((r) => r.url().endsWith('/creador/?marca'));
  await page.frame({ url: /\/creador\// }).evaluate(() => { fetch('/creador/?marca').catch(() => {}); });
  await marca;
  assert.equal(cargas, antes, 'con una respuesta a medias no se recarga');
  await marco.locator('#respuesta').fill('');
  const recarga = page.waitForRequest((r) => r.url().endsWith('/fn/creador') && r.postData()?.includes('"resumen"'));
  await page.clock.fastForward('01:05');
  await recarga;
  assert.equal(cargas, antes + 1);
  await page.context().close();
});
