// Every page the backend serves, loaded in Chromium from the real backend on
// loopback under the policy it sends: each one does its job with no policy
// violation, and only the booking page lets another site frame it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancarConOrigen, sitioAjeno } from './ayuda-pruebas.js';
import { altaCreador } from './creador.js';
import { APP, lanzarChromium } from '../tools/navegador.mjs';

const ESPERA = 60_000;
let s;
let browser;
let sitio;

before(async () => {
  s = await arrancarConOrigen({ OB_APP: APP });
  browser = await lanzarChromium();
  sitio = await sitioAjeno();
});
after(async () => {
  await browser?.close();
  await s?.cerrar();
  await sitio?.cerrar();
});

// A page whose policy violations, from any of its frames, are collected
// both from the page's own event and from the console.
async function pagina() {
  const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1280, height: 900 } });
  await ctx.addInitScript(() => {
    try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* no storage here */ }
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`violación ${e.effectiveDirective} ${e.blockedURI} en ${location.pathname}`);
    });
  });
  const page = await ctx.newPage();
  page.errores = [];
  page.violaciones = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  page.on('console', (m) => {
    if (/violación|Content Security Policy|Refused to/i.test(m.text())) page.violaciones.push(m.text());
  });
  return page;
}

async function parque() {
  const a = await s.cuenta('Ana');
  const config = [
    { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', persona: 'Ana', ejemplo: false },
    { id: 'ajustes', canales: { fiestas: true }, webColor: '#00a878', web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 60 } },
    { id: 'catalogo', salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }], paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200 }] },
  ];
  await s.escribir(a.uid, a.token, config.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })));
  return a;
}

async function limpia(page) {
  assert.deepEqual(page.violaciones, []);
  assert.deepEqual(page.errores, []);
  await page.context().close();
}

test('la página principal: entra un parque y queda sincronizado por el feed', async () => {
  const a = await parque();
  const correo = (await s.almacen.cuenta(a.uid)).correo;
  const page = await pagina();
  await page.goto(`${s.url}/`);
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
  await page.fill('#f-entrar [name="correo"]', correo);
  await page.fill('#f-entrar [name="clave"]', 'secreta1');
  await page.click('#f-entrar [type="submit"]');
  await page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos'
    && document.querySelector('.bt-estado')?.dataset.estado === 'bien', null, { timeout: ESPERA });
  // Its own style sheet and fonts are in force.
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.querySelector('.ventana')).display), 'inline');
  await limpia(page);
});

test('la página de reservas sola y dentro del widget en la web de un parque', async () => {
  const a = await parque();
  const page = await pagina();
  await page.goto(`${s.url}/reservar/?p=${a.uid}`);
  await page.getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor({ timeout: ESPERA });
  await page.locator('.dia.libre').first().waitFor();
  sitio.pagina = `<!doctype html><meta charset="utf-8"><h1>Mi parque</h1><script src="${s.url}/w" data-parque="${a.uid}" async></script>`;
  await page.goto(`${sitio.url}/`);
  await page.frameLocator('iframe').getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor({ timeout: ESPERA });
  await limpia(page);
});

test('la página de vuelta: su script cambia el texto y su bloque de estilo y sus letras se aplican', async () => {
  const page = await pagina();
  await page.goto(`${s.url}/vuelta.html?que=pagado`);
  await page.getByRole('heading', { name: '¡Pago recibido!' }).waitFor();
  assert.equal(await page.locator('#volver').count(), 0);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(8, 8, 10)');
  assert.equal(await page.evaluate(async () => { await document.fonts.ready; return document.fonts.check('40px "Instrument Serif"', '¡Pago recibido!'); }), true);
  await limpia(page);
});

test('el cobro de prueba: con su estilo, y «No pagar» vuelve a la dirección pública', async () => {
  const a = await parque();
  const cobro = await s.adaptador.crearCobro({ parque: a.uid, cuenta: 'acct_x', fiesta: 'f1', importe: 5000, concepto: 'Señal de la fiesta', exito: `${s.url}/vuelta.html?que=pagado`, cancelado: `${s.url}/vuelta.html` });
  const page = await pagina();
  await page.goto(cobro.url);
  const pagar = page.getByRole('button', { name: /^Pagar 50,00/ });
  await pagar.waitFor();
  assert.equal(await pagar.evaluate((b) => getComputedStyle(b).backgroundColor), 'rgb(255, 91, 61)');
  await page.getByRole('button', { name: 'No pagar' }).click();
  await page.getByRole('heading', { name: 'Listo' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/vuelta.html');
  await limpia(page);
});

test('el formulario de contraseña nueva guarda la contraseña', async () => {
  const a = await s.cuenta('Olvido');
  const correo = (await s.almacen.cuenta(a.uid)).correo;
  await s.pedir('POST', '/cuentas/recuperar', { body: { correo } });
  const [carta] = (await s.almacen.registros('correo')).filter((c) => c.valor.para === correo);
  const enlace = carta.valor.texto.match(/https?:\/\/\S+/)[0];
  const page = await pagina();
  await page.goto(enlace);
  const boton = page.getByRole('button', { name: 'Guardar la contraseña' });
  assert.equal(await boton.evaluate((b) => getComputedStyle(b).backgroundColor), 'rgb(255, 91, 61)');
  await page.fill('input[name="clave"]', 'otra-clave-9');
  await boton.click();
  await page.getByRole('heading', { name: 'Contraseña guardada' }).waitFor();
  assert.equal((await s.pedir('POST', '/cuentas/entrar', { body: { correo, clave: 'otra-clave-9' } })).status, 200);
  await limpia(page);
});

test('/admin enmarca la consola del mismo origen y le da el token', async () => {
  await altaCreador({ almacen: s.almacen, ajustes: s.ajustes, correo: 'yo@ostrel.prueba', clave: 'muy-secreta' });
  const page = await pagina();
  await page.goto(`${s.url}/admin`);
  await page.fill('#correo', 'yo@ostrel.prueba');
  await page.fill('#clave', 'muy-secreta');
  await page.click('button[type=submit]');
  await page.frameLocator('#consola').locator('.tarjetas').waitFor({ timeout: ESPERA });
  await limpia(page);
});

// Another site frames each page: only the booking page shows inside.
const MARCOS = [
  ['/reservar/?p=ejemplo', true],
  ['/', false],
  ['/vuelta.html', false],
  ['/creador/', false],
  ['/admin', false],
  ['/cuenta/clave?codigo=x', false],
];

test('otra web solo puede enmarcar la página de reservas', async () => {
  for (const [ruta, deja] of MARCOS) {
    const page = await pagina();
    sitio.pagina = `<!doctype html><meta charset="utf-8"><iframe id="f" src="${s.url}${ruta}"></iframe>`;
    const rechazo = deja ? null
      : page.waitForEvent('console', { predicate: (m) => /frame-ancestors/.test(m.text()), timeout: ESPERA });
    await page.goto(`${sitio.url}/`);
    if (deja) {
      await page.frameLocator('#f').getByRole('heading', { name: /Reserva tu fiesta/ }).waitFor({ timeout: ESPERA });
      assert.deepEqual(page.violaciones, [], ruta);
    } else {
      await rechazo;
      // A refused frame holds the browser's error page, not the page asked for.
      const marco = page.frames().find((f) => f !== page.mainFrame());
      const titulo = await marco.evaluate(() => document.title).catch(() => '');
      assert.doesNotMatch(titulo, /Ostrel|Reserva|Contraseña|Portal|Panel/, ruta);
    }
    await page.context().close();
  }
});
