// A stay charged on two tills while both were offline: the backend tells the
// till whose closing arrived second, which marks its own sale as charged
// twice. The mark travels with the sale, so the notice stays on every till
// (and after a reload) on the dashboard, the desk and the entries screen
// until the staff say the charge was given back.
import { E } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { registrar } from '../frame/registro.js';
import { esc, I, avisar } from '../frame/util.js';
import { repintar } from '../frame/rutas.js';
import { euros } from '../rules/tarifas.js';

const hora = (t) => new Date(t).toLocaleTimeString('es-ES', { hour: '2-digit', minute: '2-digit' });

// The closing operation the backend found done already: { id, d, venta }.
// The tab that sends the queue may not hold yet a sale made in another tab
// of this device: it looks again once the sync has told it.
export function cobroRepetido(op, otraVez = false) {
  // A stay closed without a charge (taken off by hand) charged nothing twice.
  if (typeof op?.venta !== 'string') return;
  let estancia = null;
  try { estancia = JSON.parse(op.d); } catch { /* named by its wristband */ }
  const nino = typeof estancia?.nino === 'string' && estancia.nino ? estancia.nino : `pulsera ${op.id}`;
  const v = E.ventas.find((x) => x?.id === op.venta);
  if (!v) {
    if (!otraVez) setTimeout(() => cobroRepetido(op, true), 1000);
    return;
  }
  const ya = Array.isArray(v.repetidos) ? v.repetidos : [];
  if (!ya.includes(nino)) v.repetidos = [...ya, nino];
  delete v.devuelto;
  guardar();
  repintar();
  avisar(textoRepetido(v));
}

export function textoRepetido(v) {
  const nombres = (v.repetidos ?? []).join(' y ');
  const uno = (v.repetidos ?? []).length === 1;
  return `Cobro repetido: ${nombres} ya ${uno ? 'había' : 'habían'} salido por otra caja y aquí se ${uno ? 'cobró' : 'cobraron'} otra vez (venta de ${euros(v.total ?? 0)} a las ${hora(v.hora)}). Devuelve lo cobrado de más.`;
}

export const repetidas = () => E.ventas.filter((v) => Array.isArray(v?.repetidos) && v.repetidos.length && !v.devuelto);

// The lasting notice, one line per sale charged twice; '' when none.
export function avisoRepetidos() {
  const vs = repetidas();
  if (!vs.length) return '';
  return '<div class="aviso-repetido" role="alert">' + vs.map((v) => `<p>${I.alerta}<span>${esc(textoRepetido(v))}</span>`
    + `<button type="button" class="boton boton-linea" data-accion="repetido-devuelto" data-id="${esc(v.id)}">Ya está devuelto</button></p>`).join('') + '</div>';
}

registrar({
  seccion: ['entradas', 'mostrador', 'hoy'],
  acciones: {
    'repetido-devuelto': (d) => {
      const v = E.ventas.find((x) => x?.id === d.id);
      if (!v) return;
      v.devuelto = true;
      repintar();
    },
  },
  ganchos: { cobroRepetido },
});
