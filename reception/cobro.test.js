import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { E, D } from '../data/estado.js';
import { calcularCobro, importesVistos, cobrarCobro, textoSalida } from './cobro.js';
import { diaCorto } from './fichas.js';
import { cargar, AHORA, HOY, MIN } from './fixtura.test-helper.js';

const zumo = (cantidad = 1) => ({ nombre: 'Zumo', base: 'Zumo', precio: 250, iva: 10, cantidad });
const copia = (pulseras, familia, usarBono = true) => ({ principal: pulseras[0], familia, pulseras: new Set(pulseras), usarBono });

// A payment block that takes card and accepts any total.
const TARJETA = { puede: true, estado: () => ({ ok: true }), datos: () => ({ metodo: 'tarjeta' }) };

function cobrar(s, pago = TARJETA) {
  const mostrada = importesVistos(calcularCobro(s, HOY));
  return cobrarCobro(s, mostrada, HOY, pago);
}

const fam = (id) => D.familias.find((f) => f.id === id);
const dentro = () => E.dentro.map((p) => p.pulsera);

beforeEach(() => mock.timers.enable({ apis: ['Date'], now: AHORA }));
afterEach(() => mock.timers.reset());

describe('checkout scenarios on the family fixture', () => {
  const CASOS = [
    {
      caso: 'one child with a drink of two units',
      dentro: [[1, 'f1', 'Martina', 53, [zumo(2)]], [2, 'f3', 'Eva', 10]],
      sale: [1], familia: 'f1',
      lineas: [['Estancia Martina', 550], ['Zumo', 500]],
      total: 1050, puntos: 10 + 10, quedan: [2],
    },
    {
      caso: 'two siblings leave together',
      dentro: [[1, 'f1', 'Martina', 70], [2, 'f1', 'Pau', 66]],
      sale: [1, 2], familia: 'f1',
      lineas: [['Estancia Martina', 900], ['Estancia Pau', 900]],
      total: 1800, puntos: 10 + 18, quedan: [],
    },
    {
      caso: 'an unticked sibling stays inside with its consumption',
      dentro: [[1, 'f1', 'Martina', 70], [2, 'f1', 'Pau', 30, [zumo()]]],
      sale: [1], familia: 'f1',
      lineas: [['Estancia Martina', 900]],
      total: 900, puntos: 10 + 9, quedan: [2],
    },
    {
      caso: 'a day voucher covers both children; café is still charged',
      dentro: [[3, 'f2', 'Ana', 90, [zumo()]], [4, 'f2', 'Leo', 130]],
      sale: [3, 4], familia: 'f2',
      lineas: [['Estancia Ana (bono de días)', 0], ['Zumo', 250], ['Estancia Leo (bono de días)', 0]],
      total: 250, puntos: 2, quedan: [],
      bonos: { bonoDias: 0, diasUsados: [`${HOY}:Ana`, `${HOY}:Leo`] },
    },
    {
      caso: 'a minutes voucher runs out on the second child',
      dentro: [[5, 'f3', 'Eva', 100], [6, 'f3', 'Hugo', 100]],
      sale: [5, 6], familia: 'f3',
      // Hugo has 20 voucher minutes left and pays a stay of 80 minutes.
      lineas: [['Estancia Eva', 0], ['Estancia Hugo', 900]],
      total: 900, puntos: 5 + 9, quedan: [],
      bonos: { bonoMin: 0 },
    },
    {
      caso: 'an entry voucher makes a zero total',
      dentro: [[7, 'f4', 'Nora', 200]],
      sale: [7], familia: 'f4',
      lineas: [['Estancia Nora (bono de entradas)', 0]],
      total: 0, puntos: 0, quedan: [],
      bonos: { bonoEntradas: 2 },
    },
    {
      caso: '"Usar su bono" off charges full prices and keeps every balance',
      dentro: [[3, 'f2', 'Ana', 90], [4, 'f2', 'Leo', 30]],
      sale: [3, 4], familia: 'f2', usarBono: false,
      lineas: [['Estancia Ana', 900], ['Estancia Leo', 550]],
      total: 1450, puntos: 14, quedan: [],
      bonos: { bonoDias: 2, diasUsados: undefined },
    },
    {
      caso: '19,99 € earns 19 points, café included',
      dentro: [[1, 'f1', 'Martina', 20, [{ nombre: 'Menú', precio: 1449, iva: 10, cantidad: 1 }]]],
      sale: [1], familia: 'f1',
      lineas: [['Estancia Martina', 550], ['Menú', 1449]],
      total: 1999, puntos: 10 + 19, quedan: [],
    },
    {
      caso: '20,00 € earns 20 points',
      dentro: [[1, 'f1', 'Martina', 20, [{ nombre: 'Menú', precio: 1450, iva: 10, cantidad: 1 }]]],
      sale: [1], familia: 'f1',
      lineas: [['Estancia Martina', 550], ['Menú', 1450]],
      total: 2000, puntos: 10 + 20, quedan: [],
    },
  ];

  for (const k of CASOS) {
    test(k.caso, () => {
      cargar({ dentro: k.dentro });
      const antes = structuredClone(fam(k.familia));
      const r = cobrar(copia(k.sale, k.familia, k.usarBono ?? true));
      assert.equal(r.motivo, undefined);
      assert.deepEqual(r.c.lineas.map((l) => [l.nombre, l.precio * l.cantidad]), k.lineas);
      assert.equal(r.venta.total, k.total);
      assert.equal(r.venta.modulo, 'Entradas');
      assert.equal(r.venta.familia, k.familia);
      assert.equal(r.venta.metodo, 'tarjeta');
      assert.equal(r.venta.quien, r.c.ps.map((p) => p.nino).join(' y '));
      assert.deepEqual(E.ventas, [r.venta]);
      const f = fam(k.familia);
      assert.equal(f.puntos, k.puntos);
      assert.equal(f.visitas, antes.visitas + 1);
      assert.equal(f.ultima, '16 dic');
      for (const [campo, valor] of Object.entries(k.bonos ?? {})) assert.deepEqual(f[campo], valor, campo);
      assert.deepEqual(dentro(), k.quedan);
    });
  }

  test('the same child leaving twice on one day spends one day of the voucher', () => {
    cargar({ dentro: [[3, 'f2', 'Ana', 60]] });
    fam('f2').bonoDias = 1;
    cobrar(copia([3], 'f2'));
    assert.equal(fam('f2').bonoDias, 0);
    // Back in the afternoon; the day already paid covers her again.
    E.dentro.push({ pulsera: 3, familia: 'f2', nino: 'Ana', entrada: Date.now(), consumo: [], avisoWa: true });
    mock.timers.tick(150 * MIN);
    const r = cobrar(copia([3], 'f2'));
    assert.deepEqual(r.c.lineas.map((l) => [l.nombre, l.precio]), [['Estancia Ana (bono de días)', 0]]);
    assert.equal(fam('f2').bonoDias, 0);
    assert.deepEqual(fam('f2').diasUsados, [`${HOY}:Ana`]);
    assert.equal(fam('f2').visitas, 2);
  });

  test('a day voucher of one day shared by two children covers only the first', () => {
    cargar({ dentro: [[3, 'f2', 'Ana', 60], [4, 'f2', 'Leo', 60]] });
    fam('f2').bonoDias = 1;
    const r = cobrar(copia([3, 4], 'f2'));
    assert.deepEqual(r.c.lineas.map((l) => [l.nombre, l.precio]),
      [['Estancia Ana (bono de días)', 0], ['Estancia Leo', 550]]);
    assert.equal(fam('f2').bonoDias, 0);
    assert.deepEqual(fam('f2').diasUsados, [`${HOY}:Ana`]);
  });
});

