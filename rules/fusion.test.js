import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cambiosDe, fusionarTexto, sumaAlgo, SIN_PLAZA } from './fusion.js';

// Two devices change the same stored record from the same base; the stored
// copy is then changed by A's changes and B's, in both orders.
function juntar(col, base, a, b) {
  const ca = cambiosDe(col, base, a);
  const cb = cambiosDe(col, base, b);
  const texto = JSON.stringify(base);
  const ab = fusionarTexto(col, fusionarTexto(col, texto, ca, JSON.stringify(a)), cb, JSON.stringify(b));
  const ba = fusionarTexto(col, fusionarTexto(col, texto, cb, JSON.stringify(b)), ca, JSON.stringify(a));
  return [JSON.parse(ab), JSON.parse(ba)];
}

const fam = { id: 'f1', tutor: 'Marta', tel: '600111222', bonoEntradas: 5, puntos: 0, visitas: 2, diasUsados: [], canjes: [] };

test('dos dispositivos cambian el mismo registro: cada caso da lo mismo en los dos órdenes', () => {
  const casos = [
    ['una entrada del bono en cada uno', 'familias', fam,
      { ...fam, bonoEntradas: 4, visitas: 3 }, { ...fam, bonoEntradas: 4, visitas: 3 },
      (r) => [r.bonoEntradas, r.visitas], [3, 4]],
    ['puntos de dos cobros', 'familias', fam,
      { ...fam, puntos: 5 }, { ...fam, puntos: 5 }, (r) => r.puntos, 10],
    ['el último saldo, usado en los dos: queda debiendo, no se recorta', 'familias', { ...fam, bonoEntradas: 1 },
      { ...fam, bonoEntradas: 0 }, { ...fam, bonoEntradas: 0 }, (r) => r.bonoEntradas, -1],
    ['un premio canjeado en los dos: dos canjes iguales, los puntos dos veces', 'familias', { ...fam, puntos: 60 },
      { ...fam, puntos: 10, canjes: [{ premio: 'Batido', puntos: 50, fecha: '18/12/2026', quien: '' }] },
      { ...fam, puntos: 10, canjes: [{ premio: 'Batido', puntos: 50, fecha: '18/12/2026', quien: '' }] },
      (r) => [r.puntos, r.canjes.length], [-40, 2]],
    ['un premio canjeado en los dos en una familia sin canjes todavía', 'familias', { id: 'f3', puntos: 60 },
      { id: 'f3', puntos: 10, canjes: [{ premio: 'Batido', puntos: 50 }] }, { id: 'f3', puntos: 10, canjes: [{ premio: 'Batido', puntos: 50 }] },
      (r) => [r.puntos, r.canjes.length], [-40, 2]],
    ['el teléfono en A y el tutor en B', 'familias', fam,
      { ...fam, tel: '699000000' }, { ...fam, tutor: 'Marta Ruiz' }, (r) => [r.tel, r.tutor], ['699000000', 'Marta Ruiz']],
    ['un campo nuevo que era de cero', 'familias', { id: 'f2' },
      { id: 'f2', puntos: 3 }, { id: 'f2', puntos: 4 }, (r) => r.puntos, 7],
    ['un día del bono para un niño en cada uno', 'familias', { ...fam, bonoDias: 3 },
      { ...fam, bonoDias: 2, diasUsados: ['2026-12-18:Ana'] }, { ...fam, bonoDias: 2, diasUsados: ['2026-12-18:Leo'] },
      (r) => [r.bonoDias, [...r.diasUsados].sort()], [1, ['2026-12-18:Ana', '2026-12-18:Leo']]],
    ['un campo quitado en A y otro cambiado en B', 'familias', { ...fam, nota: 'alergia' },
      fam, { ...fam, nota: 'alergia', tel: '611' }, (r) => [Object.hasOwn(r, 'nota'), r.tel], [false, '611']],
    ['el stock de un producto vendido en los dos', 'productos', { id: 'p1', nombre: 'Zumo', stock: 10 },
      { id: 'p1', nombre: 'Zumo', stock: 8 }, { id: 'p1', nombre: 'Zumo', stock: 9 }, (r) => r.stock, 7],
    ['un pago en cada uno de una fiesta', 'fiestas', { id: 'x', pagos: [{ en: 1, importe: 100 }], pagado: 100 },
      { id: 'x', pagos: [{ en: 1, importe: 100 }, { en: 2, importe: 50 }], pagado: 150 },
      { id: 'x', pagos: [{ en: 1, importe: 100 }, { en: 3, importe: 20 }], pagado: 120 },
      (r) => r.pagos.map((p) => p.en).sort(), [1, 2, 3]],
    ['un agua apuntada en cada caja a la misma estancia', 'dentro', { pulsera: 4, consumo: [] },
      { pulsera: 4, consumo: [{ nombre: 'Agua', precio: 100, cantidad: 1 }] }, { pulsera: 4, consumo: [{ nombre: 'Agua', precio: 100, cantidad: 1 }] },
      (r) => r.consumo.map((l) => [l.nombre, l.cantidad]), [['Agua', 2]]],
    ['otra agua en cada caja en la cuenta de una mesa que ya tenía una, y un café en una', 'cuentas',
      { id: 'm3', mesa: 3, lineas: [{ nombre: 'Agua', precio: 100, cantidad: 1 }] },
      { id: 'm3', mesa: 3, lineas: [{ nombre: 'Agua', precio: 100, cantidad: 2 }] },
      { id: 'm3', mesa: 3, lineas: [{ nombre: 'Agua', precio: 100, cantidad: 2 }, { nombre: 'Café', precio: 120, cantidad: 1 }] },
      (r) => r.lineas.map((l) => [l.nombre, l.cantidad]).sort(), [['Agua', 3], ['Café', 1]]],
    ['lo apuntado a una fiesta desde el café en las dos cajas', 'fiestas', { id: 'x', extras: 500 },
      { id: 'x', extras: 800 }, { id: 'x', extras: 700 }, (r) => r.extras, 1000],
  ];
  for (const [nombre, col, base, a, b, ver, esperado] of casos) {
    const [ab, ba] = juntar(col, base, a, b);
    assert.deepEqual(ver(ab), esperado, `${nombre} (A, luego B)`);
    assert.deepEqual(ver(ba), esperado, `${nombre} (B, luego A)`);
  }
});

