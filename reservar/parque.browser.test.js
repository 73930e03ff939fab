// A web booking on its whole road: a family books and pays the deposit from
// the public page (local payments) while one of the park's devices is signed
// in; the device gets the party through its cloud client, with its payment,
// one toast and one beep, and the badge on "Fiestas".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arrancarConOrigen } from '../server/ayuda-pruebas.js';
import { servidorConArnes } from '../frame/arnes.test-helper.js';

// Waits, not timings: a loaded machine may take long to draw a park.
const ESPERA = 60_000;

const h = servidorConArnes((raiz) => arrancarConOrigen({ OB_APP: raiz }));

async function contexto(ancho) {
  const ctx = await h.browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: ancho, height: 900 } });
  const page = await ctx.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  return { ctx, page };
}

test('una reserva web pagada llega al dispositivo del parque con su pago, un aviso, un pitido y la chapa', async () => {
  const correo = `saltos.${Date.now()}@prueba.es`;
  const cuenta = (await h.s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Ana' } })).json;
  const config = [
    { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', aforo: 40, slug: 'saltos', persona: 'Ana', ejemplo: false },
    { id: 'ajustes', canales: { fiestas: true }, webColor: '#00a878', web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 60 } },
    { id: 'catalogo', salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }], paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200, incluye: 'Merienda y 2 horas' }] },
  ];
  // A party the park already had: the first list a device receives is never
  // announced, so without one the new booking would come in silently.
  const antes = { id: 'f1', cumple: 'Hugo', dia: '2026-01-10', inicio: '17:00', ninos: 8, sala: 's1', paquete: 'p1', pagos: [], pagado: 0 };
  await h.s.escribir(cuenta.uid, cuenta.token, [
    ...config.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })),
    { op: 'set', col: 'fiestas', id: 'f1', d: JSON.stringify(antes), t: 0 },
  ]);
  const alta = new URL((await h.s.llamar('conectarStripe', {}, cuenta.token)).json.result.url);
  await h.s.pedir('POST', alta.pathname);

  const parque = await contexto(1440);
  await parque.ctx.addInitScript(() => {
    try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ }
    window.pitidos = 0;
    const crear = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function contado() { window.pitidos += 1; return crear.call(this); };
  });
  const p = parque.page;
  await p.goto(h.s.url + '/prueba.html');
  await p.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
  await p.fill('#f-entrar [name="correo"]', correo);
  await p.fill('#f-entrar [name="clave"]', 'secreta1');
  await p.click('#f-entrar [type="submit"]');
  await p.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Saltos'
    && window.prueba.estado.E.fiestas.some((f) => f.id === 'f1')
    && document.querySelector('.bt-estado')?.dataset.estado === 'bien', null, { timeout: ESPERA });
  await p.evaluate(() => {
    window.avisosVistos = [];
    new MutationObserver(() => window.avisosVistos.push(document.querySelector('#aviso').textContent))
      .observe(document.querySelector('#aviso'), { childList: true, subtree: true });
  });
  assert.equal(await p.locator('#menu a[href="#/fiestas"] .chapa').count(), 0);

  const familia = await contexto(420);
  const f = familia.page;
  await f.goto(`${h.s.url}/reservar/?p=${cuenta.uid}`);
  await f.getByRole('heading', { name: 'Reserva tu fiesta en Saltos' }).waitFor({ timeout: ESPERA });
  await f.locator('.dia.libre').first().click();
  await f.locator('#nino-0').fill('Lucía');
  await f.locator('#edad-0').fill('7');
  await f.locator('#tutor').fill('Marta Ruiz');
  await f.locator('#tel').fill('600 123 456');
  const dia = await f.locator('.dia.elegido').getAttribute('data-dia');
  await f.locator('.reservar').click();
  await f.waitForURL(/\/pago-local\/cs_local_/, { timeout: ESPERA });
  await f.getByRole('button', { name: /^Pagar 50,00/ }).click();
  await f.getByRole('heading', { name: '¡Fiesta reservada!' }).waitFor({ timeout: ESPERA });
  const numero = await f.locator('.numero').innerText();

  // The party comes twice (booked, then paid); the park hears of it once.
  const web = await p.waitForFunction(() => {
    const w = window.prueba.estado.E.fiestas.find((x) => x.origen === 'web');
    return w?.estadoWeb === 'pagada' && w;
  }, null, { timeout: ESPERA }).then((manija) => manija.jsonValue());
  assert.deepEqual([web.numero, web.cumple, web.dia, web.inicio, web.nueva, web.pagado], [numero, 'Lucía', dia, '11:00', true, 5000]);
  assert.deepEqual(web.pagos.map((x) => [x.metodo, x.importe]), [['online', 5000]]);
  assert.ok(await p.evaluate(() => window.prueba.estado.E.fiestas.some((x) => x.id === 'f1')), 'the park\'s own party is still there');
  await p.waitForFunction(() => document.querySelector('#menu a[href="#/fiestas"] .chapa')?.textContent === '1', null, { timeout: ESPERA });

  const diaCorto = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short' }).format(new Date(`${dia}T12:00:00`)).replace('.', '');
  const [avisos, pitidos] = await p.evaluate(() => [window.avisosVistos.filter((t) => t.startsWith('Nueva reserva web')), window.pitidos]);
  assert.deepEqual(avisos, [`Nueva reserva web: Lucía · ${diaCorto} a las 11:00`]);
  assert.equal(pitidos, 1);

  // The deposit reached the park's sales too, once.
  const ventas = await p.waitForFunction(() => window.prueba.estado.E.ventas.filter((v) => v.total === 5000).length, null, { timeout: ESPERA }).then((manija) => manija.jsonValue());
  assert.equal(ventas, 1);
  assert.deepEqual([...p.errores, ...f.errores], []);
  await familia.ctx.close();
  await parque.ctx.close();
});
