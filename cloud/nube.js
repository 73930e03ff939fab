// The cloud module: the park's sync, the server calls and the account calls
// (their texts: cloud/cuentas.js). It talks to the backend only through a narrow
// client port (`ponerCliente`): accounts, listeners whose reports say whether
// they come from the cache and whether they still hold this device's
// unconfirmed writes, batched writes, one-time queries on `t`, and callable
// functions with a time-out. It never touches the page.
import { seguir, olvidar, revision, SIN_MARCA } from '../data/marcas.js';
import {
  copiasDe, textoSiCambia, difiere, foto, mismaLista, aComparar,
} from '../data/seguimiento.js';
import { cambiosDe, sumaAlgo, CIERRE_UNICO } from '../rules/fusion.js';
import { cuentasDe } from './cuentas.js';
import { SIN_CONEXION, NO_SE_HA_PODIDO } from '../rules/conexion.js';

let cliente = null;
// True when the page talks to a backend on this machine's loopback.
export let enEmulador = false;

export function ponerCliente(c) {
  cliente = c;
  enEmulador = c?.emulador === true;
  c?.alRed?.(() => estado());
}

// ---- sync ------------------------------------------------------------------

// The park being synced (its id), null while none is.
let idParque = null;
let cols = null;
// Per collection: document id → the text `d` last received from or sent to the cloud.
let ultimo = new Map();
// Per collection: the values the texts of `ultimo` were read back into
// (data/seguimiento.js), kept apart from the state: a record equal to its
// copy holds what the cloud has, found without writing the record out.
let copias = new Map();
const copiasCol = (nombre) => copiasDe((id) => ultimo.get(nombre)?.get(id));
// Per collection: document id → [d, record] the record of the state that
// stands for text `d`: a report bringing the same text keeps it as it is.
// Absent until the collection's first report.
let dados = new Map();
// Per collection: ids whose document does not parse. They are kept out of the
// state and never deleted for it: another version of the program may read them.
let ilegibles = new Map();
// Per collection: ids present in the state when listening started (the
// placeholders of a cloud start), so records made before the first answer
// are told apart from them.
let previos = new Map();
let quitar = [];
let cargadas = new Set();
let pendientes = new Set();
// Collections whose report brought another device's change while this one
// still had writes there unconfirmed: not drawn then, drawn by the report
// that confirms them.
let sinDibujar = new Set();
// The last report came from the backend's live feed, not from the cache.
let vivo = false;
// Without an account there is no feed to wait for.
const enVivo = () => vivo || !idParque;
// The records that marked a change since the last upload (data/marcas.js),
// and per collection how the list stood at that upload (data/seguimiento.js
// `foto`): while it holds the same records in the same places, only those
// marked and those that cannot mark are compared.
let marcas = new Set();
let vistos = new Map();
// Behind the marks, in idle time after each upload: a record changed without
// its mark is uploaded all the same, and told as a fault.
const revisiones = revision({
  marcas: { has: (r) => marcas.has(r), add: (r) => marcas.add(r) },
  listas: () => (cols ?? []).filter((c) => c.porRegistro && cargadas.has(c.nombre)).map((c) => [c, c.leer()]),
  sigue: () => idParque !== null,
  distinto(c, r) {
    const id = idDe(c, r);
    return difiere(r, copias.get(c.nombre)?.leido(id)) ? `${c.nombre}/${id}` : null;
  },
  hallados(cuales) {
    console.error('nube: ' + SIN_MARCA, cuales);
    subir();
  },
});

// The whole check at once (tests): the ids of what it found and uploaded.
export const revisar = () => revisiones.ya();
let subiendo = 0;
let avisarEstado = null;
let atasco = null;
// Bumped by `dejar`: reports and commits of an earlier sync are ignored.
let vuelta = 0;

export const ATASCO_MS = 10_000;
// The backend takes 500 operations per batch (server/rutas/documentos.js);
// both the upload and the write queue (cloud/cola.js) batch by this.
export const POR_LOTE = 450;

