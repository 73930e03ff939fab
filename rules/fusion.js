// How a record changed on one device is laid over the copy another device
// stored meanwhile. The device sends what it changed since the copy it last
// had (its base), field by field: balances as an amount to add, the lists
// of things sold or paid as the elements added and taken away, anything else
// as the field's new value, which wins over the stored one. The backend
// applies those changes to the stored copy, and the device lays its unsent
// ones over the copies it receives the same way, so two tills that each use
// one entry of a voucher leave the family two lower, whatever the order.
//
// A change is one of: { v } the field's new value; { q: 1 } the field
// removed; { s } a number to add; { l: { q, p, c } } a list's elements
// taken away (by key), put (added at the end) and changed (key and the
// element's own changes).

const esObjeto = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
const PROHIBIDAS = new Set(['__proto__', 'constructor', 'prototype']);
const texto = (x) => JSON.stringify(x);
const esNumero = (x) => typeof x === 'number' && Number.isFinite(x);

// Per collection: the counters a sale or a redemption moves, and the lists
// whose elements two devices may each add to. Lists whose elements carry a
// key (`clave`: an enrolee's id, a café line's name) match by it, and their
// elements merge the same way (a line put on both: its quantities added);
// other lists match by the element's text, counting repeats.
const PAGOS = { pagos: {} };
const LINEAS = { clave: 'nombre', elemento: { sumar: ['cantidad'] } };
export const FUSION = {
  familias: {
    sumar: ['bonoDias', 'bonoEntradas', 'bonoMin', 'puntos', 'visitas'],
    listas: { diasUsados: {}, canjes: {} },
  },
  productos: { sumar: ['stock'] },
  campamentos: { listas: { inscritos: { clave: 'id', elemento: { listas: PAGOS, mapas: ['asistencia'] } } }, tras: marcarSinPlaza },
  fiestas: { sumar: ['extras'], listas: PAGOS },
  dentro: { listas: { consumo: LINEAS } },
  cuentas: { listas: { lineas: LINEAS } },
};

// A stay closed (its document deleted) on two devices is a double charge:
// the second closing is told, not skipped.
export const CIERRE_UNICO = new Set(['dentro']);

function claveDe(e, campo) {
  if (campo && esObjeto(e) && e[campo] !== undefined && e[campo] !== null) return 'i' + texto(e[campo]);
  return 't' + texto(e);
}

// The changes from `base` to `nuevo` under `regla`; {} when none.
function diferencia(base, nuevo, regla = {}) {
  const fuera = {};
  const sumar = regla.sumar ?? [];
  for (const k of Object.keys(nuevo)) {
    if (PROHIBIDAS.has(k)) continue;
    const b = base[k];
    const n = nuevo[k];
    if (Object.hasOwn(base, k) && texto(b) === texto(n)) continue;
    if (sumar.includes(k) && esNumero(n) && (b === undefined || esNumero(b))) {
      fuera[k] = { s: n - (b ?? 0) };
    } else if (regla.listas?.[k] && (b === undefined || Array.isArray(b)) && Array.isArray(n)) {
      // A list the record did not have yet starts empty on every device.
      fuera[k] = { l: diferenciaLista(b ?? [], n, regla.listas[k]) };
    } else if (regla.mapas?.includes(k) && (b === undefined || esObjeto(b)) && esObjeto(n)) {
      fuera[k] = { m: diferencia(b ?? {}, n) };
    } else {
      fuera[k] = { v: n };
    }
  }
  for (const k of Object.keys(base)) {
    if (!Object.hasOwn(nuevo, k) && !PROHIBIDAS.has(k)) fuera[k] = { q: 1 };
  }
  return fuera;
}

function diferenciaLista(base, nuevo, regla) {
  const porId = regla.clave;
  const enBase = new Map();
  for (const e of base) {
    const k = claveDe(e, porId);
    const x = enBase.get(k);
    if (x) x.n++; else enBase.set(k, { e, n: 1 });
  }
  const q = [];
  const p = [];
  const c = [];
  for (const e of nuevo) {
    const k = claveDe(e, porId);
    const x = enBase.get(k);
    if (x && x.n > 0) {
      x.n--;
      if (k[0] === 'i' && texto(x.e) !== texto(e)) c.push([k, esObjeto(x.e) ? diferencia(x.e, e, regla.elemento) : { '': { v: e } }]);
    } else p.push(e);
  }
  for (const [k, x] of enBase) for (let i = 0; i < x.n; i++) q.push(k);
  return { q, p, c };
}

// Lays `cambios` over the record `guardado` (changed in place and given back).
function aplicar(guardado, cambios, regla = {}) {
  for (const [k, ch] of Object.entries(cambios)) {
    if (PROHIBIDAS.has(k) || !esObjeto(ch)) continue;
    if (ch.q) delete guardado[k];
    else if (esNumero(ch.s)) guardado[k] = (esNumero(guardado[k]) ? guardado[k] : 0) + ch.s;
    else if (esObjeto(ch.l)) guardado[k] = aplicarLista(Array.isArray(guardado[k]) ? guardado[k] : [], ch.l, regla.listas?.[k] ?? {});
    else if (esObjeto(ch.m)) guardado[k] = aplicar(esObjeto(guardado[k]) ? guardado[k] : {}, ch.m);
    else if (Object.hasOwn(ch, 'v')) guardado[k] = ch.v;
  }
  return guardado;
}

