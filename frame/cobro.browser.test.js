// The payment block's states, the paid ticket, printing on 80 mm paper and a
// hostile name through every place of the frame that shows names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes } from './arnes.test-helper.js';

const nav = navegadorConArnes();

const abrir = () => abrirPrueba(nav.n);

// A charge of 37,45 € in the side panel, drawn the way the screens draw theirs.
async function abrirCobro(page, total = 3745) {
  await page.evaluate((t) => {
    const { pago, util, registro } = window.prueba;
    window.cobros = 0;
    registro.ACCIONES.set('cobrar-prueba', () => { window.cobros++; });
    pago.nuevoPago();
    const dibujar = () => util.abrirPanel(util.cabPanel('Cobro') + pago.htmlPago(t, 'cobrar-prueba'));
    dibujar();
    pago.ponerGanchosPago(() => t, dibujar);
  }, total);
}

const bloque = (page) => page.evaluate(() => ({
  info: document.querySelector('#pg-info')?.textContent ?? null,
  clase: document.querySelector('#pg-info')?.className ?? null,
  cobrar: document.querySelector('[data-cobrar]').disabled ? 'no' : 'si',
  foco: document.activeElement.id,
}));

test('cash: change, short cash and an emptied field', async () => {
  const page = await abrir();
  await abrirCobro(page);
  assert.equal((await bloque(page)).cobrar, 'si', 'card by default');
  await page.click('[data-m="efectivo"]');
  await page.waitForFunction(() => document.activeElement.id === 'pg-entregado');
  assert.deepEqual(await bloque(page), { info: 'Escribe lo que te da y te digo el cambio', clase: '', cobrar: 'si', foco: 'pg-entregado' });
  const casos = [
    ['50', 'Cambio: 12,55 €', 'bien', 'si'],
    ['37,45', 'Cambio: 0,00 €', 'bien', 'si'],
    ['37,44', 'No llega al total', 'mal', 'no'],
    ['2e3', 'Te da: escribe solo cifras y la coma, como 12,50', 'mal', 'no'],
    ['99999999999999', 'Te da: escribe un importe entre 0,00 € y 100.000,00 €', 'mal', 'no'],
    ['', 'Escribe lo que te da y te digo el cambio', 'bien', 'si'],
  ];
  for (const [texto, info, clase, cobra] of casos) {
    await page.fill('#pg-entregado', '');
    if (texto) await page.keyboard.type(texto);
    else await page.dispatchEvent('#pg-entregado', 'input');
    assert.deepEqual(await bloque(page), { info, clase, cobrar: cobra, foco: 'pg-entregado' }, texto);
  }
  await page.fill('#pg-entregado', '30');
  await page.click('[data-cobrar]', { force: true });
  assert.equal(await page.evaluate(() => window.cobros), 0, 'a disabled button is not dispatched');
  await page.fill('#pg-entregado', '40');
  await page.click('[data-cobrar]');
  assert.equal(await page.evaluate(() => window.cobros), 1);
  assert.deepEqual(page.errores, []);
});

test('card, Bizum and mixed payments; switching keeps what was typed', async () => {
  const page = await abrir();
  await abrirCobro(page);
  for (const m of ['tarjeta', 'bizum']) {
    await page.click(`[data-m="${m}"]`);
    const b = await bloque(page);
    assert.equal(b.info, null, `${m} adds no fields`);
    assert.equal(b.cobrar, 'si');
    assert.equal(await page.getAttribute(`[data-m="${m}"]`, 'aria-pressed'), 'true');
  }
  await page.click('[data-m="mixto"]');
  await page.waitForFunction(() => document.activeElement.id === 'pg-efectivo');
  await page.keyboard.type('20');
  assert.deepEqual(await bloque(page), { info: 'Faltan 17,45 €', clase: 'mal', cobrar: 'no', foco: 'pg-efectivo' });
  await page.click('#pg-tarjeta');
  await page.keyboard.type('17,45');
  assert.deepEqual(await bloque(page), { info: 'Cuadra con el total', clase: 'bien', cobrar: 'si', foco: 'pg-tarjeta' });
  await page.click('#pg-bizum');
  await page.keyboard.type('1');
  assert.deepEqual(await bloque(page), { info: 'Sobran 1,00 €', clase: 'mal', cobrar: 'no', foco: 'pg-bizum' });
  await page.click('[data-m="efectivo"]');
  await page.click('[data-m="mixto"]');
  assert.deepEqual(await page.evaluate(() => ['pg-efectivo', 'pg-tarjeta', 'pg-bizum'].map((id) => document.getElementById(id).value)), ['20', '17,45', '1']);
  assert.deepEqual(await page.evaluate(() => window.prueba.pago.datosPago(3746)), { metodo: 'mixto', partes: { efectivo: 2000, tarjeta: 1745, bizum: 100 } });

  // Closing the panel points the hooks back at the café ticket.
  await page.click('.panel-cerrar');
  assert.equal(await page.evaluate(() => window.prueba.pago.pagoActual()), await page.evaluate(() => window.prueba.tarifas.totalTicket(window.prueba.estado.E.ticket).total));
  assert.deepEqual(page.errores, []);
});

