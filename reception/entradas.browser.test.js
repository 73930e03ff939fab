// The entries screen changes only what changed: a checkout takes away the
// cards of those leaving and leaves the other cards' nodes alone, typing in
// the entry search never touches the cards, the clock writes only what
// moved, and the save writes only the records the checkout changed, which a
// reload reads back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from '../frame/arnes.test-helper.js';

const nav = navegadorConArnes();

// The wristband numbers of the cards, in order, and whether each one is
// still the node it was when `marcar` ran.
const tarjetas = (page) => page.evaluate(() => [...document.querySelectorAll('#vista .pulseras > .pulsera')]
  .map((el) => [Number(el.dataset.pulsera), el.dataset.marcada === '1' && window.nodos.includes(el)]));
const marcar = (page) => page.evaluate((MARCO) => {
  window.nodos = [...document.querySelectorAll('#vista .pulseras > .pulsera')];
  for (const el of window.nodos) el.dataset.marcada = '1';
  window.marco = [...document.querySelectorAll(MARCO)];
}, MARCO);
// Whether the header, the filter chips and the menu's items are still the
// elements they were: one taken out and put in again makes the browser
// restyle every card, or style, lay out and paint the whole menu.
const MARCO = '#vista .cabeza, #vista .chips, #vista .chip, #menu .menu-item';
const mismoMarco = (page) => page.evaluate((marco) => window.marco.length > 3
  && window.marco.every((el, i) => el === document.querySelectorAll(marco)[i]), MARCO);
// The menu's badge for the entries screen: the children not in time.
const chapaEntradas = (page) => page.evaluate(() => [
  document.querySelector('#menu a[href="#/entradas"] .chapa')?.textContent ?? '',
  String(document.querySelectorAll('#vista .pulsera:not(.estado-bien)').length || ''),
]);

// Charged by card; resolves once «Cobrado» shows and the card is out of the
// list, with whether the card was already out of sight in the frame after
// the press.
async function cobrarConTarjeta(page, num) {
  await page.click(`#vista .pulsera[data-pulsera="${num}"]`);
  await page.click('#panel [data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.evaluate((pulsera) => {
    window.alPrimerCuadro = new Promise((resolve) => {
      addEventListener('click', () => requestAnimationFrame(() => {
        const el = document.querySelector(`#vista .pulsera[data-pulsera="${pulsera}"]`);
        resolve(!el || getComputedStyle(el).visibility === 'hidden');
      }), { capture: true, once: true });
    });
  }, num);
  await page.click('#panel [data-cobrar]');
  await page.locator('#panel.abierto', { hasText: 'Cobrado' }).waitFor();
  await page.locator(`#vista .pulsera[data-pulsera="${num}"]`).waitFor({ state: 'detached' });
  return page.evaluate(() => window.alPrimerCuadro);
}

