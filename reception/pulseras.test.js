import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import { tarjetaPulsera, figuras } from './pulseras.js';
import { cargar, AHORA, MIN, HOSTIL } from './fixtura.test-helper.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  cargar();
});
afterEach(() => mock.timers.reset());

const p = (nino, familia, min, consumo = []) => ({ pulsera: 7, familia, nino, entrada: Date.now() - min * MIN, consumo, avisoWa: true });
const texto = (html) => html.replace(/<svg[\s\S]*?<\/svg>/g, '').replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();

test('the card: age and tutor, state, entry time and what its foot shows', () => {
  const lineas = [{ nombre: 'Zumo', precio: 250, iva: 10, cantidad: 3 }, { nombre: 'Gofre', precio: 300, iva: 10, cantidad: 1 }];
  const CASOS = [
    ['Pau', 'f1', 53, lineas, /^P Pau 3 años · Lucía 7 Entró 16:07 2 consumos$/, 'bien'],
    ['Martina', 'f1', 60, lineas, /^M Martina 6 años · Lucía 7 Entró 16:00 Frutos secos$/, 'espera'], // allergy wins
    ['Nora', 'f4', 130, lineas.slice(1), /^N Nora Pedro 7 Entró 14:50 1 consumo$/, 'mal'], // age 0 not shown
    ['Tomás', 'gone', 10, [], /^T Tomás 7 Entró 16:50$/, 'bien'], // family removed: no tutor
  ];
  for (const [nino, familia, min, consumo, esperado, estado] of CASOS) {
    const h = tarjetaPulsera(p(nino, familia, min, consumo), 2);
    assert.match(texto(h), esperado, nino);
    assert.match(h, new RegExp(`class="pulsera estado-${estado}"`), nino);
    assert.match(h, /data-accion="salida" data-p="7"/);
    assert.match(h, /style="--i:2"/); // the sheet delays it 30 ms per place
    for (const marca of ['data-reloj', 'data-precio', 'data-barra']) assert.match(h, new RegExp(`${marca}="7"`));
  }
});

test('a hostile child name reaches the card only as text', () => {
  D.familias[0].tutor = HOSTIL;
  D.familias[0].ninos[1].n = HOSTIL;
  D.familias[0].ninos[1].alergia = HOSTIL;
  const h = tarjetaPulsera(p(HOSTIL, 'f1', 10), 0);
  assert.doesNotMatch(h, /<img/);
  assert.doesNotMatch(h, /onerror="/);
  assert.match(h, /&lt;img src=x onerror=&quot;window.__pwned=1&quot;&gt;&quot;&#39;&amp;/);
});

test('live figures under the weekday tariff', () => {
  const CASOS = [
    [53, '5,50 € · sube en 12 min', 'bien'],
    [60, '5,50 € · sube en 5 min', 'espera'],
    [66, '9,00 € · sube en 59 min', 'bien'],
    [125 + 1 / 60, '9,00 € · tiempo extra', 'mal'], // extra time before the next whole minute is priced
    [126, '11,50 € · tiempo extra', 'mal'],
  ];
  for (const [min, precio, estado] of CASOS) {
    const f = figuras(p('Pau', 'f1', min));
    assert.equal(f.textoPrecio, precio, `${min} min`);
    assert.equal(f.estado, estado, `${min} min`);
  }
  assert.equal(figuras(p('Pau', 'f1', 112 + 7 / 60)).reloj, '1:52:07');
  assert.equal(figuras(p('Pau', 'f1', 62.5)).v, 62.5 / 125);
  assert.equal(figuras(p('Pau', 'f1', 300)).v, 1);
  assert.equal(E.dentro.length, 0);
});
