import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  COLOR, GENERICO, colorSeguro, digitos, esc, fechaLarga, mesDe, pagoSeguro, precio, textoError, textoPrecio,
} from './util.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

const BASE = 'http://127.0.0.1:18787/fn';

test('importes y fechas como los lee una familia', () => {
  const casos = [
    [precio(1500), '15 €'],
    [precio(1550), '15,50 €'],
    [precio(5), '0,05 €'],
    [precio(1234567), '12.345,67 €'],
    [precio('no es un número'), '0 €'],
    [precio(null), '0 €'],
    [textoPrecio({ fijo: 5000, precio: 1250, minimo: 8 }), '50 € + 12,50 €/niño · mínimo 8 niños'],
    [textoPrecio({ precio: 1200 }), '12 €/niño'],
    [textoPrecio({ fijo: 0, precio: 0, minimo: 0 }), ''],
    // Dates at noon: the summer-time change days keep their own date.
    [fechaLarga('2026-11-21'), 'sábado, 21 de noviembre'],
    [fechaLarga('2027-03-28'), 'domingo, 28 de marzo'],
    [fechaLarga('2026-10-25'), 'domingo, 25 de octubre'],
  ];
  for (const [dado, esperado] of casos) assert.equal(dado, esperado);
});

test('la página del calendario cruza los años en los dos sentidos', () => {
  const casos = [
    ['2026-11-21', 0, [2026, 10]],
    ['2026-11-21', 2, [2027, 0]],
    ['2026-11-21', 14, [2028, 0]],
    ['2026-01-05', -1, [2025, 11]],
  ];
  for (const [desde, offset, esperado] of casos) assert.deepEqual(mesDe(desde, offset), esperado, `${desde} ${offset}`);
});

test('lo que el servidor contesta no sale del texto ni del estilo, ni lleva a otra página', () => {
  assert.equal(esc(HOSTIL).includes('<'), false);
  assert.equal(esc(`"'&`), '&quot;&#39;&amp;');
  assert.equal(esc(undefined), '');
  const colores = [['#12abEF', '#12abEF'], ['#fff', COLOR], ['red', COLOR], ['#123456;background:url(x)', COLOR], [null, COLOR]];
  for (const [c, esperado] of colores) assert.equal(colorSeguro(c), esperado, String(c));
  const pagos = [
    ['https://checkout.stripe.com/c/pay/cs_1', 'https://checkout.stripe.com/c/pay/cs_1'],
    ['http://checkout.stripe.com/c/pay/cs_1', null],
    ['https://usuario:clave@checkout.stripe.com/c', null],
    ['https://checkout.stripe.com.otro.es/c', null],
    ['http://127.0.0.1:18787/pago-local/s1', 'http://127.0.0.1:18787/pago-local/s1'],
    ['http://127.0.0.1:18787/otra', null],
    ['http://127.0.0.1:9999/pago-local/s1', null],
    ['javascript:alert(1)', null],
    ['no es una dirección', null],
  ];
  for (const [url, esperado] of pagos) assert.equal(pagoSeguro(url, BASE), esperado, url);
});

test('el texto de cada rechazo y el número de cifras de un móvil', () => {
  const casos = [
    ['ocupado', 'Esa hora se acaba de llenar. Elige otra, por favor.'],
    ['demasiados', 'Demasiados intentos. Espera un minuto.'],
    ['constructor', GENERICO],
    ['__proto__', GENERICO],
    [undefined, GENERICO],
    [42, GENERICO],
  ];
  for (const [clave, texto] of casos) assert.equal(textoError(clave), texto, String(clave));
  for (const [tel, n] of [['612 48 03 15', 9], ['+34 612-480-315', 11], ['', 0], [null, 0]]) assert.equal(digitos(tel), n, String(tel));
});
