// The sync badge of the title bar: the mode's own text, or in cloud mode the
// sync status.
import { modo } from '../data/estado.js';
import { $, esc } from '../frame/util.js';
import { anotarError } from './errores.js';

const NUBE = {
  'al-dia': ['bien', 'Sincronizado', 'Windows y web con los mismos datos'],
  guardando: ['espera', 'Guardando…', 'subiendo a la nube'],
  'sin-red': ['espera', 'Sin conexión', 'sigue funcionando y se sube al volver'],
  error: ['mal', 'No se ha guardado en la nube', 'revisa la conexión'],
};

let ultimo = 'al-dia';

export function textosInsignia(m, s) {
  if (!m) return ['gris', 'Sin sesión', 'entra o prueba el ejemplo'];
  if (m === 'ejemplo') return ['gris', 'Modo ejemplo', 'sin cuenta · se guarda en este equipo'];
  return Object.hasOwn(NUBE, s) ? NUBE[s] : NUBE['al-dia'];
}

// Draws the badge with the last status, without recording anything. The
// sync reports its status once per collection: a badge already showing it
// is left alone.
export function pintarInsignia() {
  const el = $('.bt-estado');
  if (!el) return;
  const [tono, texto, detalle] = textosInsignia(modo, ultimo);
  const h = `<i class="bt-luz"></i><b class="bt-texto">${esc(texto)}</b> · <span class="bt-detalle">${esc(detalle)}</span>`;
  if (el.dataset.estado === tono && el.innerHTML === h) return;
  el.dataset.estado = tono;
  el.innerHTML = h;
}

export function ponerEstadoNube(s = 'al-dia') {
  ultimo = s;
  if (s === 'error') anotarError('No se ha guardado en la nube', 'nube');
  pintarInsignia();
}
