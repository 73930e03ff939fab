// Camps and workshops tab: the list of running and coming camps, the camp
// panel with its enrolees, and withdrawals. Every figure comes from the camp
// rules; enrolees are named by identifier, never by their row.
import { E } from '../data/estado.js';
import { esc, avisar, abrirPanel, cabPanel, hoyISO, colorFamilia, iniciales, I } from '../frame/util.js';
import { pintar, cabeza } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { euros } from '../rules/tarifas.js';
import { contar } from '../rules/cifras.js';
import { SIN_PLAZA } from '../rules/fusion.js';
import {
  activos, plazasLibres, hayHoy, pendienteDe, asistencia, diasDe, diasSemana, darDeBaja,
  cuentas as cuentasCamp,
} from './campamentos.js';
import { pestanasFiestas } from './calendario.js';

export const DIAS_SEM = ['L', 'M', 'X', 'J', 'V', 'S', 'D'];

// A camp the page still shows but the list no longer holds (replaced by the sync).
export const YA_NO_EXISTE = 'Ese campamento ya no existe.';

// Camps are looked up at every use: the sync may replace the whole list.
export const buscarCamp = (id) => (Array.isArray(E.campamentos) ? E.campamentos : []).find((c) => c && c.id === id);

export const fechaDe = (dia) => {
  const [y, m, d] = String(dia).split('-').map(Number);
  return new Date(y, m - 1, d, 12);
};
const CORTA = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short' });
// "22 dic"; empty for a date text that names no day.
export function fechaCortaD(dia) {
  const f = fechaDe(dia);
  return Number.isNaN(f.getTime()) ? '' : CORTA.format(f).replace(/\.$/, '');
}

// Cents as typed into a field: two decimals and a decimal comma ("90,00").
export const eurosEscritos = (c) => (Math.max(0, Number(c) || 0) / 100).toFixed(2).replace('.', ',');

export const tipoCamp = (c) => (c?.tipo === 'taller' ? 'Taller' : 'Campamento');

const fechasCamp = (c) => `${fechaCortaD(c.inicio)} – ${fechaCortaD(c.fin)}`;
const horarioCamp = (c) => (String(c.horario ?? '').trim() ? ' · ' + esc(c.horario) : '');
const plazasDe = (c) => Math.max(0, Math.trunc(Number(c.plazas)) || 0);

// Camps whose last day is today or later, by start.
export function campsVivos(hoy = hoyISO) {
  const todos = Array.isArray(E.campamentos) ? E.campamentos.filter(Boolean) : [];
  const vivos = todos.filter((c) => String(c.fin ?? '') >= hoy)
    .sort((a, b) => String(a.inicio ?? '').localeCompare(String(b.inicio ?? '')));
  return { vivos, terminados: todos.length - vivos.length };
}

function tarjetaCamp(c, i) {
  const n = activos(c).length;
  const plazas = plazasDe(c);
  const { cobrado, falta } = cuentasCamp(c);
  const hoy = hayHoy(c, hoyISO);
  const letras = diasSemana(c).map((d) => DIAS_SEM[d - 1]).join(' ');
  const ratio = plazas > 0 ? Math.min(1, n / plazas) : 0;
  let html = `<button class="campamento" data-accion="camp" data-id="${esc(c.id)}" style="animation-delay:${i * 50}ms">`
    + `<div class="fi-etiquetas"><span class="pill pill-gris">${tipoCamp(c)}</span>${hoy ? '<span class="pill pill-acento">Hoy</span>' : ''}</div>`
    + `<h3>${esc(c.nombre)}</h3>`
    + `<p class="fi-sub">${esc(fechasCamp(c))} · ${letras}${horarioCamp(c)}</p>`
    + `<span class="plazas" style="--v:${ratio.toFixed(3)}"></span>`
    + `<small>${n} de ${contar(plazas, 'plaza', 'plazas')}</small>`
    + (n > plazas ? `<span class="pill pill-mal">${contar(n - plazas, 'inscrito', 'inscritos')} de más</span>` : '')
    + '<div class="fi-datos">'
    + `<div><small>Precio</small><b class="num">${esc(euros(c.precio ?? 0))}</b></div>`
    + `<div><small>Cobrado</small><b class="num">${esc(euros(cobrado))}</b></div>`
    + (falta > 0
      ? `<div><small>Falta</small><b class="num espera">${esc(euros(falta))}</b></div>`
      : '<div><small>Falta</small><b class="bien">Nada</b></div>')
    + '</div>';
  if (hoy) {
    const a = asistencia(c, hoyISO);
    html += `<small>Hoy: ${a.vinieron} de ${a.de} han venido</small>`;
  }
  return html + '</button>';
}

export function vCampamentos() {
  const { vivos, terminados } = campsVivos();
  const sub = `${vivos.length} en marcha o por venir` + (terminados ? ` · ${contar(terminados, 'terminado', 'terminados')}` : '');
  const derecha = `<button class="boton boton-acento" data-accion="camp-nuevo">${I.mas ?? ''}Nuevo</button>`;
  let html = cabeza('Campamentos y talleres', sub, derecha) + pestanasFiestas();
  if (vivos.length) {
    html += `<div class="campamentos">${vivos.map(tarjetaCamp).join('')}</div>`;
  } else {
    html += '<div class="tarjeta vacio"><p>Todavía no hay campamentos ni talleres.</p>'
      + '<button class="boton boton-linea" data-accion="camp-nuevo">Crear el primero</button></div>';
  }
  return html;
}

