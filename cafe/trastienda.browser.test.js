// The café's back office in the page: a table's account booked at the till
// and charged later, a kitchen order from the till moved on to served, and
// the inventory's search and cells.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leerCopia } from '../data/copia.test-helper.js';
import { abrirNavegador } from '../tools/navegador.mjs';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// The day as the device's store holds it.
const foto = (page) => leerCopia(page);

async function abrirCafe(page) {
  await page.goto(n.url + '/index.html?captura#/cafeteria');
  await page.locator('#vista .producto').first().waitFor();
}

test('a table\'s account is booked at the till and charged later from the tables tab', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Agua"]');
  await page.click('[data-accion="anadir"][data-n="Café con leche"]');
  await page.selectOption('#destino', 'm3');
  await page.click('#tpv-ticket [data-accion="cobrar-tpv"]');
  assert.match(await page.locator('#aviso').innerText(), /3,20 € apuntados a la mesa 3 · lleva 3,20 €/);
  let s = await foto(page);
  assert.deepEqual(s.cuentas.map((c) => [c.id, c.lineas.length]), [['m3', 2]]);
  assert.equal(s.ventas.filter((v) => v.modulo === 'Cafetería').length, 0);

  await page.click('[data-accion="cafe-tab"][data-t="mesas"]');
  const mesa = page.locator('.mesa.ocupada');
  assert.equal(await mesa.count(), 1);
  assert.match(await mesa.innerText(), /Mesa\s+3[\s\S]*3,20 €[\s\S]*desde las \d\d:\d\d · 2 cosas/);
  await mesa.click();
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Mesa 3[\s\S]*Abierta a las[\s\S]*Total[\s\S]*3,20 €/);
  await page.click('#panel [data-accion="metodo-pago"][data-m="efectivo"]');
  await page.fill('#pg-entregado', '5');
  assert.match(await page.locator('#pg-info').innerText(), /Cambio: 1,80 €/);
  await page.click('#panel [data-cobrar]');
  await page.locator('#panel .ticket').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Cobrado[\s\S]*3,20 € · efectivo · mesa 3 libre/);
  assert.equal(await page.locator('.mesa.ocupada').count(), 0);

  s = await foto(page);
  assert.deepEqual(s.cuentas, []);
  const v = s.ventas.find((x) => x.quien === 'Mesa 3');
  assert.deepEqual([v.total, v.metodo, v.modulo], [320, 'efectivo', 'Cafetería']);
  assert.deepEqual(page.errores, []);
});

test('a kitchen order made at the till is moved on to served on the kitchen screen', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="anadir"][data-n="Sándwich mixto"]');
  await page.click('[data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('[data-cobrar]');
  await page.locator('#panel.abierto').waitFor();
  await page.click('#panel [data-accion="cerrar-panel"]');

  await page.keyboard.press('F9');
  await page.locator('#vista .cocina').waitFor();
  const columna = (i) => page.locator('#vista .co-col').nth(i);
  assert.match(await columna(0).innerText(), /Nuevos\s*1[\s\S]*Barra · [\s\S]*0 min[\s\S]*1×\s*Sándwich mixto[\s\S]*Empezar →/);
  assert.equal(await page.locator('#menu a[href="#/cocina"] .chapa').innerText(), '1');

  await page.click('#vista .comanda');
  assert.match(await columna(1).innerText(), /Preparando\s*1[\s\S]*Está lista →/);
  await page.click('#vista .comanda');
  assert.match(await columna(2).innerText(), /Listos para servir\s*1[\s\S]*Entregada →/);
  await page.click('#vista .comanda');
  assert.equal(await page.locator('#vista .comanda').count(), 0);
  assert.equal(await page.locator('#vista .vacio').count(), 3);
  assert.equal(await page.locator('#menu a[href="#/cocina"] .chapa').count(), 0);

  const c = (await foto(page)).comandas.at(-1);
  assert.equal(c.estado, 'entregada');
  assert.ok(c.hora <= c.preparando && c.preparando <= c.lista && c.lista <= c.entregada);
  assert.deepEqual(page.errores, []);
});

