import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import { vFamilias } from './familias.js';
import { cargar, HOSTIL } from './fixtura.test-helper.js';

beforeEach(() => {
  cargar();
  E.qFamilias = '';
});

const texto = (html) => html.replace(/<svg[\s\S]*?<\/svg>/g, '').replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();

test('the table: header counts, children pills, allergy warning, voucher or dash', () => {
  const h = vFamilias();
  assert.match(texto(h), /^Familias 4 familias · 8 niños con ficha/);
  assert.match(h, /class="pill pill-espera" title="Frutos secos">Martina · 6 ⚠/);
  assert.match(texto(h), /Ángel Núñez 699 111 222 Ana · 5 Leo · 7 Sofía · 2 0 — 0 2 días/);
  assert.match(texto(h), /Lucía Ferrando 612 480 315 Martina · 6 ⚠ Pau · 3 3 hace 3 días 10 —/);
  assert.equal((h.match(/data-accion="familia" data-f=/g) || []).length, 4);
  E.qFamilias = 'zzz';
  assert.match(vFamilias(), /No hay ninguna familia así\./);
  assert.match(vFamilias(), /Cumpleaños de este mes · cada uno es una fiesta que puedes ofrecer/);
});

test('hostile names on the families screen stay text', () => {
  const f = D.familias[0];
  Object.assign(f, { tutor: HOSTIL, tel: HOSTIL, ultima: HOSTIL });
  f.ninos[0] = { n: HOSTIL, edad: 4, alergia: HOSTIL, cumple: '2020-12-20' };
  E.qFamilias = 'img';
  const h = vFamilias();
  assert.doesNotMatch(h, /<img/);
  assert.doesNotMatch(h, /onerror="/);
  assert.match(h, /data-accion="familia"/);
});