test('el último campo cambiado en los dos decide; lo que no cambió queda como lo dejó el otro', () => {
  const [ab, ba] = juntar('familias', fam, { ...fam, tel: '611' }, { ...fam, tel: '622', tutor: 'Otra' });
  assert.deepEqual([ab.tel, ab.tutor], ['622', 'Otra']);
  assert.deepEqual([ba.tel, ba.tutor], ['611', 'Otra']);
});

const camp = (inscritos, plazas = 2) => ({ id: 'c1', nombre: 'Navidad', plazas, inscritos });
const ins = (id, pagos = []) => ({ id, nino: id, pagos, pagado: pagos.reduce((s, p) => s + p.importe, 0), asistencia: {} });

test('la última plaza del campamento en dos cajas: los dos quedan con su pago y el que llega tarde, marcado sin plaza', () => {
  const base = camp([ins('ana')]);
  const a = camp([ins('ana'), ins('leo', [{ en: 1, importe: 10000 }])]);
  const b = camp([ins('ana'), ins('eva', [{ en: 2, importe: 10000 }])]);
  const [ab, ba] = juntar('campamentos', base, a, b);
  assert.deepEqual(ab.inscritos.map((i) => [i.id, i.pagado, !!i[SIN_PLAZA]]), [['ana', 0, false], ['leo', 10000, false], ['eva', 10000, true]]);
  assert.deepEqual(ba.inscritos.map((i) => [i.id, !!i[SIN_PLAZA]]), [['ana', false], ['eva', false], ['leo', true]]);
  // With room for both, nobody is marked; a withdrawn enrolee frees a place.
  const [holgado] = juntar('campamentos', camp([ins('ana')], 3), camp([ins('ana'), ins('leo')], 3), camp([ins('ana'), ins('eva')], 3));
  assert.equal(holgado.inscritos.some((i) => i[SIN_PLAZA]), false);
});

test('un inscrito cobrado en una caja y su asistencia en otra: el pago y el día se quedan', () => {
  const base = camp([ins('ana')], 5);
  const a = camp([{ ...ins('ana', [{ en: 5, importe: 3000 }]) }], 5);
  const b = camp([{ ...ins('ana'), asistencia: { '2026-12-22': true } }], 5);
  const [ab, ba] = juntar('campamentos', base, a, b);
  for (const r of [ab, ba]) {
    assert.deepEqual([r.inscritos[0].pagos.length, r.inscritos[0].pagado, r.inscritos[0].asistencia], [1, 3000, { '2026-12-22': true }]);
  }
});

test('lo mismo enviado dos veces: un inscrito puesto no se repite; solo lo que suma lleva marca', () => {
  const base = camp([]);
  const a = camp([ins('leo')]);
  const ch = cambiosDe('campamentos', base, a);
  const una = fusionarTexto('campamentos', JSON.stringify(base), ch, '');
  assert.equal(JSON.parse(fusionarTexto('campamentos', una, ch, '')).inscritos.length, 1);
  // Two enrolees made in the same millisecond on two tills share an id: both stay.
  const otro = cambiosDe('campamentos', base, camp([{ ...ins('leo'), nino: 'Otro Leo' }]));
  assert.deepEqual(JSON.parse(fusionarTexto('campamentos', una, otro, '')).inscritos.map((i) => i.nino), ['leo', 'Otro Leo']);
  assert.equal(sumaAlgo(cambiosDe('familias', fam, { ...fam, tel: '1' })), false);
  assert.equal(sumaAlgo(cambiosDe('familias', fam, { ...fam, puntos: 1 })), true);
});

test('un texto guardado que no es un registro, o un cambio raro, no rompe nada', () => {
  assert.equal(fusionarTexto('familias', 'no es json', { tel: { v: '1' } }, '{"id":"a"}'), '{"id":"a"}');
  assert.equal(fusionarTexto('familias', '[1]', { tel: { v: '1' } }, '{"id":"a"}'), '{"id":"a"}');
  const r = JSON.parse(fusionarTexto('familias', '{"id":"a","puntos":"x"}', { __proto__: { v: 1 }, puntos: { s: 2 }, raro: 5, tel: { v: '6' } }, ''));
  assert.deepEqual(r, { id: 'a', puntos: 2, tel: '6' });
  assert.equal(Object.getPrototypeOf(r), Object.prototype);
  assert.equal(cambiosDe('familias', null, {}), null);
});
