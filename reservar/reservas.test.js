import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WEB_POR_DEFECTO, CADUCA_SIN_PAGAR, ERRORES_RESERVA, ajustesWeb, diaMas, diasReservables,
  franjaValida, reservasAbiertas, relojParque, ocupa, salaLibre, huecos, numeroReserva,
  senalReserva, revisarReserva, leerEntero,
} from './reservas.js';

const HOY = '2026-11-19';
const MIN = 60 * 1000;
// Local instant of a day and time, in the tests' zone (Europe/Madrid).
const local = (dia, hora) => new Date(`${dia}T${hora}:00`).getTime();

const PAQUETES = [
  { id: 'p1', nombre: 'Despegue', precio: 1200 },
  { id: 'peq', grupo: 'cumple', fijo: 11000, hasta: 10 },
  { id: 'gran', grupo: 'cumple', precio: 1090, desde: 11 },
  { id: 'solo', grupo: 'solo', precio: 900, desde: 1, hasta: 5 },
];
const CONF = { web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 90 }, paquetes: PAQUETES, salas: [] };
const SOLICITUD = {
  p: 'parque1', clave: 'abc',
  cumpleaneros: [{ nombre: 'Lucía', edad: '7' }],
  dia: '2026-11-21', inicio: '17:00', ninos: 12, paquete: 'p1',
  tutor: 'Marta Ruiz', tel: '600 123 456', email: 'marta@correo.es', alergias: '', notas: '',
};

test('revisarReserva refuses with the key of the first check that fails', () => {
  const casos = [
    // [what differs from a good request, change to the request, change to the configuration, key]
    ['no birthday child', { cumpleaneros: undefined }, {}, 'falta_nombre'],
    ['children are not a list', { cumpleaneros: 'Lucía' }, {}, 'falta_nombre'],
    ['only blank names', { cumpleaneros: [{ nombre: '   ', edad: 5 }, null, 'Ana'] }, {}, 'falta_nombre'],
    ['the only name is the fifth', { cumpleaneros: [{}, {}, {}, {}, { nombre: 'Leo' }] }, {}, 'falta_nombre'],
    ['no day', { dia: undefined }, {}, 'dia'],
    ['day without padding', { dia: '2026-11-1' }, {}, 'dia'],
    ['day in another format', { dia: '21/11/2026' }, {}, 'dia'],
    ['a day that does not exist', { dia: '2026-11-31' }, {}, 'dia'],
    ['30 February', { dia: '2027-02-30' }, {}, 'dia'],
    ['29 February of a common year', { dia: '2027-02-29' }, {}, 'dia'],
    ['tomorrow with lead time 2', { dia: '2026-11-20' }, {}, 'dia_fuera'],
    ['yesterday with lead time 0', { dia: '2026-11-18' }, { web: { antelacion: 0 } }, 'dia_fuera'],
    ['one day after the horizon', { dia: '2027-02-18' }, {}, 'dia_fuera'],
    ['lead time beyond the horizon', { dia: '2026-12-19' }, { web: { antelacion: 60, hasta: 7 } }, 'dia_fuera'],
    ['a start that is no slot', { inicio: '18:00' }, {}, 'hora'],
    ['a slot named by its end', { inicio: '19:00' }, {}, 'hora'],
    ['no start', { inicio: undefined }, {}, 'hora'],
    ['a slot that ends when it starts', {}, { web: { franjas: [['17:00', '17:00']] } }, 'hora'],
    ['a slot that ends before it starts', {}, { web: { franjas: [['17:00', '15:00']] } }, 'hora'],
    ['a slot whose hour is not padded', { inicio: '9:00' }, { web: { franjas: [['9:00', '11:00']] } }, 'hora'],
    ['no slots at all', {}, { web: { franjas: [] } }, 'hora'],
    ['no children', { ninos: 0 }, {}, 'ninos'],
    ['too many children', { ninos: 201 }, {}, 'ninos'],
    ['children not a number', { ninos: 'muchos' }, {}, 'ninos'],
    ['negative children', { ninos: '-3' }, {}, 'ninos'],
    ['unknown package', { paquete: 'p9' }, {}, 'tarifa'],
    ['no package', { paquete: undefined }, { paquetes: [{ nombre: 'sin id' }] }, 'tarifa'],
    ['a park without packages', {}, { paquetes: undefined }, 'tarifa'],
    ['8 digits', { tel: '600 12 345' }, {}, 'telefono'],
    ['no phone', { tel: undefined }, {}, 'telefono'],
    ['9 digits only after the 20th character', { tel: 'llámame al móvil: 600123456' }, {}, 'telefono'],
    ['e-mail without at sign', { email: 'marta.correo.es' }, {}, 'correo'],
    ['e-mail without a point after the at sign', { email: 'marta@correo' }, {}, 'correo'],
    ['e-mail ending in one character', { email: 'marta@correo.e' }, {}, 'correo'],
    ['e-mail with two at signs', { email: 'marta@@correo.es' }, {}, 'correo'],
    ['e-mail with a space', { email: 'marta ruiz@correo.es' }, {}, 'correo'],
    ['no tutor', { tutor: undefined }, {}, 'falta_tutor'],
    ['a blank tutor', { tutor: ' \t\n ' }, {}, 'falta_tutor'],
  ];
  for (const [que, cambio, conf, clave] of casos) {
    const r = revisarReserva({ ...SOLICITUD, ...cambio }, { ...CONF, ...conf, web: { ...CONF.web, ...conf.web } }, HOY);
    assert.deepEqual(r, { error: clave }, que);
    assert.equal(typeof ERRORES_RESERVA[clave], 'string', clave);
  }
});