const LINEAS = [
  { nombre: 'Estancia Lucía', precio: 900, iva: 21, cantidad: 1 },
  { nombre: 'Zumo', precio: 250, iva: 10, cantidad: 2 },
];

async function cobrar(page, metodo, entregado = '', sub = '', tel = '') {
  return page.evaluate(async (a) => {
    const { lineas } = a;
    const { pago, ventas, tarifas, cobrado } = window.prueba;
    pago.nuevoPago();
    pago.PAGO.metodo = a.metodo;
    pago.PAGO.entregado = a.entregado;
    const { total, desglose } = tarifas.totalTicket(lineas);
    const v = ventas.nuevaVenta({ total, ...pago.datosPago(total), modulo: 'Entradas', quien: 'Lucía', lineas });
    // The panel opens once the sale is on the device's disk.
    const papel = cobrado.papelCobrado(lineas, total, desglose, v, a.sub, a.tel);
    await cobrado.trasCobro(() => cobrado.mostrarCobrado(papel));
    return document.querySelector('#panel').innerText;
  }, { lineas: LINEAS, metodo, entregado, sub, tel });
}

test('the paid ticket: number, VAT rows by rate, change only for cash given', async () => {
  const page = await abrir();
  const efectivo = await cobrar(page, 'efectivo', '20', 'Lucía ya ha salido', '612 345 678');
  assert.match(efectivo, /Cobrado/);
  assert.match(efectivo, /14,00 € · efectivo · Lucía ya ha salido/);
  assert.match(efectivo, /Ticket T-2382 · \d\d\/\d\d\/\d\d, \d\d:\d\d/);
  assert.ok(efectivo.indexOf('Base 10%') < efectivo.indexOf('Base 21%'));
  assert.match(efectivo, /2× Zumo\s+5,00 €/);
  assert.match(efectivo, /Entregado\s+20,00 €\s+Cambio\s+6,00 €/);
  assert.match(efectivo, /T-2382 · IVA incluido/);
  assert.ok(await page.$('#panel .ticket svg'), 'the ticket carries its barcode');
  assert.equal(await page.textContent('#aviso'), 'Cobrado 14,00 € · efectivo');

  const tarjeta = await cobrar(page, 'tarjeta');
  assert.match(tarjeta, /T-2383/);
  assert.match(tarjeta, /Pagado con\s+tarjeta/);
  assert.doesNotMatch(tarjeta, /Entregado|Cambio/);
  const sinDar = await cobrar(page, 'efectivo', '');
  assert.doesNotMatch(sinDar, /Entregado|Cambio/);

  // WhatsApp gets the last ticket's text and phone.
  await page.evaluate(() => { window.abiertas = []; window.open = (u) => { window.abiertas.push(u); }; });
  await cobrar(page, 'bizum', '', '', '612 345 678');
  await page.click('[data-accion="ticket-wa"]');
  const [url] = await page.evaluate(() => window.abiertas);
  const texto = decodeURIComponent(new URL(url).searchParams.get('text'));
  assert.equal(new URL(url).pathname, '/34612345678');
  assert.match(texto, /\nEstancia Lucía: 9,00 €\n2× Zumo: 5,00 €\nTotal: 14,00 € \(bizum\)\nGracias por venir$/);
  assert.deepEqual(page.errores, []);
});

