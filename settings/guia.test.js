import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PASOS, ULTIMO, pasoValido, debeEmpezar, textoPaso, hayQueIr, colocar, teclaGuia, claveAlCerrar,
} from './guia.js';

test('eleven steps; routes and targets where the program has them', () => {
  assert.equal(PASOS.length, 11);
  assert.deepEqual(PASOS.map((p) => p.ruta),
    [null, 'hoy', 'hoy', 'entradas', 'entradas', 'fiestas', 'cafeteria', 'cocina', 'caja', 'ajustes', 'hoy']);
  assert.equal(PASOS[9].objetivo, '.rejilla-ajustes > .col:last-child');
  assert.equal(textoPaso(PASOS[1], 761), PASOS[1].texto);
  assert.match(textoPaso(PASOS[1], 760), /^Abajo tienes todas las secciones/);
  assert.equal(textoPaso(PASOS[2], 400), PASOS[2].texto, 'a step without mobile text');
  for (const [n, r] of [[-3, 0], [0, 0], [4.7, 4], [10, 10], [11, 10], ['x', 0]]) assert.equal(pasoValido(n), r, String(n));
});

test('starting: never twice, by itself only until turned off', () => {
  const CASOS = [
    // [showing, forced, stored, starts]
    [false, false, null, true],
    [false, false, 'no', false],
    [false, true, 'no', true],
    [false, false, 'si', true],
    [true, true, null, false],
    [true, false, null, false],
  ];
  for (const [enMarcha, forzar, guardado, r] of CASOS) assert.equal(debeEmpezar(enMarcha, forzar, guardado), r, `${enMarcha}/${forzar}/${guardado}`);
  for (const [hash, ruta, r] of [['#/hoy', 'hoy', false], ['', 'hoy', true], ['#/entradas', 'hoy', true], ['#/caja/x', 'caja', false], ['#/x', null, false]]) {
    assert.equal(hayQueIr({ ruta }, hash), r, `${hash} → ${ruta}`);
  }
});

test('placing the spotlight and the box', () => {
  const W = 1440;
  const H = 900;
  const CASOS = [
    // [target, box height, spotlight, box]
    ['none', null, 0, { x: 720, y: 450, w: 0, h: 0 }, { left: 540, top: 320 }],
    ['zero width', { left: 10, top: 10, width: 0, height: 30 }, 200, { x: 720, y: 450, w: 0, h: 0 }, { left: 540, top: 350 }],
    // the side menu: room to its right, top kept at 16 at least
    ['right', { left: 0, top: 2, width: 230, height: 700 }, 0, { x: 4, y: 4, w: 246, h: 716 }, { left: 266, top: 16 }],
    // right, with the top pulled up so the box stays inside
    ['right, low', { left: 100, top: 800, width: 200, height: 40 }, 300, { x: 92, y: 792, w: 216, h: 56 }, { left: 324, top: 584 }],
    // a wide band: below it
    ['below', { left: 240, top: 100, width: 1180, height: 200 }, 250, { x: 232, y: 92, w: 1196, h: 216 }, { left: 232, top: 324 }],
    // a wide band low on the window: above it
    ['above', { left: 240, top: 600, width: 1180, height: 200 }, 250, { x: 232, y: 592, w: 1196, h: 216 }, { left: 232, top: 326 }],
    // fills the window: box centred near the bottom, spotlight kept inside
    ['whole', { left: 0, top: 0, width: 1440, height: 900 }, 250, { x: 4, y: 4, w: 1432, h: 892 }, { left: 540, top: 626 }],
    // below, the left kept inside the window
    ['left clamp', { left: 1300, top: 100, width: 130, height: 40 }, 200, { x: 1292, y: 92, w: 144, h: 56 }, { left: 1064, top: 164 }],
  ];
  for (const [nombre, objetivo, alto, foco, caja] of CASOS) {
    const r = colocar(objetivo === 'none' ? null : objetivo, W, H, alto ?? 0);
    assert.deepEqual(r, { foco, caja }, nombre);
  }
});

test('keys while the tour shows', () => {
  const CASOS = [
    // [key, step, in an input field, what happens]
    ['Escape', 3, false, 'cerrar'],
    ['Escape', 3, true, 'cerrar'],
    ['ArrowRight', 0, false, 'siguiente'],
    ['ArrowRight', ULTIMO, false, null],
    ['ArrowLeft', 0, false, 'atras'],
    ['ArrowLeft', 5, false, 'atras'],
    ['F1', 2, false, 'tragar'],
    ['F9', 2, false, 'tragar'],
    ['F1', 2, true, null],
    ['F10', 2, false, null],
    ['F12', 2, false, null],
    ['5', 2, false, 'tragar'],
    ['5', 2, true, null],
    ['0', 2, false, null],
    ['n', 4, false, 'tragar'],
    ['N', 4, false, 'tragar'],
    ['k', 4, false, null],
    ['Enter', 4, false, null],
    ['Tab', 4, false, null],
  ];
  for (const [key, paso, enCampo, r] of CASOS) assert.equal(teclaGuia(key, paso, enCampo), r, `${key}@${paso}/${enCampo}`);
});

test('what the key holds after closing', () => {
  for (const [terminada, marcada, r] of [[true, false, 'no'], [true, true, 'no'], [false, true, 'no'], [false, false, null]]) {
    assert.equal(claveAlCerrar(terminada, marcada), r, `${terminada}/${marcada}`);
  }
});