test('revisarReserva with a slot of today that has begun', () => {
  const hoy = { web: { ...CONF.web, antelacion: 0 }, paquetes: PAQUETES };
  const casos = [
    // [start asked, park's time or none, result]
    ['17:00', undefined, 'ok'], // without the time only the day is checked
    ['17:00', '16:59', 'ok'],
    ['17:00', '17:00', 'hora'],
    ['11:00', '16:59', 'hora'],
    ['17:00', '23:10', 'hora'],
    ['17:00', 'tarde', 'ok'], // not a time: the caller gave none
  ];
  for (const [inicio, hora, esperado] of casos) {
    const r = revisarReserva({ ...SOLICITUD, dia: HOY, inicio }, hoy, HOY, hora);
    assert.equal(r.error ?? 'ok', esperado, `${inicio} at ${hora}`);
  }
  // the park's time matters on today only
  assert.ok(revisarReserva({ ...SOLICITUD, dia: '2026-11-20' }, hoy, HOY, '23:59').fiesta);
});

test('revisarReserva builds the party to store, fields in order', () => {
  const r = revisarReserva({ ...SOLICITUD, alergias: ' frutos  secos ', notas: 'Traemos\n\ntarta' }, CONF, HOY);
  assert.deepEqual(r, {
    fiesta: {
      cumpleaneros: [{ nombre: 'Lucía', edad: 7 }], cumple: 'Lucía', edad: 7,
      dia: '2026-11-21', inicio: '17:00', fin: '19:00', paquete: 'p1', ninos: 12, semi: 0, confirmados: 0,
      familia: null, tutor: 'Marta Ruiz', tel: '600 123 456', email: 'marta@correo.es',
      alergias: ['frutos secos'], notas: 'Traemos tarta', bar: '', origen: 'web', nueva: true,
      pagado: 0, pagos: [], extras: 0, tarta: 'Por decidir',
      tareas: [['Enviar invitaciones', false], ['Pedir tarta', false], ['Decoración', false]],
    },
  });
  assert.deepEqual(Object.keys(r.fiesta), ['cumpleaneros', 'cumple', 'edad', 'dia', 'inicio', 'fin', 'paquete',
    'ninos', 'semi', 'confirmados', 'familia', 'tutor', 'tel', 'email', 'alergias', 'notas', 'bar', 'origen',
    'nueva', 'pagado', 'pagos', 'extras', 'tarta', 'tareas']);
  const otra = revisarReserva(SOLICITUD, CONF, HOY).fiesta;
  otra.tareas[0][1] = true;
  assert.equal(revisarReserva(SOLICITUD, CONF, HOY).fiesta.tareas[0][1], false, 'each party gets its own task list');
});