// Where the sync tells its failures (the page's error reports).
export const avisos = { fallo: null };
function fallo(mensaje, pila = '') {
  try { avisos.fallo?.(mensaje, 'nube', pila); } catch { /* a report must not stop the sync */ }
}

const numero = (x) => {
  const n = typeof x === 'number' ? x : Number(x);
  return Number.isFinite(n) ? n : 0;
};
const idDe = (c, r) => String(c.id(r));

function avisar(s) {
  try { avisarEstado?.(s); } catch (e) { console.warn('nube: estado', e); }
}

// The stall timer ran out and no news has come from the backend since.
let atascado = false;

// The sync status after every report, at both ends of every upload and on
// the network's online and offline events. `noticia`: the backend was just
// heard from (the feed went live, a write was confirmed or refused). The
// stall timer runs from the first unsaved moment: later evaluations without
// news neither restart it nor take a stalled badge back to «Guardando…».
export function estado(noticia = false) {
  const parar = () => { clearTimeout(atasco); atasco = null; atascado = false; };
  if (noticia) parar();
  if (cliente && !cliente.enLinea()) { parar(); avisar('sin-red'); return 'sin-red'; }
  // Nothing is said to be in sync while the feed is not live: another
  // device's changes would not be arriving.
  if (!enVivo() && cliente?.sinServidor?.()) { avisar('sin-red'); return 'sin-red'; }
  if (pendientes.size === 0 && enVivo()) { parar(); avisar('al-dia'); return 'al-dia'; }
  if (atascado) { avisar('sin-red'); return 'sin-red'; }
  avisar('guardando');
  atasco ??= setTimeout(() => {
    atasco = null;
    // What was recorded is not lost: it stays queued on the device.
    if (pendientes.size || !enVivo()) { atascado = true; avisar('sin-red'); }
  }, ATASCO_MS);
  return 'guardando';
}

// Sorts by order value keeping the delivered order among equals. A list
// already in order (thousands of families all made before the field existed
// hold the same value) is given as it is, without the cost of sorting it.
function ordenar(c, registros) {
  const valores = registros.map((r) => numero(c.orden(r)));
  let enOrden = true;
  for (let i = 1; i < valores.length && enOrden; i++) enOrden = valores[i - 1] <= valores[i];
  if (enOrden) return registros;
  return registros.map((r, i) => [valores[i], i, r]).sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((x) => x[2]);
}

