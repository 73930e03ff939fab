import { test } from 'node:test';
import assert from 'node:assert/strict';
import { D } from '../data/estado.js';
import {
  esc, sinAcentos, iniciales, reloj, duracion, colorFamilia, colores, iso, enlaceAbrible, enlaceWhatsapp, conFoco,
} from './util.js';

test('esc escapes the five characters, attributes included, and keeps 0', () => {
  const casos = [
    [undefined, ''],
    [null, ''],
    [0, '0'],
    [`<img src=x onerror="alert(1)">'`, '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&#39;'],
    ['Tom & Jerry', 'Tom &amp; Jerry'],
    ['&amp;', '&amp;amp;'],
  ];
  for (const [v, esperado] of casos) assert.equal(esc(v), esperado, String(v));
});

test('sinAcentos: lower case, plain vowels, ñ as n', () => {
  assert.equal(sinAcentos('ÑOÑO Álvarez Güell'), 'nono alvarez guell');
  assert.equal(sinAcentos(undefined), '');
});

test('iniciales takes the first letters of two words split on single spaces', () => {
  for (const [t, e] of [['Tu parque', 'Tp'], ['Rora', 'R'], ['', ''], ['Ana María López', 'AM']]) {
    assert.equal(iniciales(t), e);
  }
});

test('reloj and duracion of minutes', () => {
  assert.equal(reloj(0.5), '0:00:30');
  assert.equal(reloj(112.12), '1:52:07');
  assert.equal(duracion(60), '1 h 0 min');
  assert.equal(duracion(59.9), '59 min');
  assert.equal(duracion(135), '2 h 15 min');
});

test('iso is the local calendar day, not the UTC one', () => {
  // 00:30 in Madrid is still the previous day in UTC.
  assert.equal(iso(new Date(2026, 0, 1, 0, 30)), '2026-01-01');
});

test('colorFamilia cycles through eight colours and gives #ccc for an unknown family', () => {
  const antes = [...D.familias];
  D.familias.splice(0, D.familias.length, ...Array.from({ length: 9 }, (_, i) => ({ id: 'f' + i, ninos: [] })));
  try {
    assert.equal(colorFamilia('f0'), colores[0]);
    assert.equal(colorFamilia('f8'), colores[0]);
    assert.equal(colorFamilia('f3'), colores[3]);
    assert.equal(colorFamilia('nadie'), '#ccc');
  } finally {
    D.familias.splice(0, D.familias.length, ...antes);
  }
});

test('only http, https, mailto and tel links go outside', () => {
  const casos = [
    ['https://wa.me/34612345678?text=Hola', true],
    ['http://ejemplo.es', true],
    ['mailto:a@b.es', true],
    ['tel:+34612345678', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['/etc/passwd', false],
    ['data:text/html,<b>', false],
  ];
  for (const [u, ok] of casos) assert.equal(enlaceAbrible(u), ok, u);
});

test('WhatsApp links carry the number and the text URL-encoded', () => {
  assert.equal(enlaceWhatsapp('612 345 678', 'Hola & adiós'), 'https://wa.me/34612345678?text=Hola%20%26%20adi%C3%B3s');
  assert.equal(enlaceWhatsapp('—', 'Hola'), 'https://wa.me/?text=Hola');
});

// A page of fields by identifier; `dibujar` replaces or keeps them as a
// drawing would. Each field notes what it was given.
function paginaDeCampos() {
  const campos = new Map();
  const doc = { body: { id: '' }, activeElement: null, getElementById: (id) => campos.get(id) ?? null };
  const campo = (id, { texto = true } = {}) => {
    const el = {
      id,
      dado: [],
      focus() { doc.activeElement = el; el.dado.push('foco'); },
      setSelectionRange(a, b) {
        if (!texto) throw new Error('not a text field');
        el.dado.push(`cursor ${a}-${b}`);
      },
    };
    if (texto) el.selectionStart = 3;
    else Object.defineProperty(el, 'selectionStart', { get() { throw new Error('not a text field'); } });
    campos.set(id, el);
    return el;
  };
  return { doc, campos, campo };
}

test('conFoco gives the focus and caret back to a field the drawing made again, and leaves one it kept alone', () => {
  const casos = [
    // [what, field has an id, a text field, what the drawing does, what the field there after gets]
    ['made again', 'q', true, 'rehace', ['foco', 'cursor 3-3']],
    ['kept, with its selection', 'q', true, 'conserva', []],
    ['made again, not a text field', 'q', false, 'rehace', ['foco']],
    ['gone from the page', 'q', true, 'quita', null],
    ['without an identifier', '', true, 'rehace', []],
  ];
  const antes = globalThis.document;
  try {
    for (const [que, id, texto, dibujo, esperado] of casos) {
      const { doc, campos, campo } = paginaDeCampos();
      globalThis.document = doc;
      doc.activeElement = campo(id, { texto });
      conFoco(() => {
        if (dibujo === 'conserva') return;
        doc.activeElement = doc.body;
        campos.delete(id);
        if (dibujo === 'rehace') campo(id, { texto });
      });
      assert.deepEqual(campos.get(id)?.dado ?? null, esperado, que);
    }
  } finally {
    globalThis.document = antes;
  }
});