test('revisarReserva cleans what the family typed', () => {
  const cinco = ['Ana', 'Bea', 'Carla', 'Dani', 'Eva'].map((nombre) => ({ nombre, edad: 5 }));
  const casos = [
    // [change, field, stored value]
    [{ cumpleaneros: cinco }, 'cumple', 'Ana, Bea, Carla y Dani'],
    [{ cumpleaneros: [{ nombre: 'Ana' }, { nombre: '  ' }, { nombre: 'Leo' }] }, 'cumple', 'Ana y Leo'],
    [{ cumpleaneros: [{ nombre: '  Lucía   del  Mar ', edad: 7 }] }, 'cumpleaneros', [{ nombre: 'Lucía del Mar', edad: 7 }]],
    [{ cumpleaneros: [{ nombre: 'x'.repeat(50), edad: 7 }] }, 'cumpleaneros', [{ nombre: 'x'.repeat(40), edad: 7 }]],
    [{ cumpleaneros: [{ nombre: 'Leo', edad: 25 }] }, 'edad', 18],
    [{ cumpleaneros: [{ nombre: 'Leo', edad: -2 }] }, 'edad', 0],
    [{ cumpleaneros: [{ nombre: 'Leo', edad: ' 8 años' }] }, 'edad', 8],
    [{ cumpleaneros: [{ nombre: 'Leo', edad: 'ocho' }] }, 'edad', 0],
    [{ cumpleaneros: [{ nombre: 'Leo', edad: 6.9 }] }, 'edad', 6],
    [{ cumpleaneros: [{ nombre: 'Leo' }, { nombre: 'Ana', edad: 9 }] }, 'edad', 0],
    [{ ninos: ' 15 niños' }, 'ninos', 15],
    [{ ninos: '200' }, 'ninos', 200],
    [{ tel: '+34 600 12 34 56 (casa de la abuela)' }, 'tel', '+34 600 12 34 56 (ca'],
    [{ email: ' Marta.Ruiz@Correo.ES ' }, 'email', 'marta.ruiz@correo.es'],
    [{ email: '' }, 'email', ''],
    [{ email: undefined }, 'email', ''],
    [{ tutor: '  Marta   Ruiz ' }, 'tutor', 'Marta Ruiz'],
    [{ alergias: '   ' }, 'alergias', []],
    [{ notas: undefined }, 'notas', ''],
    [{ notas: 'n'.repeat(500) }, 'notas', 'n'.repeat(400)],
    [{ cumpleaneros: [{ nombre: '🎈'.repeat(45) }] }, 'cumple', '🎈'.repeat(40)], // whole characters
  ];
  for (const [cambio, campo, esperado] of casos) {
    const r = revisarReserva({ ...SOLICITUD, ...cambio }, CONF, HOY);
    assert.deepEqual(r.fiesta?.[campo], esperado, JSON.stringify(cambio));
  }
});

