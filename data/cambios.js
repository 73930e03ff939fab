// What changed since the last save, for the device's store (data/almacen.js):
// the key of each record in the store, the text last handed to the store
// under each key and the order of each list. `tomarCambios` compares the
// state with that and hands the differences to the pending writes; `deshacer`
// puts back in memory what a refused charge had replaced; `revisionDe` is the
// check in idle time for a record changed behind its mark. How a record is
// compared, and a list walked by its marks, is data/seguimiento.js (the
// cloud's upload uses the same). Nothing here writes to the disk: the store's
// writer owns the pending writes it is given.
import { diaPagina } from './estado.js';
import { numTicket, ponerNumTicket, nuevoId, contadorValido } from './ventas.js';
import { PARTIDAS, ENTERAS, claveRegistro, ordenDe, miembro } from './lectura.js';
import { seguir, envolver, marcado, revision } from './marcas.js';
import {
  copiasDe, textoSiCambia, difiere, foto, posiciones, aComparar,
} from './seguimiento.js';
import { MARCADAS } from './colecciones.js';

const esLista = Array.isArray;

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
// The values the texts were read back into (data/seguimiento.js): of the
// members kept whole, by store key; of the records of each list, by the
// record's key within the list.
const copias = copiasDe((k) => hechos.get(k));
let copiasListas = new Map();
const copiasLista = (col) => {
  let m = copiasListas.get(col.nombre);
  if (!m) copiasListas.set(col.nombre, m = copiasDe((c) => hechos.get(claveRegistro(col, c))));
  return m;
};
// The records changed since the last save, as they marked themselves.
const marcas = seguir();
// For a list whose records stayed where they were since the last save, how
// it stood then (data/seguimiento.js `foto`).
let fotos = new Map();

// Forgets what was handed to the store: the next comparison finds the whole
// state changed, and writes it all.
export function olvidarLoEscrito() {
  hechos = new Map();
  ordenes = new Map();
  registros = new Map();
  conjuntos = new Map();
  copiasListas = new Map();
  fotos = new Map();
  copias.olvidar();
}

// A load of the day starts from nothing known: no keys, nothing written.
export function empezarDia() {
  claves = new WeakMap();
  secuencia = 0;
  olvidarLoEscrito();
}

// What the load read from the store (`desdeTienda` of data/lectura.js, over
// the store's texts `m`) is known to be there already: only what differs
// from it is written. Call once the joined copy is in the state.
export function partirDeLoLeido(deTienda, m) {
  secuencia = deTienda.secuencia;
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
}

// The text last handed to the store under key `k`, and how many records of
// list `nombre` it holds.
export const escrito = (k) => hechos.get(k);
export const cuantosEscritos = (nombre) => ordenes.get(nombre)?.length ?? 0;

// The cloud's upload follows its own marks: the device's are dropped.
export const olvidarMarcas = () => marcas.clear();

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

// Compares the state with what was last handed to the store; adds the
// differences to `pendientes` (key → text, or null to delete) and returns them
// with what each key held before, so a refused charge can be undone.
export function tomarCambios(pendientes) {
  const previo = new Map();
  const ordenesPrevias = new Map();
  const cambia = (k, t) => {
    if (!previo.has(k)) previo.set(k, hechos.get(k));
    if (t === null) hechos.delete(k); else hechos.set(k, t);
    pendientes.set(k, t);
  };
  // Writes out a value that differs from what was last saved of it (the copy
  // `id` of `cop`), and keeps the new copy. Its store key is `id` itself for
  // a member kept whole, or made only now for a record of list `col`.
  const comparar = (v, cop, id, col) => {
    const t = textoSiCambia(v, cop.leido(id));
    if (t === undefined) return;
    const k = col ? claveRegistro(col, id) : id;
    if (hechos.get(k) !== t) cambia(k, t);
    cop.poner(id, hechos.get(k));
  };
  if (hechos.get('dia') !== diaPagina) cambia('dia', diaPagina);
  const nt = String(numTicket);
  if (hechos.get('numTicket') !== nt) cambia('numTicket', nt);
  for (const col of ENTERAS) comparar(col.leer(), copias, miembro(col), null);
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
    const mias = copiasLista(col);
    // Every record where it was: only those that marked a change, and those
    // that cannot mark one, are compared. The cost follows the action.
    if (!col.nube.soloAnadir && fotos.has(col.nombre) && mismos === lista.length && mismos === antes.length) {
      for (const i of aComparar(fotos.get(col.nombre), marcas)) comparar(lista[i], mias, antes[i], col);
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
      comparar(r, mias, c, col);
    }
    if (crece) for (let i = mismos; i < lista.length; i++) previos.push(lista[i]);
    const ahora = crece ? previos : lista.slice();
    registros.set(col.nombre, ahora);
    // Where each record stands, for the next saves that find the list as it
    // is: made here, where the whole list is walked already, and not at the
    // first press after the day loads (8,000 families, several milliseconds).
    if (col.nube.soloAnadir) fotos.delete(col.nombre);
    else fotos.set(col.nombre, foto(ahora, sinMarcas, posiciones(ahora)));
    if (usadas) conjuntos.set(col.nombre, usadas);
    if (igual) continue;
    // What it held before, for an undo: the same array may grow in place.
    ordenesPrevias.set(col.nombre, { orden: antes, largo: largoAntes });
    if (!crece) for (const c of antes) {
      if (usadas.has(c)) continue;
      cambia(claveRegistro(col, c), null);
      mias.quitar(c);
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
// last saved of it and hands the keys of what it finds to `hallados`.
const REVISADAS = PARTIDAS.filter((c) => !c.nube.soloAnadir);
export function revisionDe({ sigue, hallados }) {
  return revision({
    marcas,
    listas: () => REVISADAS.map((col) => [col, col.leer()]),
    sigue,
    distinto(col, r) {
      const c = claves.get(r);
      if (c === undefined) return null;
      return difiere(r, copiasLista(col).leido(c)) ? `${col.nombre}/${c}` : null;
    },
    hallados,
  });
}

// ---- undo ---------------------------------------------------------------------------

// Puts back in memory what the changes `c` replaced: a charge whose write
// failed is undone whole, so nothing stays shown or counted as charged. The
// old texts go back into `pendientes` too, so the store is as before again.
export function deshacer({ previo, ordenesPrevias }, pendientes) {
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
    pendientes.set(k, t === undefined ? null : t);
  }
  // The lists were put back as new lists: the next save works their keys out.
  registros = new Map();
  conjuntos = new Map();
  copiasListas = new Map();
  fotos = new Map();
}
