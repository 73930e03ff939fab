// Start-up of the main page, top to bottom, and the one place that joins the
// frame and the areas: the frame is imported first, then each area, which
// registers its screens, actions and services into the frame's registry; the
// cloud's start-up comes last, as it chooses the mode the page starts in.
import { E, modo, usuario } from '../data/estado.js';
import { ganchos, iniciarEjemplo } from '../data/almacen.js';
import { claveTurno, leer } from '../data/local.js';
import { $, $$, escritorio } from './util.js';
import { pintarParque } from './parque.js';
import { instalarEscuchas } from './acciones.js';
import { avisarCopiaDanada } from './guardado.js';
import { navegar, pintar } from './rutas.js';
import { tic } from './reloj.js';
import { trasRenovar } from './reposo.js';
import { errores, gancho } from './registro.js';
import '../reception/pantallas.js';
import '../parties/pantallas.js';
import '../cafe/pantallas.js';
import '../till/pantallas.js';
import '../settings/pantallas.js';
import '../reservar/pantallas.js';
import '../import/pantallas.js';
import {
  arrancarNube, abrirAyuda, cargarConsultas, pintarInsignia, informar, lugarDe, ponerVersion, ponerPlataforma, SONDEO_MS,
} from '../cloud/pantallas.js';

export { ACCIONES } from './acciones.js';
export { registrar } from './registro.js';

const raiz = document.documentElement;
const consulta = location.search;
export const CAPTURA = consulta.includes('captura');
export const SOPORTE = /[?&]soporte/.test(consulta);

// ---- version and platform ------------------------------------------------

export let VERSION = 'web';

// The navigator's platform name, or its user agent where that is empty.
const SISTEMA = navigator.platform || navigator.userAgent || '';
const EN_MAC = SISTEMA.includes('Mac');

function plataforma() {
  if (escritorio()) {
    if (EN_MAC) return 'Mac';
    if (SISTEMA.includes('Linux')) return 'Linux';
    return 'Windows';
  }
  return 'Web · ' + (innerWidth <= 760 ? 'móvil' : 'ordenador');
}
export const PLATAFORMA = plataforma();
ponerPlataforma(PLATAFORMA);

if (escritorio()) {
  Promise.resolve().then(() => escritorio().version())
    .then((v) => { if (typeof v === 'string' && v) { VERSION = v; ponerVersion(v); } })
    .catch(() => { /* "web" stays */ });
}

// ---- page errors -----------------------------------------------------------

// The error reports send these to the maker, with VERSION and PLATAFORMA.
export { errores };
errores.informar = informar;
addEventListener('error', (e) => errores.informar?.(e.error ?? e.message, lugarDe(e)));
addEventListener('unhandledrejection', (e) => errores.informar?.(e.reason, 'promesa'));

// ---- state, support poll, listeners ---------------------------------------

// The state and the demo copy are created by the data modules on import.
setInterval(() => { if (!document.hidden) cargarConsultas(); }, SONDEO_MS);
instalarEscuchas();

// ---- theme ----------------------------------------------------------------

const TEMA = 'ostrel-brin:tema';

export function ponerTema(t) {
  raiz.dataset.tema = t;
  const txt = $('#tema-txt');
  if (txt) txt.textContent = t === 'noche' ? 'Modo día' : 'Modo noche';
  try { localStorage.setItem(TEMA, t); } catch { /* not kept */ }
}

function temaGuardado() {
  try { return localStorage.getItem(TEMA) || 'noche'; } catch { return 'noche'; }
}

$('#tema')?.addEventListener('click', () => ponerTema(raiz.dataset.tema === 'noche' ? 'dia' : 'noche'));
ponerTema(temaGuardado());

// ---- window buttons and dragging -----------------------------------------

function botonesVentana(e) {
  const orden = { min: 'minimizar', max: 'alternarMaximizar', cerrar: 'cerrar' };
  for (const b of $$('[data-ventana]')) {
    const metodo = Object.hasOwn(orden, b.dataset.ventana) ? orden[b.dataset.ventana] : null;
    if (metodo) b.addEventListener('click', () => { Promise.resolve().then(() => e[metodo]()).catch(() => {}); });
  }
}