test('revisarReserva: days, settings and packages', () => {
  const casos = [
    // [change to the request, configuration, field, stored value]
    [{ dia: '2027-02-17' }, CONF, 'dia', '2027-02-17'], // last day of the horizon
    [{ dia: HOY }, { ...CONF, web: { antelacion: 0 } }, 'dia', HOY],
    [{ inicio: '11:00' }, { ...CONF, web: {} }, 'fin', '13:00'], // stored settings without keys take the defaults
    [{ inicio: '10:00' }, { ...CONF, web: { franjas: [['10:00', '10:00'], ['10:00', '12:30']] } }, 'fin', '12:30'],
    [{ dia: '2026-11-20' }, { ...CONF, web: { antelacion: -5 } }, 'dia', '2026-11-20'],
    [{ paquete: 'peq', ninos: 14 }, CONF, 'paquete', 'gran'],
    [{ paquete: 'gran', ninos: 4 }, CONF, 'paquete', 'peq'],
    [{ paquete: 'solo', ninos: 9 }, CONF, 'paquete', 'solo'], // nothing of its group fits
  ];
  for (const [cambio, conf, campo, esperado] of casos) {
    const r = revisarReserva({ ...SOLICITUD, ...cambio }, conf, HOY);
    assert.deepEqual(r.fiesta?.[campo], esperado, JSON.stringify([cambio, conf.web]));
  }
  // a negative lead time would open the past: it counts as 0
  assert.deepEqual(revisarReserva({ ...SOLICITUD, dia: '2026-11-18' }, { ...CONF, web: { antelacion: -5 } }, HOY), { error: 'dia_fuera' });
  // 31 days after a day in late January, and a leap day
  assert.ok(revisarReserva({ ...SOLICITUD, dia: '2028-02-29' }, { ...CONF, web: { hasta: 365 } }, '2027-12-01').fiesta);
});

test('revisarReserva never throws on what a stranger can send', () => {
  const raros = [undefined, null, 'texto', 42, [], { cumpleaneros: [null, 7, 'x', { nombre: { a: 1 } }] },
    { ...SOLICITUD, ninos: { valueOf: null } }, { ...SOLICITUD, tel: ['6', '0'] }, { ...SOLICITUD, paquete: 'constructor' }];
  for (const s of raros) {
    const r = revisarReserva(s, CONF, HOY);
    assert.ok(r.error in ERRORES_RESERVA || r.fiesta, JSON.stringify(s));
  }
  assert.deepEqual(revisarReserva(SOLICITUD, null, HOY), { error: 'tarifa' });
  assert.deepEqual(revisarReserva(SOLICITUD, CONF, 'hoy'), { error: 'dia_fuera' });
});

test('ERRORES_RESERVA answers only its own keys', () => {
  for (const k of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) assert.equal(ERRORES_RESERVA[k], undefined, k);
  assert.equal(ERRORES_RESERVA.ocupado, 'Esa hora se acaba de llenar. Elige otra, por favor.');
});

const HECHA = local('2026-11-19', '10:00');
test('ocupa: who holds a room, and the hold of unpaid bookings', () => {
  const web = { origen: 'web', estadoWeb: 'esperando-pago', creada: HECHA };
  const casos = [
    // [party, instant, holds]
    [web, HECHA, true],
    [web, HECHA + CADUCA_SIN_PAGAR, true], // 45 minutes exactly
    [web, HECHA + CADUCA_SIN_PAGAR + 1, false],
    [web, HECHA + 46 * MIN, false],
    [{ ...web, creada: undefined }, HECHA, false],
    [{ ...web, creada: 'ayer' }, HECHA, false],
    [{ ...web, estadoWeb: 'pagada' }, HECHA + 400 * 24 * 60 * MIN, true],
    [{ origen: 'web', creada: HECHA }, HECHA + 400 * 24 * 60 * MIN, true], // web booking without online deposit
    [{ origen: 'teléfono' }, HECHA, true],
    [{ origen: 'importado', estadoWeb: 'esperando-pago' }, HECHA, true], // only web bookings expire
    [{ origen: 'teléfono', cancelada: true }, HECHA, false],
    [{ ...web, estadoWeb: 'pagada', cancelada: true }, HECHA, false],
    [null, HECHA, false],
  ];
  for (const [f, t, esperado] of casos) assert.equal(ocupa(f, t), esperado, JSON.stringify([f, t - HECHA]));
  assert.equal(CADUCA_SIN_PAGAR, 2700000);
});

