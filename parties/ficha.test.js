import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cargarParque, fiesta, poner, panel, aviso, panelAbierto } from './pantalla.test-helper.js';

const { E, D, CAT } = await cargarParque();
const { ponerModo } = await import('../data/estado.js');
const ficha = await import('./ficha.js');
const { abrirNuevaFiesta, abrirFichaFiesta, cambioFicha, guardarFiesta, revisarFicha, senalDe } = ficha;
const { anotarPago } = await import('./fiestas.js');
const { clon } = await import('../data/estado.js');
const { euros } = await import('../rules/tarifas.js');

// Typing into the form as the page's input handler would.
const teclear = (clave, value) => cambioFicha({ dataset: { ficha: clave }, value });

beforeEach(async () => { await cargarParque({ fiestas: [fiesta()] }); ponerModo(null); });

test('a new form: one child of 6, 17:00–19:00, first room, 12 guests, group package for 12, 50 by card', () => {
  // The first package is grouped so the default follows the group.
  CAT.paquetes.unshift(CAT.paquetes.splice(1, 1)[0]);
  abrirNuevaFiesta();
  const F = ficha.FICHA;
  assert.deepEqual(
    [F.cumpleaneros, F.inicio, F.fin, F.sala, F.ninos, F.paquete, F.senal, F.metodo, F.dia],
    [[{ nombre: '', edad: 6 }], '17:00', '19:00', 's1', 12, 'p5', '50', 'tarjeta', '2026-12-16'],
  );
  assert.match(panel(), /Nueva fiesta/);
  assert.match(panel(), /data-ficha="c0:nombre"/);
});

test('typing: children switch the group package; counts stay as typed and a refused one counts 0 in the total', () => {
  poner('#ficha-tarifas');
  poner('#ficha-total');
  abrirNuevaFiesta();
  teclear('ninos', '5');
  assert.equal(ficha.FICHA.paquete, 'p1', 'a package without a group stays');
  ficha.FICHA.paquete = 'p4';
  teclear('ninos', '20');
  assert.equal(ficha.FICHA.paquete, 'p5');
  assert.match(document.querySelector('#ficha-tarifas').innerHTML, /data-p="p5" aria-pressed="true"/);
  assert.equal(document.querySelector('#ficha-total').textContent, '218,00 €');
  for (const v of ['abc', '-3', '7.9', '', '1e9']) {
    teclear('semi', v);
    assert.equal(ficha.FICHA.semi, v);
    assert.equal(document.querySelector('#ficha-total').textContent, '218,00 €', v);
  }
  teclear('ninos', '1e9');
  assert.equal(document.querySelector('#ficha-total').textContent, euros(ficha.totalFicha()));
  assert.ok(ficha.totalFicha() < 100000, 'a refused count never prices the party at millions');
  teclear('c0:edad', 'x');
  assert.equal(ficha.FICHA.cumpleaneros[0].edad, 'x');
  teclear('__proto__', 'x');
  assert.equal(Object.prototype.x, undefined);
});

test('the checks come in order with their toasts', () => {
  const salas = CAT.salas;
  const base = { cumpleaneros: [{ nombre: 'Ana', edad: 5 }], dia: '2026-12-20', inicio: '17:00', fin: '19:00', sala: 's1', ninos: 12 };
  const casos = [
    [{ cumpleaneros: [{ nombre: '  ', edad: 3 }], dia: '' }, salas, 'Falta el nombre del cumpleañero'],
    [{ dia: '', fin: '10:00' }, salas, 'Falta el día'],
    [{ inicio: '19:00', fin: '19:00', ninos: 0 }, salas, 'La hora de fin tiene que ser después del inicio'],
    [{ ninos: 0 }, [], 'Primero apunta una sala en Ajustes → Salas y paquetes'],
    [{ ninos: 0 }, salas, '¿Cuántos niños vienen?'],
    [{ ninos: '' }, salas, '¿Cuántos niños vienen?'],
    [{ ninos: '1e9' }, salas, 'Niños: escribe solo cifras, como 12'], // would price the party at millions
    [{ ninos: 201 }, salas, 'Niños: escribe un número entre 0 y 200'],
    [{ ninos: '99999999999999999999999' }, salas, 'Niños: escribe un número entre 0 y 200'],
    [{ ninos: '2,5' }, salas, 'Niños: escribe un número entero'],
    [{ semi: 5000 }, salas, 'Media tarifa: escribe un número entre 0 y 200'],
    [{ semi: '1e3' }, salas, 'Media tarifa: escribe solo cifras, como 12'],
    [{ confirmados: '-1' }, salas, 'Confirmados: escribe un número entre 0 y 200'],
    [{ cumpleaneros: [{ nombre: 'Ana', edad: '1e2' }] }, salas, 'Edad: escribe solo cifras, como 12'],
    [{ cumpleaneros: [{ nombre: 'Ana', edad: 150 }] }, salas, 'Edad: escribe un número entre 0 y 99'],
  ];
  for (const [cambio, conSalas, error] of casos) {
    assert.equal(revisarFicha({ ...base, ...cambio }, [], conSalas).error, error);
  }
});

