// All input of the main page: clicks mapped by name to ACCIONES, typing routed
// by field, the keyboard's precedence and the barcode reader.
import { E } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, avisar, cerrarPanel } from './util.js';
import { centimos, escribirPago, metodoPago, nuevoPago } from './pago.js';
import { abrirCajon, imprimirTicket, ticketWa } from './cobrado.js';
import { SECCIONES, deArea, pintar, repintar, ruta } from './rutas.js';
import {
  abrirPaleta, cerrarPaleta, ejecutarPaleta, escribirPaleta, moverPaleta, paletaAbierta,
} from './paleta.js';

// Action name → handler(dataset, element). A Map, so names typed in markup
// never reach Object's own members. Screens register while this module may
// still be evaluating (the frame and the screens import each other), so the
// table is made on first use.
export var ACCIONES;

export function registrar(tabla) {
  ACCIONES ??= new Map();
  for (const [nombre, f] of Object.entries(tabla)) {
    if (typeof f === 'function') ACCIONES.set(nombre, f);
  }
}

registrar({
  paleta: () => (paletaAbierta() ? cerrarPaleta() : abrirPaleta()),
  'cerrar-panel': () => cerrarPanel(),
  'metodo-pago': (d) => metodoPago(d),
  'imprimir-ticket': () => imprimirTicket(),
  'ticket-wa': () => ticketWa(),
  'abrir-cajon': () => abrirCajon(),
});

// Pieces that come later plug in here (from the start-up code): the login
// form, the shift overlay's keypad and its switch, and the import's dropped file.
export const ENGANCHES = {
  enviarEntrada: null, // (form) login overlay
  teclaTurno: null, // (key) shift overlay open: digits and Backspace
  cambiarTurno: null, // shift block of the side bar
  soltarArchivo: null, // (File) import drop zone
};

export function ejecutar(nombre, datos = {}, el = null) {
  if (!ACCIONES.has(nombre)) return false;
  // A handler that waits for a server is saved as soon as it starts waiting.
  ACCIONES.get(nombre)(datos, el);
  guardar();
  return true;
}

// ---- barcode reader -------------------------------------------------------

const LECTOR_MS = 80;
const buffer = { texto: '', ultima: -Infinity };
const CODIGO = /ob(\d+)$/i;

function anotarTecla(e) {
  if (!e.key || e.key.length !== 1) return;
  const t = performance.now();
  if (t - buffer.ultima > LECTOR_MS) buffer.texto = '';
  buffer.texto += e.key;
  buffer.ultima = t;
}

// Fields that take typed text, where a reader's keys land as characters.
const TIPOS_TEXTO = new Set(['text', 'search', 'tel', 'email', 'url', 'password']);
const esCampoTexto = (el) => el instanceof HTMLInputElement && TIPOS_TEXTO.has(el.type);

// Only keys that came at reader speed make a scan, so a name such as "Jacob2"
// typed by hand is never taken for a wristband. The focused field is emptied
// only when it ends with that same code: the reader typed it there.
export function lectorCodigo() {
  const el = document.activeElement;
  // Enter in a text area is a new line, never a scan.
  const leido = el instanceof HTMLTextAreaElement ? null : CODIGO.exec(buffer.texto);
  buffer.texto = '';
  if (!leido) return false;
  const digitos = leido[1];
  if (esCampoTexto(el) && CODIGO.exec(el.value.trim())?.[1] === digitos) {
    el.value = '';
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }
  cerrarPaleta();
  const n = Number.parseInt(digitos, 10);
  if (!(E.dentro ?? []).some((p) => Number(p.pulsera) === n)) {
    avisar(`La pulsera #${digitos} no está dentro`);
    return true;
  }
  if (location.hash !== '#/entradas' && ruta() !== 'mostrador') location.hash = '#/entradas';
  setTimeout(() => deArea('abrirSalida')?.(n), 60);
  return true;
}

// ---- typing and changes ---------------------------------------------------

const tiene = (el, attr) => el.hasAttribute?.(attr);
const deLaPantalla = (nombre) => (el, e) => { deArea(nombre)?.(el, e); };

// First matching rule applies. Screens export the named functions.
const AL_ESCRIBIR = [
  [(el) => tiene(el, 'data-ficha'), deLaPantalla('cambioFicha')],
  // The entries screen redraws only its form: the cards of the children inside
  // stay as they are, so a keystroke does not rebuild 150 of them.
  [(el) => el.id === 'q-fam', (el) => { deArea('buscarEntrada')?.(el); guardar(); }],
  [(el) => el.id === 'q-familias', (el) => { E.qFamilias = el.value; repintar(); }],
  [(el) => el.id === 'contado', (el) => { E.contado = el.value; repintar(); }],
  [(el) => el.id === 'fondo', (el) => {
    const c = centimos(el.value);
    if (Number.isFinite(c) && c >= 0) { E.fondo = c; guardar(); }
  }],
  [(el) => el.id === 'q-inv', (el) => { E.qInv = el.value; repintar(); }],
  [(el) => ['pg-entregado', 'pg-efectivo', 'pg-tarjeta', 'pg-bizum'].includes(el.id), escribirPago],
  [(el) => el.id === 'paleta-q', () => escribirPaleta()],
  [(el) => el.id === 'sim', deLaPantalla('escribirSimulador')],
  [(el) => tiene(el, 'data-tramo') || tiene(el, 'data-t'), deLaPantalla('escribirTarifa')],
];

