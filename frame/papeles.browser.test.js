// What each role reaches, on the demo park: the palette offers only the
// sections the role may see and their records, every action of a section it
// may not see is refused by the dispatcher whatever element carries it, and
// an address of such a section is put back to the role's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from './arnes.test-helper.js';

const nav = navegadorConArnes();

const NO_PERMITIDO = 'Con tu papel no se puede hacer eso';
const EQUIPO = [
  { id: 'e1', nombre: 'Marta', papel: 'duena', pin: 'x' },
  { id: 'e2', nombre: 'Iván', papel: 'caja', pin: 'x' },
  { id: 'e3', nombre: 'Moni', papel: 'monitor', pin: 'x' },
  { id: 'e4', nombre: 'Koldo', papel: 'cocina', pin: 'x' },
];
// The sections each role may see, as the staff card promises them.
const VE = {
  e1: ['hoy', 'mostrador', 'entradas', 'fiestas', 'cafeteria', 'cocina', 'familias', 'caja', 'web', 'ajustes'],
  e2: ['hoy', 'mostrador', 'entradas', 'fiestas', 'cafeteria', 'cocina', 'familias', 'caja'],
  e3: ['hoy', 'mostrador', 'entradas', 'fiestas', 'familias'],
  e4: ['cocina'],
};

async function turno(page, id) {
  await page.evaluate((x) => {
    const { E } = window.prueba.estado;
    E.equipo = x.equipo;
    E.turno = x.id;
    window.prueba.util.cerrarPanel();
    window.prueba.app.pintarParque();
    window.prueba.rutas.pintar();
  }, { equipo: EQUIPO, id });
}

test('role × palette entry: only what the role may see is offered', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy');
  const r = await page.evaluate(() => {
    const { D, E } = window.prueba.estado;
    return { familia: D.familias[0].tutor, fiesta: 'Fiesta de ' + E.fiestas[0].cumple, nino: E.dentro[0].nino + ' · pulsera #' + E.dentro[0].pulsera };
  });
  // [query, title of the entry, section it leads into]
  const ENTRADAS = [
    ['nueva entrada', 'Nueva entrada', 'entradas'],
    ['nueva fiesta', 'Nueva fiesta', 'fiestas'],
    ['cerrar caja', 'Cerrar caja', 'caja'],
    ['ajustes', 'Ajustes', 'ajustes'],
    ['tu web', 'Tu web', 'web'],
    ['cocina', 'Cocina', 'cocina'],
    ['cafeteria', 'Cafetería', 'cafeteria'],
    ['mostrador', 'Mostrador', 'mostrador'],
    [r.familia, r.familia, 'familias'],
    [r.fiesta, r.fiesta, 'fiestas'],
    [r.nino, r.nino, 'entradas'],
  ];
  for (const id of Object.keys(VE)) {
    await turno(page, id);
    await page.keyboard.press('Control+k');
    for (const [q, titulo, seccion] of ENTRADAS) {
      await page.fill('#paleta-q', q);
      const vistos = await page.$$eval('#paleta-res .pal-item b', (bs) => bs.map((b) => b.textContent));
      assert.equal(vistos.includes(titulo), VE[id].includes(seccion), `${id} · ${titulo}: ${vistos.join(' | ')}`);
    }
    await page.keyboard.press('Escape');
  }
  // Kitchen: the one section, nothing else.
  await turno(page, 'e4');
  await page.keyboard.press('Control+k');
  assert.deepEqual(await page.$$eval('#paleta-res .pal-item b', (bs) => bs.map((b) => b.textContent)), ['Cocina']);
  await page.keyboard.press('Escape');
  assert.deepEqual(page.errores, []);
});

test('role × action: an action of a section the role may not see is refused and changes nothing', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy');
  const ids = await page.evaluate(() => {
    const { D, E } = window.prueba.estado;
    return { f: D.familias[0].id, fiesta: E.fiestas[0].id, producto: D.productos[0].nombre };
  });
  // [action, its data, the section that offers it]
  const ACCIONES = [
    ['nueva-fiesta', {}, 'fiestas'],
    ['fiesta', { id: ids.fiesta }, 'fiestas'],
    ['editar-fiesta', { id: ids.fiesta }, 'fiestas'],
    ['familia', { f: ids.f }, 'familias'],
    ['familia-editar', { f: ids.f }, 'familias'],
    ['nueva-familia', {}, 'entradas'],
    ['anadir', { n: ids.producto }, 'cafeteria'],
    ['producto-nuevo', {}, 'cafeteria'],
    ['caja-tab', { t: 'informes' }, 'caja'],
    ['canal', { c: 'web' }, 'web'],
    ['cat-nuevo', { k: 'premios' }, 'ajustes'],
    ['equipo-nuevo', {}, 'ajustes'],
    ['reiniciar', {}, 'ajustes'],
    ['ir-cuenta', {}, 'ajustes'],
    ['imp-deshacer', { id: 'nada' }, 'ajustes'],
  ];
  for (const id of ['e2', 'e3', 'e4']) {
    await turno(page, id);
    for (const [accion, datos, seccion] of ACCIONES) {
      const antes = await page.evaluate(([a, d]) => {
        const { D, E } = window.prueba.estado;
        document.querySelector('#aviso').textContent = '';
        document.querySelector('#prueba-boton')?.remove();
        const b = document.createElement('button');
        b.id = 'prueba-boton';
        b.dataset.accion = a;
        b.textContent = 'Prueba';
        Object.assign(b.dataset, d);
        document.querySelector('#vista').prepend(b);
        return JSON.stringify([D, E]);
      }, [accion, datos]);
      await page.click('#prueba-boton');
      const despues = await page.evaluate(() => {
        const { D, E } = window.prueba.estado;
        return {
          aviso: document.querySelector('#aviso').textContent,
          estado: JSON.stringify([D, E]),
          panel: document.querySelector('#panel').classList.contains('abierto'),
          entrada: !document.querySelector('#entrada').hidden,
        };
      });
      const caso = `${id} · ${accion}`;
      if (VE[id].includes(seccion)) {
        assert.notEqual(despues.aviso, NO_PERMITIDO, caso);
      } else {
        assert.equal(despues.aviso, NO_PERMITIDO, caso);
        assert.equal(despues.estado, antes, caso);
        assert.equal(despues.panel, false, caso);
        assert.equal(despues.entrada, false, caso);
      }
      await page.evaluate(() => window.prueba.util.cerrarPanel());
    }
  }
  assert.deepEqual(page.errores, []);
});

