import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarCamps, camp, inscrito, dia, hoyISO, panel, aviso, poner, textoPanel } from './camp.test-helper.js';

const { E, V } = await cargarCamps();
const { ACCIONES } = await import('../frame/acciones.js');
const { VISTAS } = await import('../frame/registro.js');
const { vCampamentos, abrirCamp, fechaCortaD } = await import('./vcampamentos.js');
const { HOSTIL } = await import('../rules/fixtura.test-helper.js');

// The workshop runs Monday to Wednesday of a week three weeks on, so that it
// has three activity days whatever the weekday of the run.
const LUNES = Array.from({ length: 7 }, (_, i) => 20 + i).find((n) => new Date(`${dia(n)}T12:00`).getDay() === 1);

const accion = (nombre, datos) => ACCIONES.get(nombre)(datos);
const sinMarcas = (h) => h.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim();
// The markup of one card, by camp identifier.
const tarjeta = (id) => '<button class="campamento"' + (vCampamentos().split('<button class="campamento"').find((t) => t.includes(`data-id="${id}"`)) ?? '');

beforeEach(async () => {
  await cargarCamps([
    camp({
      inscritos: [
        inscrito('i1', 'Lucía', { pagado: 9000, asistencia: { [hoyISO]: true } }),
        inscrito('i2', 'Pau', { pagado: 3000 }),
        inscrito('i3', 'Bea', { pagado: 9000, baja: true, asistencia: { [hoyISO]: true } }),
      ],
    }),
    camp({ id: 'k2', nombre: 'Taller de cómic', tipo: 'taller', inicio: dia(LUNES), fin: dia(LUNES + 2), dias: [], horario: '', precio: 0, plazas: 0 }),
    camp({ id: 'k3', nombre: 'Campamento de verano', inicio: dia(-40), fin: dia(-30) }),
  ]);
  V.fiestasTab = 'campamentos';
});

test('counts of one read in the singular: one day, one place, one year, one place left, one finished', () => {
  E.campamentos.push(camp({ id: 'k4', nombre: 'Taller de un día', tipo: 'taller', inicio: dia(30), fin: dia(30), dias: [1, 2, 3, 4, 5, 6, 7], plazas: 1,
    inscritos: [inscrito('i9', 'Nico', { edad: 1 })] }));
  E.campamentos.push(camp({ id: 'k5', nombre: 'Otro', inicio: dia(-9), fin: dia(-8) }));
  abrirCamp('k4');
  assert.match(textoPanel(), /^Taller de un día Taller · .* · 1 día · /);
  assert.match(textoPanel(), /Nico, 1 año /);
  assert.match(sinMarcas(tarjeta('k4')), /1 de 1 plaza /);
  E.campamentos.find((c) => c.id === 'k4').plazas = 2;
  accion('camp-inscribir', { id: 'k4' });
  assert.match(textoPanel(), /· queda 1 plaza /);
  assert.match(VISTAS.get('fiestas')(), /· 2 terminados<\/p>/);
  E.campamentos.pop();
  assert.match(VISTAS.get('fiestas')(), /· 1 terminado<\/p>/);
});

test('the tab draws the camps view; finished camps are only counted', () => {
  const h = VISTAS.get('fiestas')();
  assert.match(h, /<h1>Campamentos y talleres<\/h1><p>2 en marcha o por venir · 1 terminado<\/p>/);
  assert.match(h, /data-accion="camp-nuevo"[^>]*>.*Nuevo<\/button>/);
  assert.match(h, /data-t="campamentos" aria-pressed="true"/);
  assert.deepEqual([...h.matchAll(/class="campamento" data-accion="camp" data-id="(\w+)"/g)].map((m) => m[1]), ['k1', 'k2']);
  assert.doesNotMatch(h, /Campamento de verano/);
  V.fiestasTab = 'cumples';
  assert.match(VISTAS.get('fiestas')(), /<h1>Fiestas<\/h1>/);
});

test('a card: type, today, dates and weekdays, places, money and today\'s attendance', () => {
  const k1 = sinMarcas(tarjeta('k1'));
  assert.match(k1, /^Campamento Hoy Campamento de Navidad/);
  assert.match(k1, new RegExp(`${fechaCortaD(dia(-3))} – ${fechaCortaD(dia(10))} · L M X J V S D · 9:00 – 14:00`));
  // The withdrawn child holds no place, no money and no attendance.
  assert.match(k1, /2 de 20 plazas Precio 90,00 € Cobrado 120,00 € Falta 60,00 € Hoy: 1 de 2 han venido/);
  assert.match(tarjeta('k1'), /--v:0\.100/);

  const k2 = sinMarcas(tarjeta('k2'));
  assert.match(k2, /^Taller Taller de cómic/);
  assert.doesNotMatch(k2, /Hoy/);
  // An empty weekday list reads as Monday to Friday; no hours, no " · ".
  assert.match(k2, new RegExp(`${fechaCortaD(dia(LUNES))} – ${fechaCortaD(dia(LUNES + 2))} · L M X J V 0 de 0 plazas`));
  assert.match(k2, /Falta Nada/);
  assert.match(tarjeta('k2'), /--v:0\.000/);
});

test('with no running or coming camp: the empty card and its button', () => {
  E.campamentos = [camp({ inicio: dia(-9), fin: dia(-1) })];
  const h = vCampamentos();
  assert.match(h, /0 en marcha o por venir · 1 terminado/);
  assert.match(sinMarcas(h), /Todavía no hay campamentos ni talleres\. Crear el primero/);
  assert.match(h, /data-accion="camp-nuevo">Crear el primero/);
  E.campamentos = [];
  assert.match(vCampamentos(), /<p>0 en marcha o por venir<\/p>/);
});

