import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import {
  buscarFamilias, filtrarFamilias, entradaPrevista, familiaNueva, guardarFicha, cumplesProximos, canjear,
} from './fichas.js';
import { cargar, familias, AHORA } from './fixtura.test-helper.js';
import { estaDentro } from './estancias.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  cargar();
});
afterEach(() => mock.timers.reset());

const tutores = (l) => l.map((f) => f.tutor);

describe('family search at the entry desk', () => {
  test('phones, names and children', () => {
    D.familias.push({ id: 'f5', tutor: 'Rosa Pérez', tel: '612 48 03 99', ninos: [{ n: 'Íker' }] });
    const CASOS = [
      ['612 48', ['Lucía Ferrando', 'Rosa Pérez']], // digits typed with a space, stored in other groups
      ['61248', ['Lucía Ferrando', 'Rosa Pérez']],
      ['600 123', ['Marta Ríos']],
      ['pau', ['Lucía Ferrando']], // a child's name finds its family
      ['angel nunez', ['Ángel Núñez']], // accents and ñ typed plain
      ['ÁNGEL', ['Ángel Núñez']],
      ['iker', ['Rosa Pérez']],
      ['   ', []],
      ['zzz', []],
    ];
    for (const [q, esperado] of CASOS) assert.deepEqual(tutores(buscarFamilias(q)), esperado, q);
  });

  test('only the first five matches in list order', () => {
    for (let i = 0; i < 8; i++) D.familias.push({ id: `g${i}`, tutor: `García ${i}`, tel: '', ninos: [] });
    assert.deepEqual(tutores(buscarFamilias('garcia')), ['García 0', 'García 1', 'García 2', 'García 3', 'García 4']);
  });
});

test('a family changed in place after a search is found by what it holds now', () => {
  // Searched once, so whatever is kept of the old record is in use.
  assert.deepEqual(tutores(buscarFamilias('marta')), ['Marta Ríos']);
  assert.deepEqual(tutores(filtrarFamilias('eva')), ['Marta Ríos']);
  const f = D.familias[2];
  const CAMBIOS = [
    ['the tutor', () => { f.tutor = 'Carmen Soler'; }, 'carmen', 'marta'],
    ['the phone', () => { f.tel = '655 000 111'; }, '655 000', '600123'],
    ['a child renamed in its record', () => { f.ninos[0].n = 'Olga'; }, 'olga', 'eva'],
    ['a child added', () => { f.ninos.push({ n: 'Quique' }); }, 'quique', null],
    ['the children replaced', () => { f.ninos = [{ n: 'Ruth' }]; }, 'ruth', 'hugo'],
  ];
  for (const [que, cambiar, nuevo, viejo] of CAMBIOS) {
    cambiar();
    assert.deepEqual(tutores(buscarFamilias(nuevo)), [f.tutor], que);
    assert.deepEqual(tutores(filtrarFamilias(nuevo)), [f.tutor], que);
    if (viejo) assert.deepEqual(tutores(buscarFamilias(viejo)), [], que + ': the old text');
  }
});

test('families screen: the whole key without spaces, or the tutor as typed', () => {
  const CASOS = [
    ['', ['Lucía Ferrando', 'Ángel Núñez', 'Marta Ríos', 'Pedro Gil']],
    ['rios', ['Marta Ríos']], // surname without its accent
    ['marta rios', ['Marta Ríos']], // full name with its space: tutor alone
    ['699 111 222', ['Ángel Núñez']],
    ['sofia', ['Ángel Núñez']], // a child's name
    ['nadie', []],
  ];
  for (const [q, esperado] of CASOS) assert.deepEqual(tutores(filtrarFamilias(q)), esperado, q);
});

test('the entry preview is what the entry gives: gaps filled, children inside skipped', () => {
  const f2 = D.familias[1];
  E.dentro = [
    { pulsera: 1, familia: 'f1', nino: 'Pau', entrada: 0, consumo: [] },
    { pulsera: 3, familia: 'f2', nino: 'Leo', entrada: 0, consumo: [] },
  ];
  const prevista = entradaPrevista(f2, new Set(['Sofía', 'Leo', 'Ana']));
  assert.deepEqual(prevista.map((x) => [x.nino.n, x.pulsera]), [['Ana', 2], ['Sofía', 4]]);
  assert.deepEqual(entradaPrevista(f2, new Set(['Leo'])), []);
  assert.deepEqual(entradaPrevista(null, new Set(['Ana'])), []);
});

