// The desktop program keeps what the page stored when it is killed right
// after a charge, and lets the page finish its writes when its window is
// closed or it is asked to end (SIGTERM), before the web view goes.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, casaNueva, conPlazoDe, ESPERA, ESPERAR, ENTRAR_AL_EJEMPLO, PROGRAMA, faltaPrincipal as falta } from './sonda.mjs';

// The café with the demo open, ready to sell.
const AL_CAFE = `${ESPERAR}
  await esperar(() => document.querySelector('#menu a'));
  location.hash = '#/cafeteria';
  await esperar(() => document.querySelector('#vista [data-accion="anadir"][data-n="Agua"]'));`;

// What the device's store holds, read as the page sees it.
const LEER = `
  const db = await new Promise((ok, no) => { const p = indexedDB.open('ostrel-brin'); p.onsuccess = () => ok(p.result); p.onerror = () => no(p.error); });
  const s = db.transaction('copia').objectStore('copia');
  const [claves, valores] = await Promise.all([s.getAllKeys(), s.getAll()].map((r) => new Promise((ok) => { r.onsuccess = () => ok(r.result); })));
  db.close();
  const m = new Map(claves.map((k, i) => [k, valores[i]]));
  return {
    ventas: claves.filter((k) => k.startsWith('r:ventas:')).map((k) => JSON.parse(m.get(k))).filter((v) => v.modulo === 'Cafetería').map((v) => [v.total, v.metodo]),
    ticket: JSON.parse(m.get('m:ticket') ?? '[]').map((l) => l.nombre),
  };`;

// Every start of a test ends with it, passed or not: a program left running
// would hold the application's name and turn the next test's start into a
// second start that only hands over to it.
const abiertos = new Set();
afterEach(async () => {
  for (const p of abiertos) await p.terminar();
  abiertos.clear();
});

async function abrir(casa) {
  const p = await arrancar(PROGRAMA, casa);
  abiertos.add(p);
  await p.cargada();
  return p;
}

async function abrirDemo(casa) {
  const p = await abrir(casa);
  await p.js(`${ENTRAR_AL_EJEMPLO} return null;`);
  return p;
}

test('matado justo después de cobrar, la venta sigue ahí al volver a abrir', { skip: falta }, async () => {
  const casa = await casaNueva();
  let p = await abrirDemo(casa);
  await p.js(`${AL_CAFE}
    document.querySelector('[data-accion="anadir"][data-n="Agua"]').click();
    document.querySelector('[data-accion="metodo-pago"][data-m="tarjeta"]').click();
    document.querySelector('[data-cobrar]').click();
    await esperar(() => /Cobrado/.test(document.querySelector('#panel')?.textContent ?? ''));
    return null;`);
  p.proc.kill('SIGKILL');
  await conPlazoDe(p.fin, ESPERA, 'fin');

  p = await abrir(casa);
  try {
    await p.js(`${ESPERAR} await esperar(() => document.querySelector('#menu a')); return null;`);
    assert.deepEqual((await p.js(LEER)).ventas, [[150, 'tarjeta']]);
  } finally {
    await p.terminar();
  }
});

// The change is made and the end asked for straight after: the write it
// starts is still under way when the window is asked to go.
const CAMBIO = `document.querySelector('[data-accion="anadir"][data-n="Agua"]').click();`;
for (const [nombre, acabar] of [
  // The page's own close button, in the same turn as the change.
  ['el botón de cerrar de la página', (p) => p.js(`${CAMBIO} document.querySelector('[data-ventana="cerrar"]').click(); return null;`).catch(() => {})],
  ['cerrar la ventana desde el gestor', async (p) => { await p.js(`${CAMBIO} return null;`); await p.cerrarComoGestor(); }],
  ['SIGTERM', async (p) => { await p.js(`${CAMBIO} return null;`); p.proc.kill('SIGTERM'); }],
]) {
  test(`${nombre} deja terminar lo que la página está guardando`, { skip: falta }, async () => {
    const casa = await casaNueva();
    let p = await abrirDemo(casa);
    await p.js(`${AL_CAFE} return null;`);
    await acabar(p);
    assert.deepEqual(await conPlazoDe(p.fin, ESPERA, 'fin'), { codigo: 0, senal: null });
    const dijo = p.errores.split('\n').filter((l) => l.startsWith('ostrel-brin:')).join('\n');

    p = await abrir(casa);
    try {
      await p.js(`${ESPERAR} await esperar(() => document.querySelector('#menu a')); return null;`);
      assert.deepEqual((await p.js(LEER)).ticket, ['Agua'], `al cerrar dijo: ${dijo || 'nada'}`);
    } finally {
      await p.terminar();
    }
  });
}
