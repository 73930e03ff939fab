// The dashboard: the greeting, the notices that need someone now (a price
// about to rise, parties of the next two days with money due), the day's four
// figures, today's rooms as a timeline, today's sales by hour, the children
// inside and the families' coming birthdays. It only reads the state.
import { E, D } from '../data/estado.js';
import { familia, nuevasWeb } from '../data/consultas.js';
import { nombreTurno } from '../data/turno.js';
import { ventasHoy } from '../data/ventas.js';
import { diaLocal, euros, minutosHastaSiguienteTramo, precioEstancia, redondear } from '../rules/tarifas.js';
import { esc, fechaLarga, duracion, whatsapp, I } from '../frame/util.js';
import { contar, segun } from '../rules/cifras.js';
import { cabeza } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { hayMuestra, totalesCaja } from '../till/cuadre.js';
import { totalFiesta } from '../parties/calendario.js';
import { nombreFiesta, cumpleaneros } from '../parties/fiestas.js';
import { avatar } from './pulseras.js';
import { tarifaHoy, minutosDe, estadoPulsera, porEntrada } from './estancias.js';
import { cumplesProximos, mesCorto } from './fichas.js';
import { avisoRepetidos } from './repetidos.js';

const primeraPalabra = (t) => String(t ?? '').split(' ')[0];

// Today's calendar day as the clock reads it now.
export const hoy = (ahora = new Date()) => diaLocal(ahora);

// The calendar day `n` days after the day of `ahora`.
function diaMas(ahora, n) {
  return diaLocal(new Date(ahora.getFullYear(), ahora.getMonth(), ahora.getDate() + n));
}

export function saludo(ahora = new Date()) {
  const h = ahora.getHours();
  if (h < 14) return 'Buenos días';
  return h < 21 ? 'Buenas tardes' : 'Buenas noches';
}

// ---- figures -----------------------------------------------------------------

// [hour text, cents] from the first hour (10 at the latest) to the last (the
// current hour at the earliest), every hour between with its bar.
export function ventasPorHora(ahora = new Date()) {
  const porHora = new Map();
  const sumar = (h, c) => porHora.set(h, (porHora.get(h) ?? 0) + c);
  if (hayMuestra()) for (const [h, c] of D.ventasHora) sumar(Number(h), c);
  for (const v of ventasHoy()) sumar(new Date(v.hora).getHours(), Number(v.total) || 0);
  const horas = [...porHora.keys()];
  const primera = Math.min(10, ...horas);
  const ultima = Math.max(primera, ahora.getHours(), ...horas);
  const fuera = [];
  for (let h = primera; h <= ultima; h++) fuera.push([String(h), porHora.get(h) ?? 0]);
  return fuera;
}

export function reservasWeb() {
  return (hayMuestra() ? 12 : 0) + nuevasWeb();
}

// Children whose state is not 'bien', earliest entry first.
export function urgentes(t = tarifaHoy()) {
  return porEntrada(E.dentro ?? []).filter((p) => estadoPulsera(p, t) !== 'bien');
}

// Parties of tomorrow and the day after with money still due, in list order.
// A cancelled party is owed nothing.
export function fiestasConPago(ahora = new Date()) {
  const manana = diaMas(ahora, 1);
  const pasado = diaMas(ahora, 2);
  const fuera = [];
  for (const f of E.fiestas ?? []) {
    if (!f || f.cancelada || !(f.dia >= manana && f.dia <= pasado)) continue;
    const falta = totalFiesta(f) - (Number(f.pagado) || 0);
    if (falta > 0) fuera.push({ fiesta: f, falta, cuando: f.dia === manana ? 'mañana' : 'pasado mañana' });
  }
  return fuera;
}

const fiestasDe = (dia) => (E.fiestas ?? []).filter((f) => f && f.dia === dia);

// ---- parts of the screen -------------------------------------------------------

function avisoPrecio(t) {
  if (!E.ajustes?.wa5) return '';
  const lista = urgentes(t);
  if (!lista.length) return '';
  const p = lista[0];
  const m = minutosDe(p);
  const mal = estadoPulsera(p, t, m) === 'mal';
  const quien = `${esc(p.nino)} (#${esc(p.pulsera)}) `;
  const titulo = mal
    ? `${quien}lleva ${esc(duracion(m))}: ya está en tiempo extra`
    : `${quien}sube de precio en ${minutosHastaSiguienteTramo(m, t)} min`;
  const mas = lista.length > 1 ? `Y ${lista.length - 1} más terminando. ` : '';
  // Without the family's record there is nobody to write to.
  const fam = familia(p.familia);
  const tutor = fam ? esc(primeraPalabra(fam.tutor)) : '';
  const avisa = fam ? `Avísale a ${tutor} con un toque: se abre WhatsApp con el mensaje escrito.` : '';
  return `<div class="alerta${mal ? ' mal' : ''} aviso-precio">${I.alerta}<div><b>${titulo}</b><p>${mas}${avisa}</p></div>`
    + '<div class="botones">'
    + (fam ? `<button type="button" class="boton boton-acento" data-accion="avisar-wa" data-p="${esc(p.pulsera)}">${I.whatsapp}<span>Avisar a ${tutor}</span></button>` : '')
    + '<a class="boton boton-linea" href="#/entradas">Ver todos</a></div></div>';
}

