import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, textoVista, vista, poner } from '../frame/pagina.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, V } = await import('../data/estado.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { pintar } = await import('../frame/rutas.js');
const { cargarInforme, cambioFechas, csvInforme, resumenDe, FALLO_INFORME } = await import('./informe.js');
const { rango } = await import('./informes.js');
const { HOSTIL } = await import('../rules/fixtura.test-helper.js');
const { hoyISO } = await import('../frame/util.js');

// Saturday 14 March 2026 at 18:00.
const en = (d, h, m = 0) => new Date(2026, 2, d, h, m).getTime();
const venta = (hora, total, extra = {}) => ({ hora, total, metodo: 'tarjeta', modulo: 'Cafetería', quien: 'Barra', ...extra });
const CAFE = (hora) => venta(hora, 600, {
  iva: [{ iva: 10, base: 545, cuota: 55 }], lineas: [{ n: 'Batido', c: 2, t: 600, iva: 10, cat: 'Bebidas' }],
});

// A source of sales that answers only when told to.
function diferido() {
  let responder;
  let fallar;
  const p = new Promise((res, rej) => { responder = res; fallar = rej; });
  return { leer: () => p, responder, fallar };
}

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: en(14, 18) });
  reiniciarPagina('#/caja');
  reiniciarEstado();
  V.cajaTab = 'informes';
});
afterEach(() => mock.timers.reset());

test('"Ayer" then "Hoy" answered in reverse order: only today\'s sales are shown, whichever comes last', async () => {
  for (const orden of [['hoy', 'ayer'], ['ayer', 'hoy']]) {
    const fuentes = { ayer: diferido(), hoy: diferido() };
    const ventas = { ayer: [venta(en(13, 17), 1000), venta(en(13, 18), 2000)], hoy: [venta(en(14, 11), 500)] };
    const ayer = cargarInforme('2026-03-13', '2026-03-13', 'ayer', fuentes.ayer.leer);
    assert.match(textoVista(), /Trayendo las ventas…/);
    const hoy = cargarInforme('2026-03-14', '2026-03-14', 'hoy', fuentes.hoy.leer);
    for (const k of orden) {
      fuentes[k].responder(ventas[k]);
      await (k === 'hoy' ? hoy : ayer);
    }
    assert.equal(V.informe.clave, 'hoy');
    assert.equal(V.informe.ventas, ventas.hoy);
    assert.match(textoVista(), /Del 14 de marzo al 14 de marzo de 2026/);
    assert.match(textoVista(), /Vendido 5,00 € Tickets 1 Ticket medio 5,00 €/, orden.join(' then '));
    assert.match(vista(), /data-k="hoy" aria-pressed="true"/);
  }
});

test('a failed fetch shows its alert and no file; a failure for a replaced range is dropped', async () => {
  const viejo = diferido();
  const nuevo = diferido();
  const a = cargarInforme('2026-03-01', '2026-03-07', '', viejo.leer);
  const b = cargarInforme('2026-03-08', '2026-03-14', '', nuevo.leer);
  viejo.fallar(new Error('sin red'));
  await a;
  assert.equal(V.informe.error, undefined);
  nuevo.fallar(new Error('sin red'));
  await b;
  assert.equal(V.informe.error, FALLO_INFORME);
  assert.match(textoVista(), /No se pudieron traer las ventas: ¿hay internet\?/);
  assert.doesNotMatch(vista(), /informe-csv|Vendido/);
  // No chip is pressed after typed dates.
  assert.doesNotMatch(vista(), /data-k="\w+" aria-pressed="true"/);
});

test('a range without sales: zeros, every bar card empty, a VAT table with only its total', async () => {
  await cargarInforme('2026-03-09', '2026-03-15', 'semana', async () => []);
  const t = textoVista();
  assert.match(t, /Vendido 0,00 € Tickets 0 Ticket medio 0,00 € Cobrado a cuenta 0,00 € señales y pagos de fiestas y campamentos/);
  assert.match(t, /Por día lun 9 mar 10 mié 11 jue 12 vie 13 sáb 14 dom 15/);
  assert.equal((t.match(/Nada en estas fechas\./g) || []).length, 4);
  assert.match(t, /IVA Tipo Base Cuota Total Total 0,00 € 0,00 € 0,00 € Precios con IVA incluido\. Las señales y pagos a cuenta van al 21 %\./);
  assert.match(t, /Por cobrar 0,00 € Nada pendiente\./);
  assert.match(vista(), /data-accion="informe-csv"/);
});

