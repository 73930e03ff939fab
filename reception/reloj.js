// The stays' part of the one-second clock: the elapsed time, the price and the
// bar of every stay shown, and the colour of its card.
import { E } from '../data/estado.js';
import { figuras, tarifaHoy } from './estancias.js';

const ESTADOS = ['estado-bien', 'estado-espera', 'estado-mal'];

// Each pass only writes what changed, and never reads layout: a second costs
// the clocks that moved, not a restyle of every card. Each kind of mark is
// found by its own query and read with getAttribute, which costs far less
// than the element's dataset across hundreds of elements.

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

// True when a card changed state.
export function ticEstancias() {
  const dentro = E.dentro ?? [];
  if (!dentro.length) return false;
  const relojes = document.querySelectorAll('[data-reloj]');
  const precios = document.querySelectorAll('[data-precio]');
  const barras = document.querySelectorAll('[data-barra]');
  const tarjetas = document.querySelectorAll('.pulsera[data-pulsera]');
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
    const f = porNumero.get(n);
    if (f && !f.estado) Object.assign(f, figuras(f.p, t, (ahora - f.p.entrada) / 60000));
    return f;
  };
  let cambio = false;
  for (const el of relojes) { const f = de(el.getAttribute('data-reloj')); if (f) ponerTexto(el, f.reloj); }
  for (const el of precios) { const f = de(el.getAttribute('data-precio')); if (f) ponerTexto(el, f.textoPrecio); }
  for (const el of barras) {
    const f = de(el.getAttribute('data-barra'));
    if (!f) continue;
    const v = fraccion(f.v);
    if (el.style.getPropertyValue('--v') !== v) el.style.setProperty('--v', v);
  }
  for (const el of tarjetas) {
    const f = de(el.getAttribute('data-pulsera'));
    const clase = f && 'estado-' + f.estado;
    if (f && !el.classList.contains(clase)) {
      el.classList.remove(...ESTADOS);
      el.classList.add(clase);
      cambio = true;
    }
  }
  return cambio;
}
