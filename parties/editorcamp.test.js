import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarCamps, camp, inscrito, dia, hoyISO, panel, aviso, poner, textoPanel } from './camp.test-helper.js';

const { E } = await cargarCamps();
const { ACCIONES } = await import('../frame/acciones.js');
const editor = await import('./editorcamp.js');

const accion = (nombre, datos = {}) => ACCIONES.get(nombre)(datos);
const valor = (id) => new RegExp(`id="${id}" value="([^"]*)"`).exec(panel())?.[1];
const pulsados = (nombre, clave) => [...panel().matchAll(new RegExp(`data-accion="${nombre}" data-${clave}="(\\w+)" aria-pressed="true"`, 'g'))].map((m) => m[1]);

// The editor's fields as typed.
function escribir(campos) {
  const todos = { nombre: '', inicio: '', fin: '', horario: '', precio: '', plazas: '', ...campos };
  for (const [k, v] of Object.entries(todos)) poner('#cp-' + k, { value: v });
}

// A Monday to Friday fortnight that starts on the Monday after the page's day.
const lunes = () => {
  let n = 1;
  while (new Date(dia(n) + 'T12:00').getDay() !== 1) n++;
  return n;
};

beforeEach(async () => {
  await cargarCamps([camp({ precio: 4550, inscritos: [inscrito('i1', 'Lucía'), inscrito('i2', 'Pau')] })]);
});

test('a new camp opens with its defaults; an existing one with its own values', () => {
  accion('camp-nuevo');
  assert.match(textoPanel(), /^Nuevo campamento o taller/);
  assert.deepEqual(
    ['cp-nombre', 'cp-inicio', 'cp-fin', 'cp-horario', 'cp-precio', 'cp-plazas'].map(valor),
    ['', hoyISO, hoyISO, '9:00 – 14:00', '90', '20'],
  );
  assert.deepEqual(pulsados('camp-tipo', 't'), ['campamento']);
  assert.deepEqual(pulsados('camp-dia', 'd'), ['1', '2', '3', '4', '5']);
  assert.match(panel(), /placeholder="Ej\.: Campamento de Navidad"/);
  assert.doesNotMatch(panel(), /Volver/);
  assert.equal(editor.CAMP.id, null);

  accion('camp-editar', { id: 'k1' });
  assert.match(textoPanel(), /^Editar/);
  assert.equal(valor('cp-precio'), '45,50');
  assert.deepEqual(pulsados('camp-dia', 'd'), ['1', '2', '3', '4', '5', '6', '7']);
  assert.match(panel(), /data-accion="camp" data-id="k1">Volver/);
  // A stored empty list means Monday to Friday, and shows so.
  E.campamentos[0].dias = [];
  accion('camp-editar', { id: 'k1' });
  assert.deepEqual(pulsados('camp-dia', 'd'), ['1', '2', '3', '4', '5']);
  assert.deepEqual(accion('camp-editar', { id: 'nadie' }), { error: 'Ese campamento ya no existe.' });
});

test('prices in the field: whole euros without ",00"', () => {
  for (const [c, t] of [[9000, '90'], [4550, '45,50'], [4505, '45,05'], [0, '0'], [123456, '1234,56']]) {
    assert.equal(editor.precioEscrito(c), t, String(c));
  }
});

test('a new camp saved: type and weekdays from the buttons, texts read at saving', () => {
  accion('camp-nuevo');
  accion('camp-tipo', { t: 'taller' });
  accion('camp-dia', { d: '6' });
  accion('camp-dia', { d: '1' });
  accion('camp-dia', { d: '8' }); // no weekday: ignored
  escribir({ nombre: '  Taller de cómic ', inicio: dia(1), fin: dia(14), horario: ' 17:00 – 18:30 ', precio: '45,5', plazas: '12' });
  accion('camp-guardar');
  const c = E.campamentos.at(-1);
  assert.match(c.id, /^k\d+$/);
  assert.deepEqual(
    { ...c, id: null },
    { id: null, nombre: 'Taller de cómic', tipo: 'taller', inicio: dia(1), fin: dia(14), dias: [2, 3, 4, 5, 6], horario: '17:00 – 18:30', precio: 4550, plazas: 12, inscritos: [] },
  );
  assert.equal(editor.CAMP, null);
  assert.equal(aviso(), 'Guardado');
  assert.match(textoPanel(), /^Taller de cómic Taller ·/, 'the camp panel opens');
});

