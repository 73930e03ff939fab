// Run under TZ=Europe/Madrid (tools/pruebas.mjs): the summer-time days of 2026
// are 29 March (23 h) and 25 October (25 h).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  RANGOS, rango, diasEntre, msDia, msFinDia, desgloseVenta, resumen, cobrosACuenta,
} from './informes.js';

const HORA = 3_600_000;
const local = (a, m, d, h = 12, min = 0) => new Date(a, m - 1, d, h, min).getTime();

test('the range chips come in their order with their labels', () => {
  assert.deepEqual(Object.entries(RANGOS), [
    ['hoy', 'Hoy'], ['ayer', 'Ayer'], ['semana', 'Esta semana'],
    ['mes', 'Este mes'], ['mesPasado', 'El mes pasado'],
  ]);
});

test('rango gives local calendar days', () => {
  const casos = [
    // [key, today, from, to]
    ['hoy', '2026-03-08', '2026-03-08', '2026-03-08'],
    ['semana', '2026-03-02', '2026-03-02', '2026-03-02'], // a Monday
    ['semana', '2026-03-08', '2026-03-02', '2026-03-08'], // a Sunday
    ['semana', '2026-03-01', '2026-02-23', '2026-03-01'], // Sunday, week starts in February
    ['semana', '2026-03-31', '2026-03-30', '2026-03-31'], // Tuesday after the spring change
    ['mes', '2026-03-29', '2026-03-01', '2026-03-29'],
    ['mesPasado', '2024-03-15', '2024-02-01', '2024-02-29'], // leap February
    ['mesPasado', '2026-03-15', '2026-02-01', '2026-02-28'],
    ['mesPasado', '2026-01-10', '2025-12-01', '2025-12-31'], // January: December before
    ['ayer', '2026-01-01', '2025-12-31', '2025-12-31'],
    ['ayer', '2026-03-30', '2026-03-29', '2026-03-29'], // after the 23-hour day
    ['ayer', '2026-10-26', '2026-10-25', '2026-10-25'], // after the 25-hour day
    ['constructor', '2026-05-05', '2026-05-05', '2026-05-05'], // unknown key
  ];
  for (const [clave, hoy, desde, hasta] of casos) {
    assert.deepEqual(rango(clave, hoy), { desde, hasta }, `${clave} on ${hoy}`);
  }
});

test('a day lasts from its local midnight to the next, 23 or 25 hours on the changes', () => {
  const casos = [
    ['2026-03-28', 24], ['2026-03-29', 23], ['2026-10-25', 25], ['2024-02-29', 24],
  ];
  for (const [dia, horas] of casos) {
    assert.equal(msFinDia(dia) - msDia(dia) + 1, horas * HORA, dia);
  }
  // Madrid is UTC+1 in winter and UTC+2 in summer.
  assert.equal(msDia('2026-03-29'), Date.UTC(2026, 2, 28, 23));
  assert.equal(msFinDia('2026-03-29'), Date.UTC(2026, 2, 29, 22) - 1);
  assert.equal(msDia('2026-10-26'), Date.UTC(2026, 9, 25, 23));
});

test('diasEntre walks calendar days, stops at 400 and is empty when reversed', () => {
  assert.deepEqual(diasEntre('2026-03-28', '2026-03-31'),
    ['2026-03-28', '2026-03-29', '2026-03-30', '2026-03-31']);
  assert.deepEqual(diasEntre('2026-10-24', '2026-10-26'), ['2026-10-24', '2026-10-25', '2026-10-26']);
  assert.deepEqual(diasEntre('2024-02-28', '2024-03-01'), ['2024-02-28', '2024-02-29', '2024-03-01']);
  const largo = diasEntre('2025-01-01', '2026-12-31');
  assert.equal(largo.length, 400);
  assert.equal(largo[0], '2025-01-01');
  assert.equal(largo[399], '2026-02-04');
  assert.deepEqual(diasEntre('2026-03-02', '2026-03-01'), []);
});

test('desgloseVenta keeps a sale\'s own breakdown and counts the rest at 21 %', () => {
  const propia = [{ iva: 10, base: 455, cuota: 45 }];
  const casos = [
    [{ total: 500, iva: propia }, propia],
    [{ total: 1210 }, [{ iva: 21, base: 1000, cuota: 210 }]],
    [{ total: 100 }, [{ iva: 21, base: 83, cuota: 17 }]],
    [{ total: 1210, iva: [] }, [{ iva: 21, base: 1000, cuota: 210 }]],
    [{}, [{ iva: 21, base: 0, cuota: 0 }]],
  ];
  for (const [venta, esperado] of casos) assert.deepEqual(desgloseVenta(venta), esperado);
});

