// Whether a live record still holds what a stored text held, without writing
// the record out as text: the save compares thousands of records at every
// action and writes out only those that differ.

const esPlano = (x) => {
  const p = Object.getPrototypeOf(x);
  return p === Object.prototype || p === null;
};
// What JSON.stringify leaves out of an object.
const omitido = (v) => v === undefined || typeof v === 'function' || typeof v === 'symbol';

// True only when JSON.stringify(vivo) holds the same data as the text that
// `guardado` was parsed from (JSON.parse output). Anything it cannot be sure
// of (a date, a class, NaN, a hole) answers false: the caller then writes the
// record out and compares texts, so a false answer costs time, never data.
export function igualJSON(vivo, guardado) {
  if (vivo === guardado) return true;
  if (vivo === null || guardado === null || typeof vivo !== 'object' || typeof guardado !== 'object') return false;
  if (Array.isArray(vivo)) {
    if (!Array.isArray(guardado) || vivo.length !== guardado.length) return false;
    for (let i = 0; i < vivo.length; i++) if (!igualJSON(vivo[i], guardado[i])) return false;
    return true;
  }
  if (Array.isArray(guardado) || !esPlano(vivo) || typeof vivo.toJSON === 'function') return false;
  let n = 0;
  for (const k in vivo) {
    if (!Object.hasOwn(vivo, k)) return false;
    const v = vivo[k];
    if (omitido(v)) continue;
    if (!Object.hasOwn(guardado, k) || !igualJSON(v, guardado[k])) return false;
    n++;
  }
  for (const k in guardado) if (Object.hasOwn(guardado, k)) n--;
  return n === 0;
}