function filaInscrito(c, i) {
  const falta = pendienteDe(c, i);
  const edad = Math.trunc(Number(i.edad)) || 0;
  // The allergy is never cut: the line wraps before it, and it stays whole,
  // as the phone number does.
  const linea = esc(i.tutor) + (i.tel ? ` · <span class="ins-tel">${esc(i.tel)}</span>` : '')
    + (i.alergia ? ` · <span class="ins-alergia">⚠ ${esc(i.alergia)}</span>` : '');
  const datos = `data-id="${esc(c.id)}" data-i="${esc(i.id)}"`;
  return '<div class="inscrito">'
    + `<span class="avatar" style="background:${esc(colorFamilia(i.familia || i.id))}">${esc(iniciales(i.nino))}</span>`
    + `<div><b>${esc(i.nino)}${edad > 0 ? `, ${contar(edad, 'año', 'años')}` : ''}</b><small>${linea}</small></div>`
    + (i[SIN_PLAZA] && activos(c).length > plazasDe(c) ? '<span class="pill pill-mal">Sin plaza</span>' : '')
    + (falta > 0
      ? `<button class="boton boton-linea mini" data-accion="camp-cobrar" ${datos}>Cobrar ${esc(euros(falta))}</button>`
      : '<span class="pill pill-bien">Pagado</span>')
    + `<button class="boton boton-linea mini" data-accion="camp-baja" ${datos} aria-label="Dar de baja a ${esc(i.nino)}">×</button>`
    + '</div>';
}

// More enrolees than places: two tills without connection sold the last
// places at once. Both stay enrolled with their payments; the staff decide.
export const textoDeMas = (n) => `${n === 1 ? 'Hay 1 inscrito' : `Hay ${n} inscritos`} de más: se ${n === 1 ? 'inscribió' : 'inscribieron'} en otra caja a la vez, sin conexión, cuando ya no quedaban plazas. Da de baja a quien toque (y devuélvele lo pagado) o sube las plazas.`;

// The camp panel; an identifier that names no camp does nothing.
export function abrirCamp(id) {
  const c = buscarCamp(id);
  if (!c) return;
  const lista = activos(c);
  const libres = plazasLibres(c);
  const { cobrado, falta } = cuentasCamp(c);
  const sub = `${tipoCamp(c)} · ${esc(fechasCamp(c))} · ${contar(diasDe(c).length, 'día', 'días')}${horarioCamp(c)}`;
  const cid = esc(c.id);
  const cuerpo = '<div class="fi-datos">'
    + `<div><small>Plazas libres</small><b class="num">${libres} de ${plazasDe(c)}</b></div>`
    + `<div><small>Cobrado</small><b class="num">${esc(euros(cobrado))}</b></div>`
    + `<div><small>Falta</small><b class="num${falta > 0 ? ' espera' : ' bien'}">${esc(euros(falta))}</b></div></div>`
    + '<div class="botones">'
    + (libres > 0
      ? `<button class="boton boton-acento" data-accion="camp-inscribir" data-id="${cid}">Inscribir</button>`
      : `<button class="boton boton-acento" data-accion="camp-inscribir" data-id="${cid}" disabled>Completo</button>`)
    + `<button class="boton boton-linea" data-accion="camp-lista" data-id="${cid}">Pasar lista</button></div>`
    + (lista.length > plazasDe(c) ? `<p class="aviso-repetido"><span>${esc(textoDeMas(lista.length - plazasDe(c)))}</span></p>` : '')
    + `<div class="tarjeta"><h2>Inscritos <span class="pill pill-gris">${lista.length}</span></h2>`
    + (lista.length
      ? `<div class="mini-lista inscritos">${lista.map((i) => filaInscrito(c, i)).join('')}</div>`
      : '<p class="vacio">Aún no hay nadie inscrito.</p>')
    + '</div>';
  abrirPanel(cabPanel(esc(c.nombre), sub)
    + `<div class="panel-cuerpo">${cuerpo}</div>`
    + `<div class="panel-pie"><button class="boton boton-linea boton-ancho" data-accion="camp-editar" data-id="${cid}">Editar fechas, precio o plazas</button></div>`);
}

// The till offers no refund: the payments stay as sold, and any money given
// back is handed over outside the program.
export const TRAS_BAJA = ' dado de baja. Si pagó, devuélveselo aparte: lo cobrado sigue en caja.';

// Withdraws at once; the place is free again and the payments stay on the till.
export function darBajaCamp(id, iid) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const r = darDeBaja(c, iid);
  if (r.error) return r;
  pintar();
  abrirCamp(c.id);
  avisar(r.inscrito.nino + TRAS_BAJA);
}

registrar({
  seccion: 'fiestas',
  acciones: {
    camp: (d) => abrirCamp(d.id),
    'camp-baja': (d) => darBajaCamp(d.id, d.i),
  },
});
