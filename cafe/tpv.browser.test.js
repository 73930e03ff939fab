// The café till in the page: a bar sale by card, one sale written once, a
// booking to a wristband charged at checkout, and hostile names that must
// stay text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { HOSTIL } from '../rules/fixtura.test-helper.js';
import { leerCopia, cambiarCopia } from '../data/copia.test-helper.js';
import { calmarse, contarEscrituras } from '../data/caja.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

const foto = (page) => leerCopia(page);

async function abrirCafe(page) {
  await page.goto(n.url + '/index.html?captura#/cafeteria');
  await page.locator('#vista .producto').first().waitFor();
}

test('a bar sale paid by card records the sale, moves stock and empties the ticket', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  const antes = (await foto(page)).productos.find((p) => p.nombre === 'Agua').stock;

  await page.click('[data-accion="anadir"][data-n="Agua"]');
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  // Keys pick among the visible buttons: with "Comida" chosen, 2 is its second.
  await page.click('[data-accion="cat"][data-c="Comida"]');
  await page.keyboard.press('2');
  await page.click('[data-accion="cat"][data-c="Todo"]');
  const lineas = page.locator('#tpv-ticket .tpv-linea');
  assert.equal(await lineas.count(), 2);
  assert.match(await lineas.nth(0).innerText(), /Agua[\s\S]*2[\s\S]*3,00 €/);
  assert.match(await lineas.nth(1).innerText(), /Sándwich mixto[\s\S]*cocina/);

  assert.equal(await page.inputValue('#destino'), 'barra');
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('[data-cobrar]');
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Cobrado[\s\S]*6,50 € · tarjeta/);
  assert.match(await page.locator('#tpv-ticket').innerText(), /El ticket está vacío\./);

  const s = await foto(page);
  const ventas = s.ventas.filter((v) => v.modulo === 'Cafetería');
  assert.equal(ventas.length, 1);
  assert.deepEqual([ventas[0].total, ventas[0].metodo, ventas[0].quien], [650, 'tarjeta', 'Barra']);
  assert.deepEqual(ventas[0].lineas.map((l) => [l.n, l.c]), [['Agua', 2], ['Sándwich mixto', 1]]);
  assert.equal(s.productos.find((p) => p.nombre === 'Agua').stock, antes - 2);
  assert.equal(s.comandas.length, 1);
  assert.match(s.comandas[0].para, /^Barra · /);
  assert.deepEqual(s.comandas[0].lineas, [{ nombre: 'Sándwich mixto', cantidad: 1 }]);
  assert.deepEqual(s.ticket, []);

  // The open ticket outlives a reload on this device.
  await page.click('[data-accion="anadir"][data-n="Café"]');
  await page.reload();
  await page.locator('#tpv-ticket .tpv-linea').first().waitFor();
  assert.match(await page.locator('#tpv-ticket').innerText(), /Café/);
  assert.deepEqual(page.errores, []);
});


test('one bar sale is one write of the store, made before «Cobrado» shows; a reload finds the sale, the stock and the till', async () => {
  const page = await n.pagina();
  await contarEscrituras(page);
  await abrirCafe(page);
  const antes = await foto(page);
  const stock = antes.productos.find((p) => p.nombre === 'Refresco').stock;
  await page.click('[data-accion="anadir"][data-n="Refresco"]');
  await page.click('[data-accion="metodo-pago"][data-m="efectivo"]');
  await page.fill('#pg-entregado', '5');
  await calmarse(page);
  await page.evaluate(() => { window.escrituras = 0; });

  await page.click('[data-cobrar]');
  await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();
  // Shown only once on disk: the sale is there when the panel is.
  const alMostrar = await foto(page);
  assert.equal(alMostrar.ventas.length, antes.ventas.length + 1);
  assert.equal(alMostrar.numTicket, antes.numTicket + 1, 'the ticket\'s number went with the sale');
  await calmarse(page);
  assert.equal(await page.evaluate(() => window.escrituras), 1, 'one sale, one write');

  await page.reload();
  await page.locator('#vista [data-accion="anadir"][data-n="Refresco"]').waitFor();
  assert.equal(await page.evaluate(() => location.hash), '#/cafeteria');
  assert.match(await page.locator('#tpv-ticket').innerText(), /El ticket está vacío\./);
  assert.match(await page.locator('[data-accion="anadir"][data-n="Refresco"]').innerText(), new RegExp(`Quedan ${stock - 1}`));
  const s = await foto(page);
  const venta = s.ventas.at(-1);
  assert.deepEqual([venta.modulo, venta.total, venta.metodo, venta.lineas.map((l) => [l.n, l.c])],
    ['Cafetería', 230, 'efectivo', [['Refresco', 1]]]);
  assert.equal(s.productos.find((p) => p.nombre === 'Refresco').stock, stock - 1);
  assert.deepEqual(s.ticket, []);
  assert.deepEqual(page.errores, []);
});

