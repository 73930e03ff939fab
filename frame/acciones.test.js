import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, aviso } from './pagina.test-helper.js';

const { E, ponerModo } = await import('../data/estado.js');
const { ganchos } = await import('../data/almacen.js');
const { ACCIONES, errores } = await import('./registro.js');
const { ejecutar, FALLO_ACCION } = await import('./acciones.js');

class Almacen {
  constructor() { this.m = new Map(); }
  getItem(k) { return this.m.has(k) ? this.m.get(k) : null; }
  setItem(k, v) { this.m.set(k, String(v)); }
  removeItem(k) { this.m.delete(k); }
}

let informes;
// Saves are seen through the cloud mode's upload hook: the storage itself
// is tested in the browser, on the real one.
let subidas;
beforeEach(() => {
  reiniciarPagina('#/caja');
  Object.defineProperty(globalThis, 'localStorage', { value: new Almacen(), configurable: true, writable: true });
  ponerModo('nube');
  subidas = [];
  ganchos.subir = () => subidas.push(E.fondo);
  informes = [];
  errores.informar = (err, donde) => informes.push([err.message, donde]);
});

const guardado = () => (subidas.length ? { fondo: subidas.at(-1) } : null);
const tarea = () => new Promise((r) => setTimeout(r, 0));

test('an action that throws halfway is told, reported, and what it changed is not saved', async () => {
  ACCIONES.set('prueba-rompe', () => { E.fondo = 99999; throw new Error('roto'); });
  assert.equal(ejecutar('prueba-rompe'), true);
  await tarea();
  assert.equal(aviso(), FALLO_ACCION);
  assert.deepEqual(informes, [['roto', 'prueba-rompe']]);
  assert.equal(guardado(), null);
});

test('a refusal is shown and the action saves; a plain action saves', async () => {
  ACCIONES.set('prueba-rehusa', () => ({ error: 'Falta el día' }));
  ejecutar('prueba-rehusa');
  await tarea();
  assert.equal(aviso(), 'Falta el día');
  ACCIONES.set('prueba-bien', () => { E.fondo = 12345; });
  ejecutar('prueba-bien');
  await tarea();
  assert.equal(guardado().fondo, 12345);
  assert.deepEqual(informes, []);
});

test('a waiting action that fails later is told and reported', async () => {
  ACCIONES.set('prueba-espera', () => Promise.reject(new Error('sin red')));
  ejecutar('prueba-espera');
  await tarea();
  assert.equal(aviso(), FALLO_ACCION);
  assert.deepEqual(informes, [['sin red', 'prueba-espera']]);
});

test('unknown and inherited names run nothing', () => {
  for (const n of ['nada', 'constructor', '__proto__', 'toString']) assert.equal(ejecutar(n), false, n);
});
