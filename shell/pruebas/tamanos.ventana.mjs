// The size test's measurement (frame/tamanos.test-helper.js) in the desktop's
// own web view, in its smallest window: the till with a ticket, its total and
// charge in view without scrolling, and the inventory, whose dropdowns and
// cells the engine draws with its own controls.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, casaNueva, ventanas, xdotool, ESPERA, ESPERAR, ENTRAR_AL_EJEMPLO, PROGRAMA, faltaPrincipal as falta } from './sonda.mjs';
import { medir, INTOCABLES } from '../../frame/tamanos.test-helper.js';

let p;
after(async () => { await p?.terminar(); });

const MEDIR = `return (${medir.toString()})(${JSON.stringify({ movil: false, intocables: INTOCABLES })});`;

test('en la ventana más pequeña la cafetería y el inventario se ven enteros, con el cobro a la vista', { skip: falta }, async () => {
  const casa = await casaNueva();
  p = await arrancar(PROGRAMA, casa);
  await p.cargada();
  await p.js(`${ENTRAR_AL_EJEMPLO}
    await esperar(() => !document.querySelector('#carga'));
    return null;`);

  // The window as small as the program asks the desktop to let it be (the
  // test's display has no window manager to hold it to that).
  const [id] = await ventanas();
  await xdotool('windowsize', id, '1024', '640');
  const limite = Date.now() + ESPERA;
  let tam;
  for (;;) {
    tam = await p.js('return [innerWidth, innerHeight]');
    if (tam[0] < 1100) break;
    assert.ok(Date.now() < limite, `la ventana no se achicó: ${tam}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await new Promise((r) => setTimeout(r, 500));
  tam = await p.js('return [innerWidth, innerHeight]');
  assert.deepEqual(tam, [1014, 606], 'la página de la ventana mínima');

  // A ticket of two lines at the bar.
  const vender = await p.js(`${ESPERAR}
    location.hash = '#/cafeteria';
    await esperar(() => document.querySelector('#vista .productos [data-accion="anadir"]'));
    const productos = document.querySelectorAll('#vista .productos [data-accion="anadir"]');
    productos[0].click();
    await esperar(() => document.querySelector('#vista .tpv-linea'));
    document.querySelectorAll('#vista .productos [data-accion="anadir"]')[1].click();
    await esperar(() => document.querySelectorAll('#vista .tpv-linea').length === 2 && document.querySelector('#vista [data-cobrar]'));
    await document.fonts.ready;
    ${MEDIR}`);
  assert.deepEqual(vender, [], `Cafetería › Vender con ticket:\n  ${vender.join('\n  ')}`);

  // A long ticket scrolls in its own list: the total and the charge stay put.
  const largo = await p.js(`${ESPERAR}
    for (let i = 2; i < 9; i++) {
      const n = document.querySelectorAll('#vista .tpv-linea').length;
      document.querySelectorAll('#vista .productos [data-accion="anadir"]')[i].click();
      await esperar(() => document.querySelectorAll('#vista .tpv-linea').length > n || document.querySelector('#panel.abierto'));
      if (document.querySelector('#panel.abierto')) document.querySelector('#panel [data-accion="cerrar-panel"]').click();
    }
    const lista = document.querySelector('#vista .tpv-lineas');
    if (lista.scrollHeight <= lista.clientHeight) return ['el ticket largo no se desplaza en su lista'];
    ${MEDIR}`);
  assert.deepEqual(largo, [], `Cafetería › Vender con un ticket largo:\n  ${largo.join('\n  ')}`);

  const inventario = await p.js(`${ESPERAR}
    document.querySelector('[data-accion="cafe-tab"][data-t="inventario"]').click();
    await esperar(() => document.querySelector('#vista select[data-inv="iva"]'));
    ${MEDIR}`);
  assert.deepEqual(inventario, [], `Cafetería › Inventario:\n  ${inventario.join('\n  ')}`);
});
