// The families screen: coming birthdays, the search and the table; the family
// panel with its rewards, and the family form.
import { D, CAT, V } from '../data/estado.js';
import { textoBonos } from '../rules/bonos.js';
import { nombreTurno } from '../data/turno.js';
import { $, $$, esc, avisar, abrirPanel, cabPanel, whatsapp, hoyISO, I } from '../frame/util.js';
import { pintar, cabeza } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { filtrarFamilias, guardarFicha, canjear, cumplesProximos as proximos, mesCorto, diaCorto } from './fichas.js';
import { avatar } from './pulseras.js';
import { familia } from '../data/consultas.js';
import { contar, segun } from '../rules/cifras.js';

// Birthdays within the next 30 days of the page's day, nearest first.
export const cumplesProximos = () => proximos(hoyISO);

const primeraPalabra = (t) => String(t ?? '').split(' ')[0];

// "29 feb": the day of a birthday text, in a leap year so that 29 February shows.
function fechaCumple(texto) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(texto || '');
  return m ? diaCorto(new Date(2000, Number(m[2]) - 1, Number(m[3]))) : '';
}

// Every coming birthday, each one a party to offer.
function tarjetaCumples() {
  const filas = cumplesProximos().map(({ familia: f, nino, fecha, dias }) => '<div class="cumple">'
    + `<span class="fecha-caja"><b>${fecha.getDate()}</b><small>${esc(mesCorto(fecha))}</small></span>`
    + `<span class="mini-lista"><b>${esc(nino.n)} cumple ${(Number(nino.edad) || 0) + 1}</b>`
    + `<small>${esc(f.tutor)} · ${dias === 0 ? '¡hoy!' : `en ${contar(dias, 'día', 'días')}`}</small></span>`
    + `<button type="button" class="boton boton-linea mini" data-accion="ofrecer" data-f="${esc(f.id)}" data-n="${esc(nino.n)}">${I.whatsapp}<span>Ofrecer fiesta</span></button>`
    + '</div>');
  return '<section class="tarjeta"><h2>Cumpleaños de este mes · cada uno es una fiesta que puedes ofrecer</h2>'
    + `<div class="cumples">${filas.join('')}</div></section>`;
}

// One row of the table; an allergy shows as a warning whose text is the title.
function filaFamilia(f) {
  const bonos = textoBonos(f);
  const pills = (f.ninos || []).map((n) => (n.alergia
    ? `<span class="pill pill-espera" title="${esc(n.alergia)}">${esc(n.n)} · ${esc(n.edad ?? 0)} ⚠</span>`
    : `<span class="pill pill-gris">${esc(n.n)} · ${esc(n.edad ?? 0)}</span>`)).join(' ');
  return `<tr class="fila" data-accion="familia" data-f="${esc(f.id)}">`
    + `<td><div class="familia-celda">${avatar(f.id, f.tutor)}<span class="mini-lista"><b>${esc(f.tutor)}</b><small>${esc(f.tel)}</small></span></div></td>`
    + `<td>${pills}</td><td class="num">${esc(f.visitas ?? 0)}</td><td>${esc(f.ultima)}</td><td class="num">${esc(f.puntos ?? 0)}</td>`
    + `<td>${bonos ? `<span class="pill pill-bien">${esc(bonos)}</span>` : '—'}</td></tr>`;
}

// A park holds thousands of families: the table draws its first rows and
// adds the next ones as the staff scroll near its end, so a drawing or a
// keystroke in the search never lays out rows nobody sees. Table rows cannot
// skip their layout by CSS (containment does not apply to them).
export const FILAS_PRIMERAS = 80;
const FILAS_MAS = 200;
// Where the next rows start, within 1,500 pixels of the bottom edge.
const CERCA = 1500;
// The list the table shows and how many of its rows are drawn.
let mostrada = [];
let dibujadas = 0;

const marcaMas = () => (dibujadas < mostrada.length ? '<tr class="mas-filas" aria-hidden="true"><td colspan="6"></td></tr>' : '');

