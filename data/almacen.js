// Modes and the device's storage: saving the day's demo copy, loading the day
// when the demo starts, loading a whole data set into the state, the demo
// reset. How the stored day is read back is data/lectura.js; the one writer
// per device, data/cerrojo.js; the record of what the store held,
// data/resumen.js.
//
// The demo day lives in IndexedDB (data/tienda.js), one text per record of the
// record lists and one per other member, so a save writes only what changed,
// in one transaction, and a charge is shown only once it is on the disk. The
// day's snapshot under CLAVE (one local-storage value, the older way) is still
// read and merged at load, never written again: nothing in it is lost, and a
// park's growing day no longer has to fit in one local-storage value.
//
// One page writes per device (Web Locks plus the writer's mark in the store).
// A failing write is never silent: the state says so (`estadoAlmacen`), new
// sales are refused until a save works again, and what is waiting to be
// written stays in memory and is written at the next chance.
import { EJEMPLO } from './datos.js';
import {
  D, E, CAT, clon, ponerCatalogo, reemplazar, diaPagina, modo, ponerModo, ponerUsuario, propias, bloquearCobro,
} from './estado.js';
import { numTicket, ponerNumTicket, nuevoId, TICKET_INICIAL } from './ventas.js';
import { igualJSON } from '../rules/igualdad.js';
import { hayTienda, leerTodo, escribirLote, vaciarTodo, NO_ES_TUYO, SIN_DIA, avisos } from './tienda.js';
import { CLAVE, MODO, TICKET, RESPALDO, leer, escribir, borrar } from './local.js';
import { RESUMEN, leerResumen, textoResumen, anotarResumen, faltaDelDia } from './resumen.js';
import {
  PARTIDAS, ENTERAS, claveRegistro, ordenDe, miembro, ponerCopia, leerCopiaLocal, desdeTienda, juntar, huellaCopiaLocal,
} from './lectura.js';
import { pedirEscritura, quiereTomar } from './cerrojo.js';
import { seguir, envolver, envolverLista, marcado, revision, sinEnvolver, SIN_MARCA } from './marcas.js';
import { MARCADAS } from './colecciones.js';

export { CLAVE, MODO, TICKET, RESPALDO, claveTurno, leer, escribir, borrar } from './local.js';
export { textoFalta } from './resumen.js';
export { copiaLocal, cargar } from './lectura.js';
export { usarAqui } from './cerrojo.js';
// The store's opening held back by another tab (data/tienda.js): told while it lasts.
export { retenida } from './tienda.js';

export const NO_GUARDA = 'No se puede guardar en este equipo…';
export const TEXTOS = {
  fallo: 'No se puede guardar en este equipo: lo último no está guardado y no se puede cobrar hasta que se guarde. '
    + 'Libera espacio en el disco (o deja que el navegador guarde datos de esta página) y pulsa «Reintentar». '
    + 'No cierres esta ventana: lo cobrado antes sigue aquí y se guarda en cuanto se pueda.',
  otra: 'El programa está abierto en otra ventana de este equipo. Esta ventana no guarda ni cobra: '
    + 'usa la otra, o pulsa «Usar aquí» para pasar a esta.',
  perdida: 'El programa se ha abierto en otra ventana de este equipo: esta ha dejado de guardar y no cobra. '
    + 'Cierra esta ventana, o pulsa «Usar aquí» para volver a ella.',
  lenta: 'Los datos guardados en este equipo están tardando en abrirse. Suele pasar cuando otra pestaña o ventana de este programa '
    + 'los tiene abiertos (a veces una versión anterior que se quedó abierta): ciérrala y esto sigue solo.',
  danada: 'La copia de hoy guardada en este equipo estaba dañada: se ha apartado tal cual y se ha cargado lo que se podía leer. '
    + 'Revisa las ventas y las pulseras de hoy.',
};
// What a refused sale says, by the state that refuses it.
const REHUSA = {
  fallo: 'No se puede guardar en este equipo: no se cobra nada hasta que se pueda guardar',
  otra: 'El programa está abierto en otra ventana: cobra desde allí o pulsa «Usar aquí»',
  perdida: 'Esta ventana ya no guarda: el programa está abierto en otra ventana',
  cargando: 'Se está cargando el día guardado en este equipo: espera un momento',
};

