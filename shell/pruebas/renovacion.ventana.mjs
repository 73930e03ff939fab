// The desktop renews the page's web process past a size of memory. Here the
// size is 1 MB, so the process is past it from the start: the renewal waits
// for a moment without input and with nothing open, and afterwards the day's
// sales, the shift and the open screen are as they were, on a new process.
// A web process that dies by itself is started again, the page with it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, casaNueva, ESPERA, ESPERAR, PROGRAMA, faltaPrincipal as falta, procesosDe, procesoWeb } from './sonda.mjs';
import { huellaPin } from '../../rules/negocio.js';

const REPOSO_MS = 4000;
const RENOVAR = { OSTREL_RENOVAR_MB: '1', OSTREL_RENOVAR_TECHO_MB: '1000000', OSTREL_RENOVAR_SONDEO_MS: '300',
  OSTREL_RENOVAR_REPOSO_MS: String(REPOSO_MS) };
const NUNCA = { OSTREL_RENOVAR_MB: '1000000' };

const dormir = (ms) => new Promise((r) => setTimeout(r, ms));
const pidWeb = (p) => procesoWeb(procesosDe(p.proc.pid))?.pid ?? null;

// Until `f` gives something truthy, within a bound; a call to a page that
// is being replaced fails and is tried again.
async function hasta(f, que, plazo = ESPERA) {
  const limite = Date.now() + plazo;
  let ultimo;
  for (;;) {
    try {
      const v = await f();
      if (v) return v;
    } catch (e) { ultimo = e; }
    if (Date.now() > limite) throw new Error(`no llegó ${que}${ultimo ? `: ${ultimo.message}` : ''}`);
    await dormir(100);
  }
}

// The demo park with Marta (owner, PIN 1234) on the staff; a synthetic click
// every 300 ms keeps the page in use until the test lets it rest.
const EMPEZAR = `${ESPERAR}
  window.enUso = setInterval(() => document.body.click(), 300);
  const dia = new Date().toLocaleDateString('sv');
  localStorage.setItem('ostrel-brin:guia', 'no');
  localStorage.setItem('ostrel-brin:datos:v1', JSON.stringify({ dia, equipo: [{ id: 'e1', nombre: 'Marta', papel: 'duena', pin: ${JSON.stringify(huellaPin('1234', 'e1'))} }] }));
  await esperar(() => document.querySelector('#entrada:not([hidden]) [data-accion="probar-ejemplo"]'));
  document.querySelector('[data-accion="probar-ejemplo"]').click();
  await esperar(() => document.querySelector('#turno:not([hidden]) [data-accion="turno-elegir"]'));
  document.querySelector('[data-accion="turno-elegir"][data-id="e1"]').click();
  for (const k of '1234') {
    await esperar(() => document.querySelector('[data-accion="pin"][data-k="' + k + '"]:not([disabled])'));
    document.querySelector('[data-accion="pin"][data-k="' + k + '"]').click();
  }
  await esperar(() => document.querySelector('#turno').hidden);
  location.hash = '#/cafeteria';
  await esperar(() => document.querySelector('#vista [data-accion="anadir"][data-n="Agua"]'));
  for (const metodo of ['tarjeta', 'efectivo']) {
    document.querySelector('[data-accion="anadir"][data-n="Agua"]').click();
    document.querySelector('[data-accion="metodo-pago"][data-m="' + metodo + '"]').click();
    document.querySelector('[data-cobrar]').click();
    await esperar(() => /Cobrado/.test(document.querySelector('#panel')?.textContent ?? ''));
    if (metodo === 'tarjeta') document.querySelector('#panel [data-accion="cerrar-panel"]').click();
  }
  return null;`;

// What the staff would find: the screen, the shift, the café's sales of the
// day as the store holds them.
const VISTO = `
  const db = await new Promise((ok, no) => { const p = indexedDB.open('ostrel-brin'); p.onsuccess = () => ok(p.result); p.onerror = () => no(p.error); });
  const s = db.transaction('copia').objectStore('copia');
  const [claves, valores] = await Promise.all([s.getAllKeys(), s.getAll()].map((r) => new Promise((ok) => { r.onsuccess = () => ok(r.result); })));
  db.close();
  const ventas = claves.map((k, i) => [k, valores[i]]).filter(([k]) => String(k).startsWith('r:ventas:'))
    .map(([, v]) => JSON.parse(v)).filter((v) => v.modulo === 'Cafetería').map((v) => [v.total, v.metodo]).sort();
  return { hash: location.hash, seccion: document.querySelector('#vista')?.dataset.seccion ?? null,
    turno: document.querySelector('#turno').hidden ? 'en turno' : 'pide PIN', curtain: !!document.querySelector('#carga'), ventas };`;

let p;
after(async () => { await p?.terminar(); });

test('pasado su tamaño, el proceso de la página se renueva sin uso y sin nada abierto, y todo sigue como estaba', { skip: falta, timeout: 180_000 }, async () => {
  p = await arrancar(PROGRAMA, await casaNueva(), RENOVAR);
  await p.cargada();
  await p.js(EMPEZAR);
  const antes = pidWeb(p);
  assert.ok(antes, 'no se encuentra el proceso web');

  // At rest, but the ticket of the last sale is still open: not renewed.
  await p.js('clearInterval(window.enUso); return null;');
  await dormir(REPOSO_MS * 2.5);
  assert.equal(pidWeb(p), antes, `renovado con el panel abierto: ${p.errores.slice(-300)}`);

  await p.js(`document.querySelector('#panel [data-accion="cerrar-panel"]').click(); return null;`);
  await hasta(() => { const ahora = pidWeb(p); return ahora && ahora !== antes; }, 'un proceso web nuevo', ESPERA + REPOSO_MS);
  assert.match(p.errores, /se renueva el proceso de la página \(\d+ MB\)/);
  await hasta(() => p.js('return window.pintada?.() === true'), 'la página dibujada otra vez');

  assert.deepEqual(await p.js(VISTO), {
    hash: '#/cafeteria', seccion: 'cafeteria', turno: 'en turno', curtain: false, ventas: [[150, 'efectivo'], [150, 'tarjeta']],
  });
});

test('si el proceso de la página muere, la ventana la vuelve a cargar con lo que había', { skip: falta, timeout: 180_000 }, async () => {
  await p?.terminar();
  p = await arrancar(PROGRAMA, await casaNueva(), NUNCA);
  await p.cargada();
  await p.js(EMPEZAR);
  await p.js('clearInterval(window.enUso); return null;');
  const antes = pidWeb(p);
  process.kill(antes, 'SIGKILL');
  await hasta(() => { const ahora = pidWeb(p); return ahora && ahora !== antes; }, 'un proceso web nuevo');
  assert.match(p.errores, /el proceso de la página terminó \(fallo\); se vuelve a cargar/);
  await hasta(() => p.js('return window.pintada?.() === true'), 'la página dibujada otra vez');
  const visto = await p.js(VISTO);
  assert.deepEqual({ ...visto, curtain: undefined }, {
    hash: '#/cafeteria', seccion: 'cafeteria', turno: 'en turno', curtain: undefined, ventas: [[150, 'efectivo'], [150, 'tarjeta']],
  });
});
