import { test } from 'node:test';
import assert from 'node:assert/strict';
import { D, E } from '../data/estado.js';
import { buscarPaleta } from './paleta.js';
import './areas.test-helper.js';

const titulos = (q) => buscarPaleta(q).map((x) => x.titulo);

function conDatos(datos, f) {
  const antes = { familias: [...D.familias], dentro: E.dentro, fiestas: E.fiestas };
  D.familias.splice(0, D.familias.length, ...datos.familias);
  E.dentro = datos.dentro;
  E.fiestas = datos.fiestas ?? [];
  try { return f(); } finally {
    D.familias.splice(0, D.familias.length, ...antes.familias);
    E.dentro = antes.dentro;
    E.fiestas = antes.fiestas;
  }
}

const FAMILIAS = [
  { id: 'f1', tutor: 'Íñigo Pérez', tel: '612 345 678', ninos: [{ n: 'Lucía', edad: 5 }] },
  { id: 'f2', tutor: 'MARTA GIL', tel: '699 000 111', ninos: [{ n: 'Pau', edad: 3 }, { n: 'Nerea', edad: 6 }] },
];
const DENTRO = [{ pulsera: 7, familia: 'f1', nino: 'Lucía', entrada: Date.now() - 600000, consumo: [] }];

test('without a query: the three actions and the first eight sections', () => {
  conDatos({ familias: FAMILIAS, dentro: DENTRO }, () => {
    assert.deepEqual(titulos(''), ['Nueva entrada', 'Nueva fiesta', 'Cerrar caja',
      'Hoy', 'Mostrador', 'Entradas', 'Fiestas', 'Cafetería', 'Cocina', 'Familias', 'Caja']);
    assert.deepEqual(titulos('tu web'), ['Tu web']);
    assert.ok(titulos('ajus').includes('Ajustes'));
  });
});

test('children by number, #number or scanned code; families by phone; accents ignored', () => {
  conDatos({ familias: FAMILIAS, dentro: DENTRO }, () => {
    for (const q of ['7', '#7', 'OB7', 'ob7', 'lucia']) {
      assert.ok(titulos(q).includes('Lucía · pulsera #7'), q);
    }
    for (const q of ['612345678', '612 345', 'inigo perez', 'ÍÑIGO', 'marta gil', 'nerea']) {
      assert.equal(buscarPaleta(q).filter((x) => x.tipo === 'Familia').length, 1, q);
    }
    const nino = buscarPaleta('#7').find((x) => x.tipo === 'Niño dentro');
    assert.match(nino.sub, /^Dentro desde las \d\d:\d\d · cobrar salida$/);
    assert.deepEqual(buscarPaleta('qqqzz'), []);
  });
});

test('parties are found by name with their day, start and room', () => {
  const fiestas = [{ id: 'c1', cumple: 'Álex', dia: '2026-12-20', inicio: '17:00', fin: '19:00', sala: 'nada' }];
  conDatos({ familias: FAMILIAS, dentro: [], fiestas }, () => {
    const r = buscarPaleta('alex');
    assert.equal(r.length, 1);
    assert.equal(r[0].titulo, 'Fiesta de Álex');
    assert.equal(r[0].sub, '2026-12-20 · 17:00 · Sala borrada');
  });
});
