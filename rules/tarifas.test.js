import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  redondear, tarifaParaFecha, precioEstancia, minutosHastaSiguienteTramo,
  aplicarBono, totalTicket, cierreCaja, euros, centimos,
} from './tarifas.js';

import { TARIFAS } from './fixtura.test-helper.js';

const { laborable: LABORABLE, finde: FINDE } = TARIFAS;

test('redondear: halves go up, float noise of cents is ignored', () => {
  for (const [x, r] of [
    [12.5, 13], [-12.5, -12], [12.4999, 12], [0.5, 1], [-0.4, 0],
    [12.345 * 100, 1235], // 1234.4999999999998 in floating point
    [1.005 * 100, 101], [867.768, 868], [7, 7],
  ]) assert.equal(redondear(x), r, `redondear(${x})`);
  assert.ok(Object.is(redondear(-0.2), 0), 'never −0');
  // Whole numbers keep every digit: 15 significant digits changed the 16th.
  for (const n of [1234567890123456, -9007199254740991, 1e21]) assert.equal(redondear(n), n);
});

test('tarifaParaFecha: weekend, holidays and the local day', () => {
  const casos = [
    [new Date(2026, 5, 13, 12), FINDE], // Saturday
    [new Date(2026, 5, 14, 12), FINDE], // Sunday
    [new Date(2026, 5, 15, 12), LABORABLE], // Monday
    [new Date(2026, 5, 19, 23, 59), LABORABLE], // Friday night
    // 00:30 on Saturday in Madrid is still Friday in UTC
    [new Date(2026, 5, 20, 0, 30), FINDE],
    // 00:30 on Monday in Madrid is still Sunday in UTC
    [new Date(2026, 0, 5, 0, 30), LABORABLE],
  ];
  for (const [d, t] of casos) assert.equal(tarifaParaFecha(d, TARIFAS), t, d.toString());
  // A holiday written as its local day text; 00:10 local is the day before in UTC.
  assert.equal(tarifaParaFecha(new Date(2026, 11, 8, 0, 10), TARIFAS, ['2026-12-08']), FINDE);
  assert.equal(tarifaParaFecha(new Date(2026, 11, 7, 23, 50), TARIFAS, ['2026-12-08']), LABORABLE);
  assert.equal(tarifaParaFecha(new Date(2026, 11, 8, 12).getTime(), TARIFAS), LABORABLE, 'no holidays given');
});

test('precioEstancia: steps include their limit, extra blocks, minimum and cap', () => {
  for (const [min, precio] of [
    [0, 550], [65, 550], [65.99, 550], [66, 900], [125, 900],
    [126, 1150], [155, 1150], [156, 1400], [-10, 550],
  ]) assert.equal(precioEstancia(min, LABORABLE), precio, `${min} min`);
  for (const [min, precio] of [[0, 650], [65, 650], [66, 1050], [125, 1050], [126, 1350], [155, 1350], [156, 1650], [185, 1650]]) {
    assert.equal(precioEstancia(min, FINDE), precio, `finde ${min} min`);
  }
  assert.equal(precioEstancia(156, { ...LABORABLE, maximo: 1000 }), 1000);
  assert.equal(precioEstancia(156, { ...LABORABLE, maximo: 0 }), 1400);
  for (const min of [0, 65, 300]) assert.equal(precioEstancia(min, { ...LABORABLE, maximo: 400 }), 400, 'cap below the minimum wins');
  // The minimum lifts a cheap first step; no courtesy counts 0.
  assert.equal(precioEstancia(10, { tramos: [{ hasta: 30, precio: 200 }], extraCada: 15, extraPrecio: 100, minimo: 300 }), 300);
  assert.equal(precioEstancia(31, { tramos: [{ hasta: 30, precio: 200 }], extraCada: 15, extraPrecio: 100 }), 300);
});

test('minutosHastaSiguienteTramo: the limit already counts to the next step', () => {
  for (const [min, falta] of [
    [0, 60], [5, 60], [64, 1], [65, 60], [66, 59], [124, 1], [125, 30], [126, 29], [155, 30], [154.9, 1],
  ]) assert.equal(minutosHastaSiguienteTramo(min, LABORABLE), falta, `${min} min`);
  // Where the price changes the countdown shows the whole new step.
  assert.equal(precioEstancia(65, LABORABLE), 550);
  assert.equal(precioEstancia(66, LABORABLE), 900);
});

test('aplicarBono: the voucher pays first', () => {
  for (const [min, bono, cobrar, resto] of [
    [130.7, 120, 10, 0], [40, 120, 0, 80], [40, 0, 40, 0], [40, -5, 40, -5], [0, 30, 0, 30],
  ]) assert.deepEqual(aplicarBono(min, bono), { minutosACobrar: cobrar, bonoRestante: resto }, `${min}/${bono}`);
});

