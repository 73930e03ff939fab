// The stays' part of the one-second clock: the elapsed time, the price and the
// bar of every stay shown, and the colour of its card.
import { E } from '../data/estado.js';
import { figuras, tarifaHoy } from './estancias.js';
import { alarma } from './alarma.js';

const ESTADOS = ['estado-bien', 'estado-espera', 'estado-mal'];

// Each pass only writes what changed, and never reads layout: a second costs
// the clocks that moved, not a restyle of every card.

// The marked elements with their wristband numbers, found again only after
// elements came or went somewhere in the page: walking a page of 150 cards
// four times per second was a third of a pass. The clock's own writes change
// texts and styles, which do not count as coming or going, except the first
// text of an empty mark, which makes the next pass look once more.
let marcas = null;
let observador = null;

const conNumero = (sel, attr) => [...document.querySelectorAll(sel)].map((el) => [el, el.getAttribute(attr)]);

function marcados() {
  if (observador?.takeRecords().length) marcas = null;
  if (marcas) return marcas;
  const m = {
    relojes: conNumero('[data-reloj]', 'data-reloj'),
    precios: conNumero('[data-precio]', 'data-precio'),
    barras: conNumero('[data-barra]', 'data-barra'),
    tarjetas: conNumero('.pulsera[data-pulsera]', 'data-pulsera'),
  };
  if (!observador && typeof MutationObserver === 'function' && document.body) {
    observador = new MutationObserver(() => { marcas = null; });
    observador.observe(document.body, { childList: true, subtree: true });
  }
  // Without an observer nothing would say when to look again.
  if (observador) marcas = m;
  return m;
}

// A text that changed, written into the element's one text node when it has one.
function ponerTexto(el, texto) {
  const n = el.firstChild;
  if (n && n === el.lastChild && n.nodeType === 3) {
    if (n.data !== texto) n.data = texto;
  } else if (el.textContent !== texto) {
    el.textContent = texto;
  }
}

// The bar moves by thousandths: a 210-pixel bar does not show less.
const fraccion = (v) => String(Math.round(v * 1000) / 1000);

// True when a card changed state. With `solo` (wristband numbers), only the
// elements of those stays: the cards just made, whose clock is still empty,
// without a whole pass in the action that made them.
export function ticEstancias(solo = null) {
  const dentro = E.dentro ?? [];
  if (!dentro.length) return false;
  const { relojes, precios, barras, tarjetas } = marcados();
  if (!relojes.length && !precios.length && !barras.length && !tarjetas.length) return false;
  const t = tarifaHoy();
  const ahora = Date.now();
  const porNumero = new Map();
  for (const p of dentro) {
    const n = Number(p.pulsera);
    if (Number.isInteger(n)) porNumero.set(String(n), { p });
  }
  // Each stay is worked out once per pass, however many elements show it.
  const de = (n) => {
    if (solo && !solo.has(n)) return undefined;
    const f = porNumero.get(n);
    if (f && !f.estado) Object.assign(f, figuras(f.p, t, (ahora - f.p.entrada) / 60000));
    return f;
  };
  let cambio = false;
  for (const [el, n] of relojes) { const f = de(n); if (f) ponerTexto(el, f.reloj); }
  for (const [el, n] of precios) { const f = de(n); if (f) ponerTexto(el, f.textoPrecio); }
  for (const [el, n] of barras) {
    const f = de(n);
    if (!f) continue;
    const v = fraccion(f.v);
    if (el.style.getPropertyValue('--v') !== v) el.style.setProperty('--v', v);
  }
  let atrasada = false;
  for (const [el, n] of tarjetas) {
    const f = de(n);
    const clase = f && 'estado-' + f.estado;
    if (f && !el.classList.contains(clase)) {
      el.classList.remove(...ESTADOS);
      el.classList.add(clase);
      cambio = true;
    }
    if (f?.estado === 'mal') atrasada = true;
  }
  if (atrasada) alarma();
  return cambio;
}
