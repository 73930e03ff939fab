// Modes and local storage: the day's demo snapshot, loading a whole data set
// into the state, the demo start and the demo reset. Storage never stops the
// program: every read and write is guarded and failures are ignored.
import { EJEMPLO } from './datos.js';
import { D, E, CAT, clon, ponerCatalogo, reemplazar, diaPagina, modo, ponerModo, ponerUsuario, propias } from './estado.js';
import { numTicket, ponerNumTicket } from './ventas.js';
import { EN_COPIA } from './colecciones.js';

export const CLAVE = 'ostrel-brin:datos:v1';
export const MODO = 'ostrel-brin:modo';
export const TICKET = 'ostrel-brin:ticket';
// Key of this device's shift for an account (its uid, or `ejemplo`).
export const claveTurno = (cuenta) => 'ostrel-brin:turno:' + cuenta;

// Hooks of the parts that come later: the cloud sync (`subir` uploads what
// changed, `dejar` stops it and forgets its state) and the frame's entry into
// the program. They do nothing until those parts set them.
export const ganchos = {
  subir() {},
  dejar() {},
  entrarApp() {},
};

// False once the demo reset removed the snapshot, until the page reloads.
export let guardarActivo = true;

function almacen() {
  try { return globalThis.localStorage ?? null; } catch { return null; }
}
export function leer(clave) {
  try { return almacen()?.getItem(clave) ?? null; } catch { return null; }
}
export function escribir(clave, valor) {
  try { almacen()?.setItem(clave, valor); } catch { /* full or refused */ }
}
export function borrar(clave) {
  try { almacen()?.removeItem(clave); } catch { /* refused */ }
}

const esLista = Array.isArray;
const esObjeto = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

// The demo snapshot: the day, the ticket counter, then the collections kept
// in it, in the table's order.
export function copiaLocal() {
  const c = { dia: diaPagina, numTicket };
  for (const col of EN_COPIA) c[col.nombre] = col.leer();
  return c;
}

// Saves the state once the running task is done. An action and the drawing it
// ends with each ask for a save; the snapshot of a large park takes tens of
// milliseconds to write, so the asks of one task share one write. A microtask
// runs before any other event, so nothing can happen in between.
let pendiente = false;
let cancelado = false;
export function guardar() {
  if (pendiente) return;
  pendiente = true;
  queueMicrotask(() => {
    pendiente = false;
    if (cancelado) { cancelado = false; return; }
    guardarYa();
  });
}

// Drops the save this task asked for: a step that failed halfway must not
// store what it had changed so far.
export function cancelarGuardado() {
  if (pendiente) cancelado = true;
}

// Saves now: the whole snapshot in demo mode, the changes and the open café
// ticket in cloud mode, nothing without a mode.
export function guardarYa() {
  if (!guardarActivo || !modo) return;
  if (modo === 'nube') {
    try { ganchos.subir(); } catch { /* the sync reports its own failures */ }
    let texto;
    try { texto = JSON.stringify(E.ticket); } catch { return; }
    escribir(TICKET, texto);
    return;
  }
  if (modo === 'ejemplo') {
    let texto;
    try { texto = JSON.stringify(copiaLocal()); } catch { return; }
    escribir(CLAVE, texto);
  }
}

const BIEN_FORMADO = {
  lista: esLista,
  objeto: esObjeto,
  numero: (x) => typeof x === 'number' && Number.isFinite(x),
  texto: (x) => typeof x === 'string',
  catalogo: esObjeto,
};

// Loads today's snapshot over the state. A member the snapshot lacks (or holds
// in the wrong shape) keeps its current value, or an empty list where the
// snapshot is the only source of that list (the table's `falta`).
export function cargar() {
  const texto = leer(CLAVE);
  if (typeof texto !== 'string') return false;
  let c;
  try { c = JSON.parse(texto); } catch { return false; }
  if (!esObjeto(c) || c.dia !== diaPagina) return false;

  for (const col of EN_COPIA) {
    const v = Object.hasOwn(c, col.nombre) ? c[col.nombre] : undefined;
    if (!BIEN_FORMADO[col.tipo](v)) {
      if (col.falta === 'vacia') col.poner([]);
      continue;
    }
    col.poner(col.falta === 'junta' ? propias(col.leer(), v) : v);
  }
  if (typeof c.numTicket === 'number' && Number.isInteger(c.numTicket) && c.numTicket !== 0) {
    ponerNumTicket(c.numTicket);
  }
  return true;
}


// Loads a whole data set when a mode starts. Settings, the shift, the online
// payments and the screens' state are left as they are.
export function aplicar(x) {
  E.dentro = esLista(x.dentro) ? x.dentro : [];
  E.fiestas = esLista(x.fiestas) ? x.fiestas : [];
  E.ventas = esLista(x.ventas) ? x.ventas : [];
  E.campamentos = esLista(x.campamentos) ? x.campamentos : [];
  E.cuentas = esLista(x.cuentas) ? x.cuentas : [];
  E.comandas = esLista(x.comandas) ? x.comandas : [];
  E.cierres = esLista(x.cierres) ? x.cierres : [];
  E.equipo = esLista(x.equipo) ? x.equipo : [];
  E.ticket = [];
  reemplazar(D.productos, clon(esLista(x.productos) ? x.productos : EJEMPLO.productos));
  ponerCatalogo(clon(x.catalogo ?? EJEMPLO.catalogo));
  // A set without families has none: the demo families must not stay behind
  // in a new cloud park, whose first upload would store them.
  reemplazar(D.familias, esLista(x.familias) ? x.familias : []);
  if (esObjeto(x.tarifas)) Object.assign(D.tarifas, propias({}, x.tarifas));
  for (const k of Object.keys(D.parque)) delete D.parque[k];
  if (esObjeto(x.parque)) Object.assign(D.parque, propias({}, x.parque));
}

// Starts demo mode: the untouched demo park, then today's snapshot over it.
export function iniciarEjemplo() {
  try { ganchos.dejar(); } catch { /* nothing to stop */ }
  ponerUsuario(null);
  ponerModo('ejemplo');
  escribir(MODO, 'ejemplo');
  aplicar(clon(EJEMPLO));
  cargar();
  ganchos.entrarApp();
}

// "Volver al ejemplo": the first press only marks the button; the second drops
// the snapshot and reloads into a fresh demo. A redraw in between replaces the
// button, so the next press is a first press again.
export function reiniciar(boton) {
  if (!boton || boton.dataset.seguro !== '1') {
    if (boton) {
      boton.dataset.seguro = '1';
      boton.textContent = 'Pulsa otra vez para borrarlo';
    }
    return false;
  }
  guardarActivo = false;
  borrar(CLAVE);
  try { globalThis.location?.reload(); } catch { /* no page to reload */ }
  return true;
}