describe('a new family from the desk', () => {
  test('empty phone becomes "—", one visit, "hoy", the child with its age', () => {
    const r = familiaNueva({ tutor: ' Carmen Vidal ', tel: '  ', nino: 'Iris', edad: '4', alergia: '' });
    assert.deepEqual(r.familia, {
      id: `f${AHORA}`, creada: AHORA, tutor: 'Carmen Vidal', tel: '—', puntos: 0, bonoMin: 0, visitas: 1,
      ultima: 'hoy', ninos: [{ n: 'Iris', edad: 4 }], autorizados: [], fotos: false,
    });
    assert.equal(familiaNueva({ tutor: 'A', nino: 'B', alergia: 'Huevo' }).familia.ninos[0].alergia, 'Huevo');
  });
  test('a missing name is refused', () => {
    for (const campos of [{ tutor: '', nino: 'Iris' }, { tutor: 'Carmen', nino: '  ' }]) {
      assert.deepEqual(familiaNueva(campos), { error: 'Faltan el nombre del tutor y el del niño' });
    }
  });
});

describe('the family form', () => {
  const base = () => ({
    tutor: 'Lucía Ferrando', tel: '612 480 315', autorizados: ' Amparo , , Vicent ',
    ninos: [{ n: 'Martina', edad: '6', alergia: 'Frutos secos', cumple: '2020-12-20' }, { n: 'Pau', edad: '3' }],
    bonoDias: '0', bonoEntradas: '0', bonoMin: '0',
  });

  test('fields are read as the form rules say', () => {
    const f = D.familias[0];
    const campos = base();
    campos.ninos[1] = { n: '', edad: '7', alergia: ' ', cumple: '' }; // cleared name keeps the child
    campos.bonoMin = '';
    campos.bonoDias = ' ';
    campos.bonoEntradas = '5';
    campos.tel = '';
    assert.deepEqual(guardarFicha(f, campos), { familia: f });
    assert.equal(f.tel, '—');
    assert.deepEqual(f.ninos, [
      { n: 'Martina', edad: 6, alergia: 'Frutos secos', cumple: '2020-12-20' },
      { n: 'Pau', edad: 7 },
    ]);
    assert.deepEqual(f.autorizados, ['Amparo', 'Vicent']);
    assert.deepEqual([f.bonoDias, f.bonoEntradas, f.bonoMin], [0, 5, 0]);
    // Not in the form: untouched.
    assert.equal(f.puntos, 10);
    assert.equal(f.visitas, 3);
  });

  test('an added child saved without a name stays "Nuevo" of age 0; a new row with no name is dropped', () => {
    const f = D.familias[0];
    f.ninos.push({ n: 'Nuevo', edad: 0 });
    const campos = base();
    campos.ninos.push({ n: '', edad: '' }, { n: '', edad: '' });
    guardarFicha(f, campos);
    assert.deepEqual(f.ninos.map((n) => [n.n, n.edad]), [['Martina', 6], ['Pau', 3], ['Nuevo', 0]]);
  });

  test('a child renamed while inside keeps the wristband, its age and its allergy', () => {
    const f = D.familias[0];
    const dentro = [
      { pulsera: 4, familia: f.id, nino: 'Martina', entrada: 1, consumo: [] },
      { pulsera: 5, familia: 'otra', nino: 'Martina', entrada: 1, consumo: [] },
    ];
    const campos = base();
    campos.ninos[0] = { ...campos.ninos[0], n: 'Martina Sofía' };
    guardarFicha(f, campos, dentro);
    assert.deepEqual(dentro.map((p) => p.nino), ['Martina Sofía', 'Martina'], 'only this family\'s child');
    assert.equal(estaDentro(f.id, 'Martina Sofía', dentro), true, 'no second wristband for the same child');
  });

  test('an empty tutor is refused and nothing changes', () => {
    const f = D.familias[0];
    const antes = structuredClone(f);
    assert.deepEqual(guardarFicha(f, { ...base(), tutor: '  ', tel: '' }), { error: 'Falta el nombre del tutor' });
    assert.deepEqual(f, antes);
  });

  test('an age or voucher count that is no plain number or out of bounds is refused and nothing changes', () => {
    const casos = [
      [{ ninos: [{ n: 'Martina', edad: '7b' }] }, 'Edad: escribe solo cifras, como 12'],
      [{ ninos: [{ n: 'Martina', edad: '1e1' }] }, 'Edad: escribe solo cifras, como 12'],
      [{ ninos: [{ n: 'Martina', edad: '100' }] }, 'Edad: escribe un número entre 0 y 99'],
      [{ bonoMin: '-30' }, 'Bono: minutos: escribe un número entre 0 y 100.000', '#ff-bono-min'],
      [{ bonoMin: '1e9' }, 'Bono: minutos: escribe solo cifras, como 12', '#ff-bono-min'],
      [{ bonoDias: 'x' }, 'Bono: días: escribe solo cifras, como 12', '#ff-bono-dias'],
      [{ bonoEntradas: '99999999999999999999999' }, 'Bono: entradas: escribe un número entre 0 y 1000', '#ff-bono-entradas'],
      [{ bonoEntradas: '2,5' }, 'Bono: entradas: escribe un número entero', '#ff-bono-entradas'],
    ];
    for (const [cambio, error, foco] of casos) {
      const f = D.familias[0];
      const antes = structuredClone(f);
      assert.deepEqual(guardarFicha(f, { ...base(), tutor: 'Otra', ...cambio }), foco ? { error, foco } : { error }, error);
      assert.deepEqual(f, antes, error);
    }
    for (const [edad, error] of [['seis', 'Edad: escribe solo cifras, como 12'], ['-1', 'Edad: escribe un número entre 0 y 99']]) {
      assert.deepEqual(familiaNueva({ tutor: 'Carmen', nino: 'Iris', edad }), { error, foco: '#nf-edad' });
    }
  });
});