function informe(c, inf, alCambiar) {
  const mapa = new Map();
  const malos = new Set();
  const registros = [];
  const antes = dados.get(c.nombre);
  const suyos = new Map();
  const ult = ultimo.get(c.nombre);
  // Nothing new: every document holds the text this device already knows
  // (received or sent), and no other is there or gone.
  let igual = antes !== undefined && inf.docs.length === ult.size;
  // Every record put holds the text of its own document, under its id.
  let soloDocs = !!c.porRegistro;
  for (const doc of inf.docs) {
    mapa.set(doc.id, doc.d);
    if (igual && ult.get(doc.id) !== doc.d) igual = false;
    // The same text stands for the same record: kept, not read again. Only
    // records are kept: the configuration documents are laid over the state.
    const ya = c.porRegistro ? antes?.get(doc.id) : undefined;
    let r;
    if (ya && ya[0] === doc.d) r = ya[1];
    else {
      try { r = JSON.parse(doc.d); } catch { r = undefined; }
    }
    if (r === null || typeof r !== 'object') {
      malos.add(doc.id);
      fallo('Documento de la nube que no se puede leer', `${c.nombre}/${doc.id}`);
      continue;
    }
    suyos.set(doc.id, [doc.d, r]);
    registros.push(r);
    if (soloDocs && idDe(c, r) !== doc.id) soloDocs = false;
  }
  // Two documents of one id: the upload sorts that out by comparing everything.
  if (mapa.size !== inf.docs.length) soloDocs = false;
  ultimo.set(c.nombre, mapa);
  ilegibles.set(c.nombre, malos);
  dados.set(c.nombre, suyos);

  // A collection counts as loaded once the backend has answered for it, now
  // or in an earlier session whose answer the cache keeps. Until then nothing
  // of it is uploaded, so the placeholders of a cloud start never overwrite
  // the park's stored data.
  const yaCargada = cargadas.has(c.nombre);
  if (!inf.desdeCache || inf.respondida) cargadas.add(c.nombre);
  const recienCargada = !yaCargada && cargadas.has(c.nombre);
  if (recienCargada && c.porRegistro) {
    // Records made on this device before that answer are kept (and uploaded
    // at the next save); the placeholders are dropped.
    const previosDe = previos.get(c.nombre) ?? new Set();
    for (const r of c.leer()) {
      const id = idDe(c, r);
      if (!previosDe.has(id) && !mapa.has(id)) {
        registros.push(r);
        soloDocs = false;
      }
    }
  }

  // A report that brings nothing new (the backend's answer after the cache's,
  // the echo of this device's own upload) leaves the state as it is: it
  // already holds those records, or this device's newer edits, which the
  // next upload sends. Nothing to put, nothing to redraw.
  const cambio = !igual || recienCargada;
  if (cambio) {
    c.poner(ordenar(c, registros));
    // The list now holds the documents just read, or this device's records
    // for those same texts, whose later changes are marked: the next upload
    // (the save after the drawing) compares only what is marked since, as
    // after an upload, not the whole park again.
    if (soloDocs) seguirLista(c);
    else vistos.delete(c.nombre);
  }
  // A report holding this device's unconfirmed writes is not drawn (the
  // action that made them was); a change of another device that came with it
  // is drawn by the first report without them, even when that one brings
  // nothing new.
  let dibujar = cambio;
  let noticia = false;
  if (inf.pendientes) {
    pendientes.add(c.nombre);
    if (cambio) sinDibujar.add(c.nombre);
  } else {
    // Its writes were answered: news from the backend.
    noticia = pendientes.delete(c.nombre);
    if (sinDibujar.delete(c.nombre)) dibujar = true;
  }
  if (!vivo && !inf.desdeCache) noticia = true;
  vivo = !inf.desdeCache;
  estado(noticia);
  alCambiar?.({ remoto: !inf.pendientes, cambio: dibujar });
}

export function escuchar(parque, tabla, alCambiar, alEstado) {
  dejar();
  idParque = parque;
  cols = tabla;
  marcas = seguir();
  avisarEstado = alEstado;
  const mia = vuelta;
  for (const c of tabla) {
    ultimo.set(c.nombre, new Map());
    copias.set(c.nombre, copiasCol(c.nombre));
    ilegibles.set(c.nombre, new Set());
    previos.set(c.nombre, new Set(c.porRegistro ? c.leer().map((r) => idDe(c, r)) : []));
    const desde = c.desde ? c.desde() : null;
    quitar.push(cliente.escuchar(parque, c.nombre, desde,
      (inf) => { if (mia === vuelta) informe(c, inf, alCambiar); },
      (err) => {
        if (mia !== vuelta) return;
        console.warn('nube: escucha de ' + c.nombre, err);
        avisar('error');
      }));
  }
}

// From here on the collection's list is followed by its marks: while it
// holds the same records in the same places, an upload compares only those
// marked since and those that cannot mark.
function seguirLista(c, lista = c.leer()) {
  vistos.set(c.nombre, foto(lista.slice()));
}

// A write's own mark: the backend applies a marked write once, however
// often the queue sends it.
const nuevaMarca = () => (globalThis.crypto?.randomUUID?.() ?? `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`);