const AL_CAMBIAR = [
  [(el) => tiene(el, 'data-ficha'), deLaPantalla('cambioFicha')],
  [(el) => el.id === 'ci-fam' && el.value, deLaPantalla('elegirInscrito')],
  [(el) => (el.id === 'inf-desde' || el.id === 'inf-hasta') && E.informe, deLaPantalla('cambiarRangoInforme')],
  [(el) => el.id === 'imp-archivo', deLaPantalla('leerArchivoImport')],
  [(el) => tiene(el, 'data-imp'), deLaPantalla('cambiarTipoImport')],
  [(el) => tiene(el, 'data-imp-campo'), deLaPantalla('cambiarCampoImport')],
  [(el) => tiene(el, 'data-web'), deLaPantalla('cambiarWeb')],
  [(el) => el.id === 'destino', (el) => { E.destino = el.value; nuevoPago(); pintar(); }],
  [(el) => tiene(el, 'data-edit'), deLaPantalla('cambiarAjuste')],
  [(el) => tiene(el, 'data-campo') && el.closest('[data-prod]'), deLaPantalla('cambiarProducto')],
];

function encaminar(reglas, e) {
  const el = e.target;
  if (!(el instanceof Element)) return;
  for (const [si, haz] of reglas) {
    if (si(el)) { haz(el, e); return; }
  }
}

// ---- keyboard -------------------------------------------------------------

const oculto = (sel) => $(sel)?.hidden ?? true;
const enCampo = () => {
  const a = document.activeElement;
  return a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement;
};

function teclaFuncion(e) {
  return SECCIONES.find((s) => s.tecla === e.key);
}

function alPulsar(e) {
  if (!oculto('#entrada')) return;
  if (!oculto('#turno')) {
    ENGANCHES.teclaTurno?.(e.key);
    return;
  }
  if ((e.ctrlKey || e.metaKey) && (e.key === 'k' || e.key === 'K')) {
    e.preventDefault();
    if (paletaAbierta()) cerrarPaleta(); else abrirPaleta();
    return;
  }
  if (paletaAbierta()) {
    if (e.key === 'Escape') cerrarPaleta();
    else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      moverPaleta(e.key === 'ArrowDown' ? 1 : -1);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (!lectorCodigo()) ejecutarPaleta();
      guardar();
    }
    return;
  }
  const s = teclaFuncion(e);
  if (s) {
    e.preventDefault();
    if (puedeVer(papel(), s.id)) location.hash = '#/' + s.id;
    return;
  }
  if (e.key === 'Escape') { cerrarPanel(); return; }
  if (e.key === 'Enter' && lectorCodigo()) { e.preventDefault(); return; }
  const r = ruta();
  if (r === 'entradas' && e.key === 'Enter' && document.activeElement?.id === 'q-fam') {
    e.preventDefault();
    pantalla(E.famSel ? 'darEntrada' : 'elegirPrimera');
    return;
  }
  if (enCampo()) return;
  if (r === 'entradas') {
    if (e.key === 'n' || e.key === 'N') { e.preventDefault(); ejecutar('enfocar-entrada'); }
    else if (e.key === 'Enter' && E.famSel) { e.preventDefault(); pantalla('darEntrada'); }
    return;
  }
  if (r === 'cafeteria' && /^[1-9]$/.test(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) {
    // Positions without a product do nothing.
    const p = deArea('productosVisibles')?.()[Number(e.key) - 1];
    if (p) pantalla('anadir', p.nombre);
  }
}

// A key step that runs a screen's function saves after it, as a click does.
function pantalla(nombre, ...args) {
  const f = deArea(nombre);
  if (f) { f(...args); guardar(); }
}

// ---- listeners ------------------------------------------------------------

export function instalarEscuchas() {
  document.addEventListener('click', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[data-accion]') : null;
    if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true') return;
    const nombre = el.dataset.accion;
    if (!ACCIONES.has(nombre)) return;
    e.preventDefault();
    ejecutar(nombre, { ...el.dataset }, el);
  });
  document.addEventListener('input', (e) => encaminar(AL_ESCRIBIR, e));
  document.addEventListener('change', (e) => encaminar(AL_CAMBIAR, e));
  $('.lat-turno')?.addEventListener('click', () => ENGANCHES.cambiarTurno?.());
  $('#paleta-res')?.addEventListener('click', (e) => {
    const it = e.target instanceof Element ? e.target.closest('.pal-item') : null;
    if (!it) return;
    ejecutarPaleta(Number(it.dataset.i));
    guardar();
  });
  $('#paleta')?.addEventListener('click', (e) => { if (e.target === e.currentTarget) cerrarPaleta(); });
  document.addEventListener('submit', (e) => {
    if (e.target instanceof Element && e.target.closest('#entrada')) {
      e.preventDefault();
      ENGANCHES.enviarEntrada?.(e.target);
    }
  });
  document.addEventListener('keydown', anotarTecla, true);
  document.addEventListener('keydown', alPulsar);
  // Import drop zone.
  const zona = (e) => (e.target instanceof Element ? e.target.closest('.imp-zona') : null);
  document.addEventListener('dragover', (e) => {
    const z = zona(e);
    if (!z) return;
    e.preventDefault();
    z.classList.add('encima');
  });
  document.addEventListener('dragleave', (e) => zona(e)?.classList.remove('encima'));
  document.addEventListener('drop', (e) => {
    const z = zona(e);
    if (!z) return;
    e.preventDefault();
    z.classList.remove('encima');
    const f = e.dataTransfer?.files?.[0];
    if (f) ENGANCHES.soltarArchivo?.(f);
  });
}
