// The two overlays that must be answered before the program is used: the
// login (no account yet) and the shift (staff set up, nobody on shift here).
// While one shows, everything else on the page is inert: no Tab, click or
// Enter reaches the screens behind, which are drawn for every section.
import { $ } from './util.js';

// In order of precedence: the login covers the shift overlay too.
const CAPAS = ['#entrada', '#turno'];
// The toasts and the loading curtain take no input and stay as they are.
const LIBRES = new Set(['aviso', 'carga']);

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
  for (const el of body.children) {
    if (LIBRES.has(el.id)) continue;
    el.inert = abierta != null && el !== abierta;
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