test('room clashes are strict overlaps on the same day and room', () => {
  const otra = fiesta({ id: 'c1', cumple: 'Lucía', sala: 's1', dia: '2026-12-16', inicio: '17:00', fin: '19:00' });
  const choca = 'Esa sala ya tiene la fiesta de Lucía de 17:00 a 19:00';
  const casos = [
    [{ inicio: '18:00', fin: '20:00' }, choca],
    [{ inicio: '16:30', fin: '17:30' }, choca],
    [{ inicio: '17:30', fin: '18:30' }, choca],
    [{ inicio: '19:00', fin: '21:00' }, undefined],
    [{ inicio: '15:00', fin: '17:00' }, undefined],
    [{ inicio: '18:00', fin: '20:00', sala: 's2' }, undefined],
    [{ inicio: '18:00', fin: '20:00', dia: '2026-12-17' }, undefined],
    [{ inicio: '17:00', fin: '19:00', id: 'c1' }, undefined], // the party itself, being edited
  ];
  for (const [cambio, error] of casos) {
    const F = { id: null, cumpleaneros: [{ nombre: 'Ana' }], dia: '2026-12-16', sala: 's1', ninos: 10, ...cambio };
    assert.equal(revisarFicha(F, [otra], CAT.salas).error, error, JSON.stringify(cambio));
  }
});

test('the party data: dropped blank children, both names, allergies split, confirmed capped', () => {
  const F = {
    cumpleaneros: [{ nombre: ' Ana ', edad: 5 }, { nombre: ' ', edad: 9 }, { nombre: 'Leo', edad: 3 }],
    dia: '2026-12-20', inicio: '11:00', fin: '13:00', sala: 's2', paquete: 'p1', ninos: 10, semi: 2, confirmados: 14,
    tel: ' 600 ', bar: '  zumos  ', notas: ' nada ', alergias: 'gluten · huevo\nfrutos secos\n',
  };
  const { datos } = revisarFicha(F, [], CAT.salas);
  assert.deepEqual(datos.cumpleaneros, [{ nombre: 'Ana', edad: 5 }, { nombre: 'Leo', edad: 3 }]);
  assert.equal(datos.cumple, 'Ana y Leo');
  assert.equal(datos.edad, 5);
  assert.equal(datos.confirmados, 10);
  assert.deepEqual(datos.alergias, ['gluten', 'huevo', 'frutos secos']);
  assert.deepEqual([datos.tel, datos.bar, datos.notas], ['600', 'zumos', 'nada']);
});