function avisosFiestas(ahora) {
  if (!E.ajustes?.recordatorio) return '';
  return fiestasConPago(ahora).map(({ fiesta: f, falta, cuando }) => `<div class="alerta aviso-fiesta">${I.fiestas}`
    + `<div><b>Fiesta de ${esc(nombreFiesta(f))} ${cuando}: faltan ${esc(euros(falta))}</b>`
    + '<p>Mándale el enlace de pago o recuérdaselo por WhatsApp.</p></div><div class="botones">'
    + `<button type="button" class="boton boton-linea" data-accion="pedir-pago" data-id="${esc(f.id)}">${I.whatsapp}<span>Enlace de pago</span></button>`
    + `<button type="button" class="boton boton-linea" data-accion="fiesta" data-id="${esc(f.id)}">Ver</button></div></div>`).join('');
}

// "1284<small>,50 €</small>": the cents in smaller type.
function importeGrande(c) {
  const [entero, resto] = euros(c).split(',');
  return resto === undefined ? esc(entero) : `${esc(entero)}<small>,${esc(resto)}</small>`;
}

function tarjetaDentro() {
  const n = (E.dentro ?? []).length;
  const aforo = Number(D.parque?.aforo) || 0;
  const v = aforo > 0 ? n / aforo : 0;
  return '<section class="tarjeta kpi"><h2>Dentro ahora</h2><div class="kpi-ocupacion">'
    + `<div class="anillo" style="--v:${v.toFixed(4)}">${redondear(v * 100)} %</div>`
    + `<div><div class="grande">${n}<small>/${aforo} niños</small></div>`
    + `<p class="kpi-pie">${aforo - n} ${segun(aforo - n, 'plaza libre', 'plazas libres')} · aforo seguro</p></div></div></section>`;
}

function tarjetaCaja() {
  const t = totalesCaja();
  const total = t.efectivo + t.tarjeta + t.bizum + t.online + t.bono;
  const pie = hayMuestra()
    ? '<span class="tendencia sube">▲ 18 %</span> que el sábado pasado'
    : `${contar(ventasHoy().length, 'ticket', 'tickets')} hoy`;
  return `<section class="tarjeta kpi"><h2>Caja de hoy</h2><div class="grande num">${importeGrande(total)}</div><p class="kpi-pie">${pie}</p></section>`;
}

function tarjetaFiestas(dia) {
  const deHoy = fiestasDe(dia);
  const porLlegar = deHoy.filter((f) => !f.terminada);
  const invitados = porLlegar.reduce((s, f) => s + (Number(f.ninos) || 0), 0);
  const proxima = porLlegar[0];
  return '<section class="tarjeta kpi"><h2>Fiestas hoy <a class="ver" href="#/fiestas">Ver →</a></h2>'
    + `<div class="fila-kpi"><span class="grande">${deHoy.length}</span><span class="kpi-pie">${invitados} ${segun(invitados, 'invitado', 'invitados')} por llegar</span></div>`
    + `<p class="kpi-pie">Próxima: ${proxima ? esc(nombreFiesta(proxima)) : '—'} a las ${proxima ? esc(proxima.inicio) : '—'}</p></section>`;
}

function tarjetaWeb() {
  const pie = (hayMuestra() ? '<span class="tendencia sube">▲ 4</span> más que octubre · ' : '') + 'sin coger el teléfono';
  return `<section class="tarjeta kpi"><h2>Reservas desde tu web</h2><div class="fila-kpi"><span class="grande">${reservasWeb()}</span><span class="kpi-pie">este mes</span></div>`
    + `<p class="kpi-pie">${pie}</p></section>`;
}

// Where an hh:mm falls on the 10:00–21:00 track, as a fraction of its width.
export function posicion(texto) {
  const [h, m] = String(texto ?? '').split(':').map(Number);
  return ((Number(h) || 0) + (Number(m) || 0) / 60 - 10) / 11;
}

const pct = (x) => `${(x * 100).toFixed(3)}%`;

function salasDeHoy(dia, ahora) {
  const fiestas = fiestasDe(dia);
  const minutos = ahora.getHours() + ahora.getMinutes() / 60;
  const linea = `<i class="lt-ahora" style="--x:${pct(Math.min(1, Math.max(0, (minutos - 10) / 11)))}"></i>`;
  let h = '<section class="tarjeta"><h2>Salas de hoy <a class="ver" href="#/fiestas">Calendario →</a></h2><div class="linea-tiempo">'
    + '<div class="lt-horas">';
  for (let hora = 10; hora <= 20; hora++) h += `<span>${hora}:00</span>`;
  h += '</div>';
  for (const s of D.salas ?? []) {
    h += `<div class="lt-sala"><i style="--c:${esc(s.color)}"></i>${esc(s.nombre)}</div><div class="lt-pista">`;
    for (const f of fiestas.filter((x) => x.sala === s.id)) {
      const x = posicion(f.inicio);
      const edad = Number(cumpleaneros(f)[0]?.edad ?? f.edad) || 0;
      h += `<button type="button" class="lt-bloque${f.terminada ? ' terminada' : ''}" data-accion="fiesta" data-id="${esc(f.id)}"`
        + ` style="--x:${pct(x)};--w:${pct(posicion(f.fin) - x)};--c:${esc(s.color)}">`
        + `${esc(nombreFiesta(f))} · ${contar(edad, 'año', 'años')}<small>${esc(f.inicio)}–${esc(f.fin)} <span class="lt-ninos">· ${contar(Number(f.ninos) || 0, 'niño', 'niños')}</span></small></button>`;
    }
    h += linea + '</div>';
  }
  return h + '</div></section>';
}