// In one pass over the list whatever the number of changes: a list of
// thousands of elements and a change naming thousands must not hold the
// backend.
function aplicarLista(lista, { q = [], p = [], c = [] }, regla) {
  const porId = regla.clave;
  const quitar = new Map();
  for (const k of Array.isArray(q) ? q : []) quitar.set(k, (quitar.get(k) ?? 0) + 1);
  const fuera = [];
  const donde = new Map();
  for (const e of lista) {
    const k = claveDe(e, porId);
    const n = quitar.get(k);
    if (n > 0) { quitar.set(k, n - 1); continue; }
    if (!donde.has(k)) donde.set(k, fuera.length);
    fuera.push(e);
  }
  for (const par of Array.isArray(c) ? c : []) {
    if (!Array.isArray(par) || !esObjeto(par[1])) continue;
    const [k, ch] = par;
    const i = donde.get(k);
    // Taken away on the other device: the change has nothing left to change.
    if (i === undefined) continue;
    fuera[i] = Object.hasOwn(ch, '') ? ch[''].v : aplicar(esObjeto(fuera[i]) ? fuera[i] : {}, ch, regla.elemento);
  }
  for (const e of Array.isArray(p) ? p : []) {
    const k = claveDe(e, porId);
    if (k[0] === 'i' && donde.has(k)) {
      const i = donde.get(k);
      // Put on both devices: one line, the quantities of both.
      if (regla.elemento?.sumar && esObjeto(fuera[i]) && esObjeto(e)) {
        const cero = Object.fromEntries(regla.elemento.sumar.filter((x) => esNumero(e[x])).map((x) => [x, 0]));
        fuera[i] = aplicar(fuera[i], diferencia(cero, e, regla.elemento), regla.elemento);
        continue;
      }
      // Put already (the same change laid twice): kept once. Another element
      // under the same id (made on two devices in the same millisecond) stays too.
      if (texto(fuera[i]) === texto(e)) continue;
    }
    if (!donde.has(k)) donde.set(k, fuera.length);
    fuera.push(e);
  }
  return fuera;
}

// The changes that take the record `base` to `nuevo`, or null when they are
// not both records (then the whole record travels).
export function cambiosDe(col, base, nuevo) {
  if (!esObjeto(base) || !esObjeto(nuevo)) return null;
  return diferencia(base, nuevo, FUSION[col]);
}

// True when sending the same changes twice would count them twice: such a
// write carries a mark so the backend applies it once.
export function sumaAlgo(cambios) {
  return Object.values(cambios ?? {}).some((ch) => esObjeto(ch) && (esNumero(ch.s) || esObjeto(ch.l) || esObjeto(ch.m)));
}

// The stored text `guardado` with `cambios` laid over it; `entrante` (the
// device's whole record) when the stored one is not a record.
export function fusionarTexto(col, guardado, cambios, entrante) {
  let r;
  try { r = JSON.parse(guardado); } catch { return entrante; }
  if (!esObjeto(r) || !esObjeto(cambios)) return entrante;
  const antes = FUSION[col]?.tras ? JSON.parse(guardado) : null;
  // A copy: the changes stay in the device's queue, laid again over every
  // copy received until sent, and the record built here is changed after.
  aplicar(r, JSON.parse(JSON.stringify(cambios)), FUSION[col]);
  if (antes) FUSION[col].tras(antes, r, cambios);
  return JSON.stringify(r);
}

// A camp whose last places were taken on two devices at once: the enrolees
// that arrived once the places were full are kept, with their payments, and
// marked as over the places for the staff to sort out on every till.
export const SIN_PLAZA = 'sinPlaza';
function marcarSinPlaza(antes, c, cambios) {
  const puestos = cambios.inscritos?.l?.p;
  if (!Array.isArray(puestos) || !puestos.length || !Array.isArray(c.inscritos)) return;
  const plazas = Number(c.plazas);
  if (!(plazas >= 0)) return;
  const nuevos = new Set(puestos.filter(esObjeto).map((e) => e.id));
  const previos = Array.isArray(antes.inscritos) ? new Set(antes.inscritos.map((e) => e?.id)) : new Set();
  let ocupadas = c.inscritos.filter((i) => esObjeto(i) && !i.baja && !(nuevos.has(i.id) && !previos.has(i.id))).length;
  for (const i of c.inscritos) {
    if (!esObjeto(i) || i.baja || !nuevos.has(i.id) || previos.has(i.id)) continue;
    if (ocupadas >= plazas) i[SIN_PLAZA] = true;
    ocupadas++;
  }
}
