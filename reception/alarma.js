// The ring of an overdue wristband card: lit, then fading out, every 1.8 s.
// One timer for the whole page sets the ring's level on the root element
// (`data-alarma`, 0 the brightest) and the style sheet turns it into the
// rings' opacity. A CSS animation per card did this on the compositor, but
// each ring was then a layer of its own that every frame of the page had to
// restyle, form and commit: with 36 overdue cards on screen that was most of
// what the frame after a charge cost. A level change repaints the overdue
// cards instead, so there are few of them: three a cycle, nothing between.

const CICLO = 1800;
// Each level is held this long; after the last, the ring stays dark until
// the next cycle.
const PASO = 300;
const NIVELES = 2;

let espera = null;

const hayAtrasadas = () => document.querySelector('.pulsera.estado-mal, .pulsera.mal') !== null;

function paso() {
  espera = null;
  const raiz = document.documentElement;
  // Nothing overdue on the page: the timer stops until a card is again.
  if (!hayAtrasadas()) {
    delete raiz.dataset.alarma;
    return;
  }
  const fase = Date.now() % CICLO;
  const nivel = Math.floor(fase / PASO);
  if (nivel < NIVELES) {
    if (raiz.dataset.alarma !== String(nivel)) raiz.dataset.alarma = String(nivel);
    espera = setTimeout(paso, (nivel + 1) * PASO - fase);
  } else {
    delete raiz.dataset.alarma;
    espera = setTimeout(paso, CICLO - fase);
  }
}

// Makes the rings pulse while any card on the page is overdue: the clock's
// pass calls it when it sees one.
export function alarma() {
  if (espera === null && typeof document !== 'undefined') paso();
}