const SALAS = [
  { id: 'libre' }, // no capacity: after every room below 999
  { id: 's25', capacidad: 25 },
  { id: 's12', capacidad: 12 },
  { id: 's18', capacidad: 18 },
  { id: 's18b', capacidad: 18 },
];
const DIA = '2026-11-21';
const en = (sala, inicio = '17:00', fin = '19:00', mas = {}) => ({ dia: DIA, sala, inicio, fin, ...mas });

test('salaLibre gives the smallest free room where the children fit', () => {
  const casos = [
    // [parties, children, start, end, room]
    [[], 15, '17:00', '19:00', 's18'],
    [[en('s18')], 15, '17:00', '19:00', 's18b'], // equal capacities keep the catalogue order
    [[en('s18'), en('s18b')], 15, '17:00', '19:00', 's25'],
    [[en('s18'), en('s18b'), en('s25')], 15, '17:00', '19:00', 'libre'],
    [[en('s18'), en('s18b'), en('s25'), en('libre')], 15, '17:00', '19:00', null],
    [[], 12, '17:00', '19:00', 's12'],
    [[], 30, '17:00', '19:00', 'libre'],
    [[en('s12', '15:00', '17:00')], 12, '17:00', '19:00', 's12'], // touching spans
    [[en('s12', '19:00', '21:00')], 12, '17:00', '19:00', 's12'],
    [[en('s12', '18:59', '21:00')], 12, '17:00', '19:00', 's18'],
    [[en('s12', '16:00', '17:01')], 12, '17:00', '19:00', 's18'],
    [[en('s12', '17:30', '18:00')], 12, '17:00', '19:00', 's18'], // inside the slot
    [[en('s12', '11:00', '20:00')], 12, '17:00', '19:00', 's18'], // around it
    [[{ ...en('s12'), dia: '2026-11-22' }], 12, '17:00', '19:00', 's12'],
    [[en('s12', '17:00', '19:00', { cancelada: true })], 12, '17:00', '19:00', 's12'],
    [[en('s12', '17:00', '19:00', { origen: 'web', estadoWeb: 'esperando-pago', creada: HECHA - 46 * MIN })], 12, '17:00', '19:00', 's12'],
    [[en('s12', '17:00', '19:00', { origen: 'web', estadoWeb: 'esperando-pago', creada: HECHA - 44 * MIN })], 12, '17:00', '19:00', 's18'],
    [[null, en('s12')], 12, '17:00', '19:00', 's18'],
    [[], 12, '17:00', '17:00', null], // a span of no time would never clash
    [[], 12, '19:00', '17:00', null],
    [[], 12, '', '', null],
  ];
  for (const [fiestas, ninos, inicio, fin, esperado] of casos) {
    assert.equal(salaLibre(fiestas, SALAS, DIA, inicio, fin, ninos, HECHA), esperado, JSON.stringify([fiestas, ninos, inicio, fin]));
  }
});

test('salaLibre with odd room lists', () => {
  const casos = [
    [undefined, null],
    [[], null],
    [[null, { capacidad: 10 }, { id: '', capacidad: 10 }], null], // rooms without identifier are not assigned
    [[{ id: 'a', capacidad: '20' }, { id: 'b', capacidad: 'mucha' }, { id: 'c', capacidad: 15 }], 'c'],
    [[{ id: 'a', capacidad: 10 }], null],
  ];
  for (const [salas, esperado] of casos) assert.equal(salaLibre([], salas, DIA, '17:00', '19:00', 12, HECHA), esperado, JSON.stringify(salas));
});

