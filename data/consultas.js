// Look-ups of the park's records by identifier. A room or package that was
// deleted still answers, so old parties keep drawing.
import { D, E } from './estado.js';

// Where each family stands in D.familias, by identifier. A screen of 150
// cards looks families up hundreds of times per drawing, and a walk of 2,000
// families each time was most of its cost. The list is changed in place
// anywhere (an entry, a sync, an import), so a place is trusted only while
// the family there still has that identifier; otherwise the list is walked
// as before, and the index made again when that finds the family.
let indice = { lista: null, largo: -1, sitios: new Map() };

function indexar() {
  const sitios = new Map();
  D.familias.forEach((f, i) => { if (f && !sitios.has(f.id)) sitios.set(f.id, i); });
  indice = { lista: D.familias, largo: D.familias.length, sitios };
}

const en = (id, i) => i !== undefined && D.familias[i]?.id === id;

// The place of the first family with identifier `id`, or -1.
export function sitioFamilia(id) {
  if (indice.lista !== D.familias || indice.largo !== D.familias.length) indexar();
  const i = indice.sitios.get(id);
  if (en(id, i)) return i;
  const j = D.familias.findIndex((f) => f.id === id);
  if (j >= 0) indexar();
  return j;
}

export const familia = (id) => {
  const i = sitioFamilia(id);
  return i < 0 ? undefined : D.familias[i];
};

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