// Hooks of the parts that come later: the cloud sync (`subir` uploads what
// changed, `dejar` stops it and forgets its state), the frame's entry into the
// program, and who shows the storage's state (`alAlmacen(estado)`).
export const ganchos = {
  subir() {},
  dejar() {},
  entrarApp() {},
  alAlmacen() {},
};

// False once the demo reset removed the snapshot, until the page reloads.
export let guardarActivo = true;

const esLista = Array.isArray;
const esObjeto = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

// ---- the state of the storage -------------------------------------------------

// 'libre' (nothing known against writing), 'fallo' (a write failed: what it
// held waits in memory), 'otra' (another page of this device writes), 'perdida'
// (another page took the writing over), 'cargando' (the day is being read:
// nothing is written until it is in memory, or the untouched demo park could
// land over it).
export let estadoAlmacen = 'libre';
// The damaged snapshot was found at this load (told once).
export let copiaDanada = false;
// The store came back emptier than the record of what it held says it was
// left, for the same day (`faltaDelDia`): told until the staff acknowledge it,
// and until then the record is not written over with the emptier figures.
export let faltaDia = null;

// Only demo mode keeps the day on this device: what its storage refuses
// (another window writes, a write failed, the day still loading) refuses
// sales in demo mode only. A demo start asks for the writing again.
export function cobroSegunModo() {
  bloquearCobro(modo === 'ejemplo' && Object.hasOwn(REHUSA, estadoAlmacen) ? REHUSA[estadoAlmacen] : null);
}

function ponerEstado(e) {
  const antes = estadoAlmacen;
  estadoAlmacen = e;
  cobroSegunModo();
  if (antes !== e) {
    try { ganchos.alAlmacen(e); } catch { /* the notice must not stop the save */ }
  }
}

const escribe = () => estadoAlmacen === 'libre' || estadoAlmacen === 'fallo';

avisos.retenida = () => {
  try { ganchos.alAlmacen(estadoAlmacen); } catch { /* the notice must not stop the store */ }
};

// ---- what changed since the last save ------------------------------------------


// Each record's key in the store, by the record itself: its identifier when it
// has one, else one made up. Records only ever added (sales, closings) carry
// a sequence number first, so the store's key order is their order.
let claves = new WeakMap();
let secuencia = 0;
// The text last handed to the store under each key, and the order of each list.
let hechos = new Map();
let ordenes = new Map();
// The records of each list, in order, as of the last save: a record still in
// its place is the same record, and one only ever added is already written.
let registros = new Map();
// The keys of each list's order as a set, kept while the list only grows.
let conjuntos = new Map();
// The value each key's text was read back into, for records that may change:
// comparing a record with it is much cheaper than writing the record out, and
// only a record that differs is written out as text.
let copias = new Map();
// The same for the records of each list, by the record's key within the list:
// an unchanged record is found without making its store key.
let copiasListas = new Map();
const copiasDe = (col) => {
  let m = copiasListas.get(col.nombre);
  if (!m) copiasListas.set(col.nombre, m = new Map());
  return m;
};
// The records changed since the last save, as they marked themselves.
const marcas = seguir();
// For a list whose records stayed where they were since the last save: the
// place of each record (worked out when first needed), and the places of those
// that cannot mark their changes.
let posiciones = new Map();
let crudos = new Map();
// Writes not yet on the disk: key → text, or null to delete.
let pendientes = new Map();
// The store holds another day (or nothing): the first write empties it.
let nuevoDia = true;
// Writes of this page carry this mark; `previa` is the one found at load,
// which this page may replace.
let dueno = null;
let previa;
// The store could not be read at load: nothing is written over it (a reload reads it again).
let sinLeer = false;


// Forgets what was handed to the store: the next comparison finds the whole
// state changed, and writes it all.
function olvidarLoEscrito() {
  hechos = new Map();
  ordenes = new Map();
  registros = new Map();
  conjuntos = new Map();
  copiasListas = new Map();
  posiciones = new Map();
  crudos = new Map();
  copias = new Map();
}