test('a deposit counts as sold and as taken on account, at 21 %; what is due does not depend on the range', async () => {
  E.fiestas = [{
    // What is due counts from the page's today, whatever the range.
    id: 'c1', cumple: HOSTIL, dia: hoyISO, paquete: 'p1', ninos: 10, pagado: 5000,
    pagos: [{ en: en(12, 10), metodo: 'efectivo', importe: 5000 }],
  }];
  const ventas = [
    venta(en(12, 10), 5000, { metodo: 'efectivo', modulo: 'Fiestas', quien: 'Señal fiesta' }),
    CAFE(en(13, 17)), CAFE(en(14, 12)),
    venta(en(14, 13), 1050, { modulo: 'Entradas', metodo: 'bizum', iva: [{ iva: 21, base: 868, cuota: 182 }], lineas: [{ n: 'Estancia', c: 1, t: 1050, iva: 21 }] }),
  ];
  await cargarInforme('2026-03-09', '2026-03-15', 'semana', async () => ventas);
  let t = textoVista();
  assert.match(t, /Vendido 72,50 € Tickets 4 Ticket medio 18,13 € Cobrado a cuenta 50,00 €/);
  assert.match(t, /Por agrupación Fiestas 50,00 € Cafetería 12,00 € Entradas 10,50 €/);
  assert.match(t, /Cómo te han pagado Efectivo 50,00 € Tarjeta 12,00 € Bizum 10,50 € Cafetería por categoría/);
  assert.match(t, /Cafetería por categoría Bebidas 12,00 €/);
  assert.match(t, /Producto Uds\. Importe Batido 4 12,00 € Estancia 1 10,50 €/);
  assert.match(t, /21 % 50,00 € 10,50 € 60,50 € 10 % 10,90 € 1,10 € 12,00 € Total 60,90 € 11,60 € 72,50 €/);
  assert.match(t, /Por cobrar 70,00 € Fiesta de &?lt;img.* · pagado 50,00 € 70,00 €$/);
  assert.doesNotMatch(vista(), /<img src=x/);
  // The bars carry their height and index only through custom properties.
  assert.match(vista(), /<div title="2026-03-12: 50,00 €"><i style="--h:100\.00;--n:3\.00"><\/i><span>jue 12<\/span>/);

  await cargarInforme('2026-02-27', '2026-03-08', '', async () => []);
  t = textoVista();
  assert.match(t, /Cobrado a cuenta 0,00 €/);
  assert.match(t, /Por cobrar 70,00 €/);
  assert.match(t, /Por día 27 28 1 2 3 4 5 6 7 8 Por agrupación/);
});

test('the file: one row per sale by time, then the VAT summary', async () => {
  const ventas = [
    CAFE(en(14, 12, 5)),
    venta(en(9, 9, 7), 1210, { modulo: undefined, quien: '=HYPERLINK("x")', metodo: undefined }),
    venta(en(12, 10), 100, { metodo: 'efectivo', modulo: 'Fiestas', quien: 'Señal' }),
  ];
  await cargarInforme('2026-03-09', '2026-03-15', 'semana', async () => ventas);
  const filas = csvInforme(ventas, resumenDe(V.informe)).replace(/^\uFEFF/, '').split('\r\n');
  assert.deepEqual(filas, [
    'Fecha;Hora;Agrupación;Concepto;Forma de pago;Total;Base;IVA',
    `9/3/2026;09:07;;"'=HYPERLINK(""x"")";;12,10;10,00;2,10`,
    '12/3/2026;10:00;Fiestas;Señal;efectivo;1,00;0,83;0,17',
    '14/3/2026;12:05;Cafetería;Barra;tarjeta;6,00;5,45;0,55',
    '',
    'Resumen de IVA',
    'Tipo;Base;Cuota;Total',
    '21 %;10,83;2,27;13,10',
    '10 %;5,45;0,55;6,00',
  ]);
});

test('typed dates: refused when the start is after the end or a date is missing; ignored without a report', async () => {
  const desde = poner('#inf-desde', { value: '2026-03-10' });
  const hasta = poner('#inf-hasta', { value: '2026-03-09' });
  assert.equal(cambioFechas(), undefined, 'no report yet');
  await cargarInforme('2026-03-14', '2026-03-14', 'hoy', async () => []);
  const casos = [['2026-03-10', '2026-03-09', true], ['', '2026-03-09', true], ['2026-03-09', '', true], ['2026-03-09', '2026-03-09', false]];
  for (const [a, b, rehusa] of casos) {
    desde.value = a;
    hasta.value = b;
    const r = cambioFechas();
    if (rehusa) {
      assert.deepEqual(r, { error: 'La fecha de inicio tiene que ser antes' }, `${a}–${b}`);
      assert.equal(V.informe.desde, '2026-03-14', 'the report in view stays');
    } else {
      await r;
      assert.deepEqual([V.informe.desde, V.informe.hasta, V.informe.clave], ['2026-03-09', '2026-03-09', '']);
    }
  }
});

test('the first visit of the tab fetches this week by itself', async () => {
  E.ventas = [venta(Date.now() - 60000, 700)];
  pintar();
  assert.match(textoVista(), /Hoy Informes Cargando…/);
  await new Promise((r) => setTimeout(r, 5));
  const { desde, hasta } = rango('semana', V.informe.hasta);
  assert.equal(V.informe.clave, 'semana');
  assert.equal(V.informe.desde, desde);
  assert.match(vista(), /data-k="semana" aria-pressed="true">Esta semana/);
  assert.equal(hasta, V.informe.hasta);
});
