// All input of the main page: clicks mapped by name to the registered
// actions, typing routed by field, the keyboard's precedence and the barcode
// reader. Every step of input runs through `correr`: a refusal is shown, a
// throw is caught, told and reported, and nothing is saved after it.
import { E } from '../data/estado.js';
import { guardar, cancelarGuardado } from '../data/almacen.js';
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, avisar, cerrarPanel } from './util.js';
import { escribirPago, metodoPago } from './pago.js';
import { abrirCajon, imprimirTicket, ticketWa } from './cobrado.js';
import {
  ACCIONES, AL_CAMBIAR, AL_ESCRIBIR, SECCIONES_ACCION, TECLAS, registrar, errores, gancho,
} from './registro.js';
import { SECCIONES, rutaVisible } from './rutas.js';
import { capaAbierta, vigilarCapas } from './capas.js';
import {
  abrirPaleta, cerrarPaleta, ejecutarPaleta, escribirPaleta, moverPaleta, paletaAbierta,
} from './paleta.js';

export { ACCIONES };

registrar({
  // The drawer opens from the till and from the settings' devices card.
  secciones: { 'abrir-cajon': ['caja', 'ajustes'] },
  acciones: {
    paleta: () => (paletaAbierta() ? cerrarPaleta() : abrirPaleta()),
    'cerrar-panel': () => cerrarPanel(),
    'metodo-pago': (d) => metodoPago(d),
    'imprimir-ticket': () => imprimirTicket(),
    'ticket-wa': () => ticketWa(),
    'abrir-cajon': () => abrirCajon(),
  },
  alEscribir: [
    [(el) => ['pg-entregado', 'pg-efectivo', 'pg-tarjeta', 'pg-bizum'].includes(el.id), escribirPago],
    [(el) => el.id === 'paleta-q', () => escribirPaleta()],
  ],
});

export const FALLO_ACCION = 'No se ha podido completar la acción';
const FALLO = Symbol('fallo');

function fallo(err, donde) {
  cancelarGuardado();
  // A sale the device cannot keep is refused before anything changed.
  if (err?.rehusado === true && typeof err.message === 'string') {
    avisar(err.message);
    return;
  }
  avisar(FALLO_ACCION);
  try { errores.informar?.(err, donde); } catch { /* the report must not fail the page */ }
  console.error(err);
}

function rehusar(r) {
  if (!r || typeof r !== 'object' || typeof r.error !== 'string') return;
  if (r.error) avisar(r.error);
  if (r.foco) $(r.foco)?.focus();
}

// Runs one step of the staff's input and gives back what it returned, or
// FALLO when it threw. A step that waits (a server call) has its refusal or
// failure handled when the wait ends.
export function correr(paso, donde) {
  let r;
  try {
    r = paso();
  } catch (err) {
    fallo(err, donde);
    return FALLO;
  }
  if (r && typeof r.then === 'function') r.then(rehusar, (err) => fallo(err, donde));
  else rehusar(r);
  return r;
}

// A step that changes the state saves after it, unless it failed.
function correrYGuardar(paso, donde) {
  const r = correr(paso, donde);
  if (r !== FALLO) guardar();
  return r;
}

export const NO_PERMITIDO = 'Con tu papel no se puede hacer eso';

// The one check of who may run what. While an overlay that must be answered
// shows, only its own buttons work: an action of a section, or one whose
// element lies outside the overlay (a script, a stale page), does nothing.
// Otherwise an action of a section runs only for a role that may see one of
// the sections offering it, whatever road it came by.
function permitida(nombre, el) {
  const capa = capaAbierta();
  if (capa) {
    const dentro = typeof el?.closest === 'function' && el.closest(capa) != null;
    return dentro && !SECCIONES_ACCION.has(nombre) ? true : null;
  }
  const secciones = SECCIONES_ACCION.get(nombre);
  if (!secciones) return true;
  const rol = papel();
  return secciones.some((s) => puedeVer(rol, s));
}

