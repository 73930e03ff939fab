import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarCamps, camp, inscrito, dia, hoyISO, panel, vista, textoPanel } from './camp.test-helper.js';

const { E, V } = await cargarCamps();
const { ACCIONES } = await import('../frame/acciones.js');
const { fechaLarga } = await import('../frame/util.js');

const accion = (nombre, datos = {}) => ACCIONES.get(nombre)(datos);
const diaElegido = () => /data-accion="lista-dia" data-id="[^"]*" data-d="([\d-]+)" aria-pressed="true"/.exec(panel())?.[1];
const semanaDe = (d) => ((new Date(d + 'T12:00').getDay() + 6) % 7) + 1;

beforeEach(async () => {
  await cargarCamps([camp({
    inscritos: [
      inscrito('i1', 'Lucía', { pagado: 9000, alergia: 'Huevo', asistencia: { [hoyISO]: true } }),
      inscrito('i2', 'Pau', { pagado: 3000 }),
      inscrito('i3', 'Bea', { baja: true, asistencia: { [hoyISO]: true } }),
    ],
  })]);
  V.fiestasTab = 'campamentos';
});

test('the roll call opens on its default day', () => {
  const todosMenosHoy = [1, 2, 3, 4, 5, 6, 7].filter((d) => d !== semanaDe(hoyISO));
  const casos = [
    // [case, camp dates and weekdays, day chosen before, day it opens on]
    ['over: its last day', { inicio: dia(-20), fin: dia(-10) }, null, dia(-10)],
    ['running, today an activity day: today', {}, null, hoyISO],
    ['running, today no activity day: the next one', { dias: todosMenosHoy }, null, dia(1)],
    ['not started: its first day', { inicio: dia(5), fin: dia(9) }, null, dia(5)],
    ['a day chosen of this camp', {}, dia(2), dia(2)],
    ['a day chosen of another camp', { inicio: dia(5), fin: dia(9) }, dia(2), dia(5)],
  ];
  for (const [nombre, fechas, elegido, esperado] of casos) {
    Object.assign(E.campamentos[0], camp(fechas), { inscritos: E.campamentos[0].inscritos });
    V.diaLista = elegido;
    accion('lista-dia', { id: 'k1', d: elegido ?? undefined });
    assert.equal(diaElegido(), esperado, nombre);
  }
  // "Pasar lista" forgets the day chosen before.
  Object.assign(E.campamentos[0], camp(), { inscritos: E.campamentos[0].inscritos });
  V.diaLista = dia(2);
  accion('camp-lista', { id: 'k1' });
  assert.equal(diaElegido(), hoyISO);
});

test('the roll call: the day, attendance of the active enrolees, the strip, allergies and what is owed', () => {
  accion('camp-lista', { id: 'k1' });
  const [y, m, d] = hoyISO.split('-').map(Number);
  assert.ok(textoPanel().startsWith(`Lista · Campamento de Navidad ${fechaLarga(new Date(y, m - 1, d, 12))} · 1 de 2 `));
  const tira = [...panel().matchAll(/data-accion="lista-dia" data-id="k1" data-d="([\d-]+)"/g)].map((x) => x[1]);
  assert.deepEqual([tira.length, tira[0], tira.at(-1)], [14, dia(-3), dia(10)]);
  const dosDias = new RegExp(`data-d="${dia(1)}" aria-pressed="false"><b class="num">${Number(dia(1).slice(8))}</b><span>${'LMXJVSD'[semanaDe(dia(1)) - 1]}</span>`);
  assert.match(panel(), dosDias, 'day of the month over its weekday letter');
  assert.match(panel(), new RegExp(`data-i="i1" data-d="${hoyISO}" aria-pressed="true"><span class="check">✓</span><span><b>Lucía</b><small class="alergia">`));
  assert.match(textoPanel(), /Lucía Huevo Pau Debe 60,00 € Volver$/);
  assert.doesNotMatch(textoPanel(), /Bea/);

  E.campamentos[0].inscritos = [];
  accion('camp-lista', { id: 'k1' });
  assert.match(textoPanel(), /· 0 de 0 .*Aún no hay nadie inscrito\. Volver$/);
});

test('ticking twice leaves no mark; the day ticked becomes the chosen one and the card follows', () => {
  accion('lista-marca', { id: 'k1', i: 'i2', d: hoyISO });
  assert.deepEqual(E.campamentos[0].inscritos[1].asistencia, { [hoyISO]: true });
  assert.match(textoPanel(), /· 2 de 2 /);
  assert.match(vista(), /Hoy: 2 de 2 han venido/);

  accion('lista-marca', { id: 'k1', i: 'i2', d: dia(3) });
  accion('lista-marca', { id: 'k1', i: 'i2', d: dia(3) });
  assert.deepEqual(E.campamentos[0].inscritos[1].asistencia, { [hoyISO]: true });
  assert.equal(V.diaLista, dia(3));
  assert.equal(diaElegido(), dia(3));

  accion('lista-marca', { id: 'k1', i: 'i1', d: hoyISO });
  assert.deepEqual(E.campamentos[0].inscritos[0].asistencia, {});
  assert.match(vista(), /Hoy: 1 de 2 han venido/);
});

test('marks only on activity days and for active enrolees', () => {
  assert.deepEqual(accion('lista-marca', { id: 'k1', i: 'i2', d: dia(30) }), { error: 'Ese día no hay actividad' });
  assert.deepEqual(accion('lista-marca', { id: 'k1', i: 'i3', d: hoyISO }), { error: 'Ese niño ya no está inscrito' });
  assert.deepEqual(accion('camp-lista', { id: 'nadie' }), { error: 'Ese campamento ya no existe.' });
  assert.deepEqual(E.campamentos[0].inscritos[1].asistencia, {});
});