test('printing: the paper goes to the print zone, then the zone empties', async () => {
  const page = await abrir();
  await page.evaluate(() => {
    window.impreso = [];
    window.print = () => {
      window.impreso.push({
        html: document.querySelector('#impresion').innerHTML,
        clase: document.documentElement.classList.contains('imprimiendo'),
      });
    };
  });
  await cobrar(page, 'tarjeta');
  await page.click('[data-accion="imprimir-ticket"]');
  // A second press within the 60 ms before printing replaces the first paper
  // instead of printing twice, so the reprint waits for the first print.
  await page.waitForFunction(() => window.impreso.length === 1);
  await page.click('[data-accion="imprimir-ticket"]');
  await page.waitForFunction(() => window.impreso.length === 2);
  const [uno, dos] = await page.evaluate(() => window.impreso);
  assert.ok(uno.clase);
  assert.match(uno.html, /T-2382/);
  assert.equal(dos.html, uno.html, 'a reprint carries the same number');
  await page.waitForFunction(() => !document.documentElement.classList.contains('imprimiendo'));
  assert.equal(await page.innerHTML('#impresion'), '');

  // A web view that refuses to print.
  await page.evaluate(() => { window.print = () => { throw new Error('no'); }; });
  await page.click('[data-accion="imprimir-ticket"]');
  await page.waitForFunction(() => document.querySelector('#aviso').textContent === 'Este equipo no deja imprimir');
  assert.deepEqual(page.errores, []);
});

test('a print started just before the previous one tidies up still prints its own paper', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy', { reloj: true });
  await page.evaluate(() => {
    window.impreso = [];
    window.print = () => window.impreso.push(document.querySelector('#impresion').innerHTML);
  });
  const imprimir = (html) => page.evaluate((h) => window.prueba.cobrado.imprimir(h), html);
  await imprimir('<p>A</p>');
  await page.clock.runFor(510); // A printed; its tidy-up is due at 560 ms
  await imprimir('<p>B</p>');
  await page.clock.runFor(100);
  assert.deepEqual(await page.evaluate(() => window.impreso), ['<p>A</p>', '<p>B</p>']);
  await page.clock.runFor(600);
  assert.equal(await page.innerHTML('#impresion'), '');
  assert.deepEqual(page.errores, []);
});

test('each print sets the page to its paper\'s length, not a sheet of 297 mm', async () => {
  const page = await abrirPrueba(nav.n, '#/hoy', { reloj: true });
  await page.evaluate(() => { window.print = () => {}; });
  const largo = async (html) => {
    await page.evaluate((h) => window.prueba.cobrado.imprimir(h), html);
    await page.clock.runFor(70);
    const pdf = (await page.pdf({ preferCSSPageSize: true })).toString('latin1');
    await page.clock.runFor(600);
    return [...pdf.matchAll(/\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/g)].map((m) => [Number(m[1]), Number(m[2])]);
  };
  const corto = await largo('<div class="ticket"><div class="t-titulo">Caja</div><div class="t-centro">cajón</div></div>');
  const filas = Array.from({ length: 40 }, (_, i) => `<div class="t-fila"><span>Línea ${i}</span><span>1,00 €</span></div>`).join('');
  const largoTicket = await largo(`<div class="ticket">${filas}</div>`);
  const mm = (pt) => pt / 72 * 25.4;
  assert.equal(corto.length, 1);
  assert.ok(Math.abs(mm(corto[0][0]) - 80) < 0.5, '80 mm wide');
  assert.ok(mm(corto[0][1]) < 40, `a two-line paper is short: ${mm(corto[0][1])} mm`);
  assert.ok(mm(largoTicket[0][1]) > mm(corto[0][1]) + 50, 'a longer paper gets a longer page');
  assert.ok(mm(largoTicket[0][1]) < 297);
  assert.deepEqual(page.errores, []);
});

test('print media shows only the print zone, on 80 mm pages, one per paper', async () => {
  const page = await abrir();
  await cobrar(page, 'efectivo', '50');
  await page.evaluate(() => {
    const z = document.querySelector('#impresion');
    const t = document.querySelector('#panel .ticket').outerHTML;
    z.innerHTML = t + '<div class="corte"></div>' + t;
    document.documentElement.classList.add('imprimiendo');
  });
  await page.emulateMedia({ media: 'print' });
  const vis = await page.evaluate(() => [...document.body.children].map((e) => [e.id || e.className, getComputedStyle(e).display]));
  for (const [quien, display] of vis) {
    if (quien === 'impresion') assert.notEqual(display, 'none');
    else assert.equal(display, 'none', `${quien} is hidden in print`);
  }
  const pdf = (await page.pdf({ preferCSSPageSize: true })).toString('latin1');
  const cajas = [...pdf.matchAll(/\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/g)].map((m) => Number(m[1]));
  assert.equal(cajas.length, 2, 'each paper on its own page: ' + pdf.match(/\/MediaBox[^\]]*\]/g));
  for (const w of cajas) assert.ok(Math.abs(w - 226.77) < 1, `page width ${w} pt is 80 mm`);

  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => document.documentElement.classList.remove('imprimiendo'));
  assert.equal(await page.$eval('#impresion', (e) => getComputedStyle(e).display), 'none');
  assert.deepEqual(page.errores, []);
});

