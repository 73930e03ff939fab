import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ACCIONES, VISTAS, TECLAS, GANCHOS, AL_ESCRIBIR, registrar, gancho } from './registro.js';

test('an area registers what it brings; a name taken twice is refused at load', () => {
  const vista = () => 'v';
  registrar({
    vistas: { 'prueba-vista': vista },
    acciones: { 'prueba-accion': () => {} },
    teclas: { 'prueba-ruta': () => true },
    ganchos: { 'prueba-gancho': () => 7 },
    alEscribir: [[(el) => el.id === 'x', () => {}]],
  });
  assert.equal(VISTAS.get('prueba-vista'), vista);
  assert.ok(ACCIONES.has('prueba-accion') && TECLAS.has('prueba-ruta') && GANCHOS.has('prueba-gancho'));
  assert.equal(gancho('prueba-gancho')(), 7);
  assert.ok(AL_ESCRIBIR.length >= 1);

  const casos = [
    [{ vistas: { 'prueba-vista': () => '' } }, /vista «prueba-vista» ya registrad/i],
    [{ acciones: { 'prueba-accion': () => {} } }, /acción «prueba-accion» ya registrad/i],
    [{ teclas: { 'prueba-ruta': () => false } }, /prueba-ruta/],
    [{ ganchos: { 'prueba-gancho': () => 1 } }, /prueba-gancho/],
    [{ servicios: { 'prueba-otro': () => 1 } }, /servicios/],
    [{ acciones: { 'prueba-texto': 'no soy una función' } }, /no es una función/],
  ];
  for (const [area, error] of casos) assert.throws(() => registrar(area), error);
  assert.equal(ACCIONES.has('prueba-texto'), false);
});

test('a field rule carries its area\'s sections, its own list, or none', () => {
  const si = (id) => (el) => el.id === id;
  registrar({ seccion: 'caja', alEscribir: [[si('r-area'), () => {}], [si('r-propia'), () => {}, ['entradas', 'mostrador']]] });
  registrar({ alEscribir: [[si('r-nada'), () => {}]] });
  const secciones = (id) => AL_ESCRIBIR.find(([f]) => f({ id }))[2];
  assert.deepEqual(secciones('r-area'), ['caja']);
  assert.deepEqual(secciones('r-propia'), ['entradas', 'mostrador']);
  assert.deepEqual(secciones('r-nada'), []);
});

test('names typed in markup never reach inherited members', () => {
  for (const n of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    assert.equal(ACCIONES.has(n), false, n);
    assert.equal(VISTAS.has(n), false, n);
    assert.equal(gancho(n), undefined, n);
  }
});
