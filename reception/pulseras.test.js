import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { D } from '../data/estado.js';
import { tarjetaPulsera } from './pulseras.js';
import { cargar, AHORA, MIN, HOSTIL, texto } from './fixtura.test-helper.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  cargar();
});
afterEach(() => mock.timers.reset());

const p = (nino, familia, min, consumo = []) => ({ pulsera: 7, familia, nino, entrada: Date.now() - min * MIN, consumo, avisoWa: true });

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

// Cards are drawn again on every action of the entries screen; one drawn
// before must follow whatever changed in place since in its records.
test('a card drawn again follows its records as they change in place', () => {
  const estancia = p('Pau', 'f1', 53);
  const fam = D.familias.find((f) => f.id === 'f1');
  const CAMBIOS = [
    ['nothing', () => {}, /^P Pau 3 años · Lucía 7 Entró 16:07$/],
    ['a café line', () => estancia.consumo.push({ nombre: 'Zumo', precio: 250, iva: 10, cantidad: 1 }), /1 consumo$/],
    ['the tutor', () => { fam.tutor = 'Marta Gil'; }, /3 años · Marta 7/],
    ['the age', () => { fam.ninos.find((n) => n.n === 'Pau').edad = 4; }, /4 años · Marta 7/],
    ['an allergy', () => { fam.ninos.find((n) => n.n === 'Pau').alergia = 'Gluten'; }, /Entró 16:07 Gluten$/],
    ['the family gone', () => D.familias.splice(D.familias.indexOf(fam), 1), /^P Pau 7 Entró 16:07 1 consumo$/],
  ];
  for (const [caso, cambiar, esperado] of CAMBIOS) {
    cambiar();
    assert.match(texto(tarjetaPulsera(estancia, 0)), esperado, caso);
  }
  assert.match(tarjetaPulsera(estancia, 4), /style="--i:4"/);
  mock.timers.tick(10 * MIN);
  assert.match(tarjetaPulsera(estancia, 4), /class="pulsera estado-espera"/);
});