describe('coming birthdays', () => {
  const con = (...cumples) => [{ id: 'f', tutor: 'T', ninos: cumples.map((c, i) => ({ n: `N${i}`, cumple: c })) }];
  const dias = (hoy, ...cumples) => cumplesProximos(hoy, con(...cumples)).map((c) => [c.nino.n, c.dias]);

  test('the next 30 days from 15 March, nearest first', () => {
    assert.deepEqual(dias('2026-03-15', '2019-04-14', '2018-03-20', '2020-03-15', '2017-03-10', '2016-04-15'),
      [['N2', 0], ['N1', 5], ['N0', 30]]);
  });
  test('across the new year and summer time', () => {
    assert.deepEqual(dias('2026-12-20', '2015-01-05'), [['N0', 16]]);
    assert.deepEqual(dias('2026-03-20', '2015-04-02'), [['N0', 13]]); // clocks go forward on 29 March
  });
  test('29 February falls on 1 March in a common year', () => {
    const r = cumplesProximos('2027-02-20', con('2016-02-29'));
    assert.equal(r[0].dias, 9);
    assert.equal(r[0].fecha.getMonth(), 2);
    assert.equal(r[0].fecha.getDate(), 1);
    assert.equal(cumplesProximos('2028-02-20', con('2016-02-29'))[0].dias, 9); // 29 Feb 2028 exists
    assert.equal(cumplesProximos('2027-03-01', con('2016-02-29'))[0].dias, 0);
  });
  test('equal days keep the family order; children without a birthday are skipped', () => {
    const fams = familias();
    fams[2].ninos[0].cumple = '2021-12-20';
    const r = cumplesProximos('2026-12-16', fams);
    assert.deepEqual(r.map((c) => [c.familia.id, c.nino.n, c.dias]), [['f1', 'Martina', 4], ['f3', 'Eva', 4]]);
  });
});

test('redeeming rewards: 310 points, rewards of 100, 300 and 600', () => {
  const f = D.familias[0];
  f.puntos = 310;
  assert.equal(canjear(f, { puntos: 600, nombre: 'Fiesta' }), false);
  assert.equal(f.puntos, 310);
  assert.equal(f.canjes, undefined);
  assert.equal(canjear(f, { puntos: 300, nombre: 'Entrada gratis' }, 'Marta', new Date(2026, 11, 5)), true);
  assert.equal(f.puntos, 10);
  assert.deepEqual(f.canjes, [{ premio: 'Entrada gratis', puntos: 300, fecha: '5/12/2026', quien: 'Marta' }]);
  assert.equal(canjear(f, { puntos: 100, nombre: 'Zumo' }), false);
});
