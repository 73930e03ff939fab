// Look-ups of the park's records by identifier. A room or package that was
// deleted still answers, so old parties keep drawing.
import { D, E } from './estado.js';

export const familia = (id) => D.familias.find((f) => f.id === id);

// The child of a wristband; a name-only record when the family or the child is gone.
export function ninoDe(p) {
  const n = familia(p.familia)?.ninos?.find((x) => x.n === p.nino);
  return n ?? { n: p.nino };
}

export function sala(id) {
  return D.salas.find((s) => s.id === id) ?? { id, nombre: 'Sala borrada', color: '#888', capacidad: 0 };
}

export function paquete(id) {
  return D.paquetes.find((p) => p.id === id) ?? { id, nombre: 'Paquete borrado', precio: 0, incluye: '' };
}

export const producto = (nombre) => D.productos.find((p) => p.nombre === nombre);

// Web bookings the park has not opened yet: the cloud marks them `nueva` and
// opening the party's panel clears the mark.
export const nuevasWeb = () => (E.fiestas ?? []).filter((f) => f && f.origen === 'web' && f.nueva === true).length;
