// The served tarifas.js must show the same euros in Chromium as in Node,
// whatever number formatting the browser brings.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { euros } from './tarifas.js';

const CENTIMOS = [0, 5, -1, -0, 1234, -550, 123456, 1234567, -1234567, 999999, 100000000, 12.5, -0.4];

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('euros in Chromium matches Node', async () => {
  const page = await n.pagina();
  await page.goto(n.url + '/scripts/tarifas.js');
  const enNavegador = await page.evaluate(async (lista) => {
    const t = await import('/scripts/tarifas.js');
    return lista.map((c) => t.euros(c));
  }, CENTIMOS);
  assert.deepEqual(enNavegador, CENTIMOS.map((c) => euros(c)));
  assert.equal(enNavegador[2], '\u22120,01 €');
  assert.equal(enNavegador[7], '12.345,67 €');
  assert.deepEqual(page.errores, []);
});
