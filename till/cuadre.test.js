import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D, ponerModo, V } from '../data/estado.js';
import {
  desdeCierre, ventasTurno, totalesCaja, cuadre, hacerCierre, textoDescuadre, textoCierreHecho,
  modulosHoy, ticketsHoy, ultimosTickets, csvCaja, importeCsv, fechaHoraCsv, cierresHoy,
} from './cuadre.js';

// Saturday 14 March 2026 in Madrid.
const en = (h, m = 0, d = 14) => new Date(2026, 2, d, h, m).getTime();
const ahora = (h, m = 0) => mock.timers.setTime(en(h, m));
const venta = (h, total, metodo, extra = {}) => ({ id: `v${h}${total}`, hora: en(h), cajero: 'Marta', total, metodo, modulo: 'Cafetería', quien: 'Barra', ...extra });

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: en(9) });
  ponerModo(null);
  D.parque.ejemplo = false;
  D.parque.persona = 'Marta';
  Object.assign(E, { ventas: [], cierres: [], equipo: [], fondo: 15000 });
  V.contado = '';
});
afterEach(() => mock.timers.reset());

test('float and count: the cash-up agrees, falls short or is over', () => {
  const casos = [
    // [counted, difference, toast text, closings list text]
    [15000, 0, 'cuadra al céntimo', 'cuadró'],
    [14950, -50, 'faltan 0,50 €', 'faltaron 0,50 €'],
    [15100, 100, 'sobran 1,00 €', 'sobraron 1,00 €'],
  ];
  for (const [contado, descuadre, aviso, lista] of casos) {
    assert.deepEqual(cuadre(contado), { esperado: 15000, contado, descuadre });
    assert.equal(textoDescuadre(descuadre), aviso);
    assert.equal(textoCierreHecho(descuadre), lista);
  }
  // Nothing readable typed counts 0.
  assert.equal(cuadre(NaN).descuadre, -15000);
});

test('two closings in one day: each counts only the sales of its own period', () => {
  E.ventas.push(venta(10, 500, 'efectivo'), venta(11, 800, 'tarjeta'));
  ahora(12);
  const primero = hacerCierre(16000);
  assert.deepEqual(primero.metodos, { Efectivo: 500, Tarjeta: 800, Bizum: 0, Online: 0 });
  assert.deepEqual(Object.keys(primero.metodos), ['Efectivo', 'Tarjeta', 'Bizum', 'Online']);
  assert.equal(primero.tickets, 2);
  assert.equal(primero.total, 1300);
  assert.equal(primero.esperado, 15500);
  assert.equal(primero.descuadre, 500);
  assert.equal(primero.quien, 'Marta');
  assert.equal(primero.hora, en(12));
  assert.equal(V.contado, '');
  assert.equal(desdeCierre(), en(12));

  ahora(13);
  E.ventas.push(venta(13, 300, 'efectivo'), venta(13, 200, 'bizum'));
  assert.equal(cuadre(15300).descuadre, 0);
  ahora(14);
  const segundo = hacerCierre(15300);
  assert.deepEqual(segundo.metodos, { Efectivo: 300, Tarjeta: 0, Bizum: 200, Online: 0 });
  assert.equal(segundo.tickets, 2);
  assert.equal(segundo.esperado, 15300);
  assert.equal(segundo.descuadre, 0);
  assert.deepEqual(cierresHoy().map((c) => c.id), [segundo.id, primero.id]);
  assert.deepEqual(ventasTurno(), []);
  // The day's totals still hold every sale.
  assert.deepEqual(totalesCaja(), { efectivo: 800, tarjeta: 800, bizum: 200, online: 0, bono: 0 });
});

test('yesterday\'s closings and sales play no part in today\'s period', () => {
  E.cierres.push({ id: 'ayer', hora: en(21, 0, 13), metodos: {}, total: 0 });
  E.ventas.push(venta(20, 900, 'efectivo', { hora: en(20, 0, 13) }), venta(10, 400, 'efectivo'));
  assert.equal(desdeCierre(), en(0));
  assert.deepEqual(ventasTurno().map((v) => v.total), [400]);
  assert.equal(cierresHoy().length, 0);
});

test('a mixed sale splits into its methods in the totals, the closing and the file', () => {
  E.ventas.push(venta(10, 1200, 'mixto', { partes: { efectivo: 500, tarjeta: 700 }, quien: 'Mesa 2' }));
  assert.deepEqual(totalesCaja(), { efectivo: 500, tarjeta: 700, bizum: 0, online: 0, bono: 0 });
  assert.equal(cuadre(15500).descuadre, 0);
  const filas = csvCaja().slice(1).split('\r\n');
  assert.equal(filas[0], 'Fecha;Hora;Sección;Concepto;Forma de pago;Efectivo;Tarjeta;Bizum;Online;Total;Cobró');
  assert.deepEqual(filas.slice(1), ['14/3/2026;10:00;Cafetería;Mesa 2;mixto;5,00;7,00;0,00;0,00;12,00;Marta']);
  assert.equal(hacerCierre(15500).tickets, 1);
});

test('an online payment shows and enters the closing, but not the expected cash', () => {
  E.ventas.push(venta(10, 2000, 'online', { modulo: 'Fiestas', quien: 'Pago online', cajero: undefined }), venta(11, 300, 'efectivo'));
  assert.equal(totalesCaja().online, 2000);
  const c = hacerCierre(15300);
  assert.equal(c.metodos.Online, 2000);
  assert.equal(c.esperado, 15300);
  assert.equal(c.descuadre, 0);
  assert.equal(c.total, 2300);
});

