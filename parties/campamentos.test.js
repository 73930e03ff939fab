import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  diasSemana, diasDe, activos, plazasLibres, hayHoy, pendienteDe, estadoPago, asistencia, cuentas,
  revisarCampamento, nuevoCampamento, conCambios, diaDeLista, inscritoDe, nuevoInscrito, revisarCobro,
  darDeBaja, marcarAsistencia,
} from './campamentos.js';
import { anotarPago } from './fiestas.js';

const camp = (mas = {}) => ({
  id: 'k1', nombre: 'Campamento de verano', tipo: 'campamento', inicio: '2026-07-06', fin: '2026-07-17',
  dias: [1, 2, 3, 4, 5], horario: '9:00 – 14:00', precio: 9000, plazas: 20, inscritos: [], ...mas,
});
const nino = (id, mas = {}) => ({
  id, nino: 'Niño ' + id, edad: 6, tutor: 'Tutor', tel: '600000000', alergia: '', familia: null,
  pagado: 0, pagos: [], asistencia: {}, ...mas,
});
// n children i0, i1, … all active.
const ninos = (n) => Array.from({ length: n }, (_, k) => nino('i' + k));

test('diasDe: activity days by dates and weekdays, at local noon', () => {
  const diez = ['2026-06-01', '2026-06-02', '2026-06-03', '2026-06-04', '2026-06-05',
    '2026-06-08', '2026-06-09', '2026-06-10', '2026-06-11', '2026-06-12'];
  const dosSemanas = { inicio: '2026-06-01', fin: '2026-06-12' }; // Monday to the Friday after
  const casos = [
    ['ten days, Monday to Friday', { ...dosSemanas, dias: [1, 2, 3, 4, 5] }, diez],
    ['weekend only', { ...dosSemanas, dias: [6, 7] }, ['2026-06-06', '2026-06-07']],
    ['empty list is Monday to Friday', { ...dosSemanas, dias: [] }, diez],
    ['missing list is Monday to Friday', dosSemanas, diez],
    ['unordered, repeated, numeric text', { ...dosSemanas, dias: [5, '1', 1] }, ['2026-06-01', '2026-06-05', '2026-06-08', '2026-06-12']],
    ['no entry is a weekday', { ...dosSemanas, dias: [0, 8, 'x'] }, []],
    ['reversed dates', { inicio: '2026-06-12', fin: '2026-06-01' }, []],
    ['one weekday', { inicio: '2026-06-03', fin: '2026-06-03' }, ['2026-06-03']],
    ['one Saturday with the default weekdays', { inicio: '2026-06-13', fin: '2026-06-13' }, []],
    ['spring change (29 March)', { inicio: '2026-03-27', fin: '2026-03-30', dias: [1, 2, 3, 4, 5, 6, 7] },
      ['2026-03-27', '2026-03-28', '2026-03-29', '2026-03-30']],
    ['autumn change (25 October)', { inicio: '2026-10-23', fin: '2026-10-26', dias: [6, 7, 1] },
      ['2026-10-24', '2026-10-25', '2026-10-26']],
    ['across the new year', { inicio: '2026-12-30', fin: '2027-01-02', dias: [1, 2, 3, 4, 5, 6, 7] },
      ['2026-12-30', '2026-12-31', '2027-01-01', '2027-01-02']],
    ['no end', { inicio: '2026-06-01' }, []],
    ['no start', { fin: '2026-06-12' }, []],
    ['a day that does not exist', { inicio: '2026-02-30', fin: '2026-03-06' }, []],
    ['not a date', { inicio: '1/6/2026', fin: '2026-06-12' }, []],
  ];
  for (const [nombre, c, esperado] of casos) assert.deepEqual(diasDe(c), esperado, nombre);
  assert.deepEqual(diasDe(null), []);
});

test('diasDe walks at most 400 calendar days', () => {
  const dias = diasDe({ inicio: '2026-01-01', fin: '2030-12-31', dias: [1, 2, 3, 4, 5, 6, 7] });
  assert.equal(dias.length, 400);
  assert.equal(dias.at(-1), '2027-02-04');
});

test('diasSemana gives the weekdays a card shows', () => {
  for (const [dias, esperado] of [[undefined, [1, 2, 3, 4, 5]], [[], [1, 2, 3, 4, 5]], [[7, 6, 6], [6, 7]], [[0, 9], []]]) {
    assert.deepEqual(diasSemana({ dias }), esperado, JSON.stringify(dias));
  }
});

