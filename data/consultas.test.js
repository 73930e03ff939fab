import { test } from 'node:test';
import assert from 'node:assert/strict';
import { D } from './estado.js';
import { sala, paquete, familia, sitioFamilia } from './consultas.js';
import { reiniciarEstado } from './estado.test-helper.js';

test('deleted rooms and packages show placeholders', () => {
  assert.deepEqual(sala('zz'), { id: 'zz', nombre: 'Sala borrada', color: '#888', capacidad: 0 });
  assert.equal(paquete('zz').nombre, 'Paquete borrado');
  assert.equal(paquete('zz').precio, 0);
});

// The families are looked up through an index; the list is changed in place
// by every part of the program, and each look-up must still answer what a
// walk of the list answers.
test('family look-ups follow the list as it changes in place', () => {
  reiniciarEstado();
  const f = (id) => ({ id, tutor: id, ninos: [] });
  const CAMBIOS = [
    ['as loaded', () => {}],
    ['one added at the end', (l) => l.push(f('nueva'))],
    ['one taken from the front', (l) => l.splice(0, 1)],
    ['one replaced where it stood', (l) => { l[1] = f('cambiada'); }],
    ['its identifier changed', (l) => { l[0].id = 'renombrada'; }],
    ['the order reversed', (l) => l.reverse()],
    ['a second family with an identifier already there, in front', (l) => l.unshift(f(l.at(-1).id))],
    ['the whole list replaced in place', (l) => l.splice(0, l.length, f('a'), f('b'))],
  ];
  const vistos = new Set(D.familias.map((x) => x.id));
  for (const [caso, cambiar] of CAMBIOS) {
    for (const x of D.familias) familia(x.id); // the index as it stood
    cambiar(D.familias);
    for (const x of D.familias) vistos.add(x.id);
    for (const id of [...vistos, 'nadie']) {
      const i = D.familias.findIndex((x) => x.id === id);
      assert.equal(sitioFamilia(id), i, `${caso}: ${id}`);
      assert.equal(familia(id), D.familias[i], `${caso}: ${id}`);
    }
  }
  reiniciarEstado();
});
