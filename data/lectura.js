// The day's stored forms and how they are read back: the snapshot under
// CLAVE (one local-storage text, the older way, still read), the device's
// store (one text per record), the two joined, and the joined copy laid over
// the state. Nothing here writes.
import { diaPagina, propias } from './estado.js';
import { numTicket, ponerNumTicket } from './ventas.js';
import { EN_COPIA } from './colecciones.js';
import { rescatar } from './rescate.js';
import { CLAVE, leer } from './local.js';
import { fnv1a } from '../rules/huella.js';

// Lists kept one text per record; the other members one text each.
export const PARTIDAS = EN_COPIA.filter((c) => c.nube?.coleccion);
export const ENTERAS = EN_COPIA.filter((c) => !c.nube?.coleccion);

// The store's keys: a record of a list, a list's order, a whole member.
export const claveRegistro = (col, c) => `r:${col.nombre}:${c}`;
export const ordenDe = (col) => `o:${col.nombre}`;
export const miembro = (col) => `m:${col.nombre}`;

const esLista = Array.isArray;
const esObjeto = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

// The demo snapshot in its stored form: the day, the ticket counter, then the
// collections kept in it, in the table's order.
export function copiaLocal() {
  const c = { dia: diaPagina, numTicket };
  for (const col of EN_COPIA) c[col.nombre] = col.leer();
  return c;
}

const BIEN_FORMADO = {
  lista: esLista,
  objeto: esObjeto,
  numero: (x) => typeof x === 'number' && Number.isFinite(x),
  texto: (x) => typeof x === 'string',
  catalogo: esObjeto,
};

// A record of a list kept one by one: an object; a sale also needs its time and amount.
function registroBueno(col, r) {
  if (!esObjeto(r)) return false;
  if (col.nombre === 'ventas') return Number.isFinite(r.hora) && Number.isInteger(r.total);
  return true;
}

// Lays a day's copy over the state. A member it lacks (or holds in the wrong
// shape) keeps its current value, or an empty list where the copy is the only
// source of that list (the table's `falta`).
export function ponerCopia(c) {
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
}

// Reads the day's snapshot under CLAVE. Returns { copia, danada, texto }:
// `copia` today's well-formed part (null when none), `danada` when some of
// it could not be read: records that are not records are dropped.
export function leerCopiaLocal(texto = leer(CLAVE)) {
  if (typeof texto !== 'string') return { copia: null, danada: false, texto };
  const { valor, entera } = rescatar(texto);
  let danada = !entera || !esObjeto(valor);
  if (!esObjeto(valor)) return { copia: null, danada, texto };
  // Cut before its day was read: whose day it is cannot be told.
  if (!Object.hasOwn(valor, 'dia')) return { copia: null, danada, texto };
  if (valor.dia !== diaPagina) return { copia: null, danada: false, texto };
  for (const col of EN_COPIA) {
    if (!Object.hasOwn(valor, col.nombre)) continue;
    const v = valor[col.nombre];
    if (!BIEN_FORMADO[col.tipo](v)) { danada = true; continue; }
    if (!PARTIDAS.includes(col)) continue;
    const buenos = v.filter((r) => registroBueno(col, r));
    if (buenos.length !== v.length) { danada = true; valor[col.nombre] = buenos; }
  }
  return { copia: valor, danada, texto };
}

// Loads today's snapshot under CLAVE over the state (the older way of
// keeping the day, still read). False when there is none for today.
export function cargar() {
  const { copia } = leerCopiaLocal();
  if (!copia) return false;
  ponerCopia(copia);
  return true;
}

// The day in the device's store as a copy, with each record's key. Records
// that cannot be read are left out and listed in `malos`; `secuencia` is the
// highest sequence number of the records only ever added.
export function desdeTienda(m) {
  const copia = { dia: m.get('dia') };
  const malos = [];
  const conClave = [];
  let secuencia = 0;
  const nt = Number(m.get('numTicket'));
  if (Number.isInteger(nt)) copia.numTicket = nt;
  for (const col of ENTERAS) {
    const t = m.get(miembro(col));
    if (t === undefined) continue;
    try { copia[col.nombre] = JSON.parse(t); } catch { malos.push(miembro(col)); }
  }
  const porLista = new Map(PARTIDAS.map((col) => [col.nombre, new Map()]));
  for (const [k, t] of m) {
    if (typeof k !== 'string' || !k.startsWith('r:')) continue;
    const i = k.indexOf(':', 2);
    porLista.get(k.slice(2, i))?.set(k.slice(i + 1), t);
  }
  for (const col of PARTIDAS) {
    const textos = porLista.get(col.nombre);
    let orden = [];
    if (col.nube.soloAnadir) orden = [...textos.keys()].sort();
    else {
      try { orden = JSON.parse(m.get(ordenDe(col)) ?? '[]'); } catch { malos.push(ordenDe(col)); }
      if (!esLista(orden)) orden = [];
      // A record written without its place in the order still loads, last.
      const enOrden = new Set(orden);
      for (const c of [...textos.keys()].sort()) if (!enOrden.has(c)) orden.push(c);
    }
    if (!textos.size && !m.has(ordenDe(col))) continue;
    const lista = [];
    const vistos = new Set();
    for (const c of orden) {
      if (vistos.has(c) || !textos.has(c)) continue;
      vistos.add(c);
      let r;
      try { r = JSON.parse(textos.get(c)); } catch { r = undefined; }
      if (!registroBueno(col, r)) { malos.push(claveRegistro(col, c)); continue; }
      lista.push(r);
      conClave.push([col, r, c, textos.get(c)]);
      if (col.nube.soloAnadir) secuencia = Math.max(secuencia, Number.parseInt(c, 10) || 0);
    }
    copia[col.nombre] = lista;
  }
  return { copia, malos, conClave, secuencia };
}

// What a record is the same record as, across the two copies.
function identidad(col, r) {
  const id = r[col.nube.id];
  return id !== undefined && id !== null && id !== '' ? 'i' + String(id) : 't' + JSON.stringify(r);
}

// Joins the snapshot under CLAVE into the store's copy: members the store
// lacks, records it lacks. The store's version of a record wins.
export function juntar(deTienda, deLocal) {
  if (!deTienda) return deLocal;
  if (!deLocal) return deTienda;
  const c = { ...deTienda };
  for (const col of ENTERAS) {
    if (!Object.hasOwn(c, col.nombre) && Object.hasOwn(deLocal, col.nombre)) c[col.nombre] = deLocal[col.nombre];
  }
  if (Number.isInteger(deLocal.numTicket) && !(c.numTicket >= deLocal.numTicket)) c.numTicket = deLocal.numTicket;
  for (const col of PARTIDAS) {
    const local = deLocal[col.nombre];
    if (!esLista(local)) continue;
    if (!esLista(c[col.nombre])) { c[col.nombre] = local; continue; }
    const ya = new Set(c[col.nombre].map((r) => identidad(col, r)));
    const mas = local.filter((r) => !ya.has(identidad(col, r)));
    if (mas.length) c[col.nombre] = [...c[col.nombre], ...mas];
  }
  return c;
}

// A short mark of the snapshot's text, to know whether it changed since it was
// last joined into the store. Stored (as "leida"): its form stays.
export function huellaCopiaLocal(texto) {
  return `${texto.length}:${fnv1a(texto).toString(36)}`;
}