test('deposit: an empty or zero deposit records no sale; 50 in cash records a sale and a payment', () => {
  const casos = [
    ['', null], ['0', null],
    ['50', { total: 5000, metodo: 'efectivo' }],
    ['12,5', { total: 1250, metodo: 'efectivo' }],
    ['500', { total: 50000, metodo: 'efectivo' }], // more than the party costs is accepted
  ];
  for (const [senal, venta] of casos) {
    E.fiestas = [];
    E.ventas = [];
    abrirNuevaFiesta();
    teclear('c0:nombre', 'Hugo');
    teclear('senal', senal);
    teclear('metodo', 'efectivo');
    guardarFiesta();
    assert.equal(E.fiestas.length, 1, senal);
    const f = E.fiestas[0];
    assert.equal(aviso(), 'Fiesta de Hugo guardada');
    assert.equal(ficha.FICHA, null);
    assert.equal(panelAbierto(), false);
    if (!venta) {
      assert.deepEqual([E.ventas.length, f.pagado, f.pagos], [0, 0, []], senal);
      continue;
    }
    const [v] = E.ventas;
    assert.deepEqual(
      { total: v.total, metodo: v.metodo, modulo: v.modulo, quien: v.quien, iva: v.iva, lineas: v.lineas },
      { ...venta, modulo: 'Fiestas', quien: 'Señal Hugo', iva: undefined, lineas: undefined },
    );
    assert.deepEqual(f.pagos, [{ en: v.hora, metodo: 'efectivo', importe: venta.total, quien: 'Rosa', nota: 'Señal' }]);
    assert.equal(f.pagado, venta.total);
  }
  const f = E.fiestas[0];
  assert.deepEqual(
    [f.id.startsWith('c'), f.familia, f.tutor, f.origen, f.tarta, f.extras, f.tareas.map((t) => t[1])],
    [true, null, 'Sin datos', 'teléfono', 'Por decidir', 0, [false, false, false]],
  );
  assert.deepEqual(senalDe({ senal: '1.234,50' }), { valor: 123450 });
});

test('deposit: a text that is no amount, a negative or a huge one is refused and nothing is recorded', () => {
  for (const [senal, error] of [
    ['letras', 'Señal: escribe solo cifras y la coma, como 12,50'],
    ['1e9', 'Señal: escribe solo cifras y la coma, como 12,50'],
    ['-5', 'Señal: escribe un importe entre 0,00 € y 100.000,00 €'],
    ['100.000,01', 'Señal: escribe un importe entre 0,00 € y 100.000,00 €'],
    ['99999999999999', 'Señal: escribe un importe entre 0,00 € y 100.000,00 €'],
  ]) {
    E.fiestas = [];
    E.ventas = [];
    abrirNuevaFiesta();
    teclear('c0:nombre', 'Hugo');
    teclear('senal', senal);
    guardarFiesta();
    assert.equal(aviso(), error, senal);
    assert.deepEqual([E.fiestas.length, E.ventas.length], [0, 0], senal);
    assert.notEqual(ficha.FICHA, null, 'the form stays open with what was typed');
  }
});

test('a refused form keeps the working copy and saves nothing', () => {
  abrirNuevaFiesta();
  teclear('c0:nombre', 'Ana');
  teclear('inicio', '18:00');
  teclear('fin', '20:00');
  guardarFiesta();
  assert.equal(aviso(), 'Esa sala ya tiene la fiesta de Lucía de 17:00 a 19:00');
  assert.equal(E.fiestas.length, 1);
  assert.equal(ficha.FICHA.cumpleaneros[0].nombre, 'Ana');
});

test('a role that may not charge is told why a deposit cannot be taken', () => {
  E.equipo = [{ id: 'e1', nombre: 'Dueña', papel: 'duena' }, { id: 'e2', nombre: 'Pablo', papel: 'monitor' }];
  E.turno = 'e2';
  abrirNuevaFiesta();
  teclear('c0:nombre', 'Eva');
  teclear('inicio', '10:00');
  teclear('fin', '12:00');
  guardarFiesta();
  assert.equal(aviso(), 'Tu turno no cobra la señal: déjala vacía o avisa a caja');
  assert.deepEqual([E.fiestas.length, E.ventas.length], [1, 0]);
  teclear('senal', '');
  guardarFiesta();
  assert.deepEqual([E.fiestas.length, E.ventas.length], [2, 0]);
});