export function vFamilias() {
  const ninos = D.familias.reduce((s, f) => s + (f.ninos || []).length, 0);
  mostrada = filtrarFamilias(V.qFamilias);
  dibujadas = Math.min(mostrada.length, FILAS_PRIMERAS);
  // A window taller than the first rows fills itself without a scroll.
  if (dibujadas < mostrada.length && typeof requestAnimationFrame === 'function') requestAnimationFrame(() => masFilas());
  return cabeza('Familias', `${contar(D.familias.length, 'familia', 'familias')} · ${contar(ninos, 'niño', 'niños')} con ficha`)
    + tarjetaCumples()
    + `<label class="campo buscar-familias"><input id="q-familias" autocomplete="off" placeholder="Busca por nombre, teléfono o niño…" value="${esc(V.qFamilias)}"></label>`
    + (mostrada.length
      ? '<table class="tabla"><thead><tr><th>Familia</th><th>Niños</th><th>Visitas</th><th>Última vez</th><th>Puntos</th><th>Bono</th></tr></thead>'
        + `<tbody class="filas-familias">${mostrada.slice(0, dibujadas).map(filaFamilia).join('')}${marcaMas()}</tbody></table>`
      : '<p class="vacio">No hay ninguna familia así.</p>');
}

// Adds the next rows of the table when its end comes near the bottom of the
// view; true when it added some. Rows already drawn are never touched.
export function masFilas() {
  const marca = document.querySelector('#vista .filas-familias > .mas-filas');
  const vista = document.querySelector('#vista');
  if (!marca || !vista) return false;
  if (marca.getBoundingClientRect().top - vista.getBoundingClientRect().bottom > CERCA) return false;
  const desde = dibujadas;
  dibujadas = Math.min(mostrada.length, dibujadas + FILAS_MAS);
  marca.insertAdjacentHTML('beforebegin', mostrada.slice(desde, dibujadas).map(filaFamilia).join(''));
  if (dibujadas >= mostrada.length) marca.remove();
  return true;
}

// Scrolling the view by wheel, bar or keys (Page Down, End) brings the rows in.
if (typeof document !== 'undefined' && typeof document.addEventListener === 'function') {
  document.addEventListener('scroll', (e) => {
    if (e.target instanceof Element && e.target.id === 'vista') masFilas();
  }, { capture: true, passive: true });
}

// The children with allergy and birthday, who may pick them up, and the photo consent.
function ninosYPermisos(f) {
  const ninos = (f.ninos || []).map((n) => {
    const cumple = fechaCumple(n.cumple);
    return `<div class="nino-ficha">${avatar(f.id, n.n)}<span><b>${esc(n.n)} · ${esc(contar(Number(n.edad) || 0, 'año', 'años'))}</b>`
      + `<small>${n.alergia ? `Alergia: ${esc(n.alergia)}` : 'Sin alergias'}</small></span>`
      + (cumple ? `<span class="pill pill-acento">Cumple ${esc(cumple)}</span>` : '')
      + '</div>';
  }).join('');
  const recogen = (f.autorizados || []).length
    ? f.autorizados.map((a) => `<span class="pill pill-gris">${esc(a)}</span>`).join(' ')
    : '<span class="pill pill-gris">Solo el titular</span>';
  return `<h3>Niños</h3><div class="mini-lista">${ninos}</div>`
    + `<h3>Pueden recogerlos</h3><div class="pills">${recogen}</div>`
    + '<div class="fila-interruptor"><span><b>Fotos en redes</b><small>Consentimiento firmado (RGPD)</small></span>'
    + (f.fotos ? '<span class="pill pill-bien">Sí autoriza</span>' : '<span class="pill pill-mal">No autoriza</span>') + '</div>';
}