test('a checkout takes away exactly the cards of those leaving; the others stay the same nodes', async () => {
  // Demo park: #27 is alone, #14 and #15 are siblings who leave together.
  const casos = [
    { pulsera: 27, salen: [27] },
    { pulsera: 14, salen: [14, 15] },
  ];
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.locator('#vista .pulsera').first().waitFor();
  // And one out of time, whose leaving changes the menu's badge.
  casos.push(await page.evaluate(() => {
    const { E } = window.prueba.estado;
    const n = Number(document.querySelector('#vista .pulsera.estado-mal').dataset.pulsera);
    const familia = E.dentro.find((p) => Number(p.pulsera) === n).familia;
    return { pulsera: n, salen: E.dentro.filter((p) => p.familia === familia).map((p) => Number(p.pulsera)) };
  }));
  for (const c of casos) {
    await marcar(page);
    const antes = await tarjetas(page);
    assert.ok(c.salen.every((n) => antes.some(([x]) => x === n)), `#${c.pulsera} is inside`);
    assert.ok(await cobrarConTarjeta(page, c.pulsera), `#${c.pulsera} is out of sight in the frame after the press`);
    const despues = await tarjetas(page);
    assert.deepEqual(despues, antes.filter(([n]) => !c.salen.includes(n)).map(([n]) => [n, true]), `#${c.pulsera}`);
    assert.match(await page.locator('#vista .cabeza p').innerText(), new RegExp(`^${despues.length} niños dentro`));
    assert.match(await page.locator('#vista [data-accion="filtro"][data-k="todos"]').innerText(), new RegExp(`${despues.length}$`));
    assert.ok(await mismoMarco(page), `#${c.pulsera}: header, chips and menu kept, with their new counts`);
    const [chapa, fuera] = await chapaEntradas(page);
    assert.equal(chapa, fuera, `#${c.pulsera}: the menu's badge counts those out of time`);
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(page.errores, []);
});

test('the last card leaving shows that nobody is inside', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.evaluate(() => {
    const { estado, rutas } = window.prueba;
    estado.E.dentro = estado.E.dentro.filter((p) => p.pulsera === 27);
    rutas.pintar();
  });
  await cobrarConTarjeta(page, 27);
  assert.equal(await page.locator('#vista .pulsera').count(), 0);
  assert.equal(await page.locator('#vista .en-dentro .vacio').innerText(), 'Nadie en este grupo ahora mismo.');
  assert.deepEqual(page.errores, []);
});

// The card goes out of sight before the sale is on disk: a write that fails
// must bring it back, with the child still inside after a reload.
test('a checkout whose write fails is told, and its card shows again with the child still inside', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.locator('#vista .pulsera[data-pulsera="27"]').waitFor();
  const antes = await page.locator('#vista .cabeza p').innerText();
  await page.evaluate(async () => {
    await window.prueba.almacen.terminarEscrituras();
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (v, k) {
      if (String(k).startsWith('r:ventas:')) throw new DOMException('Sin sitio', 'QuotaExceededError');
      return put.call(this, v, k);
    };
  });
  await page.click('#vista .pulsera[data-pulsera="27"]');
  await page.click('#panel [data-accion="metodo-pago"][data-m="tarjeta"]');
  await page.click('#panel [data-cobrar]');
  await page.locator('#aviso', { hasText: 'no se ha cobrado' }).waitFor();
  // Past the drawing that would have closed its gap.
  await page.evaluate(() => new Promise((r) => { requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50))); }));
  assert.ok(await page.locator('#vista .pulsera[data-pulsera="27"]').isVisible(), '#27 is on the screen again');
  assert.equal(await page.locator('#vista .cabeza p').innerText(), antes);
  assert.doesNotMatch(await page.locator('#panel').innerText(), /Cobrado/);

  await page.reload();
  await page.locator('#vista .pulsera[data-pulsera="27"]').waitFor();
  assert.equal(await page.locator('#vista .cabeza p').innerText(), antes);
  assert.deepEqual(page.errores.filter((e) => !/Sin sitio/.test(e)), []);
});