const FRANJAS = [['11:00', '13:00'], ['17:00', '19:00']];
test('huecos steps day by day across a month end and both summer-time changes', () => {
  const casos = [
    // [first day, last day, the days of the map]
    ['2026-03-27', '2026-04-01', ['2026-03-27', '2026-03-28', '2026-03-29', '2026-03-30', '2026-03-31', '2026-04-01']],
    ['2026-10-24', '2026-10-27', ['2026-10-24', '2026-10-25', '2026-10-26', '2026-10-27']],
    ['2026-12-31', '2027-01-01', ['2026-12-31', '2027-01-01']],
    ['2028-02-28', '2028-03-01', ['2028-02-28', '2028-02-29', '2028-03-01']],
    ['2026-11-21', '2026-11-21', ['2026-11-21']],
    ['2026-11-22', '2026-11-21', []],
    ['2026-02-30', '2026-03-02', []],
    ['', '2026-03-02', []],
  ];
  const antes = local('2026-01-01', '09:00');
  for (const [desde, hasta, dias] of casos) {
    const mapa = huecos([], [{ id: 's1' }], FRANJAS, desde, hasta, 1, antes);
    assert.deepEqual(Object.keys(mapa), dias, `${desde}…${hasta}`);
    for (const d of dias) assert.deepEqual(mapa[d], ['11:00', '17:00'], d);
  }
  assert.equal(Object.keys(huecos([], [{ id: 's1' }], FRANJAS, '2026-01-01', '2026-12-31', 1, antes)).length, 365);
});

test('huecos: full days stay with an empty list, and an expired hold frees its slot', () => {
  const salas = [{ id: 's1', capacidad: 20 }, { id: 's2', capacidad: 30 }];
  const sinPagar = { dia: DIA, sala: 's1', inicio: '17:00', fin: '19:00', origen: 'web', estadoWeb: 'esperando-pago', creada: HECHA };
  const fiestas = [
    sinPagar,
    { dia: DIA, sala: 's2', inicio: '17:00', fin: '19:00' },
    { dia: '2026-11-22', sala: 's1', inicio: '10:00', fin: '20:00' },
    { dia: '2026-11-22', sala: 's2', inicio: '10:00', fin: '20:00' },
  ];
  const casos = [
    // [instant, children, map]
    [HECHA + 45 * MIN, 10, { [DIA]: ['11:00'], '2026-11-22': [] }],
    [HECHA + 46 * MIN, 10, { [DIA]: ['11:00', '17:00'], '2026-11-22': [] }],
    [HECHA + 46 * MIN, 25, { [DIA]: ['11:00'], '2026-11-22': [] }], // only s2 fits, and s2 is taken
    [HECHA + 46 * MIN, 31, { [DIA]: [], '2026-11-22': [] }],
  ];
  for (const [t, ninos, esperado] of casos) {
    assert.deepEqual(huecos(fiestas, salas, FRANJAS, DIA, '2026-11-22', ninos, t), esperado, `${(t - HECHA) / MIN} min, ${ninos}`);
  }
  assert.deepEqual(huecos([], salas, [['11:00', '11:00'], ['12:00', '9:00'], null, ['17:00', '19:00']], DIA, DIA, 1, HECHA),
    { [DIA]: ['17:00'] }, 'slots that cannot be booked are never offered');
});