// The points, every reward of the catalogue (redeemable only when reached)
// and the last three redemptions, newest first.
function puntosYPremios(f) {
  const puntos = Number(f.puntos) || 0;
  const premios = (CAT.premios || []).map((p) => {
    const llega = puntos >= (Number(p.puntos) || 0);
    return `<div><span>${esc(p.nombre)} <small>${esc(contar(Number(p.puntos) || 0, 'punto', 'puntos'))}</small></span>`
      + `<button type="button" class="boton mini ${llega ? 'boton-acento' : 'boton-linea'}" data-accion="canjear" data-f="${esc(f.id)}" data-n="${esc(p.puntos)}" data-t="${esc(p.nombre)}"${llega ? '' : ' disabled'}>Canjear</button></div>`;
  }).join('');
  const canjes = Array.isArray(f.canjes) && f.canjes.length
    ? `<p class="nota">Canjeado: ${f.canjes.slice(-3).reverse().map((c) => `${esc(c.premio)} (${esc(c.fecha)})`).join(' · ')}</p>`
    : '';
  // Below zero when one reward was redeemed on two tills at once while offline.
  const debe = puntos < 0 ? `<p class="nota"><span class="pill pill-mal">Debe ${-puntos} ${-puntos === 1 ? 'punto' : 'puntos'}</span> Se canjeó a la vez en dos cajas sin conexión.</p>` : '';
  return `<h3>Puntos</h3><p><span class="grande">${puntos}</span></p>${debe}<p class="nota">1 punto por cada euro. Se suman solos al cobrar.</p>`
    + `<div class="filas premios">${premios}</div>${canjes}`;
}

// The voucher balances that are not zero; nothing without vouchers.
function bonosFicha(f) {
  if (!textoBonos(f)) return '';
  const saldos = [['bonoDias', 'día', 'días'], ['bonoEntradas', 'entrada', 'entradas'], ['bonoMin', 'minuto', 'minutos']]
    .filter(([k]) => Number(f[k]))
    .map(([k, uno, varios]) => `<p><span class="grande">${Number(f[k])}</span> <small>${segun(Number(f[k]), uno, varios)}</small></p>`);
  return `<h3>Bonos</h3><div class="bonos">${saldos.join('')}</div>`;
}

// The family panel; nothing when the family does not exist.
export function abrirFamilia(id) {
  const f = familia(id);
  if (!f) return;
  const fid = esc(f.id);
  abrirPanel(cabPanel(esc(f.tutor), `${esc(f.tel)} · ${esc(contar(Number(f.visitas) || 0, 'visita', 'visitas'))} · última ${esc(f.ultima)}`)
    + `<div class="panel-cuerpo ficha-familia">${ninosYPermisos(f)}${puntosYPremios(f)}${bonosFicha(f)}</div>`
    + '<div class="panel-pie"><div class="pie-dos">'
    + `<button type="button" class="boton boton-linea" data-accion="familia-wa" data-f="${fid}">${I.whatsapp}<span>WhatsApp</span></button>`
    + `<button type="button" class="boton boton-linea" data-accion="familia-editar" data-f="${fid}">Editar ficha</button></div>`
    + `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="entrada-familia" data-f="${fid}">Dar entrada a esta familia</button></div>`);
}

const campo = (etiqueta, attrs, v) => `<label class="campo"><span>${etiqueta}</span><input ${attrs} autocomplete="off" value="${esc(v)}"></label>`;

