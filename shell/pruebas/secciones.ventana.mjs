// Going from section to section in the window: each change is drawn, also
// when the changes come faster than an animation would last.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { arrancar, casaNueva, ESPERA, ESPERAR, ENTRAR_AL_EJEMPLO, PROGRAMA, faltaPrincipal as falta } from './sonda.mjs';

let p;
after(async () => { await p?.terminar(); });

// What the window shows, once it is no longer `antes` (bounded).
async function fotoDistintaDe(casa, antes, n) {
  const fichero = path.join(casa, `foto-${n}.png`);
  const limite = Date.now() + ESPERA;
  for (;;) {
    const ahora = (await p.foto(fichero)) ? await readFile(fichero) : null;
    if (ahora && (!antes || !ahora.equals(antes))) return ahora;
    assert.ok(Date.now() < limite, ahora ? `la ventana no se redibujó (foto ${n})` : `la ventana no tiene nada dibujado (foto ${n})`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('cada cambio de sección se dibuja en la ventana, también uno tras otro sin pausa', { skip: falta }, async () => {
  const casa = await casaNueva();
  p = await arrancar(PROGRAMA, casa);
  await p.cargada();
  await p.js(`${ENTRAR_AL_EJEMPLO}
    await esperar(() => !document.querySelector('#carga'));
    return null;`);
  // The web view keeps each view transition's snapshots for good: the
  // program offers the page none, and the page draws at once.
  assert.equal(await p.js('return typeof document.startViewTransition'), 'undefined');

  const secciones = await p.js(`return [...document.querySelectorAll('#menu a')].map((a) => a.getAttribute('href'))`);
  assert.ok(secciones.length >= 4, `menú: ${secciones}`);
  // The section shown: its menu entry marked and its title drawn in the view.
  const ir = (h) => p.js(`${ESPERAR}
    location.hash = ${JSON.stringify(h)};
    await esperar(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === ${JSON.stringify(h)}
      && document.querySelector('#vista h1'));
    return document.querySelector('#vista h1').textContent;`);

  let foto = await fotoDistintaDe(casa, null, 0);
  const titulos = [];
  for (const [i, h] of secciones.slice(1, 4).entries()) {
    titulos.push(await ir(h));
    foto = await fotoDistintaDe(casa, foto, i + 1);
  }
  assert.equal(new Set(titulos).size, titulos.length, `títulos: ${titulos}`);

  // Three changes in the same moment: the last one is what stays drawn.
  const ultimo = secciones[0];
  await p.js(`${secciones.slice(1, 3).map((h) => `location.hash = ${JSON.stringify(h)};`).join(' ')} return null;`);
  const titulo = await ir(ultimo);
  assert.ok(!titulos.includes(titulo), `${titulo} ya estaba en ${titulos}`);
  await fotoDistintaDe(casa, foto, 9);
});