// The write of a record whose text is now `d`. A record the cloud had
// (`base`, as this device last knew it) travels as its changes since then,
// so what another device changed meanwhile stays (rules/fusion.js); the whole
// text goes along for a record no longer stored. The configuration documents
// travel whole.
function escritura(c, id, d, t, base) {
  const op = { op: 'set', col: c.nombre, id, d, t };
  if (!c.porRegistro || !base) return op;
  const cambios = cambiosDe(c.nombre, base, JSON.parse(d));
  if (!cambios) return op;
  op.cambios = cambios;
  if (sumaAlgo(cambios)) op.marca = nuevaMarca();
  return op;
}

// The closing of a record that only one device may close (a stay): marked,
// with the record as this device last had it and the sale that closed it,
// so that the backend can tell a closing done already elsewhere and this
// device can name the child and the charge.
function cierre(c, id, d) {
  const op = { op: 'delete', col: c.nombre, id, marca: nuevaMarca() };
  if (typeof d === 'string') op.d = d;
  const venta = c.cierre?.(id);
  if (typeof venta === 'string') op.venta = venta;
  return op;
}

// Resolves true once every write handed to the client so far is in the
// device's queue, false when the queue could not keep one.
const encolado = () => Promise.resolve(cliente?.encolado?.() ?? true).then((b) => b !== false, () => false);

// Uploads what differs from what the cloud last told, for every loaded
// collection. The commit runs in the background; the promise says when what
// it handed over is kept on the device (`encolado`).
export function subir() {
  if (!idParque || !cols) return encolado();
  const lotes = [[]];
  let n = 0;
  const poner = (op) => {
    if (n !== 0 && n % POR_LOTE === 0) lotes.push([]);
    lotes.at(-1).push(op);
    n++;
  };
  for (const c of cols) {
    if (!cargadas.has(c.nombre)) continue;
    const ult = ultimo.get(c.nombre);
    const cop = copias.get(c.nombre);
    const suyos = dados.get(c.nombre);
    const malos = ilegibles.get(c.nombre);
    const uno = (id, r) => {
      const antes = cop.leido(id);
      const d = textoSiCambia(r, antes);
      if (d === undefined) return;
      if (ult.get(id) !== d) {
        poner(escritura(c, id, d, numero(c.orden(r)), antes ?? null));
        ult.set(id, d);
      }
      cop.poner(id, ult.get(id));
      // The echo of this upload then keeps the record as it is.
      if (c.porRegistro) suyos?.set(id, [d, r]);
    };
    const lista = c.leer();
    const visto = c.porRegistro ? vistos.get(c.nombre) : undefined;
    if (mismaLista(visto, lista)) {
      for (const i of aComparar(visto, marcas)) uno(idDe(c, lista[i]), lista[i]);
      continue;
    }
    const ahora = new Map();
    for (const r of lista) ahora.set(idDe(c, r), r);
    for (const [id, r] of ahora) uno(id, r);
    for (const id of [...ult.keys()]) {
      if (ahora.has(id) || malos.has(id)) continue;
      poner(CIERRE_UNICO.has(c.nombre) ? cierre(c, id, ult.get(id)) : { op: 'delete', col: c.nombre, id });
      ult.delete(id);
      cop.quitar(id);
      suyos?.delete(id);
    }
    // Only a list without two records of one id is followed by its marks.
    if (c.porRegistro && ahora.size === lista.length) seguirLista(c, lista);
    else vistos.delete(c.nombre);
  }
  marcas.clear();
  revisiones.programar();
  if (n === 0) return encolado();
  const mia = vuelta;
  const parque = idParque;
  subiendo++;
  pendientes.add('subiendo');
  estado();
  let hecho = false;
  const terminar = () => {
    if (hecho || mia !== vuelta) return;
    hecho = true;
    if (--subiendo === 0) pendientes.delete('subiendo');
    estado(true);
  };
  const fallos = lotes.map((l) => cliente.lote(parque, l).then(() => null, (err) => {
    if (mia !== vuelta) return null;
    if (!hecho) {
      console.warn('nube: subida', err);
      avisar('error');
      terminar();
    }
    return err;
  }));
  Promise.all(fallos).then(terminar);
  return encolado();
}