test('places count active enrolees only', () => {
  const veinteMasDos = camp({ inscritos: [...ninos(20), nino('b1', { baja: true }), nino('b2', { baja: true })] });
  const casos = [
    // [camp, active, free]
    [veinteMasDos, 20, 0],
    [camp({ inscritos: ninos(3) }), 3, 17],
    [camp({ plazas: 2, inscritos: ninos(3) }), 3, 0], // never below 0
    [camp({ plazas: undefined, inscritos: ninos(1) }), 1, 0],
    [camp({ inscritos: undefined }), 0, 20],
  ];
  for (const [c, n, libres] of casos) {
    assert.equal(activos(c).length, n);
    assert.equal(plazasLibres(c), libres);
  }
  assert.equal(revisarCampamento(veinteMasDos), '');
  assert.equal(revisarCampamento({ ...veinteMasDos, plazas: 19 }), 'Ya hay 20 inscritos: las plazas no pueden ser menos');
});

test('revisarCampamento: the first problem, in order', () => {
  const casos = [
    [{}, ''],
    [{ nombre: '   ' }, 'Ponle un nombre'],
    [{ nombre: '', inicio: '' }, 'Ponle un nombre'],
    [{ inicio: '' }, 'Faltan las fechas'],
    [{ fin: '2026-7-17' }, 'Faltan las fechas'],
    [{ fin: '2026-02-30' }, 'Faltan las fechas'],
    [{ inicio: '2026-07-17', fin: '2026-07-06' }, 'La fecha de fin es antes que la de inicio'],
    [{ dias: [6, 7], inicio: '2026-07-06', fin: '2026-07-10' }, 'Con esos días de la semana no hay ningún día de actividad'],
    [{ dias: [0, 8] }, 'Con esos días de la semana no hay ningún día de actividad'],
    [{ plazas: 0 }, '¿Cuántas plazas hay?'],
    [{ plazas: 'veinte' }, '¿Cuántas plazas hay?'],
    [{ plazas: 2, inscritos: ninos(3) }, 'Ya hay 3 inscritos: las plazas no pueden ser menos'],
    [{ plazas: 2, inscritos: [...ninos(2), nino('b', { baja: true })] }, ''],
  ];
  for (const [mas, esperado] of casos) assert.equal(revisarCampamento(camp(mas)), esperado, JSON.stringify(mas));
});

test('a new camp with its defaults is refused when today gives no weekday', () => {
  const casos = [
    ['2026-06-13', 'Con esos días de la semana no hay ningún día de actividad'], // Saturday
    ['2026-06-14', 'Con esos días de la semana no hay ningún día de actividad'], // Sunday
    ['2026-06-15', ''], // Monday
  ];
  for (const [hoy, esperado] of casos) {
    assert.equal(revisarCampamento({ ...nuevoCampamento(hoy), nombre: 'Taller de pintura' }), esperado, hoy);
  }
  assert.equal(revisarCampamento(nuevoCampamento('2026-06-15')), 'Ponle un nombre');
  assert.deepEqual(nuevoCampamento('2026-06-15'), {
    id: null, nombre: '', tipo: 'campamento', inicio: '2026-06-15', fin: '2026-06-15', dias: [1, 2, 3, 4, 5],
    horario: '9:00 – 14:00', precio: 9000, plazas: 20, inscritos: [],
  });
});

test('what an enrolee owes and its colour state', () => {
  const casos = [
    // [price, paid, owes, state]
    [9000, 0, 9000, 'sin-senal'],
    [9000, 2000, 7000, 'senal'],
    [9000, 9000, 0, 'pagada'],
    [9000, 12000, 0, 'pagada'], // overpaid
    [0, 0, 0, 'pagada'], // a free camp
    [undefined, undefined, 0, 'pagada'],
    [9000, undefined, 9000, 'sin-senal'],
  ];
  for (const [precio, pagado, debe, estado] of casos) {
    const c = { precio };
    const i = { pagado };
    assert.equal(pendienteDe(c, i), debe, `${precio} ${pagado}`);
    assert.equal(estadoPago(c, i), estado, `${precio} ${pagado}`);
  }
});

test('cuentas leave out a withdrawn payer', () => {
  const casos = [
    // [enrolees, { cobrado, falta, total }]
    [[nino('a', { pagado: 9000 }), nino('b', { pagado: 2000 }), nino('c')], { cobrado: 11000, falta: 16000, total: 27000 }],
    [[nino('a', { pagado: 9000 }), nino('b', { pagado: 2000 }), nino('c'), nino('x', { pagado: 9000, baja: true })],
      { cobrado: 11000, falta: 16000, total: 27000 }],
    [[nino('x', { pagado: 5000, baja: true })], { cobrado: 0, falta: 0, total: 0 }],
    [[nino('a', { pagado: 10000 })], { cobrado: 10000, falta: 0, total: 9000 }], // overpaid: what was taken, nothing due
    [undefined, { cobrado: 0, falta: 0, total: 0 }],
  ];
  for (const [inscritos, esperado] of casos) assert.deepEqual(cuentas(camp({ inscritos })), esperado);
});