test('price and places as typed: an empty price is free; what is no plain number or out of bounds is refused, the camps unchanged', () => {
  const casos = [
    // [price typed, places typed, stored price and places, or the refusal]
    ['', '5', [0, 5]],
    ['1.234,50', '7', [123450, 7]],
    ['10.000,00', '500', [1_000_000, 500]],
    ['-20', '5', 'Precio: escribe un importe entre 0,00 € y 10.000,00 €'],
    ['mucho', '5', 'Precio: escribe solo cifras y la coma, como 12,50'],
    ['99999999999999', '5', 'Precio: escribe un importe entre 0,00 € y 10.000,00 €'],
    ['1e3', '5', 'Precio: escribe solo cifras y la coma, como 12,50'],
    ['90', 'veinte', 'Plazas: escribe solo cifras, como 12'],
    ['90', '-3', 'Plazas: escribe un número entre 0 y 500'],
    ['90', '1e9', 'Plazas: escribe solo cifras, como 12'],
    ['90', '501', 'Plazas: escribe un número entre 0 y 500'],
    ['90', '2,5', 'Plazas: escribe un número entero'],
    ['90', '', '¿Cuántas plazas hay?'],
  ];
  for (const [precio, plazas, esperado] of casos) {
    const antes = JSON.stringify(E.campamentos);
    accion('camp-nuevo');
    escribir({ nombre: 'Campus', inicio: dia(1), fin: dia(14), precio, plazas });
    const r = accion('camp-guardar');
    if (typeof esperado === 'string') {
      assert.equal(r?.error, esperado, `${precio} / ${plazas}`);
      assert.equal(JSON.stringify(E.campamentos), antes, `${precio} / ${plazas}: nothing stored`);
    } else {
      assert.deepEqual([E.campamentos.at(-1).precio, E.campamentos.at(-1).plazas], esperado, `${precio} / ${plazas}`);
    }
  }
});

test('refusals: the first problem is told and nothing is saved', () => {
  const bien = { nombre: 'Campus', inicio: dia(lunes()), fin: dia(lunes() + 11), precio: '90', plazas: '20' };
  const sabado = dia(lunes() + 5);
  const casos = [
    ['blank name', { ...bien, nombre: '   ' }, [], 'Ponle un nombre'],
    ['no dates', { ...bien, inicio: '' }, [], 'Faltan las fechas'],
    ['end before start', { ...bien, inicio: bien.fin, fin: bien.inicio }, [], 'La fecha de fin es antes que la de inicio'],
    ['a Saturday with Monday to Friday', { ...bien, inicio: sabado, fin: sabado }, [], 'Con esos días de la semana no hay ningún día de actividad'],
    // Every weekday button off: not the stored "Monday to Friday" default.
    ['no weekday chosen', bien, ['1', '2', '3', '4', '5'], 'Con esos días de la semana no hay ningún día de actividad'],
    ['no places', { ...bien, plazas: '0' }, [], '¿Cuántas plazas hay?'],
  ];
  for (const [nombre, campos, quitar, error] of casos) {
    accion('camp-nuevo');
    for (const d of quitar) accion('camp-dia', { d });
    escribir(campos);
    assert.deepEqual(accion('camp-guardar'), { error }, nombre);
    assert.equal(E.campamentos.length, 1, nombre);
    assert.notEqual(editor.CAMP, null, 'the editor stays open: ' + nombre);
  }
  // One day pressed again after turning them all off saves.
  accion('camp-nuevo');
  for (const d of ['1', '2', '3', '4', '5', '3']) accion('camp-dia', { d });
  escribir(bien);
  accion('camp-guardar');
  assert.deepEqual(E.campamentos.at(-1).dias, [3]);
});

test('editing writes only the edited fields onto the live camp: enrolments made meanwhile stay', () => {
  accion('camp-editar', { id: 'k1' });
  // Meanwhile another device enrols a child and takes a payment; the sync
  // replaces the whole list with new records.
  const remoto = structuredClone(E.campamentos[0]);
  remoto.inscritos.push(inscrito('i3', 'Bea', { pagado: 2000 }));
  remoto.inscritos[0].asistencia = { [hoyISO]: true };
  remoto.nota = 'de otro equipo';
  E.campamentos = [remoto];

  accion('camp-tipo', { t: 'taller' });
  escribir({ nombre: 'Campamento de Navidad', inicio: dia(-3), fin: dia(10), horario: '9:00 – 13:00', precio: '95', plazas: '3' });
  accion('camp-guardar');
  const [c] = E.campamentos;
  assert.deepEqual([c.tipo, c.horario, c.precio, c.plazas], ['taller', '9:00 – 13:00', 9500, 3]);
  assert.deepEqual(c.inscritos.map((i) => i.nino), ['Lucía', 'Pau', 'Bea']);
  assert.deepEqual(c.inscritos[0].asistencia, { [hoyISO]: true });
  assert.equal(c.nota, 'de otro equipo');
  assert.equal(aviso(), 'Guardado');
});

test('places are checked against the live enrolees, not those of the opening', () => {
  accion('camp-editar', { id: 'k1' });
  E.campamentos[0].inscritos.push(inscrito('i3', 'Bea'));
  escribir({ nombre: 'Campamento de Navidad', inicio: dia(-3), fin: dia(10), precio: '90', plazas: '2' });
  assert.deepEqual(accion('camp-guardar'), { error: 'Ya hay 3 inscritos: las plazas no pueden ser menos' });
  assert.equal(E.campamentos[0].plazas, 20);
});

test('a camp gone from the list while being edited is not saved as another', () => {
  accion('camp-editar', { id: 'k1' });
  E.campamentos = [];
  escribir({ nombre: 'Campamento de Navidad', inicio: dia(-3), fin: dia(10), precio: '90', plazas: '20' });
  assert.deepEqual(accion('camp-guardar'), { error: 'Ese campamento ya no existe.' });
  assert.deepEqual(E.campamentos, []);
});
