// What the settings bring to the frame: the settings screen, the staff and
// the shift overlay with the frame's shift services, the guided tour and the
// help button.
import { registrar, servicio } from '../frame/registro.js';
import { abrirPanel, cabPanel, cerrarPanel } from '../frame/util.js';
import { vAjustes } from './ajustes.js';
import { cambiarTurno, elegirTurno, equipoBorrar, equipoNuevo, pedirTurno, teclaPin, teclaTurno } from './equipo.js';
import { empezarGuia } from './recorrido.js';

// Every start of the tour moves the program by its address.
const alNavegar = (r) => { location.hash = '#/' + r; };

// The help panel is the support piece's (service `abrirAyuda`); until it is
// there the button still opens the panel with the guide.
function ayuda() {
  const abrir = servicio('abrirAyuda');
  if (abrir) return abrir();
  abrirPanel(cabPanel('Ayuda y soporte', 'Si algo no va bien o tienes una duda, escríbenos: te contestamos aquí.')
    + '<div class="panel-cuerpo"><button type="button" class="boton boton-acento boton-ancho" data-accion="guia">Ver la guía paso a paso</button></div>');
  return undefined;
}

registrar({
  vistas: { ajustes: vAjustes },
  acciones: {
    'equipo-nuevo': () => equipoNuevo(),
    'equipo-borrar': (d) => equipoBorrar(d.id),
    'turno-elegir': (d) => elegirTurno(d.id),
    pin: (d) => teclaPin(String(d.k ?? '')),
    'cambiar-turno': () => cambiarTurno(),
    guia: () => { cerrarPanel(); empezarGuia({ forzar: true, alNavegar }); },
    ayuda: () => ayuda(),
  },
  servicios: {
    teclaTurno,
    cambiarTurno,
    pedirTurno,
    empezarGuia: () => empezarGuia({ alNavegar }),
  },
});