function claveNueva(col, r, usadas) {
  const id = r && typeof r === 'object' ? r[col.nube.id] : undefined;
  let c = (typeof id === 'string' && id !== '' && !id.includes(':')) || Number.isFinite(id) ? String(id) : nuevoId();
  if (col.nube.soloAnadir) c = String(++secuencia).padStart(10, '0') + '-' + c;
  while (usadas.has(c)) c += '~' + nuevoId().slice(0, 8);
  return c;
}

function claveDe(col, r, usadas) {
  const c = r && typeof r === 'object' ? claves.get(r) : undefined;
  if (c !== undefined && !usadas.has(c)) return c;
  const nueva = claveNueva(col, r, usadas);
  if (r && typeof r === 'object') claves.set(r, nueva);
  return nueva;
}

// What was last saved of record `c` of a list, read back from its text (and
// kept for the next comparison): comparing a record with it is much cheaper
// than writing the record out. Undefined when nothing was saved under `c`.
function copiaGuardada(col, c, mias = copiasDe(col)) {
  let copia = mias.get(c);
  if (copia !== undefined) return copia;
  const t = hechos.get(claveRegistro(col, c));
  if (t === undefined) return undefined;
  try { copia = JSON.parse(t); } catch { return undefined; }
  mias.set(c, copia);
  return copia;
}

