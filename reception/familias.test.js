import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { D, CAT, V } from '../data/estado.js';
import { ACCIONES } from '../frame/acciones.js';
import { vFamilias, abrirFamilia, editarFamilia, FILAS_PRIMERAS } from './familias.js';
import { cargar, AHORA, HOSTIL, texto, panelFalso } from './fixtura.test-helper.js';
import { hoyISO, iso } from '../frame/util.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  cargar();
  V.qFamilias = '';
});
afterEach(() => mock.timers.reset());

test('the table: header counts, children pills, allergy warning, voucher or dash', () => {
  const h = vFamilias();
  assert.match(texto(h), /^Familias 4 familias · 8 niños con ficha/);
  assert.match(h, /class="pill pill-espera" title="Frutos secos">Martina · 6 ⚠/);
  assert.match(texto(h), /Ángel Núñez 699 111 222 Ana · 5 Leo · 7 Sofía · 2 0 — 0 2 días/);
  assert.match(texto(h), /Lucía Ferrando 612 480 315 Martina · 6 ⚠ Pau · 3 3 hace 3 días 10 —/);
  assert.equal((h.match(/data-accion="familia" data-f=/g) || []).length, 4);
  V.qFamilias = 'zzz';
  assert.match(vFamilias(), /No hay ninguna familia así\./);
  assert.match(vFamilias(), /Cumpleaños de este mes · cada uno es una fiesta que puedes ofrecer/);
});

test('a large park draws its first rows; a search draws its first matches', () => {
  for (let i = 0; i < 300; i++) D.familias.push({ id: `g${i}`, tutor: `Familia ${i}`, tel: '', ninos: [], visitas: 1, ultima: 'hoy' });
  const filas = (h) => [...h.matchAll(/data-accion="familia" data-f="([^"]+)"/g)].map((m) => m[1]);
  const CASOS = [
    ['', D.familias.slice(0, FILAS_PRIMERAS).map((f) => f.id), true],
    ['familia 29', ['g29', 'g290', 'g291', 'g292', 'g293', 'g294', 'g295', 'g296', 'g297', 'g298', 'g299'], false],
  ];
  for (const [q, ids, mas] of CASOS) {
    V.qFamilias = q;
    const h = vFamilias();
    assert.deepEqual(filas(h), ids, q);
    assert.equal(h.includes('class="mas-filas"'), mas, q + ': rows still to come');
    assert.match(texto(h), /^Familias 304 familias · 8 niños con ficha/);
  }
});

test('hostile names on the families screen stay text', () => {
  const f = D.familias[0];
  Object.assign(f, { tutor: HOSTIL, tel: HOSTIL, ultima: HOSTIL });
  f.ninos[0] = { n: HOSTIL, edad: 4, alergia: HOSTIL, cumple: '2020-12-20' };
  V.qFamilias = 'img';
  const h = vFamilias();
  assert.doesNotMatch(h, /<img/);
  assert.doesNotMatch(h, /onerror="/);
  assert.match(h, /data-accion="familia"/);
});

describe('the family panel', () => {
  let panel;
  beforeEach(() => {
    panel = panelFalso();
    CAT.premios.splice(0, CAT.premios.length,
      { puntos: 100, nombre: 'Zumo gratis' }, { puntos: 300, nombre: 'Entrada gratis' }, { puntos: 600, nombre: 'Fiesta' });
  });
  afterEach(() => { delete globalThis.document; });

  test('children, pick-up list, photo consent, points with rewards, vouchers', () => {
    Object.assign(D.familias[1], { puntos: 310, bonoDias: 2, bonoEntradas: 0, bonoMin: 45 });
    D.familias[1].ninos[0].cumple = '2016-02-29';
    abrirFamilia('f2');
    assert.equal(texto(panel.innerHTML), 'Ángel Núñez 699 111 222 · 0 visitas · última —'
      + ' Niños A Ana · 5 años Sin alergias Cumple 29 feb L Leo · 7 años Sin alergias S Sofía · 2 años Sin alergias'
      + ' Pueden recogerlos Solo el titular Fotos en redes Consentimiento firmado (RGPD) Sí autoriza'
      + ' Puntos 310 1 punto por cada euro. Se suman solos al cobrar.'
      + ' Zumo gratis 100 puntos Canjear Entrada gratis 300 puntos Canjear Fiesta 600 puntos Canjear'
      + ' Bonos 2 días 45 minutos WhatsApp Editar ficha Dar entrada a esta familia');
    assert.equal((panel.innerHTML.match(/data-accion="canjear"[^>]*disabled/g) || []).length, 1);
  });

  test('one of anything is said in the singular', () => {
    D.familias.splice(1);
    Object.assign(D.familias[0], { visitas: 1, bonoDias: 1, bonoEntradas: 1, bonoMin: 1 });
    // The birthday card counts from the page's day.
    const manana = new Date(`${hoyISO}T12:00`);
    manana.setDate(manana.getDate() + 1);
    D.familias[0].ninos = [{ n: 'Noa', edad: 1, cumple: `2025-${iso(manana).slice(5)}` }];
    CAT.premios = [{ nombre: 'Chupachús', puntos: 1 }];
    abrirFamilia('f1');
    const t = texto(panel.innerHTML);
    for (const dicho of ['612 480 315 · 1 visita ·', 'Noa · 1 año', 'Chupachús 1 punto', 'Bonos 1 día 1 entrada 1 minuto']) {
      assert.ok(t.includes(dicho), `${dicho}: ${t}`);
    }
    // Tomorrow's birthday is one day away, and the header counts one of each.
    assert.match(texto(vFamilias()), /^Familias 1 familia · 1 niño con ficha .*Noa cumple 2 Lucía Ferrando · en 1 día/);
  });

  test('redeeming spends the points, lists the redemption and refuses what it cannot pay', () => {
    const f = D.familias[0];
    f.puntos = 310;
    f.canjes = [{ premio: 'A', fecha: '1/12/2026' }, { premio: 'B', fecha: '2/12/2026' }, { premio: 'C', fecha: '3/12/2026' }];
    ACCIONES.get('canjear')({ f: 'f1', n: '600', t: 'Fiesta' });
    assert.equal(f.puntos, 310);
    ACCIONES.get('canjear')({ f: 'f1', n: '300', t: 'Entrada gratis' });
    assert.equal(f.puntos, 10);
    assert.match(texto(panel.innerHTML), /Pueden recogerlos Amparo \(abuela\) Fotos en redes Consentimiento firmado \(RGPD\) No autoriza Puntos 10 /);
    assert.match(texto(panel.innerHTML), /Canjeado: Entrada gratis \(16\/12\/2026\) · C \(3\/12\/2026\) · B \(2\/12\/2026\) WhatsApp/);
    assert.equal((panel.innerHTML.match(/data-accion="canjear"[^>]*disabled/g) || []).length, 3);
  });

  test('a hostile family stays text in the panel and the form', () => {
    const f = D.familias[0];
    Object.assign(f, { tutor: HOSTIL, tel: HOSTIL, ultima: HOSTIL, autorizados: [HOSTIL], canjes: [{ premio: HOSTIL, fecha: HOSTIL }] });
    f.ninos[0] = { n: HOSTIL, edad: 4, alergia: HOSTIL, cumple: HOSTIL };
    CAT.premios.push({ puntos: 1, nombre: HOSTIL });
    for (const abrir of [abrirFamilia, editarFamilia]) {
      abrir('f1');
      assert.doesNotMatch(panel.innerHTML, /<img/);
      assert.doesNotMatch(panel.innerHTML, /onerror="/);
    }
  });
});
