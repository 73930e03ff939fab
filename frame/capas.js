// The two overlays that must be answered before the program is used: the
// login (no account yet) and the shift (staff set up, nobody on shift here).
// While one shows, everything else on the page is inert: no Tab, click or
// Enter reaches the screens behind, which are drawn for every section.
import { $ } from './util.js';

// In order of precedence: the login covers the shift overlay too.
const CAPAS = ['#entrada', '#turno'];
// The toasts and the loading curtain take no input and stay as they are; the
// title bar holds only the window's own controls and drag region, which must
// keep working (the page draws them on Linux) and lead to no screen.
const LIBRES = new Set(['aviso', 'carga']);
const libre = (el) => LIBRES.has(el.id) || el.classList?.contains('barra-titulo');

const visible = (sel) => {
  const el = $(sel);
  return el ? !el.hidden : false;
};

// The selector of the overlay that shows, or null.
export function capaAbierta() {
  return CAPAS.find(visible) ?? null;
}

// Makes everything but the open overlay inert, or nothing inert without one.
export function cubrir() {
  const body = globalThis.document?.body;
  if (!body?.children) return;
  const capa = capaAbierta();
  const abierta = capa ? $(capa) : null;
  const inerte = (el) => abierta != null && el !== abierta;
  for (const el of body.children) {
    if (libre(el)) continue;
    // The window that holds the title bar stays live; its other parts do not.
    if (el.querySelector(':scope > .barra-titulo')) {
      el.inert = false;
      for (const parte of el.children) parte.inert = !libre(parte) && inerte(parte);
    } else {
      el.inert = inerte(el);
    }
  }
  // A field behind that kept the focus would still take the keys.
  const a = document.activeElement;
  if (abierta && a && a !== body && !abierta.contains(a)) a.blur?.();
}

// Follows the overlays however they are shown or hidden.
export function vigilarCapas() {
  if (typeof MutationObserver !== 'function') return;
  const obs = new MutationObserver(cubrir);
  for (const sel of CAPAS) {
    const el = $(sel);
    if (el) obs.observe(el, { attributes: true, attributeFilter: ['hidden'] });
  }
  cubrir();
}
