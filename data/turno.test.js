import { test } from 'node:test';
import assert from 'node:assert/strict';
import { D, E } from './estado.js';
import { turno, papel, puedeCobrar, nombreTurno } from './turno.js';
import { puedeVer } from '../rules/negocio.js';

const EQUIPO = [
  { id: 'e1', nombre: 'Marta', papel: 'duena', pin: 'x' },
  { id: 'e2', nombre: 'Iván', papel: 'caja', pin: 'y' },
  { id: 'e3', nombre: 'Sara', papel: 'monitor', pin: 'z' },
  { id: 'e4', nombre: 'Luis', papel: 'cocina', pin: 'w' },
  { id: 'e5', nombre: 'Raro', papel: 'constructor', pin: 'v' },
  { id: 'e6', nombre: 'Sin papel', pin: 'u' },
  { id: 'e7', nombre: 'Vacío', papel: '', pin: 't' },
  { id: 'e8', nombre: 'Nulo', papel: null, pin: 's' },
];

test('shift lookups with and without staff', () => {
  const casos = [
    // [staff, shift, holder, member id, role, may charge, name]
    [[], null, 'Marta', null, 'duena', true, 'Marta'],
    [[], 'e2', 'Marta', null, 'duena', true, 'Marta'],
    [[], null, undefined, null, 'duena', true, ''],
    [EQUIPO, null, 'Marta', null, null, true, ''],
    [EQUIPO, 'e1', 'Marta', 'e1', 'duena', true, 'Marta'],
    [EQUIPO, 'e2', 'Marta', 'e2', 'caja', true, 'Iván'],
    [EQUIPO, 'e3', 'Marta', 'e3', 'monitor', false, 'Sara'],
    [EQUIPO, 'e4', 'Marta', 'e4', 'cocina', false, 'Luis'],
    // removed on another device: as if nobody were on shift
    [EQUIPO, 'e9', 'Marta', null, null, true, ''],
    // a role name that is no known role grants nothing
    [EQUIPO, 'e5', 'Marta', 'e5', 'constructor', false, 'Raro'],
    // a member saved without a role (or with an empty one) is no owner
    [EQUIPO, 'e6', 'Marta', 'e6', '', false, 'Sin papel'],
    [EQUIPO, 'e7', 'Marta', 'e7', '', false, 'Vacío'],
    [EQUIPO, 'e8', 'Marta', 'e8', '', false, 'Nulo'],
  ];
  const antes = D.parque.persona;
  for (const [equipo, enTurno, holder, id, rol, cobra, nombre] of casos) {
    E.equipo = equipo;
    E.turno = enTurno;
    if (holder === undefined) delete D.parque.persona; else D.parque.persona = holder;
    const etiqueta = `${equipo.length} ${enTurno}`;
    assert.equal(turno()?.id ?? null, id, etiqueta);
    assert.equal(papel(), rol, etiqueta);
    assert.equal(puedeCobrar(), cobra, etiqueta);
    assert.equal(nombreTurno(), nombre, etiqueta);
    // Only the owner's role (or none at all) opens the settings.
    assert.equal(puedeVer(papel(), 'ajustes'), rol === null || rol === 'duena', etiqueta);
  }
  if (antes === undefined) delete D.parque.persona; else D.parque.persona = antes;
  E.equipo = [];
  E.turno = null;
});
