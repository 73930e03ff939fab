// Modes and the device's storage: saving the day's demo copy, loading the day
// when the demo starts, loading a whole data set into the state, the demo
// reset. How the stored day is read back is data/lectura.js; what changed
// since the last save, and its undo, data/cambios.js; the one writer per
// device, data/cerrojo.js; the record of what the store held,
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
  D, E, clon, ponerCatalogo, diaPagina, modo, ponerModo, ponerUsuario, propias, bloquearCobro,
} from './estado.js';
import { numTicket, ponerNumTicket, nuevoId, TICKET_INICIAL, contadorValido } from './ventas.js';
import { hayTienda, leerTodo, escribirLote, vaciarTodo, NO_ES_TUYO, SIN_DIA, avisos } from './tienda.js';
import { CLAVE, MODO, TICKET, RESPALDO, leer, escribir, borrar } from './local.js';
import { RESUMEN, leerResumen, textoResumen, anotarResumen, faltaDelDia } from './resumen.js';
import { ponerCopia, leerCopiaLocal, desdeTienda, juntar, huellaCopiaLocal } from './lectura.js';
import {
  tomarCambios, deshacer, olvidarLoEscrito, empezarDia, partirDeLoLeido, escrito, cuantosEscritos,
  olvidarMarcas, revisionDe,
} from './cambios.js';
import { pedirEscritura, quiereTomar } from './cerrojo.js';
import { SIN_MARCA } from './marcas.js';
import { EN_COPIA } from './colecciones.js';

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
// changed and says when that is kept on the device, `dejar` stops it and
// forgets its state), the frame's entry into the
// program, and who shows the storage's state (`alAlmacen(estado)`).
export const ganchos = {
  subir() { return true; },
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

// ---- what is waiting to be written ---------------------------------------------

// Writes not yet on the disk: key → text, or null to delete. What changed is
// worked out by data/cambios.js.
let pendientes = new Map();
// The store holds another day (or nothing): the first write empties it.
let nuevoDia = true;
// Writes of this page carry this mark; `previa` is the one found at load,
// which this page may replace.
let dueno = null;
let previa;
// The store could not be read at load: nothing is written over it (a reload reads it again).
let sinLeer = false;

// The check in idle time for a record changed behind its mark: what it finds
// is a fault of the program, told on the console (the browser tests fail on
// it), and saved.
const revisiones = revisionDe({
  sigue: () => modo === 'ejemplo' && escribe(),
  hallados(cuales) {
    console.error('almacen: ' + SIN_MARCA, cuales);
    guardar();
  },
});
// The whole check at once (tests): the keys of what it found.
export const revisar = () => revisiones.ya();

// ---- writing ---------------------------------------------------------------------

let enCurso = null;

// Writes everything pending, one transaction after another, until nothing is
// left; resolves true when all of it is on the disk.
function escribirPendientes() {
  if (enCurso) return enCurso.then(() => (pendientes.size ? escribirPendientes() : estadoAlmacen === 'libre'));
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
          tomarCambios(pendientes);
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
  if (!guardarActivo || faltaDia || escrito('dia') !== diaPagina) return;
  const texto = textoResumen({ dia: diaPagina, ventas: cuantosEscritos('ventas'), ticket: Number(escrito('numTicket')) });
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

// Saves once the running task is done. The dispatcher asks after each step of
// input, and so does what changes the state outside one (a field's rule, an
// answer waited for); drawing never asks. The asks of one task share one
// write. A microtask runs before any other event, so nothing can happen in
// between.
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
    olvidarMarcas();
    let subido = true;
    try { subido = ganchos.subir(); } catch { /* the sync reports its own failures */ }
    let texto;
    try { texto = JSON.stringify(E.ticket); } catch { texto = null; }
    if (texto !== null) escribir(TICKET, texto);
    // On the disk once the sync's queue on this device holds it.
    return Promise.resolve(subido).then((b) => b !== false, () => false);
  }
  // Without IndexedDB the demo start has already told that nothing is kept.
  if (modo !== 'ejemplo' || !escribe() || !hayTienda()) return Promise.resolve(false);
  tomarCambios(pendientes);
  revisiones.programar();
  return escribirPendientes();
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
  const cambios = tomarCambios(pendientes);
  revisiones.programar();
  if (!cobroEnTarea) {
    cobroEnTarea = true;
    queueMicrotask(() => { cobroEnTarea = false; });
  }
  return escribirPendientes().then((bien) => {
    if (!bien) deshacer(cambios, pendientes);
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
  tomarCambios(pendientes);
  // Something is written even when nothing waits, to learn that writing works.
  if (!pendientes.size) pendientes.set('dia', diaPagina);
  return escribirPendientes();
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
const contadorSeguido = (candidatos) => Math.max(TICKET_INICIAL, ...candidatos.filter(contadorValido));
const conTicket = (ventas) => (esLista(ventas) ? ventas.filter((v) => esLista(v?.lineas) && v.lineas.length > 0).length : 0);

// Loads the day: the device's store and the snapshot under CLAVE, joined, over
// the demo park already in the state. False when the load was overtaken.
async function cargarDia(n) {
  // A write already on its way finishes first: the read below then sees it.
  if (enCurso) await enCurso.catch(() => false);
  if (!sigue(n)) return false;
  empezarDia();
  pendientes = new Map();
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
    partirDeLoLeido(deTienda, m);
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

// The lists a data set holds (data/colecciones.js): those of the day's copy.
// The open café ticket is this device's own, and starts empty.
const LISTAS = EN_COPIA.filter((c) => c.tipo === 'lista' && c.nombre !== 'ticket');
const TICKET_COL = EN_COPIA.find((c) => c.nombre === 'ticket');

// Loads a whole data set when a mode starts. Settings, the shift, the online
// payments and the screens' state are left as they are. A list the set lacks
// is empty: the demo families must not stay behind in a new cloud park, whose
// first upload would store them. Only the products fall back on the demo's.
export function ponerConjunto(x) {
  for (const col of LISTAS) {
    if (col.nombre === 'productos') col.poner(clon(esLista(x.productos) ? x.productos : EJEMPLO.productos));
    else col.poner(esLista(x[col.nombre]) ? x[col.nombre] : []);
  }
  TICKET_COL.poner([]);
  ponerCatalogo(clon(x.catalogo ?? EJEMPLO.catalogo));
  if (esObjeto(x.tarifas)) Object.assign(D.tarifas, propias({}, x.tarifas));
  for (const k of Object.keys(D.parque)) delete D.parque[k];
  if (esObjeto(x.parque)) Object.assign(D.parque, propias({}, x.parque));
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
  ponerConjunto(clon(EJEMPLO));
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

// "Volver al ejemplo", confirmed: drops the day and reloads into a fresh
// demo. True once under way; a refusal when this page may not empty the day.
export function borrarDia() {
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
