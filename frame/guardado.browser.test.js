// Drawing only draws: what a flow changes is saved by its action (or by the
// change itself when it comes outside one), never by the drawing after it.
// For each flow whose screen used to save as it drew, what it changed is on
// the device's disk, and still there after a reload; a change of section, or
// of tab, writes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerCopia, cambiarCopia } from '../data/copia.test-helper.js';
import { calmarse, contarEscrituras } from '../data/caja.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });


async function abrir(page, ruta) {
  await page.goto(`${n.url}/index.html?captura#/${ruta}`);
  await page.locator('#vista .cabeza').first().waitFor();
}

// The store is written a moment after the change; `leer` over the stored day
// until it gives `esperado`.
async function enDisco(page, leer, esperado) {
  let visto;
  for (let i = 0; i < 100; i++) {
    const copia = await leerCopia(page);
    visto = copia ? leer(copia) : undefined;
    try { assert.deepEqual(visto, esperado); return; } catch { /* not yet */ }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  assert.deepEqual(visto, esperado);
}

const WEB = { id: 'cweb', cumple: 'Zoe Webtest', cumpleaneros: [{ nombre: 'Zoe Webtest', edad: 6 }], origen: 'web', nueva: true };
const precioDe = (nombre) => (c) => c.productos.find((p) => p.nombre === nombre)?.precio;

// `leer` picks from the stored day what the flow changes; `esperado` is what
// it holds after the flow (and after a reload). With `nada`, the flow writes
// nothing at all and the stored day stays as it was.
const FLUJOS = [
  {
    que: 'a change of section by its key writes nothing',
    ruta: 'cafeteria',
    hacer: async (page) => {
      await page.keyboard.press('F6');
      await page.locator('#vista .cierre-caja').waitFor();
    },
    nada: true,
  },
  {
    que: 'a web booking opened from the palette is stored as seen',
    ruta: 'hoy',
    preparar: async (page) => {
      await cambiarCopia(page, 'c.fiestas.push({ ...c.fiestas[0], ...arg });', WEB);
      await page.reload();
      await page.locator('#vista .cabeza').first().waitFor();
    },
    hacer: async (page) => {
      await page.keyboard.press('Control+k');
      await page.locator('#paleta-q').fill(WEB.cumple);
      await page.locator('#paleta .pal-item', { hasText: WEB.cumple }).waitFor();
      await page.keyboard.press('Enter');
      await page.locator('#panel.abierto', { hasText: WEB.cumple }).waitFor();
    },
    leer: (c) => c.fiestas.find((f) => f.id === WEB.id)?.nueva,
    esperado: false,
  },
  {
    que: 'the till: the float typed is stored',
    ruta: 'caja',
    hacer: (page) => page.fill('#fondo', '200'),
    leer: (c) => c.fondo,
    esperado: 20000,
  },
  {
    que: 'the till: a change of tab writes nothing',
    ruta: 'caja',
    hacer: async (page) => {
      await page.click('[data-accion="caja-tab"][data-t="informes"]');
      await page.click('[data-accion="caja-tab"][data-t="hoy"]');
      await page.locator('#vista .cierre-caja').waitFor();
    },
    nada: true,
  },
  {
    que: 'the entries: an entry given is stored',
    ruta: 'entradas',
    hacer: async (page) => {
      // Raquel Moll's Irene and Bruno are not inside in the demo park.
      await page.locator('#q-fam').pressSequentially('688 50');
      await page.locator('#q-fam').press('Enter');
      await page.locator('.ninos-entrada [data-accion="toggle-nino"]').first().waitFor();
      await page.click('[data-accion="dar-entrada"]');
    },
    leer: (c) => c.dentro.filter((p) => ['Irene', 'Bruno'].includes(p.nino)).map((p) => p.nino).sort(),
    esperado: ['Bruno', 'Irene'],
  },
  {
    que: 'the entries: a checkout is stored, the child out and the sale in',
    ruta: 'entradas',
    hacer: async (page) => {
      await page.click('#vista .pulsera[data-pulsera="27"]');
      await page.click('#panel [data-accion="metodo-pago"][data-m="tarjeta"]');
      await page.click('#panel [data-cobrar]');
      await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();
    },
    leer: (c) => [c.dentro.some((p) => p.pulsera === 27), c.ventas.filter((v) => v.modulo === 'Entradas').length],
    esperado: [false, 1],
  },
  {
    que: 'the café: a line added with a number key is stored with the open ticket',
    ruta: 'cafeteria',
    hacer: async (page) => {
      await page.locator('#vista .producto').first().waitFor();
      await page.keyboard.press('1');
      await page.locator('#tpv-ticket .tpv-linea').waitFor();
    },
    leer: (c) => c.ticket.map((l) => l.cantidad),
    esperado: [1],
  },
  {
    que: 'the café: a price changed in the inventory is stored',
    ruta: 'cafeteria',
    hacer: async (page) => {
      await page.click('[data-accion="cafe-tab"][data-t="inventario"]');
      const id = await page.locator('#vista [data-inv="nombre"][value="Agua"]').getAttribute('data-id');
      const precio = page.locator(`#vista [data-inv="precio"][data-id="${id}"]`);
      await precio.fill('1,95');
      await precio.press('Tab');
    },
    leer: precioDe('Agua'),
    esperado: 195,
  },
  {
    que: 'the settings: a member added once the PIN is worked out is stored',
    ruta: 'ajustes',
    hacer: async (page) => {
      await page.locator('#eq-nombre').fill('Marta');
      await page.locator('#eq-papel').selectOption('duena');
      await page.locator('#eq-pin').fill('1234');
      await page.click('[data-accion="equipo-nuevo"]');
      await page.waitForFunction(() => document.querySelector('#aviso').textContent === 'Marta ya está en el equipo');
    },
    leer: (c) => c.equipo.map((m) => [m.nombre, m.papel]),
    esperado: [['Marta', 'duena']],
  },
];

for (const f of FLUJOS) {
  test(f.que, async () => {
    const page = await n.pagina();
    await contarEscrituras(page);
    await abrir(page, f.ruta);
    await f.preparar?.(page);
    await calmarse(page);
    const antes = await leerCopia(page);
    await page.evaluate(() => { window.escrituras = 0; });
    await f.hacer(page);
    if (f.nada) {
      await calmarse(page);
      assert.equal(await page.evaluate(() => window.escrituras), 0);
      assert.deepEqual(await leerCopia(page), antes);
      assert.deepEqual(page.errores, []);
      return;
    }
    assert.notDeepEqual(f.leer(antes), f.esperado, 'the flow changes something');
    await enDisco(page, f.leer, f.esperado);
    await page.reload();
    await page.locator('#vista .cabeza').first().waitFor();
    await calmarse(page);
    assert.deepEqual(f.leer(await leerCopia(page)), f.esperado);
    assert.deepEqual(page.errores, []);
  });
}