// The family form in the panel, drawn from the record.
export function editarFamilia(id) {
  const f = familia(id);
  if (!f) return;
  const fid = esc(f.id);
  let h = '<div class="panel-cuerpo ficha-editar">'
    + campo('Madre, padre o tutor', 'id="ff-tutor"', f.tutor)
    + campo('Móvil', 'id="ff-tel" type="tel" inputmode="tel"', f.tel === '—' ? '' : f.tel);
  (f.ninos || []).forEach((n, i) => {
    h += `<div class="fila-nino" data-nino="${i}">`
      + campo('Niño/a', 'class="ff-n"', n.n)
      + campo('Edad', 'class="ff-edad" inputmode="numeric"', n.edad ? n.edad : '')
      + campo('Alergias', 'class="ff-alergia"', n.alergia ?? '')
      + campo('Cumpleaños', 'class="ff-cumple" type="date"', n.cumple ?? '')
      + '</div>';
  });
  h += `<button type="button" class="boton boton-linea mini" data-accion="familia-nino" data-f="${fid}">${I.mas}<span>Añadir otro niño</span></button>`
    + campo('Pueden recogerlos (separados por comas)', 'id="ff-autorizados"', (f.autorizados || []).join(', '))
    + '<div class="fila-interruptor"><span><b>Autoriza fotos en redes</b><small>Consentimiento firmado (RGPD)</small></span>'
    + `<button type="button" class="interruptor" data-accion="familia-fotos" data-f="${fid}" aria-pressed="${!!f.fotos}" aria-label="Autoriza fotos en redes"></button></div>`
    + '<div class="tres-campos">'
    + campo('Bono: días', 'id="ff-bono-dias" inputmode="numeric"', Number(f.bonoDias) || 0)
    + campo('Bono: entradas', 'id="ff-bono-entradas" inputmode="numeric"', Number(f.bonoEntradas) || 0)
    + campo('Bono: minutos', 'id="ff-bono-min" inputmode="numeric"', Number(f.bonoMin) || 0)
    + '</div></div><div class="panel-pie">'
    + `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="familia-guardar" data-f="${fid}">Guardar</button></div>`;
  abrirPanel(cabPanel('Editar ficha', esc(f.tutor)) + h);
}

const valor = (sel, raiz) => $(sel, raiz)?.value ?? '';

// Reads the form into the family; an empty tutor is refused and nothing changes.
export function guardarFamilia(id) {
  const f = familia(id);
  if (!f) return;
  const campos = {
    tutor: valor('#ff-tutor'),
    tel: valor('#ff-tel'),
    ninos: $$('#panel .fila-nino').map((fila) => ({
      n: valor('.ff-n', fila), edad: valor('.ff-edad', fila), alergia: valor('.ff-alergia', fila), cumple: valor('.ff-cumple', fila),
    })),
    autorizados: valor('#ff-autorizados'),
    bonoDias: valor('#ff-bono-dias'),
    bonoEntradas: valor('#ff-bono-entradas'),
    bonoMin: valor('#ff-bono-min'),
  };
  const r = guardarFicha(f, campos);
  if (r.error) return r;
  abrirFamilia(id);
  pintar();
  avisar('Ficha guardada');
}

registrar({
  seccion: 'familias',
  // Also on the dashboard's list of birthdays.
  secciones: { ofrecer: ['familias', 'hoy'] },
  acciones: {
    familia: (d) => abrirFamilia(d.f),
    'familia-wa': (d) => {
      const f = familia(d.f);
      if (f) whatsapp(f.tel, `Hola ${primeraPalabra(f.tutor)}, `);
    },
    'familia-editar': (d) => editarFamilia(d.f),
    'familia-guardar': (d) => guardarFamilia(d.f),
    'familia-nino': (d) => {
      const f = familia(d.f);
      if (!f) return;
      if (!Array.isArray(f.ninos)) f.ninos = [];
      f.ninos.push({ n: 'Nuevo', edad: 0 });
      editarFamilia(f.id);
    },
    'familia-fotos': (d, el) => {
      const f = familia(d.f);
      if (!f) return;
      f.fotos = !f.fotos;
      (el ?? $('#panel [data-accion="familia-fotos"]'))?.setAttribute('aria-pressed', String(f.fotos));
    },
    canjear: (d) => {
      const f = familia(d.f);
      if (!f || !canjear(f, { puntos: Number(d.n) || 0, nombre: d.t ?? '' }, nombreTurno())) return;
      abrirFamilia(f.id);
      pintar();
      avisar(`Canjeado: ${d.t ?? ''}`);
    },
    // Shared with the dashboard's list of birthdays.
    ofrecer: (d) => {
      const f = familia(d.f);
      if (!f) return;
      whatsapp(f.tel, `Hola ${primeraPalabra(f.tutor)}, se acerca el cumple de ${d.n ?? ''} 🎈 ¿Lo celebramos en ${D.parque.nombre ?? ''}? Tenemos salas y paquetes con merienda y animador. Dime y te guardo el día.`);
    },
  },
});
