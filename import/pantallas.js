// What the import brings to the frame: the panel opened from the settings'
// card, the drop on its zone, the undo buttons of the card and the panel's
// own choices.
import { registrar } from '../frame/registro.js';
import {
  abrirImportar, deshacerImportar, elegirColumna, elegirTipo, guardarImportar, leerArchivoImportar, leerPegado,
} from './panel.js';

registrar({
  seccion: 'ajustes',
  acciones: {
    'imp-pegado': () => leerPegado(),
    'imp-guardar': () => guardarImportar(),
    'imp-deshacer': (d) => { deshacerImportar(String(d.id ?? '')); },
  },
  alCambiar: [
    [(el) => el.id === 'imp-archivo', (el) => leerArchivoImportar(el.files?.[0])],
    [(el) => el.dataset?.imp === 'tipo', (el) => elegirTipo(el.value)],
    [(el) => el.dataset?.impCampo !== undefined, (el) => elegirColumna(el.dataset.impCampo, el.value)],
  ],
  ganchos: {
    abrirImportar,
    soltarArchivo: (archivo) => leerArchivoImportar(archivo),
  },
});
