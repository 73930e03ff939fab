// What changed since a record was last handed on, worked out the same way
// for the device's save (data/cambios.js, against the texts handed to the
// store) and for the cloud's upload (cloud/nube.js, against the texts last
// received from or sent to the cloud), so that a fix reaches both.
//
// A record is compared with the value its last text was read back into:
// much cheaper than writing the record out, and only one that differs is
// written out as text. A list whose records stayed in their places is walked
// by its marks (data/marcas.js): only the records marked since, and those
// that cannot mark, are compared, so the cost follows the action.
import { igualJSON } from '../rules/igualdad.js';
import { marcado, sinEnvolver } from './marcas.js';

// The read-back copies of the texts that `textoDe(id)` gives (the text last
// handed on under `id`, undefined when none was). Each copy is kept with the
// text it came from and used only while that text still stands, so the
// holder of the texts may replace them without telling.
export function copiasDe(textoDe) {
  let m = new Map();
  return {
    // The value the text under `id` reads back into; undefined when there is
    // no text or it does not parse.
    leido(id) {
      const t = textoDe(id);
      if (t === undefined) return undefined;
      const ya = m.get(id);
      if (ya !== undefined && ya[0] === t) return ya[1];
      let v;
      try { v = JSON.parse(t); } catch { m.delete(id); return undefined; }
      m.set(id, [t, v]);
      return v;
    },
    // Text `t` now stands under `id` (already given by `textoDe`).
    poner(id, t) { m.set(id, [t, JSON.parse(t)]); },
    quitar(id) { m.delete(id); },
    olvidar() { m = new Map(); },
  };
}

// The text of `vivo` when it differs from `copia` (what was last handed on
// of it, undefined when nothing readable was); undefined when it is the same
// or cannot be written out. A record is read bare: through its proxy every
// member read would pass the trap.
export function textoSiCambia(vivo, copia) {
  const r = sinEnvolver(vivo);
  if (copia !== undefined && igualJSON(r, copia)) return undefined;
  try { return JSON.stringify(r) ?? 'null'; } catch { return undefined; }
}

// For the check in idle time behind the marks: whether `vivo` differs from
// `copia`; false when there is no copy to tell by.
export const difiere = (vivo, copia) => copia !== undefined && !igualJSON(sinEnvolver(vivo), copia);

// A list as it stood after a walk: its records in order (`lista`, the
// walker's own array), the places of those that cannot mark their changes
// (`crudos`) and the place of each record (`pos`, worked out when first
// needed unless given).
export function foto(lista, crudos = sinMarca(lista), pos = null) {
  return { lista, crudos, pos };
}
export function sinMarca(lista) {
  const crudos = [];
  for (let i = 0; i < lista.length; i++) if (!marcado(lista[i])) crudos.push(i);
  return crudos;
}
export const posiciones = (lista) => new Map(lista.map((r, i) => [r, i]));

// Whether `lista` holds the records of `f` in the same places.
export function mismaLista(f, lista) {
  if (!f || f.lista.length !== lista.length) return false;
  for (let i = 0; i < lista.length; i++) if (lista[i] !== f.lista[i]) return false;
  return true;
}

// The places to compare of a list still as in `f`: those of the records in
// `marcas` (the walker's own set from `seguir()`) and those that cannot mark.
export function aComparar(f, marcas) {
  f.pos ??= posiciones(f.lista);
  const ver = new Set(f.crudos);
  for (const r of marcas) {
    const i = f.pos.get(r);
    if (i !== undefined) ver.add(i);
  }
  return ver;
}