describe('charging refuses without changing anything', () => {
  function sinCambios(fn) {
    const fams = structuredClone(D.familias);
    const antes = structuredClone(E.dentro);
    const r = fn();
    assert.deepEqual(E.ventas, []);
    assert.deepEqual(D.familias, fams);
    assert.deepEqual(E.dentro, antes);
    return r;
  }

  test('a price step passed between drawing and pressing redraws instead of charging', () => {
    cargar({ dentro: [[1, 'f1', 'Martina', 64]] });
    const s = copia([1], 'f1');
    const dibujada = calcularCobro(s, HOY);
    assert.equal(dibujada.total, 550);
    mock.timers.tick(2 * MIN);
    const r = sinCambios(() => cobrarCobro(s, importesVistos(dibujada), HOY, TARJETA));
    assert.equal(r.motivo, 'cambiado');
    assert.equal(r.c.total, 900);
    // The panel drawn again shows 9,00 €; the next press charges it.
    const r2 = cobrarCobro(s, importesVistos(r.c), HOY, TARJETA);
    assert.equal(r2.venta.total, 900);
  });

  test('the same amounts a minute later still charge, at the time of the press', () => {
    cargar({ dentro: [[1, 'f1', 'Martina', 20]] });
    const s = copia([1], 'f1');
    const dibujada = calcularCobro(s, HOY);
    mock.timers.tick(MIN);
    const r = cobrarCobro(s, importesVistos(dibujada), HOY, TARJETA);
    assert.equal(r.venta.total, 550);
  });

  const REFUSALS = [
    ['nobody ticked', () => copia([], 'f1'), TARJETA, 'nadie'],
    ['a role that may not charge', () => copia([1], 'f1'), { ...TARJETA, puede: false }, 'turno'],
    ['cash below the total', () => copia([1], 'f1'), { ...TARJETA, estado: () => ({ ok: false }) }, 'pago'],
  ];
  for (const [caso, s, pago, motivo] of REFUSALS) {
    test(caso, () => {
      cargar({ dentro: [[1, 'f1', 'Martina', 30], [2, 'f1', 'Pau', 30]] });
      const r = sinCambios(() => cobrar(s(), pago));
      assert.equal(r.motivo, motivo);
    });
  }

  test('a family removed after drawing is noticed before any sale', () => {
    cargar({ dentro: [[1, 'f1', 'Martina', 30]] });
    const s = copia([1], 'f1');
    const dibujada = calcularCobro(s, HOY);
    D.familias.splice(0, 1);
    const r = sinCambios(() => cobrarCobro(s, importesVistos(dibujada), HOY, TARJETA));
    assert.equal(r.motivo, 'cambiado');
    assert.equal(r.c.fam, null);
  });

  test('a sibling\'s number given meanwhile to another family\'s child never joins the charge', () => {
    cargar({ dentro: [[1, 'f1', 'Martina', 30], [2, 'f1', 'Pau', 30]] });
    const s = copia([1, 2], 'f1');
    const dibujada = calcularCobro(s, HOY);
    // Pau is charged on another device and number 2 goes to Eva.
    E.dentro = E.dentro.filter((p) => p.pulsera !== 2);
    E.dentro.push({ pulsera: 2, familia: 'f3', nino: 'Eva', entrada: Date.now(), consumo: [], avisoWa: true });
    const r = sinCambios(() => cobrarCobro(s, importesVistos(dibujada), HOY, TARJETA));
    assert.equal(r.motivo, 'cambiado');
    const r2 = cobrarCobro(s, importesVistos(r.c), HOY, TARJETA);
    assert.equal(r2.venta.quien, 'Martina');
    assert.deepEqual(E.dentro.map((p) => [p.pulsera, p.nino]), [[2, 'Eva']]);
  });

  test('a child whose family is gone can still leave; no family is touched', () => {
    cargar({ dentro: [[1, 'fX', 'Tomás', 30]] });
    const fams = structuredClone(D.familias);
    const r = cobrar(copia([1], 'fX'));
    assert.equal(r.venta.total, 550);
    assert.deepEqual(D.familias, fams);
    assert.deepEqual(E.dentro, []);
  });
});

test('the sale carries the mixed parts and the café lines in compact form', () => {
  cargar({ dentro: [[1, 'f1', 'Martina', 30, [zumo(2)]]] });
  const mixto = { puede: true, estado: () => ({ ok: true }), datos: () => ({ metodo: 'mixto', partes: { efectivo: 500, tarjeta: 550 } }) };
  const r = cobrar(copia([1], 'f1'), mixto);
  assert.deepEqual(r.venta.partes, { efectivo: 500, tarjeta: 550 });
  assert.deepEqual(r.venta.iva.map((x) => x.iva), [10, 21]);
  assert.deepEqual(r.venta.lineas.map((l) => [l.n, l.c, l.t]), [['Estancia Martina', 1, 550], ['Zumo', 2, 500]]);
});

test('texts of the last visit and of the paid ticket', () => {
  assert.equal(diaCorto(new Date(2026, 11, 15)), '15 dic');
  assert.equal(diaCorto(new Date(2026, 0, 3)), '3 ene');
  assert.equal(textoSalida([{ nino: 'Ana' }]), 'Ana ya ha salido');
  assert.equal(textoSalida([{ nino: 'Ana' }, { nino: 'Leo' }]), 'Ana y Leo ya han salido');
});