// Only a press directly on a drag region (not on a button inside it) drags,
// and only once the pointer has moved; a double-click there maximises.
function arrastreVentana(e) {
  const enRegion = (ev) => ev.target instanceof Element && ev.target.hasAttribute('data-arrastre');
  let pulsado = null;
  document.addEventListener('pointerdown', (ev) => {
    pulsado = ev.button === 0 && enRegion(ev) ? { x: ev.clientX, y: ev.clientY } : null;
  });
  document.addEventListener('pointermove', (ev) => {
    if (!pulsado || !(ev.buttons & 1)) { pulsado = null; return; }
    if (Math.abs(ev.clientX - pulsado.x) + Math.abs(ev.clientY - pulsado.y) < 3) return;
    pulsado = null;
    Promise.resolve().then(() => e.arrastrar()).catch(() => {});
  });
  document.addEventListener('pointerup', () => { pulsado = null; });
  document.addEventListener('dblclick', (ev) => {
    if (enRegion(ev)) Promise.resolve().then(() => e.alternarMaximizar()).catch(() => {});
  });
}

function ventana() {
  const e = escritorio();
  if (!e) {
    raiz.classList.add('en-web');
    return;
  }
  if (EN_MAC) raiz.classList.add('en-mac');
  botonesVentana(e);
  arrastreVentana(e);
}
ventana();

// ---- routes and the clock -------------------------------------------------

addEventListener('hashchange', navegar);
setInterval(tic, 1000);

// ---- the park in the frame ---------------------------------------------------

// Lives in its own module so the settings and the shift can paint it too.
export { pintarParque };

// ---- entering the program ----------------------------------------------------

// Later pieces of entering: each does nothing until its part sets it.
export const alEntrar = {
  ocultarEntrada: () => { const el = $('#entrada'); if (el) el.hidden = true; },
  traerSoporte: () => cargarConsultas(), // cloud mode: the support threads
  abrirAyuda, // with ?soporte, 600 ms after entering
  pintarNube: pintarInsignia, // the sync badge
  pedirTurno: () => gancho('pedirTurno')?.(), // staff set up and nobody on shift
  empezarGuia: () => gancho('empezarGuia')?.(), // the guided tour, unless the shift overlay is open
};

export function entrarApp() {
  alEntrar.ocultarEntrada();
  if (modo === 'nube') alEntrar.traerSoporte?.();
  if (SOPORTE) setTimeout(() => alEntrar.abrirAyuda?.(), 600);
  const turno = leer(claveTurno(usuario?.uid ?? 'ejemplo'));
  if (turno) E.turno = turno;
  pintarParque();
  alEntrar.pintarNube?.();
  pintar(true);
  avisarCopiaDanada();
  // Also when the stored shift names a member removed on another device.
  alEntrar.pedirTurno?.();
  setTimeout(() => {
    if ($('#turno')?.hidden ?? true) alEntrar.empezarGuia?.();
  }, CAPTURA ? 300 : 2900);
}
ganchos.entrarApp = entrarApp;

// ---- choosing the mode ---------------------------------------------------

function elegirModo() {
  if (CAPTURA) { iniciarEjemplo(); return; }
  // The account's sign-in state chooses cloud mode, the stored demo choice
  // or the login overlay.
  arrancarNube({ soporte: SOPORTE, version: VERSION, plataforma: PLATAFORMA, pintarParque });
}
elegirModo();

// ---- loading curtain -------------------------------------------------------

function telon() {
  const carga = $('#carga');
  if (!carga) return;
  if (CAPTURA) {
    raiz.classList.add('captura');
    carga.remove();
    return;
  }
  // The desktop showed the last picture of the page meanwhile.
  if (trasRenovar()) {
    carga.remove();
    return;
  }
  const DURA = 1900;
  const p0 = performance.now();
  const cifra = $('#carga-p');
  let fuera = false;
  const poner = (e) => {
    carga.style.setProperty('--p', String(e));
    if (cifra) cifra.textContent = String(Math.round(e * 100));
  };
  const levantar = () => {
    if (fuera) return;
    fuera = true;
    poner(1);
    carga.classList.add('fuera');
    setTimeout(() => carga.remove(), 950);
  };
  const paso = (t) => {
    if (fuera) return;
    const p = Math.min(1, Math.max(0, (t - p0) / DURA));
    poner(1 - (1 - p) ** 3);
    if (p < 1) requestAnimationFrame(paso);
    else setTimeout(levantar, 180);
  };
  requestAnimationFrame(paso);
  // A window that starts minimised draws no frames.
  setTimeout(levantar, DURA + 600);
}
telon();

// ---- import drop zone ------------------------------------------------------
// The drop listeners are installed with the others; the import registers the
// service `soltarArchivo`.
