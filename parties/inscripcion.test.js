import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarCamps, camp, inscrito, panel, aviso, poner, textoPanel } from './camp.test-helper.js';

const { E } = await cargarCamps();
const { ACCIONES } = await import('../frame/acciones.js');
const { AL_CAMBIAR } = await import('../frame/registro.js');

const accion = (nombre, datos = {}) => ACCIONES.get(nombre)(datos);
const NO_COBRA = 'Tu turno no cobra: avisa a caja para que cobre';

// The enrolment form as typed; the family choice on its first entry.
function formulario(campos = {}) {
  const todos = { fam: '', nino: 'Lucía', edad: '6', tutor: 'María López', tel: '612 480 315', alergia: '', paga: '90,00', metodo: 'efectivo', ...campos };
  const els = {};
  for (const [k, v] of Object.entries(todos)) els[k] = poner('#ci-' + k, { id: 'ci-' + k, value: v, hasAttribute: () => false });
  return els;
}

// The family choice changed, through the page's change rules.
function cambiar(el) {
  const regla = AL_CAMBIAR.find(([si]) => si(el));
  regla[1](el, {});
}

// A shift that may not charge.
function turnoMonitor() {
  E.equipo = [{ id: 'e1', nombre: 'Rosa', papel: 'duena' }, { id: 'e2', nombre: 'Toni', papel: 'monitor' }];
  E.turno = 'e2';
}

beforeEach(async () => {
  await cargarCamps([camp({ plazas: 3, inscritos: [inscrito('i1', 'Pau', { pagado: 3000 })] })]);
});

test('the enrolment panel: price and places left, every family child to choose, the price to pay now', () => {
  accion('camp-inscribir', { id: 'k1' });
  const t = textoPanel();
  assert.match(t, /^Inscribir · Campamento de Navidad 90,00 € · quedan 2 plazas/);
  assert.match(panel(), /<option value="">— Familia nueva o sin ficha —<\/option><option value="f1\|Martina">Martina · Lucía Ferrando<\/option><option value="f1\|Pau">Pau · Lucía Ferrando<\/option><option value="f2\|Hugo">/);
  assert.match(panel(), /id="ci-alergia"[^>]*placeholder="Ninguna"/);
  assert.match(panel(), /id="ci-paga"[^>]*value="90,00"/);
  assert.match(panel(), /<select id="ci-metodo"><option value="efectivo">Efectivo<\/option><option value="tarjeta">Tarjeta<\/option><option value="bizum">Bizum<\/option><\/select>/);
  assert.match(panel(), /data-accion="camp" data-id="k1">Volver/);
});

test('choosing a family child fills the fields; the first entry changes nothing', () => {
  const els = formulario({ nino: 'Escrito', edad: '9', tutor: 'Alguien', tel: '1', alergia: 'Nada' });
  els.fam.value = 'f1|Martina';
  cambiar(els.fam);
  assert.deepEqual(['nino', 'edad', 'tutor', 'tel', 'alergia'].map((k) => els[k].value), ['Martina', '6', 'Lucía Ferrando', '612 480 315', 'Frutos secos']);
  els.fam.value = 'f1|Pau';
  cambiar(els.fam);
  assert.deepEqual(['nino', 'edad', 'alergia'].map((k) => els[k].value), ['Pau', '3', '']);
  for (const v of ['', 'f1|Nadie', 'zz|Pau', 'sin barra']) {
    els.fam.value = v;
    cambiar(els.fam);
    assert.equal(els.nino.value, 'Pau', v);
  }
});

test('enrolling with a payment: one sale of Campamentos and the same payment on the enrolee', () => {
  const els = formulario({ nino: '  Martina ', paga: '30', metodo: 'bizum', edad: '', alergia: ' Frutos secos ' });
  els.fam.value = 'f1|Martina';
  accion('camp-inscribir-ya', { id: 'k1' });
  const [v] = E.ventas;
  assert.deepEqual(
    { total: v.total, metodo: v.metodo, modulo: v.modulo, quien: v.quien, lineas: v.lineas, iva: v.iva, cajero: v.cajero },
    { total: 3000, metodo: 'bizum', modulo: 'Campamentos', quien: 'Campamento de Navidad · Martina', lineas: undefined, iva: undefined, cajero: 'Rosa' },
  );
  const i = E.campamentos[0].inscritos.at(-1);
  assert.match(i.id, /^i\d+$/);
  assert.deepEqual({ ...i, id: null }, {
    id: null, nino: 'Martina', edad: 0, tutor: 'María López', tel: '612 480 315', alergia: 'Frutos secos', familia: 'f1',
    pagado: 3000, pagos: [{ en: v.hora, metodo: 'bizum', importe: 3000, quien: 'Rosa' }], asistencia: {},
  });
  assert.equal(aviso(), 'Martina inscrito · 30,00 € cobrados');
  assert.match(textoPanel(), /Plazas libres 1 de 3/, 'back on the camp panel');
});

test('paying nothing now enrols the child owing the whole price, without a sale', () => {
  for (const paga of ['', '0']) {
    formulario({ paga, nino: 'Niño ' + paga });
    accion('camp-inscribir-ya', { id: 'k1' });
    assert.equal(aviso(), `Niño ${paga} inscrito`.replace('  ', ' '), paga);
    E.campamentos[0].plazas += 1;
  }
  assert.equal(E.ventas.length, 0);
  const nuevos = E.campamentos[0].inscritos.slice(1);
  assert.deepEqual(nuevos.map((i) => [i.pagado, i.pagos.length, i.familia]), [[0, 0, null], [0, 0, null]]);
});