test('inventory: the search keeps focus while typing, a price cell is stored on change, the sheet opens', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="cafe-tab"][data-t="inventario"]');
  await page.locator('#q-inv').click();
  await page.keyboard.type('cafe');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'q-inv');
  assert.equal(await page.inputValue('#q-inv'), 'cafe');
  const nombres = await page.locator('#vista [data-inv="nombre"]').evaluateAll((els) => els.map((e) => e.value));
  assert.deepEqual(nombres, ['Café', 'Café con leche']);

  const precio = page.locator('#vista [data-inv="precio"]').nth(1);
  await precio.fill('1,95');
  await precio.press('Tab');
  await page.waitForFunction(() => document.querySelectorAll('#vista [data-inv="precio"]')[1]?.value === '1,95');
  const s = await foto(page);
  assert.equal(s.productos.find((p) => p.nombre === 'Café con leche').precio, 195);

  await page.locator('#vista [data-accion="prod-ficha"]').nth(1).click();
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Café con leche[\s\S]*Bebidas · 1,95 €[\s\S]*Es un menú/);
  assert.deepEqual(page.errores, []);
});

test('inventory search: only the rows follow the text; the field, its caret and the rows still shown stay', async () => {
  const page = await n.pagina();
  await abrirCafe(page);
  await page.click('[data-accion="cafe-tab"][data-t="inventario"]');
  // A name the browser writes back otherwise than the screen does.
  const nombre = page.locator('#vista [data-inv="nombre"][value="Agua"]');
  await nombre.fill("Agua d'Or");
  await nombre.press('Tab');
  await page.locator('#vista [data-inv="nombre"][value="Agua d\'Or"]').waitFor();
  const filas = () => page.locator('#inv-filas tr').evaluateAll((trs) => trs.map((tr) => tr.querySelector('[data-inv="nombre"]')?.value ?? tr.innerText));
  const todas = await filas();
  await page.evaluate(() => {
    window.marcas = { campo: document.getElementById('q-inv'), fila: document.querySelector('#inv-filas tr:has([value="Café con leche"])') };
  });
  const mismos = () => page.evaluate(() => ({
    campo: document.getElementById('q-inv') === window.marcas.campo,
    fila: document.querySelector('#inv-filas tr:has([value="Café con leche"])') === window.marcas.fila,
    foco: document.activeElement === window.marcas.campo,
    caret: window.marcas.campo.selectionStart,
  }));

  // Every step of the typing still shows «Café con leche».
  await page.locator('#q-inv').click();
  await page.keyboard.type('afe');
  await page.keyboard.press('Home');
  await page.keyboard.type('c');
  assert.equal(await page.inputValue('#q-inv'), 'cafe');
  assert.deepEqual(await mismos(), { campo: true, fila: true, foco: true, caret: 1 });
  const casos = [
    ['cafe', ['Café', 'Café con leche']],
    ["d'or", ["Agua d'Or"]],
    ['zz', ['Ningún producto así.']],
    ['', todas],
  ];
  for (const [q, esperado] of casos) {
    await page.fill('#q-inv', q);
    assert.deepEqual(await filas(), esperado, q);
  }
  const { fila, ...campo } = await mismos();
  assert.deepEqual(campo, { campo: true, foco: true, caret: 0 }, 'rows that went and came back are made again');
  // A row brought back by the search is still the product as it is now.
  const precio = page.locator('#vista [data-inv="precio"]').first();
  await precio.fill('1,75');
  await precio.press('Tab');
  await page.fill('#q-inv', 'zz');
  await page.fill('#q-inv', '');
  assert.equal(await page.locator('#vista [data-inv="precio"]').first().inputValue(), '1,75');
  assert.deepEqual(page.errores, []);
});