test('editing writes onto the live record: payments, tasks and other fields stay', () => {
  E.fiestas = [fiesta({ origen: 'web', numero: 'W-261216-AB12', extras: 1200, tarta: 'Chocolate', semi: undefined })];
  anotarPago(E.fiestas[0], { en: 1, metodo: 'online', importe: 5000, quien: 'Reserva web', nota: 'Señal' });
  abrirFichaFiesta('c1');
  assert.match(panel(), /Editar la fiesta/);
  assert.doesNotMatch(panel(), /Señal \(pago a cuenta\)/);
  assert.equal(ficha.FICHA.semi, 0);
  teclear('ninos', '15');
  teclear('c0:nombre', 'Lucía María');
  teclear('tutor', '  ');
  // Meanwhile the sync replaces the list and a payment link is paid.
  E.fiestas = clon(E.fiestas);
  anotarPago(E.fiestas[0], { en: 2, metodo: 'online', importe: 3000 });
  guardarFiesta();
  const f = E.fiestas[0];
  assert.equal(aviso(), 'Fiesta guardada');
  assert.deepEqual([f.ninos, f.cumple, f.tutor], [15, 'Lucía María', 'María José López']);
  assert.deepEqual(f.pagos.map((p) => p.importe), [5000, 3000]);
  assert.deepEqual([f.pagado, f.extras, f.tarta, f.origen, f.numero], [8000, 1200, 'Chocolate', 'web', 'W-261216-AB12']);
  assert.deepEqual(f.tareas, [['Enviar invitaciones', false], ['Pedir tarta', true]]);
  assert.equal(E.ventas.length, 0);
  assert.match(panel(), /Lucía María/, 'the party panel opens again');
});

test('editing an older party without a list of birthday children', () => {
  E.fiestas = [fiesta({ cumpleaneros: undefined, cumple: 'Marta', edad: 5 })];
  abrirFichaFiesta('c1');
  assert.deepEqual(ficha.FICHA.cumpleaneros, [{ nombre: 'Marta', edad: 5 }]);
  guardarFiesta();
  assert.deepEqual([E.fiestas[0].cumple, E.fiestas[0].cumpleaneros], ['Marta', [{ nombre: 'Marta', edad: 5 }]]);
});

test('a party whose room was deleted shows no room chosen and is not saved until one is picked', () => {
  E.fiestas[0].sala = 'borrada';
  abrirFichaFiesta('c1');
  assert.match(panel(), /<select data-ficha="sala"><option value="" selected><\/option><option value="s1">/);
  assert.doesNotMatch(panel(), /value="s1" selected/);
  guardarFiesta();
  assert.equal(aviso(), 'Primero apunta una sala en Ajustes → Salas y paquetes');
  assert.equal(E.fiestas[0].sala, 'borrada', 'nothing saved');
  teclear('sala', 's2');
  guardarFiesta();
  assert.equal(E.fiestas[0].sala, 's2');
});

test('editing a party that was deleted meanwhile says so and keeps the form', () => {
  abrirFichaFiesta('c1');
  teclear('c0:nombre', 'Lucía María');
  E.fiestas = [];
  guardarFiesta();
  assert.equal(aviso(), 'Esa fiesta ya no existe.');
  assert.deepEqual([E.fiestas.length, ficha.FICHA.cumpleaneros[0].nombre], [0, 'Lucía María']);
});

test('editing a party of a linked family shows its tutor and keeps the link', () => {
  D.familias.push({ id: 'fx', tutor: 'Ángel Núñez', tel: '699', ninos: [] });
  E.fiestas = [fiesta({ familia: 'fx', tutor: 'viejo' })];
  abrirFichaFiesta('c1');
  assert.equal(ficha.FICHA.tutor, 'Ángel Núñez');
  teclear('tutor', 'Otra');
  guardarFiesta();
  assert.deepEqual([E.fiestas[0].familia, E.fiestas[0].tutor], ['fx', 'viejo']);
  D.familias.pop();
});

test('the form escapes what was typed, attributes included', () => {
  E.fiestas = [fiesta({ cumpleaneros: [{ nombre: '"><img src=x onerror=alert(1)>', edad: 4 }], tutor: "a'b" })];
  abrirFichaFiesta('c1');
  assert.doesNotMatch(panel(), /<img/);
  assert.match(panel(), /value="&quot;&gt;&lt;img/);
});