// Sales whose `t` lies between the two instants, read once.
export async function leerVentas(desde, hasta) {
  if (!idParque) return [];
  const docs = await cliente.consultar(idParque, 'ventas', desde, hasta);
  const fuera = [];
  for (const doc of docs) {
    try {
      const r = JSON.parse(doc.d);
      if (r && typeof r === 'object') fuera.push(r);
    } catch { /* skipped: unreadable */ }
  }
  return fuera;
}

export function todoCargado() {
  return !!cols && cols.every((c) => cargadas.has(c.nombre));
}

// The server-written documents (`cobros`). Started after `escuchar`.
export function escucharCobros(parque, alDato) {
  const datos = new Map();
  const mia = vuelta;
  // Every pass of the sync reports these documents too: told (and the page
  // redrawn) only when `cobros` changed.
  let dicho;
  quitar.push(cliente.escucharServidor(parque,
    (docs) => {
      if (mia !== vuelta) return;
      for (const d of docs) datos.set(d.id, d.datos);
      const c = datos.get('cobros') ?? null;
      let texto;
      try { texto = JSON.stringify(c); } catch { texto = undefined; }
      if (texto !== undefined && texto === dicho) return;
      dicho = texto;
      alDato(c);
    },
    (err) => console.warn('nube: cobros', err)));
}

export function dejar() {
  vuelta++;
  for (const q of quitar) {
    try { q(); } catch { /* already stopped */ }
  }
  quitar = [];
  idParque = null;
  cols = null;
  ultimo = new Map();
  copias = new Map();
  dados = new Map();
  ilegibles = new Map();
  previos = new Map();
  vistos = new Map();
  olvidar(marcas);
  marcas = new Set();
  revisiones.parar();
  cargadas = new Set();
  pendientes = new Set();
  sinDibujar = new Set();
  vivo = false;
  subiendo = 0;
  clearTimeout(atasco);
  atasco = null;
  atascado = false;
}

// ---- accounts ----------------------------------------------------------------

export const { alCambiarUsuario, entrar, recuperar, salir, crearCuenta } = cuentasDe(() => cliente);

// ---- server calls --------------------------------------------------------------

export const ERRORES_SERVIDOR = {
  sin_stripe: 'Primero conecta tus cobros online en Ajustes → Cobros online.',
  importe: 'El importe tiene que estar entre 1 € y 10.000 €.',
  no_existe: 'Esa fiesta ya no existe.',
  no_existe_consulta: 'Esa conversación ya no existe.',
  correo: 'Pon tu correo para que podamos contestarte.',
  mensaje: 'Cuéntanos un poco más (al menos unas palabras).',
  demasiados: 'Has enviado varias consultas seguidas. Espera un minuto y vuelve a probar.',
};
export const LLAMAR_MS = 30_000;
export const REPORTAR_MS = 8_000;

// The screen text of a failed call: the refusal's own text, then the
// connection text, then the general one.
export function textoServidor(e) {
  const m = e?.message;
  if (typeof m === 'string' && Object.hasOwn(ERRORES_SERVIDOR, m)) return ERRORES_SERVIDOR[m];
  if (e?.code === 'functions/unavailable' || e?.code === 'functions/internal') return SIN_CONEXION;
  return NO_SE_HA_PODIDO;
}

export async function llamar(nombre, datos = {}) {
  try {
    return await cliente.llamar(nombre, datos, LLAMAR_MS);
  } catch (e) {
    throw new Error(textoServidor(e));
  }
}

export function reportar(datos) {
  try {
    Promise.resolve(cliente?.llamar('reportarError', datos, REPORTAR_MS)).catch(() => {});
  } catch { /* never disturbs the user */ }
}
