// Whether a live record still holds what a stored text held, without writing
// the record out as text: the device's save and the cloud's upload compare
// thousands of records at every action and write out only those that differ.

// True only when JSON.stringify(vivo) holds the same data as the text that
// `guardado` was parsed from (JSON.parse output: plain objects, lists, text,
// finite numbers, booleans and null). Whatever JSON writes otherwise than it
// is (a date, NaN, undefined, a hole, a function) never equals what the text
// was read back into, so it answers false: the caller then writes the record
// out and compares texts. A false answer costs time, never data.
export function igualJSON(vivo, guardado) {
  if (vivo === guardado) return true;
  if (vivo === null || guardado === null || typeof vivo !== 'object' || typeof guardado !== 'object') return false;
  if (Array.isArray(vivo)) {
    if (!Array.isArray(guardado) || vivo.length !== guardado.length) return false;
    for (let i = 0; i < vivo.length; i++) if (!igualJSON(vivo[i], guardado[i])) return false;
    return true;
  }
  // A date (or anything with toJSON) is written as something else.
  if (Array.isArray(guardado) || typeof vivo.toJSON === 'function') return false;
  // Same keys, counted both ways; a member JSON leaves out (undefined, a
  // function) finds nothing equal to it in `guardado`.
  let n = 0;
  for (const k in vivo) {
    if (!igualJSON(vivo[k], guardado[k])) return false;
    n++;
  }
  for (const k in guardado) n--; // eslint-disable-line no-unused-vars
  return n === 0;
}