// Compares the state with what was last handed to the store; adds the
// differences to the pending writes and returns them with what each key held
// before, so a refused charge can be undone.
function tomarCambios() {
  const previo = new Map();
  const ordenesPrevias = new Map();
  const cambia = (k, t) => {
    if (!previo.has(k)) previo.set(k, hechos.get(k));
    if (t === null) hechos.delete(k); else hechos.set(k, t);
    copias.delete(k);
    pendientes.set(k, t);
  };
  // Writes out a value that differs from its kept copy, and keeps the new copy.
  const comparar = (k, v) => {
    if (copias.has(k) && igualJSON(v, copias.get(k))) return;
    let t;
    try { t = JSON.stringify(v) ?? 'null'; } catch { return; }
    if (hechos.get(k) !== t) cambia(k, t);
    copias.set(k, JSON.parse(t));
  };
  if (hechos.get('dia') !== diaPagina) cambia('dia', diaPagina);
  const nt = String(numTicket);
  if (hechos.get('numTicket') !== nt) cambia('numTicket', nt);
  for (const col of ENTERAS) comparar(miembro(col), col.leer());
  // A record that may change, at key `c`: written when it differs from what
  // was last saved of it.
  const registro = (col, vivo, c, mias) => {
    // Read bare: through its proxy every member read would pass the trap.
    const r = sinEnvolver(vivo);
    const copia = copiaGuardada(col, c, mias);
    if (copia !== undefined && igualJSON(r, copia)) return;
    const k = claveRegistro(col, c);
    let t;
    try { t = JSON.stringify(r) ?? 'null'; } catch { return; }
    if (hechos.get(k) !== t) cambia(k, t);
    mias.set(c, JSON.parse(t));
  };
  for (const col of PARTIDAS) {
    const lista = col.leer();
    if (!esLista(lista)) continue;
    const antes = ordenes.get(col.nombre) ?? [];
    const previos = registros.get(col.nombre) ?? [];
    // The records still in the places they held keep their keys: only the
    // rest of the list needs keys worked out.
    let mismos = 0;
    if (previos.length === antes.length) {
      const hasta = Math.min(lista.length, previos.length);
      while (mismos < hasta && lista[mismos] === previos[mismos]) mismos++;
    }
    const mias = copiasDe(col);
    // Every record where it was: only those that marked a change, and those
    // that cannot mark one, are compared. The cost follows the action.
    if (!col.nube.soloAnadir && registros.has(col.nombre) && mismos === lista.length && mismos === antes.length) {
      let pos = posiciones.get(col.nombre);
      if (!pos) posiciones.set(col.nombre, pos = new Map(lista.map((r, i) => [r, i])));
      const ver = new Set(crudos.get(col.nombre));
      for (const r of marcas) {
        const i = pos.get(r);
        if (i !== undefined) ver.add(i);
      }
      for (const i of ver) registro(col, lista[i], antes[i], mias);
      continue;
    }
    // A list only ever added to, with every record it had still in place:
    // its kept order and records grow where they are, so that a save does not
    // copy the thousands of sales the day already holds.
    const crece = col.nube.soloAnadir && mismos === antes.length && mismos === previos.length;
    const largoAntes = antes.length;
    const orden = crece ? antes : antes.slice(0, mismos);
    let usadas = null;
    if (mismos < lista.length || mismos < antes.length) {
      usadas = mismos === antes.length ? conjuntos.get(col.nombre) : undefined;
      usadas ??= new Set(orden);
    }
    // Each record of the last save with the key it was saved under: one that
    // only moved (a record in or out before it) and marked no change is as
    // saved, so a child leaving does not compare every stay after it.
    const previa = !col.nube.soloAnadir && mismos < lista.length && previos.length === antes.length
      ? new Map(previos.map((r, j) => [r, antes[j]])) : null;
    const sinMarcas = [];
    let igual = antes.length === lista.length;
    // A record only ever added is never written twice: those in place are skipped.
    for (let i = col.nube.soloAnadir ? mismos : 0; i < lista.length; i++) {
      const r = lista[i];
      let c;
      if (i < mismos) c = orden[i];
      else {
        c = claveDe(col, r, usadas);
        usadas.add(c);
        if (igual && antes[orden.length] !== c) igual = false;
        orden.push(c);
      }
      if (col.nube.soloAnadir) {
        const k = claveRegistro(col, c);
        if (hechos.has(k)) continue;
        let t;
        try { t = JSON.stringify(r) ?? 'null'; } catch { continue; }
        cambia(k, t);
        continue;
      }
      if (!marcado(r)) sinMarcas.push(i);
      // A record in its place that marks its changes and has none is as saved.
      else if (i < mismos && !marcas.has(r)) continue;
      else if (previa?.get(r) === c && !marcas.has(r)) continue;
      registro(col, r, c, mias);
    }
    if (crece) for (let i = mismos; i < lista.length; i++) previos.push(lista[i]);
    registros.set(col.nombre, crece ? previos : lista.slice());
    // Where each record stands, for the next saves that find the list as it
    // is: made here, where the whole list is walked already, and not at the
    // first press after the day loads (8,000 families, several milliseconds).
    if (col.nube.soloAnadir) posiciones.delete(col.nombre);
    else posiciones.set(col.nombre, new Map(lista.map((r, i) => [r, i])));
    crudos.set(col.nombre, sinMarcas);
    if (usadas) conjuntos.set(col.nombre, usadas);
    if (igual) continue;
    // What it held before, for an undo: the same array may grow in place.
    ordenesPrevias.set(col.nombre, { orden: antes, largo: largoAntes });
    if (!crece) for (const c of antes) {
      if (usadas.has(c)) continue;
      cambia(claveRegistro(col, c), null);
      mias.delete(c);
    }
    ordenes.set(col.nombre, orden);
    // The store's key order is the order of a list only ever added to.
    if (!col.nube.soloAnadir) cambia(ordenDe(col), JSON.stringify(orden));
  }
  marcas.clear();
  return { previo, ordenesPrevias };
}

// ---- the check in idle time ---------------------------------------------------------

// A save skips the records that mark their changes and have none. One changed
// through an old reference to its bare object escapes its mark: this check,
// run in idle time after each save, compares every such record with what was
// last saved of it, saves what it finds and tells it on the console as a
// fault of the program (the browser tests fail on it).
const REVISADAS = PARTIDAS.filter((c) => !c.nube.soloAnadir);
const revisiones = revision({
  marcas,
  listas: () => REVISADAS.map((col) => [col, col.leer()]),
  sigue: () => modo === 'ejemplo' && escribe(),
  distinto(col, r) {
    const c = claves.get(r);
    const copia = c === undefined ? undefined : copiaGuardada(col, c);
    if (copia === undefined) return null;
    return igualJSON(sinEnvolver(r), copia) ? null : `${col.nombre}/${c}`;
  },
  hallados(cuales) {
    console.error('almacen: ' + SIN_MARCA, cuales);
    guardar();
  },
});
// The whole check at once (tests): the keys of what it found.
export const revisar = () => revisiones.ya();