test('a booking to a wristband is charged at its checkout', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Gofre con chocolate"]');
  await page.click('[data-accion="elegir-extra"][data-n="Nata"]');
  assert.match(await page.locator('#panel').innerText(), /Gofre con chocolate \(Nata\)[\s\S]*4,30 €/);
  await page.click('[data-accion="elegir-anadir"]');
  await page.click('[data-accion="anadir"][data-n="Zumo de naranja"]');

  await page.selectOption('#destino', 'p41');
  const boton = page.locator('#tpv-ticket [data-accion="cobrar-tpv"]');
  assert.equal(await boton.innerText(), 'Apuntar a la pulsera');
  await boton.click();
  await page.locator('#aviso.ver').waitFor();
  assert.match(await page.locator('#aviso').innerText(), /6,80 € apuntados a la pulsera #41 · /);
  assert.match(await page.locator('#tpv-ticket').innerText(), /El ticket está vacío\./);
  assert.equal(await page.inputValue('#destino'), 'barra');

  let s = await foto(page);
  const p41 = s.dentro.find((p) => p.pulsera === 41);
  assert.deepEqual(p41.consumo.map((l) => [l.nombre, l.precio, l.cantidad]), [
    ['Gofre con chocolate (Nata)', 430, 1], ['Zumo de naranja', 250, 1],
  ]);
  assert.equal(s.ventas.length, 0, 'nothing is charged before the checkout');

  await page.goto(n.url + '/index.html?captura#/entradas');
  await page.click('[data-accion="salida"][data-p="41"]');
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Gofre con chocolate \(Nata\) · pulsera #41/);
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('#panel [data-cobrar]');
  await page.locator('#panel .ticket').waitFor();

  s = await foto(page);
  assert.equal(s.dentro.some((p) => p.pulsera === 41), false);
  const v = s.ventas.find((x) => x.modulo === 'Entradas');
  assert.ok(v, 'the checkout recorded a sale');
  assert.deepEqual(v.lineas.filter((l) => l.n !== 'Estancia' && l.iva === 10).map((l) => [l.n, l.t]),
    [['Gofre con chocolate', 430], ['Zumo de naranja', 250]]);
  assert.deepEqual(page.errores, []);
});

test('a wristband that left falls back to the bar at the next drawing, the ticket kept', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  await page.selectOption('#destino', 'p33');
  // The child leaves on another device: the stored state loses the wristband.
  await cambiarCopia(page, 'c.dentro = c.dentro.filter((p) => p.pulsera !== 33);');
  await page.reload();
  await page.locator('#tpv-ticket .tpv-linea').first().waitFor();
  // Drawn again, the gone destination is the bar.
  assert.equal(await page.inputValue('#destino'), 'barra');
  assert.equal(await page.locator('#destino option[value="p33"]').count(), 0);
  assert.deepEqual(page.errores, []);
});

test('hostile product and child names stay text on the till', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  const malo = HOSTIL;
  await cambiarCopia(page, `
    c.productos.push({ id: 'prx', cat: arg, nombre: arg, precio: 100, iva: 10, stock: 0, minimo: 0, cocina: true,
      color: 'red;background:url(x)', extras: [{ nombre: arg, precio: 0 }] });
    c.dentro[0].nino = arg;`, malo);
  await page.reload();
  await page.locator('#vista .producto').first().waitFor();
  await page.locator('#vista .producto', { hasText: '<img src=x' }).click();
  await page.click('[data-accion="elegir-extra"]');
  await page.click('[data-accion="elegir-anadir"]');
  await page.selectOption('#destino', { index: 1 + 8 });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('#vista img, #panel img').count(), 0);
  assert.match(await page.locator('#destino').innerText(), /<img src=x/);
  const estilo = await page.locator('#vista .producto').last().getAttribute('style');
  assert.doesNotMatch(estilo, /url/);
  assert.deepEqual(page.errores, []);
});

