// What the staff see of the device's storage: a lasting notice while this
// window cannot save (with what to do), while another window of this device
// is the one that saves, while the browser holds the store's opening back, until acknowledged when the day came back emptier
// than it was left, and once when the day's copy was found damaged. Also
// the page's side of closing: the shell and the browser's page hide ask the
// pending writes to finish.
import { modo } from '../data/estado.js';
import {
  TEXTOS, copiaDanada, estadoAlmacen, faltaDia, ganchos, guardarYa, reconocerFalta, reintentar, terminarEscrituras,
} from '../data/almacen.js';
import { textoFalta } from '../data/resumen.js';
import { usarAqui } from '../data/cerrojo.js';
import { retenida } from '../data/tienda.js';
import { esc } from './util.js';
import { registrar } from './registro.js';

const BOTONES = {
  fallo: '<button type="button" class="boton boton-acento" data-accion="reintentar-guardado">Reintentar</button>',
  otra: '<button type="button" class="boton boton-acento" data-accion="usar-aqui">Usar aquí</button>',
  perdida: '<button type="button" class="boton boton-acento" data-accion="usar-aqui">Usar aquí</button>',
  falta: '<button type="button" class="boton boton-linea" data-accion="entendido-falta">Entendido</button>',
  danada: '<button type="button" class="boton boton-linea" data-accion="cerrar-aviso-guardado">Entendido</button>',
  lenta: '',
};
const ESTADOS = new Set(['fallo', 'otra', 'perdida']);

function caja() {
  let el = document.getElementById('aviso-guardado');
  if (!el) {
    el = document.createElement('div');
    el.id = 'aviso-guardado';
    el.className = 'aviso-guardado';
    el.setAttribute('role', 'alert');
    el.hidden = true;
    document.body.append(el);
  }
  return el;
}

// The damaged copy is told until the staff close it, unless something more
// pressing takes the notice's place.
let danadaAbierta = false;

export function pintarAvisoGuardado() {
  if (typeof document === 'undefined') return;
  // What stops saving first; then the store's opening held back; then a day
  // that came back emptier, which stays until the staff acknowledge it; then
  // the damaged copy.
  const e = modo === 'ejemplo' && ESTADOS.has(estadoAlmacen) ? estadoAlmacen
    : modo === 'ejemplo' && retenida ? 'lenta'
      : modo === 'ejemplo' && faltaDia ? 'falta'
        : danadaAbierta ? 'danada' : null;
  const el = caja();
  if (!e) {
    el.hidden = true;
    el.innerHTML = '';
    delete el.dataset.estado;
    return;
  }
  el.dataset.estado = e;
  const texto = e === 'falta' ? textoFalta(faltaDia) : TEXTOS[e];
  el.innerHTML = `<p>${esc(texto)}</p><div class="aviso-guardado-botones">${BOTONES[e]}</div>`;
  el.hidden = false;
}

// Called on entering the program: the damaged copy found at this load.
export function avisarCopiaDanada() {
  if (copiaDanada) danadaAbierta = true;
  pintarAvisoGuardado();
}

ganchos.alAlmacen = () => pintarAvisoGuardado();

registrar({
  acciones: {
    'reintentar-guardado': () => reintentar(),
    'usar-aqui': () => usarAqui(),
    'cerrar-aviso-guardado': () => { danadaAbierta = false; pintarAvisoGuardado(); },
    'entendido-falta': () => { reconocerFalta(); pintarAvisoGuardado(); },
  },
});

// The desktop shell calls this before it closes the window (and on the
// signals that end it), and waits a short while for it.
if (typeof window !== 'undefined') {
  window.terminarEscrituras = () => terminarEscrituras().then((bien) => bien !== false);
  // A browser gives no wait on leaving: the writes are started at least.
  addEventListener('pagehide', () => { guardarYa(); });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') guardarYa();
  });
}
