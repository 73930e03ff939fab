// Which records changed since each save, told by the records themselves.
//
// A record of the park's lists (families, stays, parties, products…) is kept
// in its list behind a Proxy that marks it whenever anything in it is set or
// deleted, however deep: `fam.puntos += 5`, `fam.ninos.push(…)`,
// `Object.assign(fiesta, cambios)`. A save then compares only the marked
// records instead of every record of the park, so its cost follows what the
// action changed. The screens keep changing records directly, as always.
//
// A record that was never wrapped (one a screen has just made) is simply
// compared at every save, as before; and one changed through an old reference
// to its bare object escapes the mark, which the idle check of the store
// (data/almacen.js `revisar`) finds, saves and reports.

// Kept on the bare objects as hidden members (not enumerable: no JSON, copy
// or comparison sees them), so that a read through a record costs a member
// read, not a lookup: the proxy of a bare object, and the record whose
// changes a change of it marks. Read through a proxy, OBJETIVO is its object.
const PROXY = Symbol('proxy');
const RAIZ = Symbol('registro');
const OBJETIVO = Symbol('objeto');
const raices = new WeakSet(); // the proxies that are records of a list
const seguidores = new Set();

// A set that every mark from now on is added to: each reader of the marks
// (the device's save, the cloud's upload) clears its own after using it.
export function seguir() {
  const s = new Set();
  seguidores.add(s);
  return s;
}
export function olvidar(s) {
  seguidores.delete(s);
  s.clear();
}

function marcar(r) {
  for (const s of seguidores) s.add(r);
}

// Only plain data is wrapped: anything else (a date, a set) has methods that
// a Proxy would break, and is not kept as it is anyway.
function llano(v) {
  const p = Object.getPrototypeOf(v);
  return p === Object.prototype || p === Array.prototype || p === null;
}

const esProxy = (v) => v !== null && typeof v === 'object' && v[OBJETIVO] !== undefined;

// The bare object behind one of these proxies, or the value itself.
export const sinEnvolver = (v) => (esProxy(v) ? v[OBJETIVO] : v);

// One handler for every proxy: a single trap stays fast where thousands of
// records are read in a row.
const MANEJADOR = {
  get(t, k) {
    if (typeof k === 'symbol') return k === OBJETIVO ? t : t[k];
    const v = t[k];
    if (v === null || typeof v !== 'object') return v;
    const ya = v[PROXY];
    if (ya !== undefined) return ya;
    return llano(v) ? envolverCon(v, t[RAIZ]) : v;
  },
  // A proxy set into a record is stored bare: its marks belong to this record now.
  set(t, k, v) {
    t[k] = sinEnvolver(v);
    marcar(t[RAIZ]);
    return true;
  },
  deleteProperty(t, k) {
    const hecho = delete t[k];
    marcar(t[RAIZ]);
    return hecho;
  },
  defineProperty(t, k, d) {
    const hecho = Reflect.defineProperty(t, k, d);
    marcar(t[RAIZ]);
    return hecho;
  },
};

const oculto = (o, k, v) => Object.defineProperty(o, k, { value: v, configurable: true, writable: true, enumerable: false });

// The proxy of `v`, whose changes mark `raiz`; `v` itself when it cannot
// carry one (a frozen object).
function envolverCon(v, raiz) {
  if (!Object.isExtensible(v)) return v;
  const p = new Proxy(v, MANEJADOR);
  oculto(v, PROXY, p);
  oculto(v, RAIZ, raiz ?? p);
  return p;
}

// The record as its list keeps it: a proxy that marks it. The same object
// always gives the same proxy, so a record keeps its identity in its list.
export function envolver(r) {
  if (r === null || typeof r !== 'object' || esProxy(r) || !llano(r)) return r;
  const ya = r[PROXY];
  if (ya !== undefined) return ya;
  const p = envolverCon(r, null);
  if (p !== r) raices.add(p);
  return p;
}

// Whether a record's changes are marked (it is a wrapped record).
export const marcado = (r) => raices.has(r);

// Wraps every record of a list, in place: holders of the list keep it.
export function envolverLista(lista) {
  if (!Array.isArray(lista)) return lista;
  for (let i = 0; i < lista.length; i++) {
    const r = lista[i];
    if (!raices.has(r)) lista[i] = envolver(r);
  }
  return lista;
}

// The check behind the marks: walks every record of `listas()` (pairs of a
// collection and its list) in idle time, a few milliseconds at a time so that
// a press meanwhile is not kept waiting, and asks `distinto(col, r)` of each
// wrapped record without a mark whether it differs from what was last kept.
// Those that do are marked, and `hallados(claves)` is told them all at the end
// (the store saves them and tells the fault). `marcas` is the reader's own
// set from `seguir()`. `programar()` starts a walk unless one is under way;
// `ya()` walks everything at once (tests).
export const SIN_MARCA = 'registros cambiados sin marca';
export function revision({ marcas, listas, distinto, hallados, sigue = () => true }) {
  let paso = null;
  const enReposo = (f) => (typeof requestIdleCallback === 'function'
    ? requestIdleCallback(f, { timeout: 10000 })
    : setTimeout(() => f({ timeRemaining: () => 4 }), 250));
  const empezar = () => ({ cols: listas(), c: 0, i: 0, fuera: [] });
  function andar(p, sigueAndando) {
    for (; p.c < p.cols.length; p.c++, p.i = 0) {
      const [col, lista] = p.cols[p.c];
      if (!Array.isArray(lista)) continue;
      for (; p.i < lista.length; p.i++) {
        if ((p.i & 63) === 0 && !sigueAndando()) return false;
        const r = lista[p.i];
        if (!raices.has(r) || marcas.has(r)) continue;
        const c = distinto(col, r);
        if (c == null) continue;
        marcas.add(r);
        p.fuera.push(c);
      }
    }
    return true;
  }
  function acabar(p) {
    if (paso === p) paso = null;
    if (p.fuera.length) hallados(p.fuera);
    return p.fuera;
  }
  function seguirEnReposo(plazo) {
    const p = paso;
    if (!p) return;
    if (!sigue()) { paso = null; return; }
    const fin = performance.now() + Math.min(6, Math.max(1, plazo.timeRemaining()));
    if (andar(p, () => performance.now() < fin)) acabar(p);
    else enReposo(seguirEnReposo);
  }
  return {
    programar() {
      if (paso) return;
      paso = empezar();
      enReposo(seguirEnReposo);
    },
    ya() {
      const p = empezar();
      paso = null;
      andar(p, () => true);
      return acabar(p);
    },
    parar() { paso = null; },
  };
}
