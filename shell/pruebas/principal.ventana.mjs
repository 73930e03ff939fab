// The program with the real pages, under a window manager so that the
// window's state (maximised, minimised) is the one the desktop reports.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { arrancar, casaNueva, ventanas, xdotool, conPlazoDe, ESPERA, PROGRAMA, faltaPrincipal as falta } from './sonda.mjs';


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

// A button over the whole page that counts what reaches it.
const BOTON = `const b = document.createElement('button');
  b.id = 'prueba-cobrar'; b.textContent = 'Cobrar';
  b.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;z-index:2147483647';
  window.recibidos = { bajadas: 0, clics: 0 };
  b.addEventListener('pointerdown', () => window.recibidos.bajadas++);
  b.addEventListener('click', () => window.recibidos.clics++);
  document.body.append(b);
  return null`;

test('el clic que trae la ventana al frente no llega a la página; los siguientes sí', { skip: falta }, async () => {
  const [id] = await ventanas();
  await xdotool('windowactivate', '--sync', id);
  await p.js(BOTON);
  const otra = spawn('xmessage', ['-geometry', '300x80+0+0', 'otra ventana'], { stdio: 'ignore' });
  try {
    let ids = [];
    const limite = Date.now() + ESPERA;
    while (!ids.length && Date.now() < limite) {
      ids = await ventanas('xmessage');
      if (!ids.length) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(ids.length, 'no apareció la otra ventana');
    await xdotool('windowactivate', '--sync', ids[0]);
    while (await p.js('return document.hasFocus()')) {
      assert.ok(Date.now() < limite, 'la ventana sigue activa');
      await new Promise((r) => setTimeout(r, 100));
    }
    await xdotool('mousemove', '--window', id, '700', '500');
    await xdotool('click', '1');
    while (!(await p.js('return document.hasFocus()'))) {
      assert.ok(Date.now() < limite, 'el clic no activó la ventana');
      await new Promise((r) => setTimeout(r, 100));
    }
    // Proving that nothing reached the page needs a bounded wait.
    await new Promise((r) => setTimeout(r, 800));
    assert.deepEqual(await p.js('return window.recibidos'), { bajadas: 0, clics: 0 });
    await xdotool('click', '1');
    while ((await p.js('return window.recibidos.clics')) < 1 && Date.now() < limite) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await p.js('return window.recibidos'), { bajadas: 1, clics: 1 });
  } finally {
    otra.kill();
    await p.js(`document.getElementById('prueba-cobrar')?.remove(); return null`);
  }
});

// Where the window is on the screen, as the window manager has it.
async function posicion(id) {
  const { stdout } = await xdotool('getwindowgeometry', id);
  const [, x, y] = stdout.match(/Position: (-?\d+),(-?\d+)/);
  return { x: Number(x), y: Number(y) };
}

// A point of the title bar's drag region, in the window's coordinates.
async function puntoDeArrastre(id) {
  await p.js(`window.ultimoPuntero = null;
    addEventListener('pointermove', (e) => { window.ultimoPuntero = [e.clientX, e.clientY]; }, { once: true });
    return null`);
  await xdotool('mousemove', '--window', id, '500', '500');
  await xdotool('mousemove', '--window', id, '501', '501');
  let dentro = null;
  const limite = Date.now() + ESPERA;
  while (!dentro && Date.now() < limite) dentro = await p.js('return window.ultimoPuntero');
  // The loading curtain covers the bar for a moment after the page loads.
  let punto = null;
  while (!punto && Date.now() < limite) {
    punto = await p.js(`
      const r = document.querySelector('.barra-titulo[data-arrastre]').getBoundingClientRect();
      const y = Math.round(r.top + r.height / 2);
      const libres = [];
      for (let x = Math.round(r.left) + 8; x < r.right - 8; x += 4)
        if (document.elementFromPoint(x, y)?.hasAttribute('data-arrastre')) libres.push(x);
      return libres.length ? [libres[Math.floor(libres.length / 2)], y] : null`);
    if (!punto) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(punto, 'la barra de título sigue tapada');
  return { x: punto[0] + 500 - dentro[0], y: punto[1] + 500 - dentro[1] };
}

test('arrastrar la barra de título mueve la ventana solo mientras el botón sigue apretado', { skip: falta }, async () => {
  const desde = p.eventos.length;
  await p.js(`document.querySelector('[data-ventana="max"]').click(); return null`);
  await estado((m) => !m.maximizada, desde);
  const [id] = await ventanas();
  await xdotool('windowactivate', '--sync', id);
  const punto = await puntoDeArrastre(id);

  // A call that arrives after the release starts no move.
  const antes = await posicion(id);
  await xdotool('mousemove', '--window', id, String(punto.x), String(punto.y));
  await xdotool('click', '1');
  await p.js('await window.escritorio.arrastrar(); return null');
  await xdotool('mousemove_relative', '--', '120', '80');
  // Proving that nothing moves needs a bounded wait.
  await new Promise((r) => setTimeout(r, 800));
  const despues = await posicion(id);
  if (despues.x !== antes.x || despues.y !== antes.y) await xdotool('click', '1');  // ends the stray move
  assert.deepEqual(despues, antes);

  // Pressed and moved, the page asks for the move and the window follows.
  const inicio = await posicion(id);
  const otra = await puntoDeArrastre(id);
  await xdotool('mousemove', '--window', id, String(otra.x), String(otra.y));
  await xdotool('mousedown', '1');
  try {
    for (let i = 0; i < 10; i++) await xdotool('mousemove_relative', '--', '10', '6');
    const limite = Date.now() + ESPERA;
    let ahora = inicio;
    while (Date.now() < limite && ahora.x === inicio.x && ahora.y === inicio.y) {
      await xdotool('mousemove_relative', '--', '2', '1');
      ahora = await posicion(id);
    }
    assert.notDeepEqual(ahora, inicio);
  } finally {
    await xdotool('mouseup', '1');
  }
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
