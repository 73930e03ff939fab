import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { D, E, estadoInicial } from './estado.js';
import { COLECCIONES, EN_COPIA, POR_DOCUMENTO } from './colecciones.js';
import { copiaLocal, cargar } from './lectura.js';
import { CLAVE } from './local.js';
import { reiniciarEstado } from './estado.test-helper.js';

class Almacen {
  constructor() { this.m = new Map(); }
  getItem(k) { return this.m.has(k) ? this.m.get(k) : null; }
  setItem(k, v) { this.m.set(k, String(v)); }
  removeItem(k) { this.m.delete(k); }
}

beforeEach(() => {
  reiniciarEstado();
  Object.defineProperty(globalThis, 'localStorage', { value: new Almacen(), configurable: true, writable: true });
});

test('every member of the state is placed in the table once, so a new one must say how it is kept', () => {
  const nombres = COLECCIONES.map((c) => c.nombre);
  assert.equal(new Set(nombres).size, nombres.length, 'no member twice');
  const deE = COLECCIONES.filter((c) => c.en === 'E').map((c) => c.nombre).sort();
  assert.deepEqual(deE, Object.keys(estadoInicial()).sort());
  for (const c of COLECCIONES) assert.ok(c.en === 'CAT' || Object.hasOwn(c.en === 'E' ? E : D, c.nombre), c.nombre);
});

test('the snapshot keeps its stored members and their order', () => {
  assert.deepEqual(Object.keys(copiaLocal()), [
    'dia', 'numTicket', 'dentro', 'fiestas', 'ventas', 'ticket', 'ajustes', 'canales', 'webColor', 'familias',
    'tarifas', 'productos', 'catalogo', 'cuentas', 'comandas', 'cierres', 'equipo', 'fondo', 'campamentos',
  ]);
  assert.ok(EN_COPIA.every((c) => c.copia));
});

test('records synced one document each name their identifier; sales and closings are only added', () => {
  const tabla = Object.fromEntries(POR_DOCUMENTO.map((c) => [c.nube.coleccion, [c.nube.id, !!c.nube.soloAnadir]]));
  assert.deepEqual(tabla, {
    dentro: ['pulsera', false], fiestas: ['id', false], ventas: ['id', true], familias: ['id', false],
    productos: ['id', false], cuentas: ['id', false], comandas: ['id', false], cierres: ['id', true],
    campamentos: ['id', false],
  });
});

test('a stored "__proto__" or "constructor" never reaches an object\'s prototype', () => {
  const c = copiaLocal();
  const texto = JSON.stringify(c)
    .replace('"ajustes":{', '"ajustes":{"__proto__":{"imprimirAuto":true},"constructor":1,')
    .replace('"tarifas":{', '"tarifas":{"__proto__":{"raro":1},');
  localStorage.setItem(CLAVE, texto);
  assert.equal(cargar(), true);
  assert.equal(Object.getPrototypeOf(E.ajustes), Object.prototype);
  assert.equal(Object.getPrototypeOf(D.tarifas), Object.prototype);
  assert.equal(E.ajustes.imprimirAuto, false);
  assert.equal(D.tarifas.raro, undefined);
  assert.equal(Object.hasOwn(E.ajustes, 'constructor'), false);
  assert.ok(D.tarifas.laborable && D.tarifas.finde, 'the tariffs are still there');
});