test('totalTicket: VAT per rate on its whole gross, rates in numeric order', () => {
  assert.deepEqual(totalTicket([
    { nombre: 'Estancia', precio: 900, iva: 21, cantidad: 1 },
    { nombre: 'Zumo', precio: 250, iva: 10, cantidad: 2 },
  ]), { total: 1400, desglose: [{ iva: 10, base: 455, cuota: 45 }, { iva: 21, base: 744, cuota: 156 }] });
  assert.deepEqual(totalTicket([{ precio: 1050, iva: 21, cantidad: 1 }]).desglose, [{ iva: 21, base: 868, cuota: 182 }]);
  // Half a cent at 4 % goes up.
  assert.deepEqual(totalTicket([{ precio: 6, iva: 4, cantidad: 1 }, { precio: 7, iva: 4, cantidad: 1 }]),
    { total: 13, desglose: [{ iva: 4, base: 13, cuota: 0 }] });
  assert.deepEqual(totalTicket([]), { total: 0, desglose: [] });
  // 0 % and rate 4 before 10 whatever the order of the lines; on the whole
  // gross, not line by line (three lines of 1 cent at 21 %: base 2, not 3).
  const t = totalTicket([
    { precio: 1, iva: 21, cantidad: 1 }, { precio: 1, iva: 21, cantidad: 1 }, { precio: 1, iva: 21, cantidad: 1 },
    { precio: 100, iva: 10, cantidad: 1 }, { precio: 500, iva: 0, cantidad: 1 }, { precio: 104, iva: 4, cantidad: 1 },
  ]);
  assert.deepEqual(t.desglose.map((d) => d.iva), [0, 4, 10, 21]);
  assert.deepEqual(t.desglose.at(-1), { iva: 21, base: 2, cuota: 1 });
  assert.equal(t.desglose.reduce((s, d) => s + d.base + d.cuota, 0), t.total);
});

test('cierreCaja: expected cash and difference', () => {
  assert.deepEqual(cierreCaja({ fondoInicial: 15000, ventasEfectivo: 41250 }, 56000),
    { esperado: 56250, contado: 56000, descuadre: -250 });
  assert.deepEqual(cierreCaja({ fondoInicial: 0, ventasEfectivo: 1000, retiradas: 300 }, 800),
    { esperado: 700, contado: 800, descuadre: 100 });
});

const CASOS_EUROS = [
  [0, '0,00 €'], [5, '0,05 €'], [-1, '\u22120,01 €'], [123456, '1234,56 €'], [1234567, '12.345,67 €'],
  [-0, '0,00 €'], [1234, '12,34 €'], [-550, '\u22125,50 €'], [999999, '9999,99 €'], [-1234567, '\u221212.345,67 €'],
  [100000000, '1.000.000,00 €'], [99, '0,99 €'], [-100, '\u22121,00 €'],
];

test('euros: es-ES figures, U+2212, a plain space and €', () => {
  for (const [c, texto] of CASOS_EUROS) assert.equal(euros(c), texto, `euros(${c})`);
});

test('euros of a stored amount too large for exact cents writes its digits, never an exponent', () => {
  assert.equal(euros(Number.MAX_SAFE_INTEGER), '90.071.992.547.409,91 €');
  assert.equal(euros(1e21), '10.000.000.000.000.000.000,00 €');
  const enorme = euros(-1e308);
  assert.match(enorme, /^\u22121(\.\d{3})+,\d\d €$/);
  assert.equal(enorme.replace(/\D/g, '').length, 309);
  assert.equal(euros(Infinity), '0,00 €');
});

test('euros agrees with the es-ES format of the CLDR', () => {
  const fmt = new Intl.NumberFormat('es-ES', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  for (const c of [0, 7, 1000, 99999, 100000, 123456789, 5000000000]) {
    assert.equal(euros(c), `${fmt.format(c / 100)} €`, `euros(${c})`);
  }
});

test('centimos reads euros as typed', () => {
  const casos = [
    ['12,5 €', 1250],
    ['12,50', 1250],
    ['  7', 700],
    ['1.234,50', 123450], // points before a comma group thousands
    ['1.234.567,8', 123456780],
    ['1.234', 123], // without a comma the point is the decimal point
    ['0,005', 1], // halves up
    ['-5', -500],
    ['.5', 50],
    [0, 0],
    [12.34, 1234],
  ];
  for (const [v, c] of casos) assert.equal(centimos(v), c, JSON.stringify(v));
  for (const v of ['', 'abc', '€12', ',', '-', undefined, null]) assert.ok(Number.isNaN(centimos(v)), JSON.stringify(v));
});

test('a damaged tariff never breaks the clock: no steps, a block under 1 minute, nothing at all', () => {
  const casos = [
    // [tariff, minutes, price, minutes to the next price]
    [{ cortesia: 0, minimo: 500, tramos: [], extraCada: 30, extraPrecio: 250 }, 45, 500, 15],
    [{ cortesia: 0, minimo: 0, tramos: [{ hasta: 60, precio: 550 }], extraCada: 0, extraPrecio: 250 }, 62, 1050, 1],
    [{ cortesia: 0, minimo: 0, tramos: [{ hasta: 60, precio: 550 }], extraCada: -5, extraPrecio: 250 }, 61, 800, 1],
    [{ tramos: null }, 10, 0, 1],
    [null, 10, 0, 1],
    [undefined, 10, 0, 1],
  ];
  for (const [t, m, precio, falta] of casos) {
    assert.equal(precioEstancia(m, t), precio, JSON.stringify(t));
    assert.equal(minutosHastaSiguienteTramo(m, t), falta, JSON.stringify(t));
  }
});
