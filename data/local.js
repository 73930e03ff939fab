// The web view's local storage: its keys and the reads and writes that never
// throw. Storage that refuses (full, or not allowed) reads as nothing and
// writes as false.

export const CLAVE = 'ostrel-brin:datos:v1';
export const MODO = 'ostrel-brin:modo';
export const TICKET = 'ostrel-brin:ticket';
// Where an unreadable snapshot is kept aside, its text untouched.
export const RESPALDO = 'ostrel-brin:datos:v1:respaldo';
// Key of this device's shift for an account (its uid, or `ejemplo`).
export const claveTurno = (cuenta) => 'ostrel-brin:turno:' + cuenta;

function almacen() {
  try { return globalThis.localStorage ?? null; } catch { return null; }
}
export function leer(clave) {
  try { return almacen()?.getItem(clave) ?? null; } catch { return null; }
}
// True when stored.
export function escribir(clave, valor) {
  try { almacen().setItem(clave, valor); return true; } catch { return false; }
}
export function borrar(clave) {
  try { almacen()?.removeItem(clave); } catch { /* refused */ }
}