function graficaHoras(ahora) {
  const horas = ventasPorHora(ahora);
  const mayor = Math.max(1, ...horas.map(([, c]) => c));
  let h = '<section class="tarjeta"><h2>Ventas por hora <a class="ver" href="#/caja">Caja →</a></h2><div class="barras">';
  horas.forEach(([hora, c], i) => {
    h += `<div${c === mayor ? ' class="pico"' : ''} title="${esc(euros(c))}"><i style="--h:${((c / mayor) * 100).toFixed(2)};--n:${i}"></i><span>${esc(hora)}h</span></div>`;
  });
  return h + '</div></section>';
}

function enSala() {
  const lista = porEntrada(E.dentro ?? []).slice(0, 6);
  let h = '<section class="tarjeta"><h2>En sala ahora <a class="ver" href="#/entradas">Entradas →</a></h2><div class="mini-lista">';
  for (const p of lista) {
    const n = esc(p.pulsera);
    h += `<div>${avatar(p.familia, p.nino)}<span class="ml-texto"><b>${esc(p.nino)} <small>#${n}</small></b><small data-precio="${n}"></small></span>`
      + `<b class="ml-der num" data-reloj="${n}"></b></div>`;
  }
  return h + '</div></section>';
}

function cumples(ahora) {
  const lista = cumplesProximos(hoy(ahora)).slice(0, 3);
  let h = '<section class="tarjeta"><h2>Cumpleaños de tus familias <a class="ver" href="#/familias">Familias →</a></h2>';
  if (!lista.length) return h + '<p class="vacio">Cuando apuntes familias, aquí verás sus cumpleaños para ofrecerles la fiesta.</p></section>';
  h += '<div class="mini-lista">';
  for (const { familia: f, nino, fecha, dias } of lista) {
    h += `<div><span class="avatar" title="${esc(mesCorto(fecha))}">${fecha.getDate()}</span>`
      + `<span class="ml-texto"><b>${esc(nino.n)} cumple ${(Number(nino.edad) || 0) + 1}</b>`
      + `<small>${esc(f.tutor)} · ${dias === 0 ? 'hoy' : `en ${contar(dias, 'día', 'días')}`}</small></span>`
      + `<button type="button" class="boton boton-linea mini ml-der" data-accion="ofrecer" data-f="${esc(f.id)}" data-n="${esc(nino.n)}">${I.whatsapp}<span>Ofrecer fiesta</span></button></div>`;
  }
  return h + '</div></section>';
}

export function vHoy() {
  const ahora = new Date();
  const t = tarifaHoy();
  const nombre = nombreTurno();
  const titulo = saludo(ahora) + (nombre ? `, <em>${esc(nombre)}</em>` : '');
  const dia = hoy(ahora);
  return cabeza(titulo, `${esc(fechaLarga(ahora))} · ${esc(D.parque?.nombre ?? '')}`)
    + avisoPrecio(t)
    + avisoRepetidos()
    + avisosFiestas(ahora)
    + `<div class="kpis">${tarjetaDentro()}${tarjetaCaja()}${tarjetaFiestas(dia)}${tarjetaWeb()}</div>`
    + `<div class="rejilla-hoy"><div>${salasDeHoy(dia, ahora)}${graficaHoras(ahora)}</div><div>${enSala()}${cumples(ahora)}</div></div>`;
}

// ---- actions -------------------------------------------------------------------

// WhatsApp to the family of a child inside about its time and price.
export function avisarWa(num) {
  const n = Number(num);
  const p = (E.dentro ?? []).find((x) => Number(x.pulsera) === n);
  if (!p) return undefined;
  const fam = familia(p.familia);
  if (!fam) return { error: 'La ficha de esa familia ya no está: no hay a quién avisar' };
  const t = tarifaHoy();
  const m = minutosDe(p);
  const cola = estadoPulsera(p, t, m) === 'mal'
    ? 'Ya está en tiempo extra.'
    : `En ${minutosHastaSiguienteTramo(m, t)} min sube al siguiente tramo.`;
  whatsapp(fam.tel, `Hola ${primeraPalabra(fam.tutor)}, ${p.nino} lleva ${duracion(m)} en ${D.parque?.nombre ?? ''} (${euros(precioEstancia(m, t))}). ${cola} ¡Os esperamos!`);
  return undefined;
}

registrar({
  seccion: 'hoy',
  acciones: { 'avisar-wa': (d) => avisarWa(d.p) },
});
