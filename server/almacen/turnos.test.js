import { test } from 'node:test';
import assert from 'node:assert/strict';
import { turnosPorParque } from './turnos.js';

const pausa = () => new Promise((r) => setImmediate(r));

test('las escrituras de un parque van de una en una; las de otro no esperan; un fallo suelta el turno', async () => {
  const enTurno = turnosPorParque();
  const hechos = [];
  let soltarLenta;
  const lenta = new Promise((r) => { soltarLenta = r; });
  const a1 = enTurno('a', async () => { hechos.push('a1 empieza'); await lenta; hechos.push('a1 acaba'); return 1; });
  const a2 = enTurno('a', async () => { hechos.push('a2'); throw new Error('rechazada'); });
  const a3 = enTurno('a', async () => { hechos.push('a3'); return 3; });
  const b1 = enTurno('b', async () => { hechos.push('b1'); return 'b'; });
  assert.equal(await b1, 'b');
  await pausa();
  assert.deepEqual(hechos, ['a1 empieza', 'b1'], 'b no espera a la escritura lenta de a; a2 sí');
  soltarLenta();
  assert.equal(await a1, 1);
  await assert.rejects(a2, /rechazada/);
  assert.equal(await a3, 3);
  assert.deepEqual(hechos, ['a1 empieza', 'b1', 'a1 acaba', 'a2', 'a3']);
});