test('resumen adds up totals, days, methods, modules, categories, products and VAT', () => {
  const ventas = [
    // Just after midnight on the 23-hour day: still 29 March locally, 28 in UTC.
    { hora: local(2026, 3, 29, 0, 30), total: 700, metodo: 'tarjeta', modulo: 'Cafetería',
      iva: [{ iva: 10, base: 636, cuota: 64 }],
      lineas: [{ n: 'Batido', c: 1, t: 320, iva: 10, cat: 'Bebidas' }, { n: 'Gofre', c: 1, t: 380, iva: 10 }] },
    { hora: local(2026, 3, 30), total: 1500, metodo: 'mixto', partes: { efectivo: 500, tarjeta: 1000 },
      modulo: 'Entradas', iva: [{ iva: 10, base: 291, cuota: 29 }, { iva: 21, base: 975, cuota: 205 }],
      lineas: [{ n: 'Estancia', c: 1, t: 1180, iva: 21 }, { n: 'Batido', c: 1, t: 320, iva: 10 }] },
    { hora: local(2026, 3, 30), total: 1210, metodo: 'bizum', modulo: 'Fiestas' }, // a deposit
    { hora: local(2026, 3, 31), total: 200, metodo: 'efectivo' }, // no module
    { hora: local(2026, 4, 2), total: 100, metodo: 'efectivo', modulo: 'Cafetería',
      lineas: [{ n: 'Rara', c: 1, t: 100, iva: 21, cat: '__proto__' }] }, // outside the range
  ];
  const r = resumen(ventas, '2026-03-28', '2026-03-31');
  assert.equal(r.total, 3710);
  assert.equal(r.tickets, 5);
  assert.equal(r.medio, 742);
  assert.deepEqual(r.porDia, { '2026-03-28': 0, '2026-03-29': 700, '2026-03-30': 2710, '2026-03-31': 200 });
  assert.deepEqual(Object.keys(r.porDia), ['2026-03-28', '2026-03-29', '2026-03-30', '2026-03-31']);
  assert.deepEqual(r.porMetodo, { efectivo: 800, tarjeta: 1700, bizum: 1210, online: 0 });
  assert.deepEqual(r.porModulo, { 'Cafetería': 800, Entradas: 1500, Fiestas: 1210, Otros: 200 });
  // Only café sales feed the categories; the batido of the checkout does not.
  assert.equal(Object.hasOwn(r.porCategoria, '__proto__'), true);
  assert.equal(r.porCategoria.Bebidas, 320);
  assert.equal(r.porCategoria.Otros, 380);
  assert.deepEqual(r.productos, [
    { nombre: 'Estancia', cantidad: 1, importe: 1180 },
    { nombre: 'Batido', cantidad: 2, importe: 640 },
    { nombre: 'Gofre', cantidad: 1, importe: 380 },
    { nombre: 'Rara', cantidad: 1, importe: 100 },
  ]);
  assert.deepEqual(r.iva, [
    // 975+205 from the checkout, 1000+210 from the deposit, 200 → 165+35, 100 → 83+17
    { iva: 21, base: 975 + 1000 + 165 + 83, cuota: 205 + 210 + 35 + 17, total: 1180 + 1210 + 200 + 100 },
    { iva: 10, base: 636 + 291, cuota: 64 + 29, total: 700 + 320 },
  ]);
});

test('resumen: averages round halves up; no sales give zeros over every day', () => {
  const tres = [{ total: 300 }, { total: 300 }, { total: 400 }].map((v) => ({ ...v, hora: local(2026, 1, 5), metodo: 'tarjeta' }));
  assert.equal(resumen(tres, '2026-01-05', '2026-01-05').medio, 333);
  const dos = [{ total: 2 }, { total: 3 }].map((v) => ({ ...v, hora: local(2026, 1, 5), metodo: 'tarjeta' }));
  assert.equal(resumen(dos, '2026-01-05', '2026-01-05').medio, 3);
  const vacio = resumen([], '2026-02-27', '2026-03-01');
  assert.equal(vacio.medio, 0);
  assert.deepEqual(vacio.porDia, { '2026-02-27': 0, '2026-02-28': 0, '2026-03-01': 0 });
  assert.deepEqual(vacio.iva, []);
  assert.deepEqual(vacio.productos, []);
});