test('huecos does not offer slots that have begun on the park\'s clock', () => {
  // 29 March 2026: clocks go from 02:00 to 03:00 in Madrid; 09:30 UTC is 11:30 there.
  const dia = '2026-03-29';
  const casos = [
    // [instant, park's clock or the default, starts of that day, starts of the next day]
    [Date.UTC(2026, 2, 29, 8, 59), undefined, ['11:00', '17:00'], ['11:00', '17:00']],
    [Date.UTC(2026, 2, 29, 9, 0), undefined, ['17:00'], ['11:00', '17:00']], // 11:00 sharp has begun
    [Date.UTC(2026, 2, 29, 9, 30), undefined, ['17:00'], ['11:00', '17:00']], // 10:30 on winter time would still offer it
    [Date.UTC(2026, 2, 29, 9, 30), relojParque(Date.UTC(2026, 2, 29, 9, 30), 'Atlantic/Canary'), ['11:00', '17:00'], ['11:00', '17:00']],
    [Date.UTC(2026, 2, 29, 21, 59), undefined, [], ['11:00', '17:00']],
    [Date.UTC(2026, 2, 29, 22, 0), undefined, [], ['11:00', '17:00']], // already the 30th in Madrid: the 29th is past
    [Date.UTC(2026, 2, 29, 9, 30), null, ['11:00', '17:00'], ['11:00', '17:00']], // no clock: nothing is past
  ];
  for (const [t, reloj, hoy, manana] of casos) {
    const mapa = huecos([], [{ id: 's1' }], FRANJAS, dia, '2026-03-30', 1, t, reloj);
    assert.deepEqual(mapa, { [dia]: hoy, '2026-03-30': manana }, new Date(t).toISOString());
  }
});

test('relojParque reads the park\'s date and time around summer-time changes', () => {
  const casos = [
    // [instant, zone, clock]
    [Date.UTC(2026, 2, 29, 0, 59), undefined, { dia: '2026-03-29', hora: '01:59' }],
    [Date.UTC(2026, 2, 29, 1, 0), undefined, { dia: '2026-03-29', hora: '03:00' }],
    [Date.UTC(2026, 9, 25, 0, 30), undefined, { dia: '2026-10-25', hora: '02:30' }],
    [Date.UTC(2026, 9, 25, 1, 30), undefined, { dia: '2026-10-25', hora: '02:30' }], // the hour that repeats
    [Date.UTC(2026, 11, 31, 23, 0), undefined, { dia: '2027-01-01', hora: '00:00' }],
    [Date.UTC(2026, 11, 31, 23, 0), 'Europe/Madrid', { dia: '2027-01-01', hora: '00:00' }],
    [Date.UTC(2026, 11, 31, 23, 0), 'Atlantic/Canary', { dia: '2026-12-31', hora: '23:00' }],
    [Date.UTC(2026, 2, 29, 1, 0), 'Atlantic/Canary', { dia: '2026-03-29', hora: '02:00' }],
    [Date.UTC(2026, 5, 1, 22, 15), 'UTC', { dia: '2026-06-01', hora: '22:15' }],
  ];
  for (const [t, zona, esperado] of casos) assert.deepEqual(relojParque(t, zona), esperado, `${new Date(t).toISOString()} ${zona}`);
});

test('leerEntero reads the sign and the digits at the start', () => {
  const casos = [[' 8 años', 8], ['+8', 8], ['-3x', -3], [12.9, 12], ['1e3', 1], ['007', 7], ['ocho', NaN], ['', NaN], [null, NaN], [undefined, NaN], ['- 3', NaN]];
  for (const [v, n] of casos) assert.equal(leerEntero(v), n, String(v));
});

test('diaMas is calendar arithmetic', () => {
  const casos = [
    ['2026-11-19', 2, '2026-11-21'],
    ['2026-11-19', 90, '2027-02-17'],
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-03-29', 1, '2026-03-30'],
    ['2026-10-25', 1, '2026-10-26'],
    ['2026-01-31', 1, '2026-02-01'],
    ['2028-02-28', 1, '2028-02-29'],
    ['2027-02-28', 1, '2027-03-01'],
    ['2026-12-31', 1, '2027-01-01'],
    ['2026-03-01', -1, '2026-02-28'],
    ['2026-11-19', 0, '2026-11-19'],
    ['2026-11-19', '3', '2026-11-22'],
    ['0050-01-01', 1, '0050-01-02'], // years below 100 are not read as 19xx
    ['2026-02-30', 1, ''],
    ['2026-11-19', 'dos', ''],
    [undefined, 1, ''],
  ];
  for (const [dia, n, esperado] of casos) assert.equal(diaMas(dia, n), esperado, `${dia} + ${n}`);
});

