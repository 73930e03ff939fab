// What the settings bring to the frame: the settings screen, the staff and
// the shift overlay with the frame's shift services and the guided tour (the
// help panel it starts from is the cloud area's).
import { registrar } from '../frame/registro.js';
import { cerrarPanel } from '../frame/util.js';
import { vAjustes } from './ajustes.js';
import {
  alGuardarOtraPestana, cambiarTurno, elegirTurno, equipoBorrar, equipoNuevo, pedirTurno, teclaPin, teclaTurno,
} from './equipo.js';
import { empezarGuia } from './recorrido.js';

// Every start of the tour moves the program by its address.
const alNavegar = (r) => { location.hash = '#/' + r; };

registrar({
  // The staff card is in the settings; the overlay's and the tour's are for everybody.
  secciones: { 'equipo-nuevo': 'ajustes', 'equipo-borrar': 'ajustes' },
  vistas: { ajustes: vAjustes },
  acciones: {
    'equipo-nuevo': () => equipoNuevo(),
    'equipo-borrar': (d) => equipoBorrar(d.id),
    'turno-elegir': (d) => elegirTurno(d.id),
    pin: (d) => teclaPin(String(d.k ?? '')),
    'cambiar-turno': () => cambiarTurno(),
    guia: () => { cerrarPanel(); empezarGuia({ forzar: true, alNavegar }); },
  },
  ganchos: {
    teclaTurno,
    cambiarTurno,
    pedirTurno,
    empezarGuia: () => empezarGuia({ alNavegar }),
  },
});

// Another tab of this device ending or beginning a shift.
globalThis.addEventListener?.('storage', alGuardarOtraPestana);