test('cobrosACuenta: payments in the range, newest first, and what coming events still owe', () => {
  const pago = (en, importe, metodo = 'tarjeta') => ({ en, importe, metodo });
  const fiestas = [
    { id: 'a', cumple: 'Ana', dia: '2026-04-10', pagado: 5000, precio: 20000,
      pagos: [pago(local(2026, 3, 29, 0, 10), 3000), pago(local(2026, 3, 31, 23, 59), 2000, 'bizum')] },
    { id: 'b', cumple: 'Bea', dia: '2026-04-02', pagado: 20000, precio: 20000, pagos: [pago(local(2026, 3, 28, 23, 59), 20000)] },
    { id: 'c', cumple: 'Cris', dia: '2026-04-05', pagado: 0, precio: 9000, cancelada: true },
    { id: 'd', cumple: 'Dani', dia: '2026-03-30', pagado: 1000, precio: 9000 }, // already past
    { id: 'e', cumple: 'Eva', dia: '2026-04-10', pagado: 1200, precio: 1000,
      pagos: [{ en: null, importe: 1200, metodo: '' }] }, // imported: no time, overpaid
    { id: 'f', cumple: 'Fran', dia: '2026-03-31', precio: 4000 }, // today, nothing paid
  ];
  const campamentos = [
    { nombre: 'Taller', inicio: '2026-03-30', fin: '2026-04-10', precio: 4500, inscritos: [
      { nino: 'Leo', pagado: 2000, pagos: [pago(local(2026, 3, 30, 18), 2000, 'efectivo')] },
      { nino: 'Mia', pagado: 0, baja: true, pagos: [pago(local(2026, 3, 31, 9), 500)] },
    ] },
    { nombre: 'Pasado', inicio: '2026-03-01', fin: '2026-03-20', precio: 4500, inscritos: [{ nino: 'Noa', pagado: 0 }] },
  ];
  const r = cobrosACuenta({
    fiestas, campamentos, totalFiesta: (f) => f.precio, desde: '2026-03-29', hasta: '2026-03-31', hoy: '2026-03-31',
  });
  assert.deepEqual(r.cobrados.map((p) => [p.que, p.importe, p.dia]), [
    ['Fiesta de Ana', 2000, '2026-04-10'],
    ['Taller · Mia', 500, '2026-03-30'], // a withdrawn enrolee's payment was still taken
    ['Taller · Leo', 2000, '2026-03-30'],
    ['Fiesta de Ana', 3000, '2026-04-10'],
  ]);
  assert.equal(r.totalCobrado, 7500);
  // Paid in full, cancelled, past, overpaid, withdrawn and ended ones are out.
  assert.deepEqual(r.pendientes, [
    { que: 'Taller · Leo', dia: '2026-03-30', falta: 2500, pagado: 2000 },
    { que: 'Fiesta de Fran', dia: '2026-03-31', falta: 4000, pagado: 0 },
    { que: 'Fiesta de Ana', dia: '2026-04-10', falta: 15000, pagado: 5000 },
  ]);
  assert.equal(r.totalPendiente, 21500);
});

test('cobrosACuenta: a party and a camp due on the same day keep parties first', () => {
  const r = cobrosACuenta({
    campamentos: [{ nombre: 'Camp', inicio: '2026-05-01', fin: '2026-05-05', precio: 100, inscritos: [{ nino: 'Zoe' }] }],
    fiestas: [{ cumple: 'Yago', dia: '2026-05-01', precio: 100 }],
    totalFiesta: (f) => f.precio, desde: '2026-04-01', hasta: '2026-04-30', hoy: '2026-04-30',
  });
  assert.deepEqual(r.pendientes.map((p) => p.que), ['Fiesta de Yago', 'Camp · Zoe']);
  assert.deepEqual(r.cobrados, []);
  assert.equal(r.totalCobrado, 0);
});