test('web settings: defaults, copies and the open switch', () => {
  assert.ok(Object.isFrozen(WEB_POR_DEFECTO) && Object.isFrozen(WEB_POR_DEFECTO.franjas) && Object.isFrozen(WEB_POR_DEFECTO.franjas[0]));
  const casos = [
    // [stored settings, what the rules read]
    [undefined, { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 90 }],
    [{ senal: 0, antelacion: 0 }, { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 0, antelacion: 0, hasta: 90 }],
    [{ franjas: [['10:00', '12:00']], hasta: '30' }, { franjas: [['10:00', '12:00']], senal: 5000, antelacion: 2, hasta: 30 }],
    [{ franjas: 'todas', senal: 'mucho', antelacion: null, hasta: -4 }, { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 0 }],
    [{ senal: 1250.5, antelacion: 1.9 }, { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 1251, antelacion: 1, hasta: 90 }],
  ];
  for (const [web, esperado] of casos) assert.deepEqual(ajustesWeb(web), esperado, JSON.stringify(web));
  const copia = ajustesWeb();
  copia.franjas[0][0] = '09:00';
  assert.equal(WEB_POR_DEFECTO.franjas[0][0], '11:00');
  assert.deepEqual(diasReservables({ antelacion: 0, hasta: 7 }, '2026-12-28'), { desde: '2026-12-28', hasta: '2027-01-04' });
  assert.deepEqual(diasReservables(undefined, HOY), { desde: '2026-11-21', hasta: '2027-02-17' });
  for (const [canales, abiertas] of [[undefined, true], [{}, true], [{ fiestas: true }, true], [{ fiestas: false }, false], [{ fiestas: 0 }, true]]) {
    assert.equal(reservasAbiertas(canales), abiertas, JSON.stringify(canales));
  }
  for (const [f, ok] of [[['17:00', '19:00'], true], [['17:00', '17:00'], false], [['9:00', '11:00'], false], [['17:00'], false], ['17:00', false]]) {
    assert.equal(franjaValida(f), ok, JSON.stringify(f));
  }
});

test('numeroReserva', () => {
  const casos = [
    ['w7k2qabc', '2026-11-21', 'W-261121-7K2Q'],
    ['7k2qabc', '2026-11-21', 'W-261121-7K2Q'],
    ['ww7k2q', '2026-11-21', 'W-261121-W7K2'], // one leading w only
    ['wab', '2027-01-05', 'W-270105-AB'],
    ['W7k2q', '2026-11-21', 'W-261121-W7K2'],
    ['', '2026-11-21', 'W-261121-'],
  ];
  for (const [id, dia, esperado] of casos) assert.equal(numeroReserva(id, dia), esperado, id);
});

test('senalReserva: the deposit asked online', () => {
  const casos = [
    // [settings, party total, deposit charged online, deposit]
    [{ senal: 5000 }, 3000, true, 3000],
    [{ senal: 5000 }, 18000, true, 5000],
    [{ senal: 5000 }, 5000, true, 5000],
    [{ senal: 5000 }, 0, true, 5000], // no package yet
    [{ senal: 5000 }, 18000, false, 0],
    [{ senal: 0 }, 18000, true, 0],
    [{}, 18000, true, 5000],
    [undefined, undefined, true, 5000],
    // under the provider's 50-cent minimum: not asked online
    [{ senal: 49 }, 18000, true, 0],
    [{ senal: 1 }, 0, true, 0],
    [{ senal: 50 }, 18000, true, 50],
    [{ senal: 5000 }, 30, true, 0],
    [{ senal: 5000 }, 50, true, 50],
  ];
  for (const [web, total, online, esperado] of casos) assert.equal(senalReserva(web, total, online), esperado, JSON.stringify([web, total, online]));
});
