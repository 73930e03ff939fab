import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAGO, nuevoPago } from './pago.js';
import { ticketHTML } from './cobrado.js';

// The ticket's rows as { left: right }.
const filas = (html) => Object.fromEntries([...html.matchAll(/<div class="t-fila[^"]*"><span>([^<]*)<\/span><span>([^<]*)<\/span>/g)].map((m) => [m[1], m[2]]));

test('the rows of cash given and change on the ticket', () => {
  const casos = [
    // total, typed in the block, [Entregado, Cambio] or null for no such rows
    [1400, '20', ['20,00 €', '6,00 €']],
    [1400, '13,99', null],
    [1400, '', null],
    // What the block refuses is never printed (nor charged: its button stays off).
    [0, 'abc', null],
    [1400, '2e3', null],
    [1400, '99999999999999', null],
  ];
  for (const [total, dado, esperado] of casos) {
    nuevoPago('efectivo');
    PAGO.entregado = dado;
    const f = filas(ticketHTML([], total, [], { metodo: 'efectivo' }, 'T-1'));
    const r = 'Entregado' in f || 'Cambio' in f ? [f.Entregado, f.Cambio] : null;
    assert.deepEqual(r, esperado, `${total} ${dado}`);
  }
  // Cash given but the sale went by card: no change rows.
  nuevoPago('efectivo');
  PAGO.entregado = '20';
  assert.equal('Cambio' in filas(ticketHTML([], 1400, [], { metodo: 'tarjeta' }, 'T-1')), false);
});