// Marks elements and their child nodes with a property of their own: an
// element drawn again is a new one, or one whose contents are new, and comes
// without it.
const marcar = (page, sel) => page.$$eval(sel, (els) => els.forEach((e) => {
  e.marcado = true;
  for (const c of e.childNodes) c.marcado = true;
}));
const siguenMarcados = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.marcado === true
  && [...e.childNodes].every((c) => c.marcado === true)));

test('a line added or removed redraws the ticket pane only, and a sale only what it sold', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  const quieto = '#vista .cabeza, #vista .cats, #vista .producto, #destino, #tpv-ticket .bloque-tit, #tpv-ticket .pago-metodo';
  await marcar(page, `${quieto}, #tpv-ticket .tpv-linea`);
  const lineas = () => page.$$eval('#tpv-ticket .tpv-linea', (els) => els.map((e) => e.innerText.replace(/\s+/g, ' ').trim()));
  const total = () => page.locator('#tpv-ticket .tpv-pie .total').innerText();

  await page.click('[data-accion="anadir"][data-n="Refresco"]');
  await page.click('[data-accion="anadir"][data-n="Refresco"]');
  assert.deepEqual(await lineas(), ['Agua 1,50 € − 1 + 1,50 €', 'Refresco 2,30 € − 2 + 4,60 €']);
  assert.match(await total(), /Total\s+6,10 €/);
  assert.match(await page.locator('[data-cobrar]').innerText(), /Cobrar 6,10 €/);
  // The first line did not change and is the same element; so is the rest.
  assert.deepEqual(await siguenMarcados(page, '#tpv-ticket .tpv-linea'), [true, false]);
  assert.ok((await siguenMarcados(page, quieto)).every(Boolean), 'the grid, header and destinations stay');

  // The last unit of a line takes the line away.
  await page.click('#tpv-ticket [data-accion="menos"][data-i="0"]');
  assert.deepEqual(await lineas(), ['Refresco 2,30 € − 2 + 4,60 €']);
  assert.match(await total(), /Total\s+4,60 €/);
  assert.ok((await siguenMarcados(page, quieto)).every(Boolean));

  // A card sale at the bar: Refresco is under its minimum, so its button
  // shows the new stock; every other button stays as it was.
  assert.match(await page.locator('[data-accion="anadir"][data-n="Refresco"]').innerText(), /Quedan 9/);
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('[data-cobrar]');
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#tpv-ticket').innerText(), /El ticket está vacío\./);
  assert.match(await total(), /Total\s+0,00 €/);
  assert.match(await page.locator('[data-accion="anadir"][data-n="Refresco"]').innerText(), /Quedan 7/);
  const botones = await page.$$eval('#vista .producto', (els) => els
    .filter((e) => e.marcado !== true || [...e.childNodes].some((c) => c.marcado !== true)).map((e) => e.dataset.n));
  assert.deepEqual(botones, ['Refresco']);
  assert.deepEqual(page.errores, []);
});

test('cash typed in the bar\'s block is kept while products are added, and its change follows the total', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  await page.click('[data-accion="metodo-pago"][data-m="efectivo"]');
  await page.locator('#pg-entregado').waitFor();
  await page.fill('#pg-entregado', '5');
  assert.equal(await page.locator('#pg-info').innerText(), 'Cambio: 3,50 €');
  await marcar(page, '.pago-metodo');

  await page.click('[data-accion="anadir"][data-n="Refresco"]');
  assert.equal(await page.inputValue('#pg-entregado'), '5');
  assert.equal(await page.locator('#pg-info').innerText(), 'Cambio: 1,20 €');
  assert.match(await page.locator('[data-cobrar]').innerText(), /Cobrar 3,80 €/);
  await page.click('[data-accion="anadir"][data-n="Refresco"]');
  assert.equal(await page.locator('#pg-info').innerText(), 'No llega al total');
  assert.equal(await page.locator('[data-cobrar]').isDisabled(), true);
  assert.ok((await siguenMarcados(page, '.pago-metodo')).every(Boolean), 'the methods stay');
  assert.deepEqual(page.errores, []);
});