export function ejecutar(nombre, datos = {}, el = null) {
  const f = ACCIONES.get(nombre);
  if (!f) return false;
  const si = permitida(nombre, el);
  if (si !== true) {
    if (si === false) avisar(NO_PERMITIDO);
    return true;
  }
  // A handler that waits for a server is saved as soon as it starts waiting.
  correrYGuardar(() => f(datos, el), nombre);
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

// A code typed by hand when the reader fails: the field's whole value.
const TECLEADO = /^ob(\d+)$/i;

// Keys that came at reader speed make a scan; so does a text field whose
// whole value is "OB" and digits, typed by hand and confirmed with Enter. So
// a name such as "Jacob2" is never taken for a wristband. The focused field
// is emptied only when it ends with that same code.
export function lectorCodigo() {
  const el = document.activeElement;
  // Enter in a text area is a new line, never a scan.
  const enArea = el instanceof HTMLTextAreaElement;
  const leido = enArea ? null
    : CODIGO.exec(buffer.texto) ?? (esCampoTexto(el) ? TECLEADO.exec(el.value.trim()) : null);
  buffer.texto = '';
  if (!leido) return false;
  // The checkout a wristband opens belongs to the entries.
  if (!puedeVer(papel(), 'entradas')) return false;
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
  if (location.hash !== '#/entradas' && rutaVisible() !== 'mostrador') location.hash = '#/entradas';
  setTimeout(() => correrYGuardar(() => gancho('lector')?.(n), 'lector'), 60);
  return true;
}

// ---- typing and changes ---------------------------------------------------

// May the role on shift change this field? Its rule's sections are checked
// as an action's are, and a field of the view must belong to a screen the
// role may see: between a new shift and the drawing of its screen, the last
// person's screen takes nothing.
export function campoPermitido(el, secciones = []) {
  const rol = papel();
  if (secciones.length && !secciones.some((s) => puedeVer(rol, s))) return false;
  const vista = typeof el?.closest === 'function' ? el.closest('#vista') : null;
  const dibujada = vista?.dataset?.seccion;
  return !dibujada || puedeVer(rol, dibujada);
}

// The areas' rules, first match wins; each rule saves what it changes.
function encaminar(reglas, e, que) {
  const el = e.target;
  if (!(el instanceof Element)) return;
  const capa = capaAbierta();
  if (capa && !el.closest(capa)) return;
  for (const [si, haz, secciones] of reglas) {
    if (!si(el)) continue;
    if (campoPermitido(el, secciones)) correr(() => haz(el, e), que);
    else avisar(NO_PERMITIDO);
    return;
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
  // The login's own fields take the keys; the page behind is inert.
  if (!oculto('#entrada')) return;
  // The shift overlay takes digits and Backspace for its pad and nothing
  // else goes anywhere: no Tab, Enter or shortcut reaches the page behind.
  if (!oculto('#turno')) {
    e.preventDefault();
    const f = gancho('teclaTurno');
    if (f && !e.ctrlKey && !e.metaKey && !e.altKey) correrYGuardar(() => f(e.key), 'turno');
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
      correrYGuardar(() => (lectorCodigo() ? undefined : ejecutarPaleta()), 'paleta');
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
  // The keys of the section drawn, never of one the role may not see that
  // the address still names.
  const teclas = TECLAS.get(rutaVisible());
  if (teclas) {
    const r = correr(() => teclas(e, enCampo()), 'tecla');
    if (r && r !== FALLO) guardar();
  }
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
  document.addEventListener('input', (e) => encaminar(AL_ESCRIBIR, e, 'escribir'));
  document.addEventListener('change', (e) => encaminar(AL_CAMBIAR, e, 'cambiar'));
  vigilarCapas();
  $('.lat-turno')?.addEventListener('click', () => {
    if (capaAbierta()) return;
    const f = gancho('cambiarTurno');
    if (f) correrYGuardar(f, 'turno');
  });
  $('#paleta-res')?.addEventListener('click', (e) => {
    const it = e.target instanceof Element ? e.target.closest('.pal-item') : null;
    if (!it || capaAbierta()) return;
    correrYGuardar(() => ejecutarPaleta(Number(it.dataset.i)), 'paleta');
  });
  $('#paleta')?.addEventListener('click', (e) => { if (e.target === e.currentTarget) cerrarPaleta(); });
  document.addEventListener('submit', (e) => {
    if (e.target instanceof Element && e.target.closest('#entrada')) {
      e.preventDefault();
      const f = gancho('enviarEntrada');
      if (f) correrYGuardar(() => f(e.target), 'entrada');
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
    const soltar = gancho('soltarArchivo');
    if (f && soltar) correrYGuardar(() => soltar(f), 'importar');
  });
}