test('a hostile name runs nothing anywhere the frame shows names', async () => {
  const page = await abrir();
  const MALO = '<img src=x onerror="window.__xss=1">"\'';
  await page.evaluate(async (malo) => {
    const { estado, app, util, paleta, cobrado, pago, ventas, tarifas } = window.prueba;
    const { D, E } = estado;
    window.print = () => {};
    window.open = () => {};
    Object.assign(D.parque, { nombre: malo, ciudad: malo, razon: malo, nif: malo });
    D.familias.unshift({ id: 'fx', tutor: malo, tel: malo, ninos: [{ n: malo, edad: 4, alergia: malo }] });
    E.dentro.push({ pulsera: 99, familia: 'fx', nino: malo, entrada: Date.now() - 60000, consumo: [] });
    D.salas.push({ id: 'sx', nombre: malo, color: '#f00', capacidad: 1 });
    E.fiestas.push({ id: 'cx', cumple: malo, dia: '2026-12-20', inicio: '17:00', fin: '19:00', sala: 'sx', ninos: 1 });
    E.equipo = [{ id: 'ex', nombre: malo, papel: 'duena', pin: 'x' }];
    E.turno = 'ex';
    app.pintarParque();
    util.avisar(malo);
    paleta.abrirPaleta();
    document.querySelector('#paleta-q').value = 'img';
    paleta.pintarPaleta();
    paleta.cerrarPaleta();
    const lineas = [{ nombre: malo, precio: 100, iva: 21, cantidad: 2 }];
    const { total, desglose } = tarifas.totalTicket(lineas);
    pago.nuevoPago('efectivo');
    pago.PAGO.entregado = malo;
    const v = ventas.nuevaVenta({ total, metodo: 'efectivo', modulo: 'Cafetería', quien: malo, lineas });
    const papel = cobrado.papelCobrado(lineas, total, desglose, v, malo, malo);
    await cobrado.trasCobro(() => cobrado.mostrarCobrado(papel));
    cobrado.abrirCajon();
    cobrado.imprimirTicket();
    cobrado.ticketWa();
  }, MALO);
  // Once the printing is over every paper has been laid out at least once.
  await page.waitForFunction(() => !document.documentElement.classList.contains('imprimiendo'));
  assert.equal(await page.evaluate(() => window.__xss), undefined);
  assert.equal(await page.$$eval('img[src="x"], img[src="X"]', (l) => l.length), 0);
  assert.equal(await page.textContent('#bt-parque'), MALO);
  assert.equal(await page.textContent('#lat-persona'), 'Turno de ' + MALO);
  assert.ok((await page.textContent('#panel')).includes(MALO.toUpperCase()));
  assert.ok((await page.textContent('#paleta-res')).includes(MALO));
  assert.deepEqual(page.errores, []);
});

test('downloads say "Guardado" only when handed over; the beep keeps one audio context', async () => {
  const page = await nav.n.pagina();
  await page.addInitScript(() => {
    window.contextos = 0;
    const Original = window.AudioContext;
    window.AudioContext = class extends Original { constructor(...a) { super(...a); window.contextos++; } };
  });
  await page.goto(nav.n.url + '/prueba.html?captura#/hoy');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  const [descarga] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => window.prueba.util.descargar('caja-hoy.csv', '\ufeffa;b\r\n')),
  ]);
  assert.equal(descarga.suggestedFilename(), 'caja-hoy.csv');
  assert.equal(await page.textContent('#aviso'), 'Guardado en Descargas: caja-hoy.csv');

  const r = await page.evaluate(() => {
    URL.createObjectURL = () => { throw new Error('no'); };
    return window.prueba.util.descargar('otro.csv', 'x');
  });
  assert.equal(r, false);
  assert.equal(await page.textContent('#aviso'), 'No se ha podido guardar otro.csv');

  await page.evaluate(() => { for (let i = 0; i < 8; i++) window.prueba.util.pitido(); });
  assert.equal(await page.evaluate(() => window.contextos), 1);
  assert.deepEqual(page.errores, []);
});
