// The roll call of a camp: a strip of its activity days, and each active
// enrolee ticked present or not on the chosen day.
import { V } from '../data/estado.js';
import { $, esc, abrirPanel, cabPanel, hoyISO, fechaLarga, I } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { euros } from '../rules/tarifas.js';
import { activos, asistencia, diasDe, diaDeLista, pendienteDe, marcarAsistencia } from './campamentos.js';
import { buscarCamp, fechaDe, DIAS_SEM, YA_NO_EXISTE } from './vcampamentos.js';

const SIN_DIAS = 'Con esos días de la semana no hay ningún día de actividad';

const presente = (i, dia) => i.asistencia !== null && typeof i.asistencia === 'object'
  && Object.hasOwn(i.asistencia, dia) && i.asistencia[dia] === true;

function filaLista(c, i, dia) {
  const si = presente(i, dia);
  const falta = pendienteDe(c, i);
  return `<button type="button" class="lista-marca" data-accion="lista-marca" data-id="${esc(c.id)}" data-i="${esc(i.id)}" data-d="${esc(dia)}" aria-pressed="${si}">`
    + `<span class="check">${si ? '✓' : ''}</span>`
    + `<span><b>${esc(i.nino)}</b>${i.alergia ? `<small class="alergia">${I.alerta}${esc(i.alergia)}</small>` : ''}</span>`
    + (falta > 0 ? `<span class="pill pill-espera">Debe ${esc(euros(falta))}</span>` : '')
    + '</button>';
}

// Opens on the chosen day when it is one of the camp's, else on today, the
// next activity day or the last one.
export function pasarLista(id) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const dia = diaDeLista(c, V.diaLista, hoyISO);
  if (!dia) return { error: SIN_DIAS };
  const a = asistencia(c, dia);
  const tira = diasDe(c).map((d) => {
    const f = fechaDe(d);
    return `<button type="button" class="dia" data-accion="lista-dia" data-id="${esc(c.id)}" data-d="${esc(d)}" aria-pressed="${d === dia}">`
      + `<b class="num">${f.getDate()}</b><span>${DIAS_SEM[(f.getDay() + 6) % 7]}</span></button>`;
  }).join('');
  const lista = activos(c);
  const cuerpo = `<div class="dias lista-dias">${tira}</div>`
    + (lista.length
      ? `<div class="lista-dia">${lista.map((i) => filaLista(c, i, dia)).join('')}</div>`
      : '<p class="vacio">Aún no hay nadie inscrito.</p>');
  abrirPanel(cabPanel('Lista · ' + esc(c.nombre), `${esc(fechaLarga(fechaDe(dia)))} · ${a.vinieron} de ${a.de}`)
    + `<div class="panel-cuerpo">${cuerpo}</div>`
    + `<div class="panel-pie"><button type="button" class="boton boton-linea boton-ancho" data-accion="camp" data-id="${esc(c.id)}">Volver</button></div>`);
  // A long camp's strip scrolls: keep the chosen day in sight.
  $('.lista-dias [aria-pressed="true"]')?.scrollIntoView?.({ block: 'nearest', inline: 'center' });
}

// Ticks or unticks; the day ticked becomes the chosen one, and the view is
// drawn again so the card's count of today follows.
export function marcarLista(id, iid, dia) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const r = marcarAsistencia(c, iid, dia);
  if (r.error) return r;
  V.diaLista = dia;
  pasarLista(c.id);
  pintar();
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'camp-lista': (d) => { V.diaLista = null; return pasarLista(d.id); },
    'lista-dia': (d) => { V.diaLista = d.d ?? null; return pasarLista(d.id); },
    'lista-marca': (d) => marcarLista(d.id, d.i, d.d),
  },
});
