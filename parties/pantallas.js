// What parties bring to the frame: the parties screen with its camps tab, the
// party form's fields, the family choice of a camp enrolment and their palette
// entries.
import { E, V } from '../data/estado.js';
import { sala } from '../data/consultas.js';
import { registrar } from '../frame/registro.js';
import { ir } from '../frame/paleta.js';
import { vFiestas, abrirFiesta } from './calendario.js';
import { abrirNuevaFiesta, cambioFicha } from './ficha.js';
import './pagos.js';
import { vCampamentos } from './vcampamentos.js';
import './editorcamp.js';
import { elegirFamilia } from './inscripcion.js';
import './pasarlista.js';

export { totalFiesta } from './calendario.js';

const esFicha = (el) => el.hasAttribute('data-ficha');

// The section shows the tab chosen: birthday parties, or camps and workshops.
const vSeccion = () => (V.fiestasTab === 'campamentos' ? vCampamentos() : vFiestas());

const accionFiesta = () => [{
  titulo: 'Nueva fiesta', sub: 'Acción', tipo: 'Acción', hacer: () => ir('fiestas', () => abrirNuevaFiesta(), 400),
}];

const fiestas = () => (E.fiestas ?? []).map((fi) => ({
  titulo: 'Fiesta de ' + fi.cumple,
  sub: `${fi.dia} · ${fi.inicio} · ${sala(fi.sala).nombre}`,
  tipo: 'Fiesta',
  hacer: () => { V.diaFiestas = fi.dia; ir('fiestas', () => abrirFiesta(fi.id), 380); },
}));

registrar({
  seccion: 'fiestas',
  vistas: { fiestas: vSeccion },
  alEscribir: [[esFicha, cambioFicha]],
  alCambiar: [[esFicha, cambioFicha], [(el) => el.id === 'ci-fam', elegirFamilia]],
  paleta: [[0, accionFiesta, 'fiestas'], [40, fiestas, 'fiestas']],
});