// Puts back in memory what the changes `c` replaced: a charge whose write
// failed is undone whole, so nothing stays shown or counted as charged.
function deshacer({ previo, ordenesPrevias }) {
  const texto = (k) => previo.get(k);
  if (previo.has('numTicket') && contadorValido(Number(previo.get('numTicket')))) ponerNumTicket(Number(previo.get('numTicket')));
  for (const col of ENTERAS) {
    const k = miembro(col);
    if (!previo.has(k) || texto(k) === undefined) continue;
    col.poner(JSON.parse(texto(k)));
  }
  for (const col of PARTIDAS) {
    const pref = `r:${col.nombre}:`;
    let toca = ordenesPrevias.has(col.nombre);
    for (const k of previo.keys()) if (k.startsWith(pref)) { toca = true; break; }
    if (!toca) continue;
    const actuales = new Map();
    for (const r of col.leer() ?? []) {
      const c = r && typeof r === 'object' ? claves.get(r) : undefined;
      if (c !== undefined) actuales.set(c, r);
    }
    const previa = ordenesPrevias.get(col.nombre);
    const orden = previa ? previa.orden.slice(0, previa.largo) : ordenes.get(col.nombre) ?? [];
    const lista = [];
    for (const c of orden) {
      const k = claveRegistro(col, c);
      if (previo.has(k)) {
        if (texto(k) === undefined) continue;
        // Wrapped now, as the list will hold it, so that its key is found.
        const r = MARCADAS.includes(col) ? envolver(JSON.parse(texto(k))) : JSON.parse(texto(k));
        if (r && typeof r === 'object') claves.set(r, c);
        lista.push(r);
      } else if (actuales.has(c)) {
        lista.push(actuales.get(c));
      }
    }
    col.poner(lista);
    if (previa) ordenes.set(col.nombre, orden);
  }
  // Memory is as before again, and so must the store be: the old texts are
  // written again (a no-op where the store already has them).
  for (const [k, t] of previo) {
    if (t === undefined) hechos.delete(k); else hechos.set(k, t);
    copias.delete(k);
    pendientes.set(k, t === undefined ? null : t);
  }
  // The lists were put back as new lists: the next save works their keys out.
  registros = new Map();
  conjuntos = new Map();
  copiasListas = new Map();
  posiciones = new Map();
  crudos = new Map();
}

// ---- writing ---------------------------------------------------------------------

let enCurso = null;

// Writes everything pending, one transaction after another, until nothing is
// left; resolves true when all of it is on the disk.
function vaciarCola() {
  if (enCurso) return enCurso.then(() => (pendientes.size ? vaciarCola() : estadoAlmacen === 'libre'));
  enCurso = (async () => {
    while (pendientes.size) {
      if (!escribe() || sinLeer) {
        if (sinLeer) ponerEstado('fallo');
        return false;
      }
      const lote = pendientes;
      pendientes = new Map();
      const vaciar = nuevoDia;
      try {
        await escribirLote(lote, dueno, vaciar, previa, diaPagina);
        nuevoDia = false;
        if (estadoAlmacen === 'fallo') ponerEstado('libre');
        if (!pendientes.size) anotarLoEscrito();
      } catch (e) {
        for (const [k, t] of lote) if (!pendientes.has(k)) pendientes.set(k, t);
        if (e?.name === SIN_DIA) {
          // The store was dropped and made again empty under this page: the
          // whole day in memory is written into it, not only what changed.
          console.warn('almacen: el almacén de este equipo se ha vaciado con la página abierta; se escribe el día entero');
          olvidarLoEscrito();
          tomarCambios();
          nuevoDia = true;
          continue;
        }
        if (e?.name === NO_ES_TUYO) ponerEstado('perdida');
        else {
          ponerEstado('fallo');
          console.error('No se ha podido guardar', e);
        }
        return false;
      }
    }
    return true;
  })().finally(() => { enCurso = null; });
  return enCurso;
}

