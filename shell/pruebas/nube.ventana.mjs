// The desktop program in cloud mode against the real backend on loopback, at
// the origin the build names in its policy's connect-src (OSTREL_NUBE) and
// the pages were built with (OB_NUBE): it signs in from its own login
// overlay, a sale made in the window reaches the backend, and a change made
// elsewhere shows in the window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { arrancar as arrancarPrograma, casaNueva, ESPERA, PROGRAMA, PAGINAS, faltaPrincipal } from './sonda.mjs';
import { arrancar as arrancarServidor } from '../../server/ayuda-pruebas.js';

const NUBE = process.env.OSTREL_NUBE;

// The origin the pages were built to call: it must be the build's one, or
// the policy would refuse every call and the test would say nothing useful.
function origenDePaginas() {
  try {
    const app = readFileSync(path.join(PAGINAS, 'scripts', 'app.js'), 'utf8');
    const m = /var NUBE = [^?;]*\? ("[^"]*")/.exec(app);
    return m ? JSON.parse(m[1]) : null;
  } catch {
    return null;
  }
}

const falta = faltaPrincipal || (!NUBE && 'hace falta OSTREL_NUBE');

// Until the page expression `cond` holds; on giving up, what the page shows.
async function esperar(cond, que) {
  const limite = Date.now() + ESPERA;
  while (!(await p.js(`return Boolean(${cond})`))) {
    if (Date.now() > limite) {
      const visto = await p.js(`return {
        entrada: document.querySelector('#entrada:not([hidden])')?.innerText.slice(0, 300) ?? null,
        parque: document.querySelector('#bt-parque')?.textContent ?? null,
        estado: document.querySelector('.bt-estado')?.textContent ?? null,
        aviso: document.querySelector('#aviso')?.textContent ?? null }`).catch((e) => String(e));
      throw new Error(`no llegó ${que}: ${JSON.stringify(visto)}\n${p.errores.slice(-2000)}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

let s;
let p;
before(async () => {
  if (falta) return;
  const paginas = origenDePaginas();
  if (paginas !== NUBE) {
    throw new Error(`las páginas llaman a ${paginas} y la política del programa a ${NUBE}: construye con OB_NUBE=${NUBE} npm run build`);
  }
  const { hostname, port } = new URL(NUBE);
  if (hostname !== '127.0.0.1') throw new Error(`OSTREL_NUBE no es de loopback: ${NUBE}`);
  // A fixed port: taken by something else, the test says so instead of
  // talking to a backend it did not start.
  s = await arrancarServidor({ env: { OB_PUERTO: port, OB_BASE: NUBE, OB_ORIGENES: 'ostrel://brin' } }).catch((e) => {
    throw new Error(`no se pudo abrir el servidor en ${NUBE} (¿puerto ocupado?): ${e.message}`);
  });
});
after(async () => {
  await p?.terminar();
  await s?.cerrar();
});

test('el programa entra en su parque de la nube, sube una venta y ve un cambio hecho desde otro sitio', { skip: falta }, async () => {
  const correo = `ventana.${Date.now()}@prueba.es`;
  const cuenta = (await s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Ana' } })).json;
  const parque = { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', aforo: 40, slug: 'saltos', persona: 'Ana', ejemplo: false };
  const agua = { id: 'pr1', cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 10, stock: null, minimo: 0, cocina: false };
  await s.escribir(cuenta.uid, cuenta.token, [
    { op: 'set', col: 'config', id: 'parque', d: JSON.stringify(parque), t: 0 },
    { op: 'set', col: 'productos', id: agua.id, d: JSON.stringify(agua), t: 1 },
  ]);

  p = await arrancarPrograma(PROGRAMA, await casaNueva());
  await p.cargada();
  // A first start asks for an account; signing in goes through the policy.
  await esperar(`document.querySelector('#entrada:not([hidden]) #f-entrar')`, 'la entrada');
  await p.js(`const f = document.querySelector('#f-entrar');
    f.querySelector('[name="correo"]').value = ${JSON.stringify(correo)};
    f.querySelector('[name="clave"]').value = 'secreta1';
    f.querySelector('[type="submit"]').click();
    return null;`);
  await esperar(`document.querySelector('#bt-parque')?.textContent === 'Saltos'
    && document.querySelector('.bt-estado')?.dataset.estado === 'bien'`, 'el parque sincronizado');

  await p.js(`location.hash = '#/cafeteria'; return null;`);
  await esperar(`document.querySelector('#vista [data-accion="anadir"][data-n="Agua"]')`, 'la cafetería');
  await p.js(`document.querySelector('[data-accion="anadir"][data-n="Agua"]').click();
    document.querySelector('[data-accion="metodo-pago"][data-m="tarjeta"]').click();
    document.querySelector('[data-cobrar]').click();
    return null;`);
  await esperar(`/Cobrado/.test(document.querySelector('#panel')?.textContent ?? '')`, 'el cobro');
  const ventas = async () => (await s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs
    .map((d) => JSON.parse(d.d)).filter((v) => v.modulo === 'Cafetería').map((v) => [v.total, v.metodo]);
  const limite = Date.now() + ESPERA;
  while ((await ventas()).length === 0 && Date.now() < limite) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(await ventas(), [[150, 'tarjeta']]);

  // Another device renames the park: the window follows through the feed.
  await s.escribir(cuenta.uid, cuenta.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify({ ...parque, nombre: 'Saltos Norte' }), t: 0 }]);
  await esperar(`document.querySelector('#bt-parque')?.textContent === 'Saltos Norte'`, 'el cambio remoto');
  assert.equal(await p.js(`return document.querySelector('.bt-estado').dataset.estado`), 'bien');
});
