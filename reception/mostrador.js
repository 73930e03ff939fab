// The reception screen: a touch screen for the front desk with its four big
// buttons, today's roll calls and every child inside as a button that opens
// its checkout. It keeps no state of its own.
import { E, D, V } from '../data/estado.js';
import { ninoDe } from '../data/consultas.js';
import { diaLocal } from '../rules/tarifas.js';
import { $, esc, avisar, fechaLarga, I } from '../frame/util.js';
import { cabeza } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { ir } from '../frame/paleta.js';
import { hayHoy, asistencia } from '../parties/campamentos.js';
import { abrirFiesta } from '../parties/calendario.js';
import { pasarLista } from '../parties/pasarlista.js';
import { nombreFiesta } from '../parties/fiestas.js';
import { avatar } from './pulseras.js';
import { tarifaHoy, estadoPulsera } from './estancias.js';
import { avisoRepetidos } from './repetidos.js';

const hoy = () => diaLocal(new Date());
const dos = (n) => String(n).padStart(2, '0');

// Today's unfinished parties by start time.
export function fiestasPorLlegar(dia = hoy()) {
  return (E.fiestas ?? [])
    .filter((f) => f && f.dia === dia && !f.terminada)
    .sort((a, b) => String(a.inicio).localeCompare(String(b.inicio)));
}

// The first party starting now or later; when all have started, the first of the day.
export function proximaFiesta(ahora = new Date()) {
  const lista = fiestasPorLlegar(diaLocal(ahora));
  const ya = `${dos(ahora.getHours())}:${dos(ahora.getMinutes())}`;
  return lista.find((f) => String(f.inicio) >= ya) ?? lista[0] ?? null;
}

const ORDEN = { mal: 0, espera: 1, bien: 2 };

// Children inside, overtime first, then those about to step up, each by entry.
export function ordenMostrador(dentro = E.dentro ?? [], t = tarifaHoy()) {
  return dentro
    .map((p) => ({ p, estado: estadoPulsera(p, t) }))
    .sort((a, b) => ORDEN[a.estado] - ORDEN[b.estado] || a.p.entrada - b.p.entrada);
}

function cabecera() {
  const ahora = new Date();
  const fecha = fechaLarga(ahora);
  const sub = `${esc(fecha.charAt(0).toUpperCase() + fecha.slice(1))} · tarifa ${esc(String(tarifaHoy().nombre ?? '').toLowerCase())}`;
  const aforo = Number(D.parque?.aforo) || 0;
  const derecha = `<div class="mo-cuantos"><b class="grande num">${(E.dentro ?? []).length}</b><small>dentro de ${aforo > 0 ? aforo : '—'}</small></div>`;
  return cabeza('Recepción', sub, derecha);
}

function lineaFiesta() {
  const lista = fiestasPorLlegar();
  if (!lista.length) return 'Ninguna hoy';
  const f = proximaFiesta();
  return `${lista.length} hoy · ${esc(nombreFiesta(f))} a las ${esc(f.inicio)}`;
}

const boton = (accion, icono, titulo, ayuda) => `<button type="button" class="mo-boton" data-accion="${accion}">${icono}`
  + `<span>${titulo}<br><small>${ayuda}</small></span></button>`;

function listas() {
  const dia = hoy();
  const hoyHay = (E.campamentos ?? []).filter((c) => c && hayHoy(c, dia));
  if (!hoyHay.length) return '';
  return '<div class="chips mo-listas">' + hoyHay.map((c) => {
    const { vinieron, de } = asistencia(c, dia);
    return `<button type="button" class="chip" data-accion="mo-lista" data-id="${esc(c.id)}">${esc(c.nombre)} <b>${vinieron}/${de}</b> Pasar lista</button>`;
  }).join('') + '</div>';
}

function ninos() {
  const lista = ordenMostrador();
  if (!lista.length) return '<p class="vacio">No hay nadie dentro.</p>';
  return '<div class="mo-dentro">' + lista.map(({ p, estado }) => {
    const n = esc(p.pulsera);
    const alergia = ninoDe(p).alergia;
    return `<button type="button" class="mo-nino estado-${estado}" data-accion="salida" data-p="${n}">`
      + `<span class="pu-cabeza">${avatar(p.familia, p.nino)}<b>${esc(p.nino)}</b><span class="pu-num num">${n}</span></span>`
      + `<span class="pu-reloj num" data-reloj="${n}"></span><small data-precio="${n}"></small>`
      + (alergia ? `<span class="pu-alergia">${I.alerta} ${esc(alergia)}</span>` : '')
      + '</button>';
  }).join('') + '</div>';
}

export function vMostrador() {
  return '<div class="mostrador">' + cabecera()
    + avisoRepetidos()
    + '<div class="mo-botones">'
    + boton('mo-entrada', I.entradas, 'Entrada', 'Busca la familia o pasa la tarjeta')
    + boton('mo-salida', I.caja, 'Salida y cobro', 'Pasa la pulsera por el lector o toca al niño')
    + boton('mo-fiesta', I.fiestas, 'Llega una fiesta', lineaFiesta())
    + boton('mo-cafe', I.cafe, 'Cafetería', 'Barra, mesas o apuntar a una pulsera')
    + '</div>'
    + `<div class="alerta marcha">${I.lector}<div>Lector listo: al pasar la pulsera se abre su salida con el importe.</div></div>`
    + listas()
    + `<section class="mo-en-sala"><h2>Dentro ahora <small>toca para cobrar la salida</small></h2>${ninos()}</section>`
    + '</div>';
}

// ---- actions -------------------------------------------------------------------

function moFiesta() {
  const lista = fiestasPorLlegar();
  if (lista.length === 1) { abrirFiesta(lista[0].id); return; }
  V.diaFiestas = hoy();
  V.fiestasTab = 'cumples';
  V.vistaFiestas = 'dia';
  ir('fiestas');
}

registrar({
  seccion: 'mostrador',
  acciones: {
    'mo-entrada': () => ir('entradas', () => {
      $('#q-fam')?.focus();
      $('.nueva-entrada')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
    }, 120),
    'mo-salida': () => {
      if (!(E.dentro ?? []).length) { avisar('No hay nadie dentro'); return; }
      $('.mo-en-sala')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
      avisar('Pasa la pulsera por el lector o toca al niño');
    },
    'mo-fiesta': () => moFiesta(),
    'mo-cafe': () => ir('cafeteria'),
    // That camp's roll call on today, the day of the clock the chips were
    // drawn for, over the desk: the staff tick and stay on this screen.
    'mo-lista': (d) => {
      V.diaLista = hoy();
      return pasarLista(d.id);
    },
  },
});
