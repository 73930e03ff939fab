// Reception's main road in Chromium on the demo park, with the page's clock
// faked: a family found by phone, two children entered, their prices moving
// with the clock, checkout in cash with change, and a scanned wristband.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';

// Wednesday 16 December 2026, 17:00 in Madrid: the weekday tariff.
const INICIO = new Date('2026-12-16T17:00:00+01:00');
import { HOSTIL } from '../rules/fixtura.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

async function abrir(ruta) {
  const page = await n.pagina();
  await page.clock.install({ time: INICIO });
  // The demo chosen earlier on this device: no login overlay.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.goto(`${n.url}/index.html#/${ruta}`);
  await page.locator('#vista .cabeza h1').waitFor();
  return page;
}

const texto = (page, sel) => page.locator(sel).first().innerText();

// A keyboard-wedge reader: the code's keys and Enter within a millisecond,
// whatever the load of the machine running the test.
const escanear = (page, codigo) => page.evaluate((c) => {
  const destino = document.activeElement ?? document.body;
  for (const key of [...c, 'Enter']) {
    destino.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  }
}, codigo);

test('entry by phone, prices follow the clock, checkout in cash with change', async () => {
  const page = await abrir('entradas');
  // Raquel Moll's children (Irene, Bruno) are not inside in the demo park.
  await page.locator('#q-fam').pressSequentially('688 50', { delay: 120 });
  await page.locator('#q-fam').press('Enter');
  const ninos = page.locator('.ninos-entrada [data-accion="toggle-nino"]');
  await assert.doesNotReject(ninos.first().waitFor());
  assert.deepEqual(await ninos.locator('b').allInnerTexts(), ['Irene', 'Bruno']);
  // Lowest free numbers of the demo park are previewed and then given.
  assert.deepEqual(await ninos.locator('.pill').allInnerTexts(), ['Pulsera #1', 'Pulsera #2']);
  // From the entry on, the page's time moves only as the test moves it.
  await page.clock.pauseAt(new Date(INICIO.getTime() + 10 * 60000));
  await page.locator('[data-accion="dar-entrada"]').click();
  assert.equal(await texto(page, '#aviso'), 'Irene y Bruno han entrado · pulsera #1, #2');
  assert.equal(await page.locator('#q-fam').inputValue(), '');
  assert.equal(await texto(page, '[data-accion="imprimir-entrada"]'), 'Ticket de Irene y Bruno');

  const precio = page.locator('[data-precio="1"]');
  await page.clock.runFor(1000);
  assert.equal(await precio.innerText(), '5,50 € · sube en 60 min');
  assert.match(await page.locator('[data-reloj="1"]').innerText(), /^0:00:0\d$/);
  await page.clock.fastForward('01:06:00');
  await page.clock.runFor(1000);
  assert.equal(await precio.innerText(), '9,00 € · sube en 59 min');
  await page.clock.fastForward('01:00:00');
  await page.clock.runFor(1000);
  assert.match(await precio.innerText(), /tiempo extra$/);
  assert.match(await page.locator('.pulsera[data-pulsera="1"]').getAttribute('class'), /estado-mal/);

  // Checkout of Irene takes Bruno along: 2 × 11,50 € after 126 minutes.
  await page.locator('.pulsera[data-pulsera="1"]').click();
  const panel = page.locator('#panel');
  assert.match(await panel.innerText(), /Salida de Irene/);
  assert.equal(await panel.locator('[data-accion="toggle-salida"][aria-pressed="true"]').count(), 2);
  await panel.locator('[data-accion="metodo-pago"][data-m="efectivo"]').click();
  await page.locator('#pg-entregado').fill('25');
  assert.equal(await texto(page, '#pg-info'), 'Cambio: 2,00 €');
  await panel.locator('[data-cobrar]').click();
  // «Cobrado» shows once the sale is on disk, a moment after the press.
  await panel.getByText('Cobrado', { exact: false }).first().waitFor();
  assert.match(await panel.innerText(), /Cobrado/);
  assert.match(await panel.innerText(), /Irene y Bruno ya han salido/);
  assert.match(await panel.locator('.ticket').innerText(), /Estancia Irene[\s\S]*Estancia Bruno[\s\S]*Cambio/);
  // Their cards are off the screen at once (the others close the gap in the
  // next drawing, which this paused clock holds back).
  for (const num of [1, 2]) assert.ok(await page.locator(`.pulsera[data-pulsera="${num}"]`).isHidden(), `#${num} is off the screen`);

  // Raquel Moll had 90 points and 4 visits: 23 points and one visit more.
  // The demo chosen earlier on this device: no login overlay.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.goto(`${n.url}/index.html#/familias`);
  await page.locator('#q-familias').waitFor();
  await page.locator('#q-familias').pressSequentially('Raquel', { delay: 120 });
  await page.locator('#vista tr.fila').first().click();
  assert.match(await panel.innerText(), /688 503 227 · 5 visitas · última 16 dic/);
  assert.equal(await panel.locator('.grande').first().innerText(), '113');
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('a scanned OB code opens that child\'s checkout; an unknown one says so', async () => {
  const page = await abrir('familias');
  await escanear(page, 'OB14');
  await page.locator('#panel.abierto').waitFor();
  assert.match(await page.locator('#panel').innerText(), /Salida de Martina/);
  assert.equal(await page.evaluate(() => location.hash), '#/entradas');
  await page.keyboard.press('Escape');
  await escanear(page, 'OB99');
  // The notice may come a task after the keys; a wrong one still fails below.
  const aviso = 'La pulsera #99 no está dentro';
  await page.waitForFunction((t) => document.querySelector('#aviso')?.innerText === t, aviso, { timeout: 10_000 }).catch(() => {});
  assert.equal(await texto(page, '#aviso'), aviso);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('hostile names through entries, checkout and family screens run nothing', async () => {
  const page = await abrir('entradas');
  await page.locator('[data-accion="nueva-familia"]').click();
  await page.locator('#nf-tutor').fill(HOSTIL);
  await page.locator('#nf-tel').fill(HOSTIL);
  await page.locator('#nf-nino').fill(HOSTIL);
  await page.locator('#nf-alergia').fill(HOSTIL);
  await page.locator('[data-accion="crear-familia"]').click();
  const tarjeta = page.locator('.pulsera', { hasText: '<img' });
  await tarjeta.waitFor();
  await tarjeta.click();
  assert.ok((await page.locator('#panel').innerText()).includes(`Salida de ${HOSTIL}`));
  await page.keyboard.press('Escape');
  // The demo chosen earlier on this device: no login overlay.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.goto(`${n.url}/index.html#/familias`);
  await page.locator('#q-familias').pressSequentially('<img', { delay: 120 });
  await page.locator('#vista tr.fila').first().click();
  await page.locator('[data-accion="familia-editar"]').click();
  assert.equal(await page.locator('#ff-tutor').inputValue(), HOSTIL);
  await page.locator('[data-accion="familia-guardar"]').click();
  await page.locator('[data-accion="entrada-familia"]').click();
  await page.locator('#q-fam').waitFor();
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('keys of the entry screen act only outside fields', async () => {
  const page = await abrir('entradas');
  await page.locator('[data-accion="nueva-familia"]').click();
  await page.locator('#nf-tutor').pressSequentially('Nuria', { delay: 120 });
  assert.equal(await page.locator('#nf-tutor').inputValue(), 'Nuria'); // N typed, not taken
  await page.locator('#nf-tutor').blur();
  await page.keyboard.press('n');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'q-fam');
  await page.locator('#q-fam').pressSequentially('Lucia', { delay: 120 });
  await page.locator('#q-fam').press('Enter'); // picks the first family
  // Martina and Pau are inside in the demo park: nothing to give.
  assert.equal(await page.locator('.ninos-entrada [disabled]').count(), 2);
  assert.ok(await page.locator('[data-accion="dar-entrada"]').isDisabled());
  await page.locator('#q-fam').blur();
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('.pulsera').count(), 10);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('a price step passed after drawing the checkout: redrawn, charged at the next press', async () => {
  const page = await abrir('entradas');
  await page.locator('#q-fam').pressSequentially('688 50', { delay: 120 });
  await page.locator('#q-fam').press('Enter');
  await page.locator('[data-accion="dar-entrada"]').click();
  await page.clock.fastForward('01:04:00');
  await page.locator('.pulsera[data-pulsera="1"]').click();
  const cobrar = page.locator('#panel [data-cobrar]');
  assert.equal(await cobrar.innerText(), 'Cobrar 11,00 €');
  await page.clock.fastForward('00:02:00');
  await cobrar.click();
  assert.equal(await cobrar.innerText(), 'Cobrar 18,00 €');
  assert.equal(await texto(page, '#aviso'), 'El importe ha cambiado: revisa el total y vuelve a cobrar');
  assert.equal(await page.locator('.pulsera[data-pulsera="1"]').count(), 1);
  await cobrar.click();
  await page.locator('#panel').getByText('Cobrado', { exact: false }).first().waitFor();
  assert.match(await page.locator('#panel').innerText(), /Cobrado[\s\S]*18,00 €/);
  assert.equal(await page.locator('.pulsera[data-pulsera="1"]').count(), 0);
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('typing routed to the entry form redraws the form alone, keeping focus and caret', async () => {
  const { prepararArnes } = await import('../frame/arnes.test-helper.js');
  const arnes = await prepararArnes();
  const m = await abrirNavegador({ raiz: arnes.raiz });
  try {
    const page = await m.pagina();
    await page.clock.install({ time: INICIO });
    await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
    await page.goto(`${m.url}/prueba.html#/entradas`);
    await page.locator('#vista .pulsera').first().waitFor();
    await page.evaluate(() => {
      window.tarjeta = document.querySelector('#vista .pulsera');
      const q = document.getElementById('q-fam');
      q.focus();
      q.value = '688 5';
      q.setSelectionRange(3, 3);
      window.prueba.entradas.buscarEntrada(q);
    });
    // The families found come in a drawing of their own after the frame.
    await page.locator('[data-accion="elegir-familia"]').first().waitFor();
    const r = await page.evaluate(() => {
      const nuevo = document.getElementById('q-fam');
      return {
        mismaTarjeta: window.tarjeta === document.querySelector('#vista .pulsera'),
        foco: document.activeElement === nuevo,
        caret: nuevo.selectionStart,
        valor: nuevo.value,
        resultados: [...document.querySelectorAll('[data-accion="elegir-familia"] b')].map((b) => b.textContent),
      };
    });
    assert.deepEqual(r, { mismaTarjeta: true, foco: true, caret: 3, valor: '688 5', resultados: ['Raquel Moll'] });
    assert.equal(page.errores.length, 0, page.errores.join('\n'));
  } finally {
    await m.cerrar();
    await arnes.borrar();
  }
});

test('family panel: redeeming a reward, the photo switch and saving the form', async () => {
  const page = await abrir('familias');
  await page.locator('#vista tr.fila[data-f="f1"]').click();
  const panel = page.locator('#panel');
  assert.equal(await panel.locator('.grande').first().innerText(), '340');
  assert.equal(await panel.locator('[data-accion="canjear"]:not([disabled])').count(), 2);
  await panel.locator('[data-accion="canjear"][data-t="1 hora de juego gratis"]').click();
  assert.equal(await texto(page, '#aviso'), 'Canjeado: 1 hora de juego gratis');
  assert.equal(await panel.locator('.grande').first().innerText(), '40');
  assert.equal(await panel.locator('[data-accion="canjear"]:not([disabled])').count(), 0);
  assert.match(await panel.innerText(), /Canjeado: 1 hora de juego gratis \(16\/12\/2026\)/);

  await panel.locator('[data-accion="familia-editar"]').click();
  const fotos = panel.locator('[data-accion="familia-fotos"]');
  await fotos.click();
  assert.equal(await fotos.getAttribute('aria-pressed'), 'true');
  // An age or a voucher that is no plain number is refused and told; the form stays to mend it.
  await panel.locator('.fila-nino').nth(1).locator('.ff-edad').fill('7a');
  await panel.locator('#ff-bono-min').fill('-5');
  await panel.locator('[data-accion="familia-guardar"]').click();
  await page.locator('#aviso', { hasText: 'Edad: escribe solo cifras, como 12' }).waitFor();
  await panel.locator('.fila-nino').nth(1).locator('.ff-edad').fill('7');
  await panel.locator('[data-accion="familia-guardar"]').click();
  await page.locator('#aviso', { hasText: 'Bono: minutos: escribe un número entre 0 y 100.000' }).waitFor();
  await panel.locator('#ff-bono-min').fill('0');
  await panel.locator('[data-accion="familia-guardar"]').click();
  assert.equal(await texto(page, '#aviso'), 'Ficha guardada');
  assert.match(await panel.innerText(), /Pau · 7 años/);
  assert.match(await panel.innerText(), /Sí autoriza/);
  assert.equal(await panel.locator('.bonos').count(), 0); // no voucher left
  assert.equal(page.errores.length, 0, page.errores.join('\n'));
});

test('«Pasar lista» on the desk opens that camp\'s roll call for today, and a tick shows on the desk', async () => {
  const page = await abrir('mostrador');
  // The demo park's workshop runs every day of this fortnight.
  const chip = page.locator('#vista [data-accion="mo-lista"][data-id="k1"]');
  assert.equal((await chip.innerText()).replace(/\s+/g, ' '), 'Taller de ciencia loca 0/3 Pasar lista');
  await chip.click();
  const panel = page.locator('#panel.abierto', { hasText: 'Lista · Taller de ciencia loca' });
  await panel.waitFor();
  assert.equal(await page.locator('#panel [data-accion="lista-dia"][aria-pressed="true"]').getAttribute('data-d'), '2026-12-16');
  assert.match(await page.locator('#panel .panel-cab, #panel header').first().innerText(), /0 de 3/);
  assert.equal(await page.locator('#panel [data-accion="lista-marca"]').count(), 3);
  assert.match(page.url(), /#\/mostrador$/);
  await page.locator('#panel [data-accion="lista-marca"]').first().click();
  await page.locator('#vista [data-accion="mo-lista"][data-id="k1"]', { hasText: '1/3' }).waitFor();
  assert.equal(await page.locator('#panel [data-accion="lista-marca"]').first().getAttribute('aria-pressed'), 'true');
  assert.match(page.url(), /#\/mostrador$/);
  assert.deepEqual(page.errores ?? [], []);
});
