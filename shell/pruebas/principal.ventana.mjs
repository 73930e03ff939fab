// The program with the real pages, under a window manager so that the
// window's state (maximised, minimised) is the one the desktop reports.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { arrancar, casaNueva, hayPantalla, ventanas, xdotool, conPlazoDe, ESPERA } from './sonda.mjs';

const PROGRAMA = process.env.OSTREL_SONDA;
const PAGINAS = process.env.OSTREL_PAGINAS;
const falta = !hayPantalla ? 'hace falta DISPLAY'
  : !PROGRAMA ? 'hace falta OSTREL_SONDA'
  : !existsSync(path.join(PAGINAS ?? '', 'index.html')) ? 'aún no hay página principal'
  : false;

const ejecutar = promisify(execFile);
let gestor;
let p;

async function gestorListo() {
  const limite = Date.now() + ESPERA;
  while (Date.now() < limite) {
    const { stdout } = await ejecutar('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).catch(() => ({ stdout: '' }));
    if (/window id/.test(stdout)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('el gestor de ventanas no arrancó');
}

const estado = (prueba, desde) => p.evento((m) => m.evento === 'estado' && prueba(m), desde);

before(async () => {
  if (falta) return;
  gestor = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await gestorListo();
  p = await arrancar(PROGRAMA, await casaNueva());
  await p.cargada();
});

after(async () => {
  await p?.terminar();
  gestor?.kill();
});

test('la página principal carga maximizada con su barra de título y sus botones', { skip: falta }, async () => {
  await estado((m) => m.maximizada && !m.minimizada);
  assert.equal((await ventanas()).length, 1);
  const r = await p.js(`
    const visible = (s) => { const e = document.querySelector(s); return !!e && getComputedStyle(e).display !== 'none'; };
    return { barra: visible('.barra-titulo[data-arrastre]'), botones: ['min', 'max', 'cerrar'].map((v) => visible('[data-ventana="' + v + '"]')),
             mac: document.documentElement.classList.contains('en-mac'), web: document.documentElement.classList.contains('en-web') };`);
  assert.deepEqual(r, { barra: true, botones: [true, true, true], mac: false, web: false });
});

test('los botones de la página mueven la ventana a través del escritorio', { skip: falta }, async () => {
  let desde = p.eventos.length;
  await p.js(`document.querySelector('[data-ventana="max"]').click(); return null`);
  await estado((m) => !m.maximizada, desde);
  desde = p.eventos.length;
  await p.js(`document.querySelector('[data-ventana="max"]').click(); return null`);
  await estado((m) => m.maximizada, desde);
});

test('F11 pone y quita la pantalla completa desde el menú Ventana', { skip: falta }, async () => {
  const [id] = await ventanas();
  await xdotool('windowactivate', '--sync', id);
  let desde = p.eventos.length;
  await xdotool('key', 'F11');
  await estado((m) => m.completa, desde);
  desde = p.eventos.length;
  await xdotool('key', 'F11');
  await estado((m) => !m.completa, desde);
});

test('el botón de minimizar de la página minimiza la ventana', { skip: falta }, async () => {
  const desde = p.eventos.length;
  await p.js(`document.querySelector('[data-ventana="min"]').click(); return null`);
  await estado((m) => m.minimizada, desde);
});

test('el botón de cerrar de la página termina el programa con estado 0', { skip: falta }, async () => {
  await p.js(`document.querySelector('[data-ventana="cerrar"]').click(); return null`);
  assert.deepEqual(await conPlazoDe(p.fin, ESPERA, 'fin'), { codigo: 0, senal: null });
});