test('typing in the entry search redraws the form and never touches the cards', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas', { reloj: true });
  await page.locator('#vista .pulsera').first().waitFor();
  await marcar(page);
  const antes = await tarjetas(page);
  await page.evaluate(() => {
    window.cambios = 0;
    window.campo = document.getElementById('q-fam');
    new MutationObserver((l) => { window.cambios += l.length; })
      .observe(document.querySelector('#vista .en-dentro'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  await page.locator('#q-fam').pressSequentially('Lcía');
  // A letter typed in the middle: the caret stays after it.
  await page.locator('#q-fam').press('Home');
  await page.locator('#q-fam').press('ArrowRight');
  await page.locator('#q-fam').press('u');
  // The families found are drawn right after the frame that shows the key:
  // the paused clock is moved on by that frame.
  await page.clock.runFor(50);
  await page.locator('#vista .resultado').first().waitFor();
  assert.equal(await page.evaluate(() => window.cambios), 0);
  assert.deepEqual(await tarjetas(page), antes);
  assert.equal(await page.inputValue('#q-fam'), 'Lucía');
  assert.deepEqual(await page.evaluate(() => {
    const q = document.getElementById('q-fam');
    return [document.activeElement === q, q === window.campo, q.selectionStart];
  }), [true, true, 2]);
  assert.match(await page.locator('#vista .resultado').first().innerText(), /Lucía/);
  assert.deepEqual(page.errores, []);
});

test('an entry adds the cards of those coming in and keeps every other card', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas', { reloj: true });
  await page.locator('#vista .pulsera').first().waitFor();
  await marcar(page);
  const antes = await tarjetas(page);
  // Raquel Moll's Irene and Bruno are not inside in the demo park.
  await page.locator('#q-fam').pressSequentially('688 50');
  await page.locator('#q-fam').press('Enter');
  await page.locator('.ninos-entrada [data-accion="toggle-nino"]').first().waitFor();
  await page.locator('[data-accion="dar-entrada"]').click();
  await page.locator('#vista .pulsera[data-pulsera="2"]').waitFor();
  const despues = await tarjetas(page);
  assert.deepEqual(despues, [...antes, [1, false], [2, false]]);
  assert.match(await page.locator('#vista .cabeza p').innerText(), new RegExp(`^${despues.length} niños dentro`));
  // The new cards have their clock, price and bar filled like the others.
  assert.match(await page.locator('[data-reloj="2"]').innerText(), /^0:00:0\d$/);
  assert.match(await page.locator('[data-precio="2"]').innerText(), /€ · sube en \d+ min$/);
  assert.ok(await page.locator('[data-barra="2"]').evaluate((el) => el.style.getPropertyValue('--v') !== ''));
  assert.equal(await page.inputValue('#q-fam'), '');
  assert.deepEqual(page.errores, []);
});

test('the clock moves the minutes and the bars, and writes nothing when nothing moved', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas', { reloj: true });
  await page.locator('#vista .pulsera').first().waitFor();
  const leer = () => page.evaluate(() => {
    const t = document.querySelector('#vista .pulsera[data-pulsera="27"]');
    return { reloj: t.querySelector('[data-reloj]').textContent, barra: Number(t.querySelector('[data-barra]').style.getPropertyValue('--v')) };
  });
  await page.clock.runFor(1000);
  const antes = await leer();
  const cambios = await page.evaluate(() => {
    const o = new MutationObserver(() => {});
    o.observe(document.querySelector('#vista .pulseras'), { subtree: true, childList: true, attributes: true, characterData: true });
    window.prueba.reloj.tic();
    return o.takeRecords().length;
  });
  assert.equal(cambios, 0, 'a pass at the same moment writes nothing');
  await page.clock.runFor(5 * 60000);
  const despues = await leer();
  const minutos = (r) => Number(r.split(':')[0]) * 60 + Number(r.split(':')[1]);
  assert.equal(minutos(despues.reloj) - minutos(antes.reloj), 5);
  assert.ok(despues.barra > antes.barra, `${despues.barra} > ${antes.barra}`);
  assert.deepEqual(page.errores, []);
});

test('a checkout writes exactly the records it changed, and a reload reads them back', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.locator('#vista .pulsera').first().waitFor();
  await page.evaluate(async () => {
    await window.prueba.almacen.terminarEscrituras();
    window.escritas = [];
    const { put, delete: quitar } = IDBObjectStore.prototype;
    IDBObjectStore.prototype.put = function (v, k) { window.escritas.push('put ' + k); return put.call(this, v, k); };
    IDBObjectStore.prototype.delete = function (k) { window.escritas.push('delete ' + k); return quitar.call(this, k); };
  });
  const { fam, puntos } = await page.evaluate(() => {
    const { E, D } = window.prueba.estado;
    const f = D.familias.find((x) => x.id === E.dentro.find((p) => p.pulsera === 27).familia);
    return { fam: f.id, puntos: f.puntos };
  });
  await cobrarConTarjeta(page, 27);
  const escritas = await page.evaluate(async () => {
    await window.prueba.almacen.terminarEscrituras();
    return window.escritas.filter((k) => k !== 'put dueno').sort();
  });
  const venta = escritas.find((k) => k.startsWith('put r:ventas:'));
  assert.ok(venta, escritas.join(', '));
  assert.deepEqual(escritas, [
    'delete r:dentro:27', 'put numTicket', 'put o:dentro', `put r:familias:${fam}`, venta,
  ].sort());

  // A nested field of a family changed by some other part of the program is
  // found and written alone.
  const otra = await page.evaluate(async () => {
    const { estado, almacen } = window.prueba;
    const f = estado.D.familias.at(-1);
    f.ninos[0].alergia = 'Gluten';
    window.escritas = [];
    await almacen.guardarYa();
    return { id: f.id, escritas: window.escritas.filter((k) => k !== 'put dueno') };
  });
  assert.deepEqual(otra.escritas, [`put r:familias:${otra.id}`]);

  await page.reload();
  await page.waitForFunction(() => window.prueba && document.querySelector('#vista .pulsera'));
  const tras = await page.evaluate(({ cobrada, cambiada }) => {
    const { E, D } = window.prueba.estado;
    return {
      dentro: E.dentro.some((p) => p.pulsera === 27),
      puntos: D.familias.find((f) => f.id === cobrada).puntos,
      venta: E.ventas.some((v) => v.quien === E.ventas.at(-1).quien && v.metodo === 'tarjeta'),
      alergia: D.familias.find((f) => f.id === cambiada).ninos[0].alergia,
    };
  }, { cobrada: fam, cambiada: otra.id });
  assert.equal(tras.dentro, false);
  assert.ok(tras.puntos > puntos, `${tras.puntos} > ${puntos}`);
  assert.equal(tras.venta, true);
  assert.equal(tras.alergia, 'Gluten');
  assert.deepEqual(page.errores, []);
});