test('resumen puts each sale on its local day at the edges of days of 23 and 25 hours', () => {
  const casos = [
    // [instant, day it counts on, or null outside the range]
    [msDia('2026-10-24') - 1, null],
    [msDia('2026-10-24'), '2026-10-24'],
    [msFinDia('2026-10-25'), '2026-10-25'], // the 25-hour day's last millisecond
    [msDia('2026-10-25') + 24.5 * HORA, '2026-10-25'],
    [msDia('2026-10-26'), '2026-10-26'],
    [msFinDia('2026-10-26'), '2026-10-26'],
    [msFinDia('2026-10-26') + 1, null],
    [NaN, null],
  ];
  for (const [hora, dia] of casos) {
    const r = resumen([{ hora, total: 100 }], '2026-10-24', '2026-10-26');
    const con = Object.entries(r.porDia).filter(([, c]) => c).map(([d]) => d);
    assert.deepEqual(con, dia ? [dia] : [], `${new Date(hora).toString()}`);
    assert.equal(r.total, 100);
  }
  const marzo = resumen([{ hora: msFinDia('2026-03-29'), total: 5 }, { hora: msDia('2026-03-30'), total: 7 }], '2026-03-29', '2026-03-30');
  assert.deepEqual(marzo.porDia, { '2026-03-29': 5, '2026-03-30': 7 });
});

// The plain way to a sale's day: a date per sale, read in the local calendar.
function porDiaAMano(ventas, desde, hasta) {
  const porDia = Object.fromEntries(diasEntre(desde, hasta).map((d) => [d, 0]));
  for (const v of ventas) {
    const f = new Date(v.hora);
    if (Number.isNaN(f.getTime())) continue;
    const dia = `${f.getFullYear()}-${String(f.getMonth() + 1).padStart(2, '0')}-${String(f.getDate()).padStart(2, '0')}`;
    if (Object.hasOwn(porDia, dia)) porDia[dia] += v.total;
  }
  return porDia;
}

test('resumen finds the same days as a date per sale, over ranges across both summer-time changes', () => {
  // Unsorted on purpose: the cloud hands a range's sales in no order, and the
  // demo history comes before the device's own sales.
  const horas = [
    local(2026, 10, 25, 23, 59), local(2026, 3, 29, 0, 0), local(2026, 3, 28, 23, 59),
    msDia('2026-03-29') + 2 * HORA + 1, // 03:00 summer time: 02:00 never happened
    local(2026, 10, 26, 0, 0), msDia('2026-10-25') + 2.5 * HORA, // the repeated hour, first pass
    msDia('2026-10-25') + 3.5 * HORA, // and its second pass
    local(2026, 1, 1, 0, 0), local(2025, 12, 31, 23, 59, 59), local(2026, 12, 31, 23, 59),
    local(2026, 7, 15, 12), msDia('2026-10-27') - 0.5, // half a millisecond before midnight
    local(2026, 3, 30, 0, 0) - 1, local(2027, 1, 1, 0, 0),
  ];
  const ventas = horas.map((hora, i) => ({ hora, total: 100 * (i + 1), metodo: 'tarjeta' }));
  const todo = ventas.reduce((s, v) => s + v.total, 0);
  const rangos = [
    ['2026-03-28', '2026-03-30'], // the 23-hour day in the middle
    ['2026-03-29', '2026-03-29'],
    ['2026-10-24', '2026-10-26'], // the 25-hour day in the middle
    ['2026-10-25', '2026-10-25'],
    ['2026-10-26', '2026-10-26'],
    ['2026-01-01', '2026-12-31'], // a whole year, both changes
    ['2025-01-01', '2026-12-31'], // cut at 400 days
    ['2025-12-31', '2026-01-01'],
    ['2020-01-01', '2020-01-31'], // before the first sale
    ['2030-01-01', '2030-01-31'], // after the last
    ['2026-04-02', '2026-04-01'], // empty: no day at all
  ];
  for (const [desde, hasta] of rangos) {
    const r = resumen(ventas, desde, hasta);
    assert.deepEqual(r.porDia, porDiaAMano(ventas, desde, hasta), `${desde} a ${hasta}`);
    // The totals count every sale handed in, whatever its day.
    assert.equal(r.total, todo);
    assert.equal(r.tickets, ventas.length);
  }
  // Each edge sale is where the calendar puts it.
  const octubre = resumen(ventas, '2026-10-24', '2026-10-26').porDia;
  assert.deepEqual(octubre, { '2026-10-24': 0, '2026-10-25': 100 + 600 + 700, '2026-10-26': 500 + 1200 });
});
