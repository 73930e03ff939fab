import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sala, paquete } from './consultas.js';

test('deleted rooms and packages show placeholders', () => {
  assert.deepEqual(sala('zz'), { id: 'zz', nombre: 'Sala borrada', color: '#888', capacidad: 0 });
  assert.equal(paquete('zz').nombre, 'Paquete borrado');
  assert.equal(paquete('zz').precio, 0);
});
