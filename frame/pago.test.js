import { test } from 'node:test';
import assert from 'node:assert/strict';
import { E } from '../data/estado.js';
import { PAGO, nuevoPago, estadoPago, datosPago, textoMetodo, htmlPago } from './pago.js';

function estado(metodo, total, { entregado = '', partes = {} } = {}) {
  nuevoPago();
  PAGO.metodo = metodo;
  PAGO.entregado = entregado;
  PAGO.partes = partes;
  return estadoPago(total);
}

test('the states of a payment', () => {
  const casos = [
    // method, total, typed, ok, text
    ['efectivo', 3745, { entregado: '50' }, true, 'Cambio: 12,55 €'],
    ['efectivo', 3745, { entregado: '37,45' }, true, 'Cambio: 0,00 €'],
    ['efectivo', 3745, { entregado: '37,44' }, false, 'No llega al total'],
    ['efectivo', 3745, { entregado: 'abc' }, false, 'Te da: escribe solo cifras y la coma, como 12,50'],
    ['efectivo', 3745, { entregado: '  ' }, true, ''],
    ['efectivo', 3745, {}, true, ''],
    ['tarjeta', 3745, {}, true, ''],
    ['bizum', 0, {}, true, ''],
    ['mixto', 3745, { partes: { efectivo: '20', tarjeta: '17,45' } }, true, 'Cuadra con el total'],
    ['mixto', 3745, { partes: { efectivo: '20' } }, false, 'Faltan 17,45 €'],
    ['mixto', 3745, { partes: { efectivo: '40' } }, false, 'Sobran 2,55 €'],
    ['mixto', 3745, { partes: { efectivo: '37,45', tarjeta: '-5', bizum: 'xx' } }, true, 'Cuadra con el total'],
    // A zero total never adds up, and its parts do not fall short of it.
    ['mixto', 0, {}, false, 'Sobran 0,00 €'],
  ];
  for (const [m, total, tecleado, ok, texto] of casos) {
    const st = estado(m, total, tecleado);
    assert.equal(st.ok, ok, `${m} ${JSON.stringify(tecleado)}`);
    assert.equal(st.texto, texto, `${m} ${JSON.stringify(tecleado)}`);
  }
});

test('the cash given is read whole and within bounds, never as the number it starts with', () => {
  const NO_CIFRAS = 'Te da: escribe solo cifras y la coma, como 12,50';
  const FUERA = 'Te da: escribe un importe entre 0,00 € y 100.000,00 €';
  const casos = [
    // typed on a total of 1,50 €, ok, information line
    ['2e3', false, NO_CIFRAS],
    ['1e9', false, NO_CIFRAS],
    ['2E+3', false, NO_CIFRAS],
    ['0x10', false, NO_CIFRAS],
    ['Infinity', false, NO_CIFRAS],
    ['5 euros', false, NO_CIFRAS],
    ['5,5,5', false, NO_CIFRAS],
    ['99999999999999', false, FUERA],
    ['100000,01', false, FUERA],
    ['-20', false, FUERA],
    ['100000', true, 'Cambio: 99.998,50 €'],
    ['1.234,50', true, 'Cambio: 1233,00 €'],
    ['2', true, 'Cambio: 0,50 €'],
    ['2,00 €', true, 'Cambio: 0,50 €'],
    ['1,5', true, 'Cambio: 0,00 €'],
    ['1,49', false, 'No llega al total'],
  ];
  for (const [entregado, ok, texto] of casos) {
    const st = estado('efectivo', 150, { entregado });
    assert.deepEqual([st.ok, st.texto], [ok, texto], entregado);
    const h = htmlPago(150, 'cobrar-tpv');
    assert.equal(/data-cobrar disabled/.test(h), !ok, `${entregado}: the charge button`);
  }
  // A mixed part that the reader refuses counts as nothing typed.
  assert.deepEqual(estado('mixto', 2000, { partes: { efectivo: '2e3' } }).texto, 'Faltan 20,00 €');
  assert.deepEqual(estado('mixto', 200, { partes: { efectivo: '2e3', tarjeta: '2' } }).texto, 'Cuadra con el total');
});

test('a mixed payment is stored with its non-zero parts in method order', () => {
  estado('mixto', 3745, { partes: { tarjeta: '17,45', efectivo: '20', bizum: '0' } });
  const d = datosPago(3745);
  assert.deepEqual(d, { metodo: 'mixto', partes: { efectivo: 2000, tarjeta: 1745 } });
  assert.deepEqual(Object.keys(d.partes), ['efectivo', 'tarjeta']);
  estado('efectivo', 3745, { entregado: '50' });
  assert.deepEqual(datosPago(3745), { metodo: 'efectivo' });
});

test('textoMetodo shows the parts of a mixed sale', () => {
  assert.equal(textoMetodo({ metodo: 'mixto', partes: { efectivo: 1000, tarjeta: 550 } }), 'efectivo 10,00 € + tarjeta 5,50 €');
  assert.equal(textoMetodo({ metodo: 'online' }), 'online');
});

test('switching method keeps what was typed', () => {
  estado('mixto', 3745, { partes: { efectivo: '20' } });
  PAGO.metodo = 'efectivo';
  PAGO.metodo = 'mixto';
  assert.match(htmlPago(3745, 'cobrar-tpv'), /id="pg-efectivo"[^>]*value="20"/);
});

test('the block: button caption, disabled state and a role that may not charge', () => {
  estado('efectivo', 3745, { entregado: '30' });
  let h = htmlPago(3745, 'cobrar-salida');
  assert.match(h, /data-accion="cobrar-salida" data-cobrar disabled>Cobrar 37,45 €</);
  assert.match(h, /No llega al total/);
  estado('tarjeta', 0);
  h = htmlPago(0, 'cobrar-salida');
  assert.match(h, /data-cobrar>Dar salida \(pagado con bono\)</);
  const antes = { equipo: E.equipo, turno: E.turno };
  E.equipo = [{ id: 'e1', nombre: 'Ana', papel: 'monitor', pin: 'x' }];
  E.turno = 'e1';
  try {
    h = htmlPago(1000, 'cobrar-salida');
    assert.doesNotMatch(h, /data-cobrar/);
    assert.match(h, /Tu turno no cobra/);
    assert.match(h, /Avisa a caja para que cobre\./);
  } finally {
    Object.assign(E, antes);
  }
});

test('typed text reaches the field escaped', () => {
  estado('efectivo', 100, { entregado: '"><img src=x onerror=alert(1)>' });
  assert.doesNotMatch(htmlPago(100, 'cobrar-tpv'), /<img/);
});