test('the camp panel: heading, figures, enrolees in order, who owes and who paid', () => {
  E.campamentos[0].inscritos[1] = inscrito('i2', 'Pau Ferrando', { pagado: 3000, edad: 0, tel: '', alergia: 'Huevo', familia: 'f1' });
  abrirCamp('k1');
  const t = textoPanel();
  assert.match(t, new RegExp(`^Campamento de Navidad Campamento · ${fechaCortaD(dia(-3))} – ${fechaCortaD(dia(10))} · 14 días · 9:00 – 14:00`));
  assert.match(t, /Plazas libres 18 de 20 Cobrado 120,00 € Falta 60,00 € Inscribir Pasar lista Inscritos 2/);
  assert.match(t, /L Lucía, 6 años Tutor de Lucía · 600 000 000 Pagado ×/);
  // No age, no phone; the allergy flagged; the family's colour on the avatar.
  assert.match(t, /PF Pau Ferrando Tutor de Pau Ferrando · ⚠ Huevo Cobrar 60,00 € ×/);
  assert.match(panel(), /background:#ff9a7a">PF/);
  assert.match(panel(), /background:#ccc">L/);
  assert.doesNotMatch(t, /Bea/);
  assert.match(panel(), /data-accion="camp-baja" data-id="k1" data-i="i2" aria-label="Dar de baja a Pau Ferrando"/);
  assert.match(panel(), /data-accion="camp-editar" data-id="k1">Editar fechas, precio o plazas/);

  abrirCamp('k2');
  assert.match(textoPanel(), /^Taller de cómic Taller · .* · 3 días Plazas libres 0 de 0/);
  assert.match(textoPanel(), /Aún no hay nadie inscrito\./);
  abrirCamp('nadie');
  assert.match(textoPanel(), /Taller de cómic/, 'an unknown camp changes nothing');
});

test('a full camp offers "Completo" on a disabled enrol button', () => {
  E.campamentos[0].plazas = 2;
  abrirCamp('k1');
  assert.match(panel(), /<button class="boton boton-acento" data-accion="camp-inscribir" data-id="k1" disabled>Completo<\/button>/);
  E.campamentos[0].plazas = 3;
  abrirCamp('k1');
  assert.match(panel(), /data-accion="camp-inscribir" data-id="k1">Inscribir<\/button>/);
});

test('withdrawing frees the place at once, keeps the payments, and says what to do about money', () => {
  abrirCamp('k1');
  accion('camp-baja', { id: 'k1', i: 'i1' });
  const c = E.campamentos[0];
  assert.equal(c.inscritos[0].baja, true);
  assert.equal(c.inscritos[0].pagado, 9000, 'the payment stays on record');
  assert.equal(aviso(), 'Lucía dado de baja. Si pagó, devuélveselo aparte: lo cobrado sigue en caja.');
  assert.match(textoPanel(), /Plazas libres 19 de 20 Cobrado 30,00 € Falta 60,00 €/);
  assert.doesNotMatch(textoPanel(), /Lucía/);
  assert.match(sinMarcas(tarjeta('k1')), /1 de 20 plazas/);
  // A second press on the row that is gone (a double click, another device).
  assert.deepEqual(accion('camp-baja', { id: 'k1', i: 'i1' }), { error: 'Ese niño ya no está inscrito' });
});

test('after withdrawing the first row, the second row\'s charge and tick reach the second child', () => {
  abrirCamp('k1');
  const filas = () => [...panel().matchAll(/data-accion="camp-baja" data-id="k1" data-i="(\w+)"/g)].map((m) => m[1]);
  assert.deepEqual(filas(), ['i1', 'i2']);
  accion('camp-baja', { id: 'k1', i: filas()[0] });
  const [segundo] = filas();
  assert.equal(segundo, 'i2');

  accion('camp-cobrar', { id: 'k1', i: segundo });
  assert.match(textoPanel(), /^Cobrar · Pau Campamento de Navidad · faltan 60,00 €/);
  poner('#pc-importe', { value: '20' });
  accion('camp-cobrar-ya', { id: 'k1', i: segundo });
  accion('camp-lista', { id: 'k1' });
  accion('lista-marca', { id: 'k1', i: segundo, d: hoyISO });

  const [lucia, pau] = E.campamentos[0].inscritos;
  assert.deepEqual([lucia.pagado, pau.pagado], [9000, 5000]);
  assert.deepEqual([lucia.asistencia, pau.asistencia], [{ [hoyISO]: true }, { [hoyISO]: true }]);
  assert.equal(lucia.pagos.length, 1);
  assert.equal(E.ventas[0].quien, 'Campamento de Navidad · Pau');
});

test('text typed by the staff is escaped in the view and the panels', () => {
  const c = E.campamentos[0];
  Object.assign(c, { id: 'k1" onclick="x', nombre: HOSTIL, horario: HOSTIL });
  Object.assign(c.inscritos[0], { id: 'i1" onclick="x', nino: HOSTIL, tutor: HOSTIL, tel: HOSTIL, alergia: HOSTIL });
  const h = [vCampamentos()];
  abrirCamp(c.id);
  h.push(panel());
  accion('camp-lista', { id: c.id });
  h.push(panel());
  accion('camp-inscribir', { id: c.id });
  h.push(panel());
  accion('camp-cobrar', { id: c.id, i: c.inscritos[0].id });
  h.push(panel());
  accion('camp-editar', { id: c.id });
  h.push(panel());
  for (const x of h) {
    assert.doesNotMatch(x, /<img/);
    assert.doesNotMatch(x, /" onclick="/);
  }
  assert.match(h[1], /&lt;img/);
});
