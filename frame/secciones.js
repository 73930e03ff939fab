// The sections of the side menu and the route in the address fragment.
import { E } from '../data/estado.js';
import { papel } from '../data/turno.js';
import { PAPELES, puedeVer } from '../rules/negocio.js';

export const SECCIONES = [
  { id: 'hoy', nombre: 'Hoy', icono: 'hoy', tecla: 'F1' },
  { id: 'mostrador', nombre: 'Mostrador', icono: 'lector', tecla: 'F10' },
  { id: 'entradas', nombre: 'Entradas', icono: 'entradas', tecla: 'F2' },
  { id: 'fiestas', nombre: 'Fiestas', icono: 'fiestas', tecla: 'F3' },
  { id: 'cafeteria', nombre: 'Cafetería', icono: 'cafe', tecla: 'F4' },
  { id: 'cocina', nombre: 'Cocina', icono: 'cocina', tecla: 'F9' },
  { id: 'familias', nombre: 'Familias', icono: 'familias', tecla: 'F5' },
  { id: 'caja', nombre: 'Caja', icono: 'caja', tecla: 'F6' },
  { id: 'web', nombre: 'Tu web', icono: 'web', tecla: 'F7' },
  { id: 'ajustes', nombre: 'Ajustes', icono: 'ajustes', tecla: 'F8' },
];

const IDS = new Set(SECCIONES.map((s) => s.id));

export function ruta() {
  const f = location.hash.replace('#/', '');
  // A bare "#" is the start section too (browsers report it as "").
  if (f === '' || f === '#') return E.ajustes?.inicioMostrador ? 'mostrador' : 'hoy';
  return f.split('/')[0];
}

// The section actually drawn for a route, after the role's check.
export function rutaVisible(r = ruta()) {
  if (!IDS.has(r)) r = 'hoy';
  const p = papel();
  if (!puedeVer(p, r)) {
    const lista = p && Object.hasOwn(PAPELES, p) ? PAPELES[p].secciones : null;
    r = lista?.[0] ?? 'hoy';
  }
  return r;
}