test('the file holds today\'s real sales only, by time, with unsafe text neutralised', () => {
  ponerModo('ejemplo');
  E.ventas.push(
    venta(12, 123456, 'tarjeta', { quien: '=HYPERLINK("http://x")', modulo: 'Fiestas' }),
    venta(9, 250, 'bizum', { quien: 'Uno; dos' }),
    venta(8, 100, 'efectivo', { hora: en(8, 0, 13) }),
  );
  const filas = csvCaja().slice(1).split('\r\n');
  assert.equal(filas.length, 3);
  assert.equal(filas[1], '14/3/2026;09:00;Cafetería;"Uno; dos";bizum;0,00;0,00;2,50;0,00;2,50;Marta');
  assert.equal(filas[2], '14/3/2026;12:00;Fiestas;"\'=HYPERLINK(""http://x"")";tarjeta;0,00;1234,56;0,00;0,00;1234,56;Marta');
  assert.ok(csvCaja().startsWith('\uFEFF'));
});

test('spreadsheet amounts: comma, two decimals, no thousands separator', () => {
  const casos = [[0, '0,00'], [5, '0,05'], [123456, '1234,56'], [-250, '-2,50'], [100000000, '1000000,00']];
  for (const [c, t] of casos) assert.equal(importeCsv(c), t);
});

// The till's file and the sales report's file write a sale's time the same way.
test('spreadsheet date and time: day and month unpadded, hours and minutes padded, local time', () => {
  const casos = [
    [new Date(2027, 2, 5, 9, 5), ['5/3/2027', '09:05']],
    [new Date(2026, 11, 31, 23, 59), ['31/12/2026', '23:59']],
    [new Date(2026, 9, 25, 0, 0), ['25/10/2026', '00:00']],
    // The hour after the clocks go forward in Madrid.
    [new Date(2026, 2, 29, 3, 0), ['29/3/2026', '03:00']],
  ];
  for (const [f, celdas] of casos) assert.deepEqual(fechaHoraCsv(f.getTime()), celdas, f.toString());
});

test('sample figures: demo cash only until the first closing; card and Bizum never closed', () => {
  ponerModo('ejemplo');
  E.ventas.push(venta(10, 500, 'efectivo'));
  assert.deepEqual(totalesCaja(), {
    efectivo: D.caja.efectivo + 500, tarjeta: D.caja.tarjeta, bizum: D.caja.bizum, online: 0, bono: D.caja.bono,
  });
  ahora(12);
  const c = hacerCierre(0);
  assert.deepEqual(c.metodos, { Efectivo: D.caja.efectivo + 500, Tarjeta: 0, Bizum: 0, Online: 0 });
  assert.equal(c.esperado, 15000 + D.caja.efectivo + 500);
  ahora(13);
  E.ventas.push(venta(13, 300, 'efectivo'));
  assert.equal(cuadre(15300).descuadre, 0);
  assert.equal(ticketsHoy(), 2 + 147);
  ponerModo(null);
  assert.equal(ticketsHoy(), 2);
});

test('modules: the three usual ones first, others after, shares of the day', () => {
  assert.deepEqual(modulosHoy(), [['Entradas', 0, 0], ['Cafetería', 0, 0], ['Fiestas', 0, 0]]);
  E.ventas.push(
    venta(10, 300, 'tarjeta', { modulo: 'Campamentos' }),
    venta(10, 600, 'tarjeta', { modulo: 'Entradas' }),
    venta(11, 100, 'efectivo'),
  );
  assert.deepEqual(modulosHoy(), [['Entradas', 600, 60], ['Cafetería', 100, 10], ['Fiestas', 0, 0], ['Campamentos', 300, 30]]);
  ponerModo('ejemplo');
  assert.deepEqual(modulosHoy().map(([m, c]) => [m, c]), [['Entradas', 52400], ['Cafetería', 41750], ['Fiestas', 35000], ['Campamentos', 300]]);
});

test('last tickets: newest first, sample ones after the real ones, eight at most', () => {
  assert.deepEqual(ultimosTickets(), []);
  for (let h = 1; h <= 9; h++) E.ventas.push(venta(h, h * 100, 'tarjeta'));
  assert.deepEqual(ultimosTickets().map((v) => v.total), [900, 800, 700, 600, 500, 400, 300, 200]);
  E.ventas = [venta(8, 100, 'tarjeta')];
  ponerModo('ejemplo');
  const t = ultimosTickets(en(9));
  assert.deepEqual(t.map((v) => [v.hora, v.total, v.metodo, v.modulo]), [
    [en(8), 100, 'tarjeta', 'Cafetería'],
    [en(9) - 600000, 1050, 'tarjeta', 'Entradas'],
    [en(9) - 900000, 700, 'efectivo', 'Cafetería'],
    [en(9) - 1400000, 12000, 'tarjeta', 'Fiestas'],
  ]);
  assert.match(t[1].quien, /^.+ y .+$/);
  assert.equal(t[2].quien, 'Barra');
  assert.match(t[3].quien, /^Resto fiesta .+/);
  assert.equal(t[1].cajero, undefined);
});