test('enrolment refusals, in order, write nothing', () => {
  const casos = [
    ['an overpayment', { paga: '100' }, 3, 'El precio es 90,00 €'],
    ['a cent too much', { paga: '90,01' }, 3, 'El precio es 90,00 €'],
    ['no name', { nino: '   ' }, 3, 'Falta el nombre del niño'],
    ['no place, even without a name', { nino: '' }, 1, 'No quedan plazas'],
    ['a negative payment', { paga: '-5' }, 3, 'Paga ahora: escribe un importe entre 0,00 € y 100.000,00 €', '#ci-paga'],
    ['a payment in words', { paga: 'nada' }, 3, 'Paga ahora: escribe solo cifras y la coma, como 12,50', '#ci-paga'],
    ['a huge payment', { paga: '99999999999999' }, 3, 'Paga ahora: escribe un importe entre 0,00 € y 100.000,00 €', '#ci-paga'],
    ['an age in words', { edad: 'seis' }, 3, 'Edad: escribe solo cifras, como 12', '#ci-edad'],
    ['an age in exponent', { edad: '1e1' }, 3, 'Edad: escribe solo cifras, como 12', '#ci-edad'],
    ['an age of 100', { edad: '100' }, 3, 'Edad: escribe un número entre 0 y 99', '#ci-edad'],
  ];
  for (const [nombre, campos, plazas, error, foco] of casos) {
    E.campamentos[0].plazas = plazas;
    formulario(campos);
    assert.deepEqual(accion('camp-inscribir-ya', { id: 'k1' }), foco ? { error, foco } : { error }, nombre);
  }
  assert.deepEqual([E.ventas.length, E.campamentos[0].inscritos.length], [0, 1]);
  assert.deepEqual(accion('camp-inscribir-ya', { id: 'nadie' }), { error: 'Ese campamento ya no existe.' });
});

test('a shift that may not charge enrols without the payment and is told so', () => {
  turnoMonitor();
  formulario({ paga: '90' });
  accion('camp-inscribir-ya', { id: 'k1' });
  assert.equal(E.ventas.length, 0);
  const i = E.campamentos[0].inscritos.at(-1);
  assert.deepEqual([i.nino, i.pagado, i.pagos], ['Lucía', 0, []]);
  assert.equal(aviso(), `Lucía inscrito · ${NO_COBRA}`);
  assert.match(textoPanel(), /Cobrar 90,00 €/, 'the panel shows what is owed');
});

test('charging an enrolee: the panel, its refusals, then the sale and the payment', () => {
  accion('camp-cobrar', { id: 'k1', i: 'i1' });
  assert.match(textoPanel(), /^Cobrar · Pau Campamento de Navidad · faltan 60,00 € Importe \(€\)/);
  assert.match(panel(), /id="pc-importe"[^>]*value="60,00"/);
  assert.match(panel(), /data-accion="pc-metodo" data-m="efectivo" aria-pressed="true"/);
  assert.match(panel(), /data-accion="camp-cobrar-ya" data-id="k1" data-i="i1">Cobrar</);
  const campo = poner('#pc-importe');
  const casos = [['', 'Escribe cuánto paga'], ['0', 'Escribe cuánto paga'],
    ['-5', 'Importe: escribe un importe entre 0,00 € y 100.000,00 €'], ['letras', 'Importe: escribe solo cifras y la coma, como 12,50'],
    ['1e2', 'Importe: escribe solo cifras y la coma, como 12,50'], ['99999999999999', 'Importe: escribe un importe entre 0,00 € y 100.000,00 €'],
    ['60,01', 'Solo faltan 60,00 €'], ['100', 'Solo faltan 60,00 €']];
  const antes = JSON.stringify(E.campamentos);
  for (const [v, error] of casos) {
    campo.value = v;
    assert.equal(accion('camp-cobrar-ya', { id: 'k1', i: 'i1' })?.error, error, v);
  }
  assert.equal(JSON.stringify(E.campamentos), antes, 'the enrolee is unchanged');
  assert.equal(E.ventas.length, 0);

  campo.value = '20';
  poner('[data-accion="pc-metodo"][aria-pressed="true"]', { dataset: { m: 'tarjeta' } });
  accion('camp-cobrar-ya', { id: 'k1', i: 'i1' });
  const [v] = E.ventas;
  assert.deepEqual([v.total, v.metodo, v.modulo, v.quien, v.lineas], [2000, 'tarjeta', 'Campamentos', 'Campamento de Navidad · Pau', undefined]);
  const i = E.campamentos[0].inscritos[0];
  assert.deepEqual(i.pagos.at(-1), { en: v.hora, metodo: 'tarjeta', importe: 2000, quien: 'Rosa' });
  assert.equal(i.pagado, 5000);
  assert.equal(aviso(), '20,00 € cobrados');
  assert.match(textoPanel(), /Cobrar 40,00 €/);
});

test('charging: cash when no method is pressed; nothing for a withdrawn child or a shift that may not charge', () => {
  poner('#pc-importe', { value: '60' });
  accion('camp-cobrar-ya', { id: 'k1', i: 'i1' });
  assert.equal(E.ventas[0].metodo, 'efectivo');
  assert.match(textoPanel(), /Pagado/);

  E.campamentos[0].inscritos.push(inscrito('i2', 'Bea'));
  turnoMonitor();
  assert.deepEqual(accion('camp-cobrar-ya', { id: 'k1', i: 'i2' }), { error: NO_COBRA });
  E.campamentos[0].inscritos[1].baja = true;
  assert.deepEqual(accion('camp-cobrar', { id: 'k1', i: 'i2' }), { error: 'Ese niño ya no está inscrito' });
  assert.deepEqual(accion('camp-cobrar-ya', { id: 'k1', i: 'i2' }), { error: 'Ese niño ya no está inscrito' });
  assert.equal(E.ventas.length, 1);
});
