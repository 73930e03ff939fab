// Drawing the views: the route's registered view into the page, the menu and
// the clock after it, and the change of section with its transition. Drawing
// only draws: what changes the state saves through the dispatcher.
import { $, I, cerrarPanel, conFoco, esc } from './util.js';
import { VISTAS } from './registro.js';
import { SECCIONES, ruta, rutaVisible } from './secciones.js';
import { pintarMenu } from './menu.js';
import { tic } from './reloj.js';
import { dibujarPartes } from './partes.js';

export { SECCIONES, ruta, rutaVisible, pintarMenu };

// A section whose screen is not built yet shows only its header. A view gives
// its markup, or its parts (frame/partes.js) when it draws itself again in place.
function vista(id) {
  const v = VISTAS.get(id);
  if (v) return v();
  const s = SECCIONES.find((x) => x.id === id);
  return cabeza(esc(s?.nombre ?? ''), '');
}

// A section the role may not see, reached by its address, is not kept in the
// address either: the address is rewritten to the section drawn (without a
// new history entry), so the menu marks it and nothing that reads the route
// acts for the hidden one.
function corregirDireccion(r, visible) {
  if (r === visible || !SECCIONES.some((s) => s.id === r)) return;
  if (typeof globalThis.history?.replaceState === 'function') history.replaceState(history.state, '', '#/' + visible);
}

export function pintar(animar = false) {
  const el = $('#vista');
  if (!el) return;
  el.classList.toggle('quieto', !animar);
  const r = ruta();
  const visible = rutaVisible(r);
  corregirDireccion(r, visible);
  const v = vista(visible);
  if (Array.isArray(v)) dibujarPartes(el, v);
  else el.innerHTML = v;
  el.dataset.seccion = visible;
  pintarMenu();
  tic();
}

// The section whose screen is in the page now, which during a change of
// section is still the one before; nothing before the first drawing.
export const seccionDibujada = () => $('#vista')?.dataset?.seccion ?? null;

// pintar() keeping the focused field (by its identifier) and its caret.
export function repintar() {
  conFoco(() => pintar());
}

const reducido = () => matchMedia('(prefers-reduced-motion: reduce)').matches;

export function navegar() {
  cerrarPanel();
  let hecho = false;
  const dibujar = () => {
    if (hecho) return;
    hecho = true;
    pintar(true);
  };
  if (typeof document.startViewTransition === 'function' && !reducido() && !document.hidden
    && !document.documentElement.classList.contains('captura')) {
    try {
      // A route change while one runs skips it, and a transition the browser
      // gives up on (no frame drawn in time) fails too: each rejects all its
      // promises, and unhandled each would be reported as a page error. The
      // timer below draws anyway.
      const t = document.startViewTransition(dibujar);
      for (const p of [t.ready, t.updateCallbackDone, t.finished]) p?.catch(() => {});
    } catch {
      dibujar();
    }
    setTimeout(dibujar, 350);
  } else {
    dibujar();
  }
  const v = $('#vista');
  if (v) v.scrollTop = 0;
}

// Header of every view; title and subtitle come already escaped.
export function cabeza(titulo, sub, derecha = '') {
  return `<header class="cabeza"><div class="cabeza-tit"><h1>${titulo}</h1>${sub ? `<p>${sub}</p>` : ''}</div>`
    + `<div class="cabeza-der">${derecha}<button type="button" class="buscar" data-accion="paleta">${I.buscar}<span>Buscar niño, familia o pulsera</span><kbd>Ctrl K</kbd></button></div></header>`;
}
