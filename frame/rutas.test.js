import { test } from 'node:test';
import assert from 'node:assert/strict';
import { E } from '../data/estado.js';
import { ruta, rutaVisible, SECCIONES } from './rutas.js';
import { VISTAS } from './registro.js';
import './areas.test-helper.js';

function conFragmento(hash, f) {
  const antes = globalThis.location;
  globalThis.location = { hash };
  try { return f(); } finally { globalThis.location = antes; }
}

test('the route comes from the address fragment', () => {
  const casos = [
    ['', 'hoy'],
    ['#', 'hoy'],
    ['#/', 'hoy'],
    ['#/cafeteria', 'cafeteria'],
    ['#/cafeteria/mesa/3', 'cafeteria'],
    ['#cafeteria', '#cafeteria'],
  ];
  for (const [hash, r] of casos) assert.equal(conFragmento(hash, ruta), r, hash);
  E.ajustes.inicioMostrador = true;
  try {
    assert.equal(conFragmento('', ruta), 'mostrador');
  } finally {
    delete E.ajustes.inicioMostrador;
  }
});

test('unknown routes, inherited names included, draw the start section', () => {
  for (const r of ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'nada']) {
    assert.equal(VISTAS.has(r), false, r);
    assert.equal(rutaVisible(r), 'hoy', r);
  }
  const ids = SECCIONES.map((s) => s.id);
  for (const v of VISTAS.keys()) assert.ok(ids.includes(v), `${v} is a section`);
});

test('a role sees its first section in place of one it may not see', () => {
  const antes = { equipo: E.equipo, turno: E.turno };
  E.equipo = [{ id: 'e1', nombre: 'Koldo', papel: 'cocina', pin: 'x' }, { id: 'e2', nombre: 'Ane', papel: 'monitor', pin: 'y' }];
  try {
    E.turno = 'e1';
    assert.equal(rutaVisible('caja'), 'cocina');
    assert.equal(rutaVisible('cocina'), 'cocina');
    E.turno = 'e2';
    assert.equal(rutaVisible('ajustes'), 'hoy');
    assert.equal(rutaVisible('familias'), 'familias');
  } finally {
    Object.assign(E, antes);
  }
});

test('function keys as the section table gives them', () => {
  const teclas = Object.fromEntries(SECCIONES.map((s) => [s.id, s.tecla]));
  assert.deepEqual(teclas, {
    hoy: 'F1', mostrador: 'F10', entradas: 'F2', fiestas: 'F3', cafeteria: 'F4',
    cocina: 'F9', familias: 'F5', caja: 'F6', web: 'F7', ajustes: 'F8',
  });
});