test('attendance of a day counts active enrolees ticked that day', () => {
  const dia = '2026-07-08';
  const c = camp({
    inscritos: [
      nino('a', { asistencia: { [dia]: true } }),
      nino('b', { asistencia: { '2026-07-07': true } }),
      nino('c', { asistencia: { [dia]: true }, baja: true }),
      nino('d', { asistencia: undefined }),
    ],
  });
  assert.deepEqual(asistencia(c, dia), { vinieron: 1, de: 3 });
  assert.deepEqual(asistencia(c, '2026-07-07'), { vinieron: 1, de: 3 });
  assert.deepEqual(asistencia(c, 'constructor'), { vinieron: 0, de: 3 });
});

test('roll call opens on the chosen, current, next or last activity day', () => {
  const c = camp(); // Monday 6 to Friday 17 July, Monday to Friday
  const casos = [
    // [chosen, today, day]
    [null, '2026-07-01', '2026-07-06'], // not started: its first day
    [null, '2026-07-08', '2026-07-08'], // running: today
    [null, '2026-07-11', '2026-07-13'], // running, on a Saturday: the next day
    [null, '2026-08-01', '2026-07-17'], // over: its last day
    ['2026-07-09', '2026-07-08', '2026-07-09'], // a chosen activity day holds
    ['2026-07-12', '2026-07-08', '2026-07-08'], // a chosen Sunday does not
    ['2026-07-20', '2026-08-01', '2026-07-17'],
  ];
  for (const [elegido, hoy, dia] of casos) assert.equal(diaDeLista(c, elegido, hoy), dia, `${elegido} ${hoy}`);
  assert.equal(diaDeLista(camp({ dias: [6, 7], fin: '2026-07-10' }), null, '2026-07-08'), null);
  assert.equal(hayHoy(c, '2026-07-08'), true);
  assert.equal(hayHoy(c, '2026-07-11'), false);
});

test('enrolees are named by identifier: withdraw the first, then charge and tick the second', () => {
  const dia = '2026-07-07';
  const c = camp({ inscritos: [nino('i1'), nino('i2'), nino('i3')] });
  assert.deepEqual(darDeBaja(c, 'i1'), { inscrito: c.inscritos[0] });
  assert.equal(c.inscritos[0].baja, true);
  // The second row is now the third child; its identifier still names i2.
  const cobro = revisarCobro(c, 'i2', 4000);
  assert.equal(cobro.inscrito, c.inscritos[1]);
  anotarPago(cobro.inscrito, { en: 1, metodo: 'efectivo', importe: cobro.importe, quien: 'Ana' });
  assert.deepEqual(marcarAsistencia(c, 'i2', dia), { presente: true });
  assert.deepEqual(c.inscritos.map((i) => [i.id, i.pagado, i.asistencia[dia] === true]),
    [['i1', 0, false], ['i2', 4000, true], ['i3', 0, false]]);
  assert.deepEqual(cuentas(c), { cobrado: 4000, falta: 14000, total: 18000 });
  assert.equal(inscritoDe(c, 'i1'), null);
  for (const r of [darDeBaja(c, 'i1'), revisarCobro(c, 'i1', 100), marcarAsistencia(c, 'i1', dia), revisarCobro(c, 'nadie', 100)]) {
    assert.deepEqual(r, { error: 'Ese niño ya no está inscrito' });
  }
});

test('ticking twice leaves no mark; only activity days take marks', () => {
  const c = camp({ inscritos: [nino('i1', { asistencia: undefined })] });
  const i = c.inscritos[0];
  assert.deepEqual(marcarAsistencia(c, 'i1', '2026-07-06'), { presente: true });
  assert.deepEqual(marcarAsistencia(c, 'i1', '2026-07-06'), { presente: false });
  assert.deepEqual(i.asistencia, {});
  for (const dia of ['2026-07-11', '2026-07-20', '__proto__']) {
    assert.deepEqual(marcarAsistencia(c, 'i1', dia), { error: 'Ese día no hay actividad' }, dia);
  }
  assert.deepEqual(i.asistencia, {});
});

test('charging an enrolee refuses nothing paid and more than owed', () => {
  const c = camp({ inscritos: [nino('i1', { pagado: 2000 }), nino('i2', { pagado: 9000 })] });
  const casos = [
    // [id, amount, result]
    ['i1', 7000, { importe: 7000 }],
    ['i1', 12.4, { importe: 12 }],
    ['i1', 7001, { error: 'Solo faltan 70,00 €' }],
    ['i1', 0, { error: 'Escribe cuánto paga' }],
    ['i1', -500, { error: 'Escribe cuánto paga' }],
    ['i1', 0.4, { error: 'Escribe cuánto paga' }],
    ['i1', 'diez', { error: 'Escribe cuánto paga' }],
    ['i2', 100, { error: 'Solo faltan 0,00 €' }],
  ];
  for (const [id, importe, esperado] of casos) {
    const r = revisarCobro(c, id, importe);
    if (esperado.error) assert.deepEqual(r, esperado, `${id} ${importe}`);
    else assert.deepEqual(r, { inscrito: inscritoDe(c, id), importe: esperado.importe }, `${id} ${importe}`);
  }
  assert.equal(c.inscritos[0].pagado, 2000, 'a check records nothing');
});

