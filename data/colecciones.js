// Where each member of the park's state lives and how it is kept. The day's
// local snapshot, its loading and the cloud sync read this one table.
//
//   en      the object holding it: E (records and settings), D (park data),
//           CAT (the catalogue over D's lists)
//   copia   kept in the day's local snapshot, in this order
//   falta   when a snapshot lacks it or holds it in the wrong shape: 'deja'
//           keeps the current value, 'vacia' empties it (the snapshot is the
//           only source of that list), 'junta' lays a stored object over the
//           current one
//   nube    how the cloud keeps it: a collection of one document per record
//           (`coleccion`, the record's identifier `id`, `soloAnadir` when a
//           record is never changed once written) or a member of one of the
//           five configuration documents (`config`); `soloLectura` when only
//           the backend writes it; absent when it stays on this device
//   tipo    'lista' | 'objeto' | 'numero' | 'texto' | 'catalogo'
import { D, E, CAT, reemplazar, ponerCatalogo, propias } from './estado.js';
import { envolverLista } from './marcas.js';

const enE = (nombre) => ({ leer: () => E[nombre], poner: (v) => { E[nombre] = v; } });
// D's lists and objects are shared (CAT holds the same lists): changed in place.
const listaD = (nombre) => ({ leer: () => D[nombre], poner: (v) => { reemplazar(D[nombre], v); } });

export const COLECCIONES = [
  { nombre: 'dentro', en: 'E', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'dentro', id: 'pulsera' }, ...enE('dentro') },
  { nombre: 'fiestas', en: 'E', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'fiestas', id: 'id' }, ...enE('fiestas') },
  { nombre: 'ventas', en: 'E', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'ventas', id: 'id', soloAnadir: true }, ...enE('ventas') },
  // The open café ticket belongs to this device's till.
  { nombre: 'ticket', en: 'E', tipo: 'lista', copia: true, falta: 'vacia', ...enE('ticket') },
  { nombre: 'ajustes', en: 'E', tipo: 'objeto', copia: true, falta: 'junta', nube: { config: 'ajustes' }, ...enE('ajustes') },
  { nombre: 'canales', en: 'E', tipo: 'objeto', copia: true, falta: 'junta', nube: { config: 'ajustes' }, ...enE('canales') },
  { nombre: 'webColor', en: 'E', tipo: 'texto', copia: true, falta: 'deja', nube: { config: 'ajustes' }, ...enE('webColor') },
  { nombre: 'familias', en: 'D', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'familias', id: 'id' }, ...listaD('familias') },
  { nombre: 'tarifas', en: 'D', tipo: 'objeto', copia: true, falta: 'junta', nube: { config: 'tarifas' },
    leer: () => D.tarifas, poner: (v) => { Object.assign(D.tarifas, propias({}, v)); } },
  { nombre: 'productos', en: 'D', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'productos', id: 'id' }, ...listaD('productos') },
  { nombre: 'catalogo', en: 'CAT', tipo: 'catalogo', copia: true, falta: 'deja', nube: { config: 'catalogo' },
    leer: () => CAT, poner: (v) => ponerCatalogo(v) },
  { nombre: 'cuentas', en: 'E', tipo: 'lista', copia: true, falta: 'vacia', nube: { coleccion: 'cuentas', id: 'id' }, ...enE('cuentas') },
  { nombre: 'comandas', en: 'E', tipo: 'lista', copia: true, falta: 'vacia', nube: { coleccion: 'comandas', id: 'id' }, ...enE('comandas') },
  { nombre: 'cierres', en: 'E', tipo: 'lista', copia: true, falta: 'vacia', nube: { coleccion: 'cierres', id: 'id', soloAnadir: true }, ...enE('cierres') },
  { nombre: 'equipo', en: 'E', tipo: 'lista', copia: true, falta: 'vacia', nube: { config: 'equipo' }, ...enE('equipo') },
  { nombre: 'fondo', en: 'E', tipo: 'numero', copia: true, falta: 'deja', nube: { config: 'ajustes' }, ...enE('fondo') },
  { nombre: 'campamentos', en: 'E', tipo: 'lista', copia: true, falta: 'deja', nube: { coleccion: 'campamentos', id: 'id' }, ...enE('campamentos') },
  // Kept by the cloud only: a demo day starts them from the demo park or empty.
  { nombre: 'parque', en: 'D', tipo: 'objeto', copia: false, nube: { config: 'parque' },
    leer: () => D.parque, poner: (v) => { for (const k of Object.keys(D.parque)) delete D.parque[k]; Object.assign(D.parque, propias({}, v)); } },
  { nombre: 'web', en: 'E', tipo: 'objeto', copia: false, nube: { config: 'ajustes' }, ...enE('web') },
  { nombre: 'pedidos', en: 'E', tipo: 'lista', copia: false, nube: { config: 'ajustes' }, ...enE('pedidos') },
  { nombre: 'importaciones', en: 'E', tipo: 'lista', copia: false, nube: { config: 'ajustes' }, ...enE('importaciones') },
  { nombre: 'cobros', en: 'E', tipo: 'objeto', copia: false, nube: { soloLectura: true }, ...enE('cobros') },
  // This device's shift has a storage key of its own per account.
  { nombre: 'turno', en: 'E', tipo: 'texto', copia: false, ...enE('turno') },
];

// The lists whose records mark their own changes (data/marcas.js): those kept
// one record per document that change after they are written. Whatever is put
// into them as a whole is wrapped on the way in.
export const MARCADAS = COLECCIONES.filter((c) => c.nube?.coleccion && !c.nube.soloAnadir);
for (const c of MARCADAS) {
  const poner = c.poner;
  c.poner = (v) => poner(envolverLista(v));
}

export const EN_COPIA = COLECCIONES.filter((c) => c.copia);
// The collections synced one document per record.
export const POR_DOCUMENTO = COLECCIONES.filter((c) => c.nube?.coleccion);