test('an address of a section the role may not see is put back to its own; its keys and the reader do nothing', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy', { reloj: true });
  await turno(page, 'e4');
  for (const r of ['cafeteria', 'fiestas', 'ajustes']) {
    await page.evaluate((x) => { location.hash = '#/' + x; }, r);
    await page.waitForFunction(() => location.hash === '#/cocina'
      && document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === '#/cocina');
  }
  assert.deepEqual(await page.$$eval('#menu a', (as) => as.map((a) => a.getAttribute('href'))), ['#/cocina']);
  // The café's number keys and a scanned wristband belong to other sections.
  const antes = await page.evaluate(() => JSON.stringify(window.prueba.estado.E.ticket));
  await page.keyboard.press('1');
  const n = await page.evaluate(() => window.prueba.estado.E.dentro[0].pulsera);
  await page.keyboard.type(`OB${n}`, { delay: 0 });
  await page.keyboard.press('Enter');
  // Past the reader's 60 ms and the 350 ms drawing of a route change.
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => JSON.stringify(window.prueba.estado.E.ticket)), antes);
  assert.equal(await page.evaluate(() => location.hash), '#/cocina');
  assert.equal(await page.evaluate(() => document.querySelector('#panel').classList.contains('abierto')), false);
  assert.deepEqual(page.errores, []);
});

test('role × field: typing and changes in a field of a section the role may not see change nothing, on its screen or on the last person\'s', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy');
  // [what the field is, its markup, the event, the section whose screen has it]
  const CAMPOS = [
    ['the float', '<input id="fondo" value="123,45">', 'input', 'caja'],
    ['a family search', '<input id="q-familias" value="busca {id}">', 'input', 'familias'],
    ['a park setting', '<input data-edit="parque:nombre" value="Otro parque">', 'change', 'ajustes'],
    ['the price simulator', '<input type="range" id="sim" value="200">', 'input', 'ajustes'],
    ['a weekend tariff', '<input id="tar-finde-0" data-t="finde" data-i="0" data-k="min" value="9">', 'change', 'ajustes'],
    ['a web booking setting', '<input data-web="titulo" value="Otra web">', 'change', 'web'],
  ];
  const probar = (html, tipo) => page.evaluate(([h, t]) => {
    const { D, E, V } = window.prueba.estado;
    document.querySelector('#aviso').textContent = '';
    document.querySelector('#prueba-campo')?.remove();
    const caja = document.createElement('div');
    caja.id = 'prueba-campo';
    caja.innerHTML = h;
    document.querySelector('#vista').prepend(caja);
    const antes = JSON.stringify([D, E, V]);
    caja.firstElementChild.dispatchEvent(new Event(t, { bubbles: true }));
    return { aviso: document.querySelector('#aviso').textContent, igual: JSON.stringify([D, E, V]) === antes };
  }, [html, tipo]);
  for (const id of ['e2', 'e3', 'e4']) {
    await turno(page, id);
    for (const [que, html, tipo, seccion] of CAMPOS) {
      const r = await probar(html.replace('{id}', id), tipo);
      const caso = `${id} · ${que}`;
      if (VE[id].includes(seccion)) {
        assert.notEqual(r.aviso, NO_PERMITIDO, caso);
        assert.equal(r.igual, false, caso);
      } else {
        assert.deepEqual(r, { aviso: NO_PERMITIDO, igual: true }, caso);
      }
    }
  }

  // The owner's till still drawn when the monitor takes over: its fields, and
  // a field of no section of its own (the payment's), take nothing until the
  // monitor's screen is drawn.
  await turno(page, 'e1');
  await page.evaluate(() => { location.hash = '#/caja'; });
  await page.waitForFunction(() => document.querySelector('#vista').dataset.seccion === 'caja' && document.querySelector('#fondo'));
  await page.evaluate(() => { window.prueba.estado.E.turno = 'e3'; });
  assert.deepEqual(await probar('<input id="pg-entregado" value="50">', 'input'), { aviso: NO_PERMITIDO, igual: true });
  const fondo = await page.evaluate(() => {
    const { E } = window.prueba.estado;
    const antes = E.fondo;
    const el = document.querySelector('#fondo');
    el.value = '999';
    el.dispatchEvent(new Event('input', { bubbles: true }));
    return [antes, E.fondo, document.querySelector('#aviso').textContent];
  });
  assert.deepEqual(fondo, [fondo[0], fondo[0], NO_PERMITIDO]);
  assert.deepEqual(page.errores, []);
});