// The ring of an overdue card, as the staff see it: sampled through two
// cycles it lights fully, fades and goes dark; once nobody is overdue the
// page stops stepping it.
test('an overdue card\'s ring lights and fades out every 1.8 s, and stays dark once nobody is overdue', async () => {
  const page = await abrirPrueba(nav.n, '#/entradas');
  await page.locator('#vista .pulsera.estado-mal').first().waitFor();
  // Screenshot mode holds every motion still; the staff's page does not.
  await page.evaluate(() => document.documentElement.classList.remove('captura'));
  const muestras = (ms) => page.evaluate(async (durante) => {
    const opacidades = [];
    for (const fin = performance.now() + durante; performance.now() < fin;) {
      const el = document.querySelector('#vista .pulsera.estado-mal');
      opacidades.push(el ? Number(getComputedStyle(el, '::after').opacity) : 0);
      await new Promise((r) => setTimeout(r, 40));
    }
    return opacidades;
  }, ms);
  const vistas = await muestras(3700);
  assert.equal(Math.max(...vistas), 1, 'lit');
  assert.equal(Math.min(...vistas), 0, 'dark');
  assert.ok(new Set(vistas).size >= 3, `fades in steps: ${[...new Set(vistas)]}`);
  // Lit twice: once per cycle.
  const encendidos = vistas.filter((v, i) => v === 1 && vistas[i - 1] !== 1).length;
  assert.ok(encendidos >= 2 && encendidos <= 3, `lit ${encendidos} times in 3.7 s`);

  await page.evaluate(() => {
    const { estado, entradas } = window.prueba;
    const ahora = Date.now();
    for (const p of estado.E.dentro) p.entrada = ahora;
    entradas.redibujarEntradas();
  });
  await page.waitForFunction(() => !document.querySelector('#vista .pulsera.estado-mal') && !document.documentElement.dataset.alarma);
  assert.deepEqual([...new Set(await page.evaluate(async () => {
    const alarmas = [];
    for (let i = 0; i < 50; i++) {
      alarmas.push(document.documentElement.dataset.alarma ?? '');
      await new Promise((r) => setTimeout(r, 40));
    }
    return alarmas;
  }))], ['']);
  assert.deepEqual(page.errores, []);
});
