// The park's identity in the frame: its name in the title bar and the side
// bar, the seal, and who is on shift. Painted on entering, after the settings
// change the park and after every staff or shift change.
import { D, E, modo, usuario } from '../data/estado.js';
import { nombreTurno, papel } from '../data/turno.js';
import { PAPELES } from '../rules/negocio.js';
import { $, iniciales } from './util.js';

export function pintarParque() {
  const p = D.parque ?? {};
  const nombre = p.nombre ?? '';
  for (const sel of ['#bt-parque', '#lat-nombre']) { const el = $(sel); if (el) el.textContent = nombre; }
  const ciudad = $('#lat-ciudad');
  if (ciudad) ciudad.textContent = [p.ciudad, p.aforo ? 'aforo ' + p.aforo : ''].filter(Boolean).join(' · ');
  const sello = $('.lat-sello');
  if (sello) sello.textContent = iniciales(nombre || 'O B').toUpperCase();
  const quien = nombreTurno();
  const persona = $('#lat-persona');
  if (persona) persona.textContent = quien ? 'Turno de ' + quien : 'Sesión abierta';
  const detalle = $('#lat-detalle');
  if (detalle) {
    const rol = papel();
    if ((E.equipo ?? []).length) {
      const n = rol && Object.hasOwn(PAPELES, rol) ? PAPELES[rol].nombre : '';
      detalle.textContent = `${n} · cambiar de turno`;
    } else {
      detalle.textContent = modo === 'nube' ? usuario?.email ?? '' : 'Caja 1 · modo ejemplo';
    }
  }
}