// The record of what the store holds, once everything handed to it is on the
// disk: written only when its figures changed, and never while an emptier
// day found at load waits for the staff.
let resumenEscrito = null;
function anotarLoEscrito() {
  if (!guardarActivo || faltaDia || hechos.get('dia') !== diaPagina) return;
  const texto = textoResumen({ dia: diaPagina, ventas: ordenes.get('ventas')?.length ?? 0, ticket: Number(hechos.get('numTicket')) });
  if (texto === null || texto === resumenEscrito) return;
  if (anotarResumen(texto)) resumenEscrito = texto;
}

// "Entendido" on the notice of an emptier day: from now on the record follows
// what the store holds again.
export function reconocerFalta() {
  if (!faltaDia) return;
  faltaDia = null;
  resumenEscrito = null;
  if (!pendientes.size && !enCurso) anotarLoEscrito();
  try { ganchos.alAlmacen(estadoAlmacen); } catch { /* the notice must not stop the save */ }
}

// Saves once the running task is done. An action and the drawing it ends with
// each ask for a save; the asks of one task share one write. A microtask runs
// before any other event, so nothing can happen in between.
let programado = false;
let cancelado = false;
// A charge's save compared the whole state in this task: the save asked for
// after the same action only catches what changed after the charge (its
// drawing changes nothing), so it waits until the page has drawn instead of
// doubling the charge's work. It is a write of its own either way.
let cobroEnTarea = false;
// The day's first save after a demo start waits until the park is drawn:
// what it writes (the snapshot joined, a new day) is safe where it was read
// from until then, and writing a whole park out must not hold the first view.
let trasCarga = false;
const trasPintar = (f) => {
  if (typeof requestAnimationFrame === 'function' && !globalThis.document?.hidden) requestAnimationFrame(() => setTimeout(f, 0));
  else setTimeout(f, 0);
};
export function guardar() {
  if (programado) return;
  programado = true;
  (cobroEnTarea || trasCarga ? trasPintar : queueMicrotask)(() => {
    if (!programado) return;
    programado = false;
    if (cancelado) { cancelado = false; return; }
    guardarYa();
  });
}

// Drops the save this task asked for: a step that failed halfway must not
// store what it had changed so far.
export function cancelarGuardado() {
  if (programado) cancelado = true;
}

// Saves now. Demo mode: what changed, to the device's store; cloud mode: the
// sync's upload and the open café ticket; nothing without a mode. Resolves
// true once what there was to save is on the disk.
export function guardarYa() {
  if (!guardarActivo || !modo) return Promise.resolve(true);
  if (modo === 'nube') {
    // The cloud's upload follows its own marks.
    marcas.clear();
    try { ganchos.subir(); } catch { /* the sync reports its own failures */ }
    let texto;
    try { texto = JSON.stringify(E.ticket); } catch { return Promise.resolve(true); }
    escribir(TICKET, texto);
    return Promise.resolve(true);
  }
  // Without IndexedDB the demo start has already told that nothing is kept.
  if (modo !== 'ejemplo' || !escribe() || !hayTienda()) return Promise.resolve(false);
  tomarCambios();
  revisiones.programar();
  return vaciarCola();
}

// Saves a charge that has just changed the state: resolves true once it is on
// the disk; false when it could not be written, and then the charge is undone
// in memory (the caller shows nothing as charged). Outside demo mode there is
// nothing to wait for here: true at once, and the save after the action runs
// as always (cloud mode keeps its own upload).
export function guardarCobro() {
  // Without IndexedDB the demo start has refused every sale already; a sale
  // can only get here when the state was set up without it (Node tests).
  if (modo !== 'ejemplo' || !guardarActivo || !hayTienda()) return true;
  if (!escribe()) return Promise.resolve(false);
  const cambios = tomarCambios();
  revisiones.programar();
  if (!cobroEnTarea) {
    cobroEnTarea = true;
    queueMicrotask(() => { cobroEnTarea = false; });
  }
  return vaciarCola().then((bien) => {
    if (!bien) deshacer(cambios);
    return bien;
  });
}

