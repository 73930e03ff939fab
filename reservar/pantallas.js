// What online bookings bring to the frame: the "Tu web" section, its fields,
// the badge of new web bookings on "Fiestas" and the notice the cloud sync
// calls with every fresh party list.
import { registrar } from '../frame/registro.js';
import { vWeb, editarWeb, nuevasWeb, avisarReservas } from './web.js';

const esWeb = (el) => el.hasAttribute('data-web');

registrar({
  seccion: 'web',
  vistas: { web: vWeb },
  alCambiar: [[esWeb, (el) => editarWeb(el)]],
  chapas: { fiestas: nuevasWeb },
  ganchos: { avisarReservas },
});