test('enrolment: checks in order, then the new enrolee', () => {
  const lleno = camp({ plazas: 1, inscritos: [nino('i1')] });
  const datos = { nino: ' Lucía ', edad: '7', tutor: ' Marta ', tel: ' 600 111 222 ', alergia: ' Frutos secos ', familia: 'f3', paga: 2000 };
  const casos = [
    // [camp, typed, error or paid now]
    [lleno, datos, { error: 'No quedan plazas' }],
    [lleno, { nino: '' }, { error: 'No quedan plazas' }],
    [camp(), { ...datos, nino: '  ' }, { error: 'Falta el nombre del niño' }],
    [camp(), { ...datos, paga: 10000 }, { error: 'El precio es 90,00 €' }],
    [camp({ precio: 0 }), { ...datos, paga: 100 }, { error: 'El precio es 0,00 €' }],
    [camp(), { ...datos, paga: 9000 }, { paga: 9000 }],
    [camp(), { ...datos, paga: 0 }, { paga: 0 }],
    [camp(), { ...datos, paga: -300 }, { paga: 0 }],
    [camp(), { ...datos, paga: NaN }, { paga: 0 }],
    [camp({ plazas: 1, inscritos: [nino('i1', { baja: true })] }), datos, { paga: 2000 }], // a withdrawal freed the place
  ];
  for (const [c, d, esperado] of casos) {
    const r = nuevoInscrito(c, d, 1000);
    if (esperado.error) assert.deepEqual(r, esperado, JSON.stringify(d));
    else assert.equal(r.paga, esperado.paga, JSON.stringify(d));
  }
  const c = camp();
  const { inscrito } = nuevoInscrito(c, datos, 1752000000000);
  assert.deepEqual(inscrito, {
    id: 'i1752000000000', nino: 'Lucía', edad: 7, tutor: 'Marta', tel: '600 111 222', alergia: 'Frutos secos',
    familia: 'f3', pagado: 0, pagos: [], asistencia: {},
  });
  assert.equal(c.inscritos.length, 0, 'the camp is not changed by the check');
  const sinFicha = nuevoInscrito(c, { nino: 'Leo', edad: 'siete', familia: '' }, 5).inscrito;
  assert.equal(sinFicha.edad, 0);
  assert.equal(sinFicha.familia, null);
  assert.equal(sinFicha.tutor, '');
});

test('a new enrolee never takes an identifier already in the camp', () => {
  const c = camp({ inscritos: [nino('i500', { baja: true }), nino('i501')] });
  assert.equal(nuevoInscrito(c, { nino: 'Leo' }, 500).inscrito.id, 'i502');
  assert.equal(nuevoInscrito(c, { nino: 'Leo' }, 499).inscrito.id, 'i499');
});

test('conCambios puts the edited fields over the live camp and keeps its enrolees', () => {
  const vivo = camp({ plazas: 3, inscritos: ninos(2) });
  const copia = JSON.parse(JSON.stringify(vivo));
  vivo.inscritos.push(nino('otro')); // enrolled on another device while editing
  vivo.inscritos[0].pagado = 3000;
  Object.assign(copia, { nombre: 'Campamento de julio', dias: [1, 3, 5], precio: 8500, plazas: 2, horario: '' });
  const antes = JSON.stringify(vivo);

  const c = conCambios(vivo, copia);
  assert.equal(JSON.stringify(vivo), antes, 'the live camp is untouched until saved');
  assert.deepEqual(
    { ...c, inscritos: c.inscritos.map((i) => [i.id, i.pagado]) },
    { ...vivo, nombre: 'Campamento de julio', dias: [1, 3, 5], precio: 8500, plazas: 2, horario: '',
      inscritos: [['i0', 3000], ['i1', 0], ['otro', 0]] },
  );
  // Checked against the enrolees of now, not those of when the editor opened.
  assert.equal(revisarCampamento(copia), '');
  assert.equal(revisarCampamento(c), 'Ya hay 3 inscritos: las plazas no pueden ser menos');

  const nuevo = conCambios(null, { ...nuevoCampamento('2026-07-06'), nombre: 'Nuevo' });
  assert.equal(nuevo.nombre, 'Nuevo');
  assert.deepEqual(nuevo.inscritos, []);
});
