// The entries screen in the window's own web view: an overdue card's ring
// lights and goes dark, and a checkout takes its card out of sight in the
// frame after the press, the others moving up right after.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, casaNueva, ESPERAR, ENTRAR_AL_EJEMPLO, PROGRAMA, faltaPrincipal as falta } from './sonda.mjs';

let p;
after(async () => { await p?.terminar(); });

test('en la ventana la pulsera en tiempo extra se enciende y se apaga, y al cobrarla desaparece al momento', { skip: falta }, async () => {
  const casa = await casaNueva();
  p = await arrancar(PROGRAMA, casa);
  await p.cargada();
  await p.js(`${ENTRAR_AL_EJEMPLO}
    location.hash = '#/entradas';
    await esperar(() => document.querySelector('#vista .pulsera.estado-mal'));
    return null;`);

  // Three cycles of the ring, sampled: a loaded machine may skip a sample or two.
  const brillos = await p.js(`const vistas = [];
    for (const fin = performance.now() + 5400; performance.now() < fin;) {
      vistas.push(Number(getComputedStyle(document.querySelector('#vista .pulsera.estado-mal'), '::after').opacity));
      await new Promise((r) => setTimeout(r, 40));
    }
    return vistas;`);
  assert.equal(Math.max(...brillos), 1, 'encendido');
  assert.equal(Math.min(...brillos), 0, 'apagado');

  const r = await p.js(`${ESPERAR}
    const tarjeta = document.querySelector('#vista .pulsera.estado-mal');
    const num = tarjeta.dataset.pulsera;
    const antes = document.querySelectorAll('#vista .pulseras > .pulsera').length;
    tarjeta.click();
    await esperar(() => document.querySelector('#panel [data-cobrar]'));
    const salen = document.querySelectorAll('#panel [data-accion="toggle-salida"][aria-pressed="true"]').length || 1;
    document.querySelector('#panel [data-accion="metodo-pago"][data-m="tarjeta"]').click();
    let alPrimerCuadro = null;
    addEventListener('click', () => requestAnimationFrame(() => {
      const t = document.querySelector('#vista .pulsera[data-pulsera="' + num + '"]');
      alPrimerCuadro = !t || getComputedStyle(t).visibility === 'hidden';
    }), { capture: true, once: true });
    document.querySelector('#panel [data-cobrar]').click();
    await esperar(() => /Cobrado/.test(document.querySelector('#panel')?.textContent ?? ''));
    await esperar(() => !document.querySelector('#vista .pulsera[data-pulsera="' + num + '"]'));
    return { alPrimerCuadro, antes, salen, despues: document.querySelectorAll('#vista .pulseras > .pulsera').length,
      cabecera: document.querySelector('#vista .cabeza p').textContent };`);
  assert.equal(r.alPrimerCuadro, true, 'fuera de la vista en el fotograma siguiente');
  assert.equal(r.despues, r.antes - r.salen);
  assert.match(r.cabecera, new RegExp(`^${r.despues} niños dentro`));
});