// Tries the pending writes again ("Reintentar").
export function reintentar() {
  if (modo !== 'ejemplo' || !escribe()) return Promise.resolve(false);
  if (sinLeer) {
    try { globalThis.location?.reload(); } catch { /* no page to reload */ }
    return Promise.resolve(false);
  }
  tomarCambios();
  // Something is written even when nothing waits, to learn that writing works.
  if (!pendientes.size) pendientes.set('dia', diaPagina);
  return vaciarCola();
}

// Everything asked so far, written: for a window that is closing.
export function terminarEscrituras() {
  if (programado) { programado = false; cancelado = false; }
  return guardarYa();
}

// ---- the demo start ----------------------------------------------------------------------

// Each load of the day has its number: a load overtaken by a later one (a
// second press of the demo button) or by another mode stops where it is.
let cargas = 0;

// Marks a load as under way, at once: from here until the day is in memory
// nothing is written, so no save asked for in between (the dispatcher's, after
// the very action that started the demo) can land the untouched demo park
// over the day the store holds. Returns the load's number.
function empezarCarga() {
  ponerEstado('cargando');
  return ++cargas;
}
const sigue = (n) => n === cargas && modo === 'ejemplo';

// A ticket number is never given twice in a day. The counter goes on from
// the highest of what may have survived: this page's own, the stored one,
// one ticket for each stored sale with lines (each was handed its ticket when
// charged) and the record kept apart from the store. A counter that is not a
// plausible one (damaged, or so large that adding one no longer changes it)
// counts for nothing.
const TICKET_MAXIMO = 999_999_999;
const contadorValido = (n) => Number.isSafeInteger(n) && n >= TICKET_INICIAL && n <= TICKET_MAXIMO;
const contadorSeguido = (candidatos) => Math.max(TICKET_INICIAL, ...candidatos.filter(contadorValido));
const conTicket = (ventas) => (esLista(ventas) ? ventas.filter((v) => esLista(v?.lineas) && v.lineas.length > 0).length : 0);

// Loads the day: the device's store and the snapshot under CLAVE, joined, over
// the demo park already in the state. False when the load was overtaken.
async function cargarDia(n) {
  // A write already on its way finishes first: the read below then sees it.
  if (enCurso) await enCurso.catch(() => false);
  if (!sigue(n)) return false;
  claves = new WeakMap();
  olvidarLoEscrito();
  pendientes = new Map();
  secuencia = 0;
  nuevoDia = true;
  revisiones.parar();
  copiaDanada = false;
  faltaDia = null;
  resumenEscrito = null;

  const escritor = await pedirEscritura(quiereTomar(), () => { if (modo === 'ejemplo') ponerEstado('perdida'); });
  if (!sigue(n)) return false;
  dueno = escritor ? nuevoId() : null;

  let m = new Map();
  let tiendaBien = hayTienda();
  sinLeer = false;
  previa = undefined;
  if (tiendaBien) {
    try {
      const r = await leerTodo(dueno);
      m = r.m;
      previa = r.previa;
      // Read, but the mark could not be written: writing fails here for now.
      if (dueno && !r.marcada) tiendaBien = false;
    } catch (e) {
      tiendaBien = false;
      sinLeer = true;
      console.error('No se ha podido leer la copia de este equipo', e);
    }
    if (!sigue(n)) return false;
  }
  const deTienda = m.get('dia') === diaPagina ? desdeTienda(m) : null;
  if (deTienda) secuencia = deTienda.secuencia;
  // The snapshot is joined until the store holds what it had. One already
  // joined is not read again: that load also kept a damaged one aside.
  const texto = leer(CLAVE);
  const marca = typeof texto === 'string' ? huellaCopiaLocal(texto) : null;
  const local = marca !== null && marca === m.get('leida') ? { copia: null, danada: false, texto } : leerCopiaLocal(texto);
  const deLocal = local.copia;
  const copia = juntar(deTienda?.copia ?? null, deLocal);
  const contador = numTicket;
  if (copia) ponerCopia(copia);
  const registro = leerResumen();
  ponerNumTicket(contadorSeguido([contador, numTicket, TICKET_INICIAL + conTicket(E.ventas), registro?.dia === diaPagina ? registro.ticket : null]));

  // What came from the store is known to be there already.
  if (deTienda) {
    nuevoDia = false;
    hechos.set('dia', diaPagina);
    if (m.has('numTicket')) hechos.set('numTicket', m.get('numTicket'));
    for (const col of ENTERAS) if (m.has(miembro(col))) hechos.set(miembro(col), m.get(miembro(col)));
    for (const [col, r, c, t] of deTienda.conClave) {
      // The list holds the record wrapped (data/marcas.js): the key goes with that.
      claves.set(MARCADAS.includes(col) ? envolver(r) : r, c);
      hechos.set(claveRegistro(col, c), t);
    }
    for (const col of PARTIDAS) {
      if (col.nube.soloAnadir) {
        ordenes.set(col.nombre, deTienda.conClave.filter(([x]) => x === col).map(([, , c]) => c));
      } else if (m.has(ordenDe(col))) {
        try { ordenes.set(col.nombre, JSON.parse(m.get(ordenDe(col)))); } catch { /* rewritten at the next save */ }
        hechos.set(ordenDe(col), m.get(ordenDe(col)));
      }
    }
    // A record that could not be read is moved aside, never written over.
    for (const k of deTienda.malos) {
      pendientes.set('aparte:' + k, m.get(k));
      pendientes.set(k, null);
    }
  }
  if (deLocal && marca) pendientes.set('leida', marca);

  // An unreadable snapshot is kept aside before anything else is written,
  // and told once: the copy aside already holding this text means told.
  if (local.danada && leer(RESPALDO) !== local.texto && m.get('respaldo') !== local.texto) {
    if (!escribir(RESPALDO, local.texto)) pendientes.set('respaldo', local.texto);
    copiaDanada = true;
  }
  if (deTienda?.malos.length) copiaDanada = true;

  // What was read, against the record of what the store held when last
  // written. Nothing is compared when the store could not be read at all:
  // then nothing is written over it either.
  if (hayTienda() && !sinLeer) {
    faltaDia = faltaDelDia(registro, { dia: diaPagina, ventas: E.ventas.length, ticket: numTicket });
    if (faltaDia) console.error('La copia de este equipo ha vuelto más vacía de lo que se dejó', faltaDia);
  }

  if (!escritor) ponerEstado('otra');
  else if (!tiendaBien) ponerEstado('fallo');
  else ponerEstado('libre');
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
  for (const col of MARCADAS) envolverLista(col.leer());
}

