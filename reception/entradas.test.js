import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D, V } from '../data/estado.js';
import { vEntradas, formEntrada, ticketEntrada } from './entradas.js';
import { cargar, AHORA, HOSTIL, texto } from './fixtura.test-helper.js';
import { reiniciarEstado } from '../data/estado.test-helper.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  reiniciarEstado();
  cargar({ dentro: [[1, 'f2', 'Leo', 59], [3, 'f1', 'Pau', 130], [4, 'f3', 'Eva', 10]] });
});
afterEach(() => mock.timers.reset());

test('filters count by state and the header names today\'s tariff', () => {
  const CASOS = [
    ['todos', [1, 3, 4].length],
    ['terminando', 1], // Leo, 6 minutes to the next price
    ['pasados', 1], // Pau, in extra time
  ];
  const h = vEntradas();
  assert.match(texto(h), /3 niños dentro · tarifa de hoy: Tarde de diario/);
  assert.match(texto(h), /Todos 3 Suben de precio pronto 1 En tiempo extra 1/);
  for (const [filtro, n] of CASOS) {
    V.filtro = filtro;
    assert.equal((vEntradas().match(/class="pulsera /g) || []).length, n, filtro);
  }
  V.filtro = 'pasados';
  E.dentro = E.dentro.filter((p) => p.pulsera !== 3);
  assert.match(vEntradas(), /Nadie en este grupo ahora mismo\./);
});

test('one child, one year, one visit and one point read in the singular', () => {
  E.dentro = E.dentro.filter((p) => p.pulsera === 1);
  assert.match(texto(vEntradas()), /^Entradas 1 niño dentro · tarifa/);
  const fam = D.familias.find((f) => f.id === 'f2');
  Object.assign(fam, { visitas: 1, puntos: 1 });
  fam.ninos[0].edad = 1;
  V.famSel = 'f2';
  const t = texto(formEntrada());
  assert.match(t, / · 1 visita · 1 punto /);
  assert.match(t, new RegExp(`${fam.ninos[0].n} 1 año `));
});

test('a chosen family: children inside disabled, the others previewed with the numbers they will get', () => {
  V.famSel = 'f2';
  V.ninosSel = new Set(['Ana', 'Sofía']);
  const h = formEntrada();
  assert.match(texto(h), /Ana 5 años Pulsera #2 Leo 7 años Ya está dentro Sofía 2 años Pulsera #5/);
  assert.match(h, /data-n="Leo" aria-pressed="false" disabled/);
  assert.doesNotMatch(h, /data-accion="dar-entrada" disabled/);
  assert.match(texto(h), /Bono Le quedan 2 días/);
  V.ninosSel = new Set(['Leo']);
  assert.match(formEntrada(), /data-accion="dar-entrada" disabled/);
});

test('search results, the first marked active, and the empty result', () => {
  V.qFam = '6';
  const h = formEntrada();
  assert.equal((h.match(/data-accion="elegir-familia"/g) || []).length, 3);
  assert.match(h, /class="resultado activo" data-accion="elegir-familia" data-f="f1"/);
  assert.match(texto(h), /Ángel Núñez 699 111 222 · Ana, Leo, Sofía Bono 2 días/);
  V.qFam = 'nadie';
  assert.match(formEntrada(), /No hay ninguna familia así\./);
});

test('the tariff summary', () => {
  D.tarifas.laborable.tramos.push({ hasta: 210, precio: 1200 });
  assert.match(texto(formEntrada()), /Precios 1\.ª hora 5,50 € · hasta 2 h 9,00 € · hasta 3\.5 h 12,00 € Cortesía 5 min gratis/);
});

test('entry tickets: one paper per wristband with its OB barcode, cut between', () => {
  const h = ticketEntrada([
    { pulsera: 2, familia: 'f2', nino: 'Ana', entrada: AHORA, consumo: [] },
    { pulsera: 5, familia: 'gone', nino: 'Sofía', entrada: new Date(2027, 0, 5, 9, 3).getTime(), consumo: [] },
  ]);
  const papeles = h.split('<div class="corte"></div>');
  assert.equal(papeles.length, 2);
  assert.match(texto(papeles[0]), /Entrada · 16\/12\/26, 17:00 #2 Ana · Ángel Núñez Enséñalo al salir · OB2 Gracias por venir/);
  assert.match(papeles[0], /aria-label="Código OB2"/);
  assert.match(texto(papeles[1]), /Entrada · 5\/1\/27, 9:03 #5 Sofía · Enséñalo al salir · OB5/);
});

test('hostile names in the cards, results and chosen family stay text', () => {
  D.familias[1].tutor = HOSTIL;
  D.familias[1].tel = HOSTIL;
  D.familias[1].ninos[0].n = HOSTIL;
  D.familias[1].ninos[0].alergia = HOSTIL;
  E.dentro.push({ pulsera: 9, familia: 'f2', nino: HOSTIL, entrada: AHORA, consumo: [] });
  V.qFam = 'img';
  const vistas = [vEntradas()];
  V.famSel = 'f2';
  V.ninosSel = new Set([HOSTIL]);
  vistas.push(formEntrada(), ticketEntrada([E.dentro.at(-1)]));
  for (const h of vistas) {
    assert.doesNotMatch(h, /<img/);
    assert.doesNotMatch(h, /onerror="/);
  }
});
