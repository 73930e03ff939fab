// The web process over a few hundred section changes in the real window: once
// warmed up it must level off. A WebKit that keeps something of every drawing
// of a section grows by the same amount at each change, and a day at the till
// is thousands of them.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, casaNueva, ESPERAR, ENTRAR_AL_EJEMPLO, PROGRAMA, faltaPrincipal as falta,
  procesosDe, procesoWeb } from './sonda.mjs';

// Changes before measuring (the sections' first drawings, fonts, code made
// on first use), changes measured, and one sample every so many.
const CALENTAR = 40;
const MEDIR = 200;
const CADA = 10;
// MB per change. Compositing on a software rasteriser kept 0.4 to 1.1 (0.8 in
// this walk); painted without it the process still grows 0.11 to 0.36, the
// most on a quiet machine where the walk runs fastest (WebKit's own, not the
// page's: Chromium's heap and node count stay flat under the same walk). The
// bound sits between the two, so the old growth fails and the rest does not.
const PENDIENTE_MAXIMA = 0.6;

// Least-squares slope of y over x.
function pendiente(puntos) {
  const n = puntos.length;
  const mx = puntos.reduce((s, [x]) => s + x, 0) / n;
  const my = puntos.reduce((s, [, y]) => s + y, 0) / n;
  const sxy = puntos.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0);
  const sxx = puntos.reduce((s, [x]) => s + (x - mx) ** 2, 0);
  return sxy / sxx;
}

let p;
after(async () => { await p?.terminar(); });

test('el proceso web no crece con cada cambio de sección', { skip: falta, timeout: 900_000 }, async (t) => {
  p = await arrancar(PROGRAMA, await casaNueva());
  await p.cargada();
  await p.js(`${ENTRAR_AL_EJEMPLO}
    await esperar(() => !document.querySelector('#carga'));
    return null;`);
  const secciones = await p.js(`return [...document.querySelectorAll('#menu a')].map((a) => a.getAttribute('href'))`);
  assert.ok(secciones.length >= 4, `menú: ${secciones}`);

  // One change: the section's entry marked, its title in the view, and the
  // frame after it painted.
  const ir = (h) => p.js(`${ESPERAR}
    location.hash = ${JSON.stringify(h)};
    await esperar(() => document.querySelector('#menu a[aria-current="page"]')?.getAttribute('href') === ${JSON.stringify(h)}
      && document.querySelector('#vista h1'));
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return null;`);
  const usoWeb = () => {
    const web = procesoWeb(procesosDe(p.proc.pid));
    assert.ok(web, 'no se encuentra el proceso web de WebKit');
    return web.uss;
  };

  const puntos = [];
  for (let i = 0; i < CALENTAR + MEDIR; i++) {
    if (i >= CALENTAR && (i - CALENTAR) % CADA === 0) puntos.push([i, usoWeb()]);
    await ir(secciones[i % secciones.length]);
  }
  puntos.push([CALENTAR + MEDIR, usoWeb()]);

  const mb = pendiente(puntos);
  const tabla = puntos.map(([i, y]) => `${i}: ${y.toFixed(0)}`).join(', ');
  t.diagnostic(`${mb.toFixed(3)} MB por cambio; ${tabla}`);
  assert.ok(mb <= PENDIENTE_MAXIMA,
    `el proceso web crece ${mb.toFixed(2)} MB por cambio de sección (máximo ${PENDIENTE_MAXIMA}); MB tras cada cambio: ${tabla}`);
});