// Starts demo mode: the untouched demo park, then today's work over it, then
// the program. Resolves once the program is entered.
export async function iniciarEjemplo() {
  try { ganchos.dejar(); } catch { /* nothing to stop */ }
  ponerUsuario(null);
  ponerModo('ejemplo');
  // Before the state holds the untouched demo park: from here no save writes.
  const n = empezarCarga();
  escribir(MODO, 'ejemplo');
  aplicar(clon(EJEMPLO));
  if (!(await cargarDia(n))) {
    // Overtaken. A later demo start finishes its own load; another mode must
    // not be left with its sales refused as "loading".
    if (modo !== 'ejemplo') ponerEstado('libre');
    return;
  }
  trasCarga = true;
  ganchos.entrarApp();
  // The day's first save: a new day, the snapshot joined, a record moved aside.
  if (escribe()) guardar();
  trasCarga = false;
}

// "Volver al ejemplo": the first press only marks the button; the second drops
// the day and reloads into a fresh demo. A redraw in between replaces the
// button, so the next press is a first press again.
export function reiniciar(boton) {
  if (!boton || boton.dataset.seguro !== '1') {
    if (boton) {
      boton.dataset.seguro = '1';
      boton.textContent = 'Pulsa otra vez para borrarlo';
    }
    return false;
  }
  // Only the page that writes may empty the day.
  if (modo === 'ejemplo' && !escribe()) return { error: REHUSA[estadoAlmacen] ?? NO_GUARDA };
  guardarActivo = false;
  borrar(CLAVE);
  // The day is dropped on purpose: the empty store that follows is no loss.
  borrar(RESUMEN);
  const recargar = () => { try { globalThis.location?.reload(); } catch { /* no page to reload */ } };
  if (hayTienda()) vaciarTodo().then(recargar, recargar);
  else recargar();
  return true;
}
