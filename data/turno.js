// Who is working on this device: the member on shift, the role that applies,
// whether it may charge and the name to show. Without staff the account acts
// as the owner and the account holder's name is the name.
import { PAPELES } from '../rules/negocio.js';
import { D, E } from './estado.js';

function hayEquipo() {
  return Array.isArray(E.equipo) && E.equipo.length > 0;
}

// The member of the staff whose id is this device's shift, or null.
export function turno() {
  if (!hayEquipo() || E.turno == null) return null;
  return E.equipo.find((m) => m && m.id === E.turno) ?? null;
}

// Role key of the member on shift; null when staff exist and nobody is on shift.
// A member whose role is missing or not text gets '', which grants nothing:
// the owner's rights come only from having no staff at all.
export function papel() {
  if (!hayEquipo()) return 'duena';
  const m = turno();
  if (!m) return null;
  return typeof m.papel === 'string' ? m.papel : '';
}

// Nobody on shift may still charge; a known non-charging role may not, and
// neither may a role name that is not a known role.
export function puedeCobrar() {
  const p = papel();
  if (p == null) return true;
  if (typeof p !== 'string' || !Object.hasOwn(PAPELES, p)) return false;
  return !PAPELES[p].sinCobrar;
}

// Name shown and written on closings, orders and rewards.
export function nombreTurno() {
  if (!hayEquipo()) return typeof D.parque.persona === 'string' ? D.parque.persona : '';
  const m = turno();
  return m && typeof m.nombre === 'string' ? m.nombre : '';
}
