// Parties section: the 14-day strip, the week, the upcoming list and the party
// panel with its tasks, guests and invitation.
import { E, D, V } from '../data/estado.js';
import { esc, abrirPanel, cabPanel, hoyISO, hhmm, iso, whatsapp, fechaLarga, I, colorHex } from '../frame/util.js';
import { pintar, cabeza } from '../frame/rutas.js';
import { guardar } from '../data/almacen.js';
import { registrar } from '../frame/registro.js';
import { euros } from '../rules/tarifas.js';
import { contar } from '../rules/cifras.js';
import {
  precioFiesta, cumpleaneros, nombreFiesta, quienCelebra, pagosDe, turnoDe, estadoFiesta, semanaDe, choqueDeSala,
} from './fiestas.js';
import { sala, paquete, familia } from '../data/consultas.js';

// What the party costs with its café extras; a deleted package prices at 0.
export function totalFiesta(f) {
  return precioFiesta(f, paquete(f.paquete)) + (Number(f.extras) || 0);
}

// What is still owed; negative when overpaid (screens show 0 then).
export const faltaDe = (f) => totalFiesta(f) - (Number(f.pagado) || 0);

export const buscarFiesta = (id) => (E.fiestas || []).find((f) => f && f.id === id);

const fecha = (dia) => {
  const [y, m, d] = String(dia).split('-').map(Number);
  return new Date(y, m - 1, d, 12);
};
// Formatters made once: a long list of parties formats a date per row.
const SEMANAL = new Intl.DateTimeFormat('es-ES', { weekday: 'short' });
const DIA_MES = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'long' });
const CORTA = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short' });
// "miércoles, 16 de diciembre"
const fechaLargaDe = (dia) => fechaLarga(fecha(dia));
const diaCorto = (dia) => SEMANAL.format(fecha(dia)).replace(/\.$/, '');
const diaMes = (dia) => fecha(dia).getDate();
const diaYMes = (dia) => DIA_MES.format(fecha(dia));
const porHora = (a, b) => String(a.inicio).localeCompare(String(b.inicio));
const porDiaYHora = (a, b) => String(a.dia).localeCompare(String(b.dia)) || porHora(a, b);
const delDia = (dia) => (E.fiestas || []).filter((f) => f.dia === dia).sort(porHora);
const diaElegido = () => V.diaFiestas || hoyISO;
const sumarDias = (dia, n) => {
  const d = fecha(dia);
  return iso(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, 12));
};
const colorSala = (f) => colorHex(sala(f.sala).color, '#888');

const ETIQUETA_ESTADO = { pagada: 'Pagada', senal: 'Señal pagada', 'sin-senal': 'Sin señal' };

export function pestanasFiestas() {
  const tab = V.fiestasTab === 'campamentos' ? 'campamentos' : 'cumples';
  const b = (t, texto) => `<button class="chip" data-accion="fiestas-tab" data-t="${t}" aria-pressed="${tab === t}">${texto}</button>`;
  return `<div class="chips">${b('cumples', 'Cumpleaños')}${b('campamentos', 'Campamentos y talleres')}</div>`;
}

function cabezaFiestas() {
  const lista = E.fiestas || [];
  const suma = lista.reduce((s, f) => s + totalFiesta(f), 0);
  const semana = V.vistaFiestas === 'semana';
  const derecha = `<div class="seg">`
    + `<button data-accion="vista-fiestas" data-v="dia" aria-pressed="${!semana}">Día</button>`
    + `<button data-accion="vista-fiestas" data-v="semana" aria-pressed="${semana}">Semana</button></div>`
    + `<button class="boton boton-acento" data-accion="nueva-fiesta">${I.mas ?? ''}Nueva fiesta</button>`;
  return cabeza('Fiestas', `${contar(lista.length, 'cumpleaños apuntado', 'cumpleaños apuntados')} · ${esc(euros(suma))} reservados`, derecha);
}

export function vFiestas() {
  if (V.fiestasTab === 'campamentos') {
    // The section draws the camps tab with its own view (pantallas.js).
    return cabezaFiestas() + pestanasFiestas();
  }
  return cabezaFiestas() + pestanasFiestas() + (V.vistaFiestas === 'semana' ? calendarioSemana() : vistaDia());
}

function tira() {
  const hoy = iso(new Date());
  const elegido = diaElegido();
  const con = new Set((E.fiestas || []).map((f) => f.dia));
  let html = '<div class="dias">';
  for (let i = 0; i < 14; i++) {
    const d = sumarDias(hoy, i);
    html += `<button class="dia" data-accion="dia" data-d="${d}" aria-pressed="${d === elegido}">`
      + `<span>${esc(diaCorto(d))}</span><b class="num">${diaMes(d)}</b>`
      + (con.has(d) ? '<i class="marca" aria-label="Hay fiesta"></i>' : '') + '</button>';
  }
  return html + '</div>';
}

export function tarjetaFiesta(f, i = 0) {
  const s = sala(f.sala);
  const p = paquete(f.paquete);
  const ninos = Number(f.ninos) || 0;
  const conf = Number(f.confirmados) || 0;
  const falta = faltaDe(f);
  const ratio = ninos > 0 ? Math.min(1, conf / ninos) : 0;
  const alergias = Array.isArray(f.alergias) ? f.alergias.length : 0;
  return `<button class="tarjeta fiesta" data-accion="fiesta" data-id="${esc(f.id)}" style="--c:${colorSala(f)};animation-delay:${i * 50}ms">`
    + `<div class="fi-cab"><div><h3>${esc(quienCelebra(f))}</h3>`
    + `<p class="fi-sub">${esc(s.nombre)} · ${esc(p.nombre)} · ${turnoDe(f.inicio)}</p></div>`
    + `<div class="fi-hora"><b class="num">${esc(f.inicio)}</b><small>hasta ${esc(f.fin)}</small></div></div>`
    + '<div class="fi-datos">'
    + `<div><small>Confirmados</small><b class="num">${conf}/${ninos}</b><span class="barra" style="--v:${ratio.toFixed(3)}"></span></div>`
    + `<div><small>Pagado</small><b class="num">${esc(euros(f.pagado || 0))}</b></div>`
    + (falta > 0
      ? `<div><small>Pendiente</small><b class="num espera">${esc(euros(falta))}</b></div>`
      : '<div><small>Pendiente</small><b class="bien">Nada</b></div>')
    + '</div><div class="fi-etiquetas">'
    + (f.origen === 'web' ? '<span class="pill pill-marcha">Reservada en tu web</span>' : '<span class="pill pill-gris">Por teléfono</span>')
    + (alergias ? `<span class="pill pill-mal">Alergias: ${alergias}</span>` : '')
    + (f.terminada ? '<span class="pill pill-gris">Terminada</span>' : '')
    + (f.nueva ? '<span class="pill pill-acento">Nueva</span>' : '')
    + (choqueDeSala(f, E.fiestas, f.id) ? '<span class="pill pill-mal">Sala reservada dos veces</span>' : '')
    + '</div></button>';
}

function vistaDia() {
  const elegido = diaElegido();
  const hoy = delDia(elegido);
  let html = tira();
  if (hoy.length) {
    html += `<div class="lista-fiestas">${hoy.map(tarjetaFiesta).join('')}</div>`;
  } else {
    html += '<div class="tarjeta vacio"><p>Ese día no hay fiestas todavía.</p>'
      + '<button class="boton boton-linea" data-accion="nueva-fiesta">Apuntar una</button></div>';
  }
  const despues = (E.fiestas || []).filter((f) => String(f.dia) > elegido).sort(porDiaYHora);
  if (despues.length) {
    html += '<div class="tarjeta"><h2>Próximas fiestas</h2><div class="mini-lista">';
    for (const f of despues) {
      const falta = faltaDe(f);
      html += `<button class="fila" data-accion="fiesta" data-id="${esc(f.id)}">`
        + `<span class="avatar" style="background:${colorSala(f)}">${diaMes(f.dia)}</span>`
        + `<span><b>${esc(quienCelebra(f))}</b><small>${esc(fechaLargaDe(f.dia))} · ${esc(f.inicio)} · ${esc(sala(f.sala).nombre)} · ${contar(Number(f.ninos) || 0, 'niño', 'niños')}</small></span>`
        + (f.origen === 'web' ? '<span class="pill pill-marcha">Web</span>' : '')
        + (falta > 0 ? `<span class="pill pill-espera">Faltan ${esc(euros(falta))}</span>` : '<span class="pill pill-bien">Pagada</span>')
        + '</button>';
    }
    html += '</div></div>';
  }
  return html;
}

export function calendarioSemana() {
  const dias = semanaDe(diaElegido());
  const lunes = dias[0];
  let html = '<div class="semana-nav">'
    + `<button class="boton boton-linea mini" data-accion="dia" data-d="${sumarDias(lunes, -7)}" aria-label="Semana anterior">←</button>`
    + `<b>${esc(diaYMes(dias[0]))} – ${esc(diaYMes(dias[6]))}</b>`
    + `<button class="boton boton-linea mini" data-accion="dia" data-d="${sumarDias(lunes, 7)}" aria-label="Semana siguiente">→</button></div>`;
  html += '<div class="semana">';
  for (const d of dias) {
    const fiestas = delDia(d);
    html += `<div class="sem-dia${d === hoyISO ? ' hoy' : ''}">`
      + `<button class="sem-cab" data-accion="dia-semana" data-d="${d}">${esc(diaCorto(d))} <b class="num">${diaMes(d)}</b></button>`;
    if (!fiestas.length) html += '<p class="vacio">Libre</p>';
    for (const f of fiestas) {
      const est = estadoFiesta(f, totalFiesta(f));
      const web = f.origen === 'web';
      html += `<button class="sem-fiesta est-${est}${web ? ' web' : ''}" data-accion="fiesta" data-id="${esc(f.id)}">`
        + `<b class="num">${esc(f.inicio)}</b><span>${esc(nombreFiesta(f))}</span>`
        + `<br><small><span>${esc(sala(f.sala).nombre)}</span> · <span>${contar(Number(f.ninos) || 0, 'niño', 'niños')}</span></small>`
        + `<br><small>${ETIQUETA_ESTADO[est]}${web ? ' · web' : ''}</small></button>`;
    }
    html += '</div>';
  }
  html += '</div><div class="leyenda">'
    + '<span class="est-pagada">Pagada</span><span class="est-senal">Señal pagada, falta el resto</span>'
    + '<span class="est-sin-senal">Sin señal: llamar</span><span class="web">Reservada en tu web</span></div>';
  return html;
}

// Tutor and phone as the family sees them: a linked family's own, else the party's.
export function contactoDe(f) {
  if (f.familia) {
    const fam = familia(f.familia);
    return { tutor: fam?.tutor ?? '', tel: fam?.tel ?? '' };
  }
  return { tutor: f.tutor ?? '', tel: f.tel ?? '' };
}

const fila = (etiqueta, valor) => `<div><span>${etiqueta}</span><b>${valor}</b></div>`;

function htmlPagoCuenta(p) {
  let cuando;
  if (p.en != null) {
    const d = new Date(p.en);
    cuando = `${CORTA.format(d)} ${hhmm(p.en)}`;
  } else {
    cuando = p.nota || 'Antes';
  }
  return `<div><span>${esc(cuando)}${p.metodo ? ' · ' + esc(p.metodo) : ''}${p.quien ? ' · ' + esc(p.quien) : ''}</span>`
    + `<b class="num">${esc(euros(p.importe))}</b></div>`;
}

const ESTADO_WEB = { 'esperando-pago': 'Pago de la señal sin terminar', pagada: 'Señal pagada online' };

// Box of a web booking: its number, how its deposit stands and the e-mail.
function cajaWeb(f) {
  if (f.origen !== 'web' || !f.numero) return '';
  const estado = Object.hasOwn(ESTADO_WEB, f.estadoWeb) ? ESTADO_WEB[f.estadoWeb] : 'Sin señal: llamar';
  return `<div class="tarjeta web"><h2>Reserva web</h2><p><b class="num">${esc(f.numero)}</b> `
    + `<span class="pill ${f.estadoWeb === 'pagada' ? 'pill-bien' : 'pill-espera'}">${estado}</span></p>`
    + (f.email ? `<p>${esc(f.email)}</p>` : '') + '</div>';
}

// Family, package, cake and guests; the package's price leaves out café extras.
function datosFiesta(f) {
  const p = paquete(f.paquete);
  const semi = Number(f.semi) || 0;
  const extras = Number(f.extras) || 0;
  return '<div class="tarjeta filas">'
    + fila('Familia', esc(contactoDe(f).tutor) + (f.tel ? ' · ' + esc(f.tel) : ''))
    + fila('Tarifa', `${esc(p.nombre)} · ${esc(euros(precioFiesta(f, p)))}`)
    + fila('Incluye', esc(p.incluye))
    + fila('Tarta', esc(f.tarta))
    + fila('Niños', `${Number(f.ninos) || 0}${semi ? ` + ${semi} media tarifa` : ''}`)
    + (extras ? fila('Extras de cafetería', esc(euros(extras))) : '')
    + '</div>';
}

const notaFiesta = (titulo, texto) => (String(texto ?? '').trim() ? `<div class="tarjeta"><h2>${titulo}</h2><p>${esc(texto)}</p></div>` : '');

function pagosFiesta(f, falta) {
  const pagos = pagosDe(f);
  return '<div class="tarjeta"><h2>Pagos a cuenta</h2>'
    + (pagos.length ? `<div class="filas">${pagos.map(htmlPagoCuenta).join('')}</div>` : '<p class="vacio">Todavía no hay ningún pago.</p>')
    + (falta > 0 ? `<button class="boton boton-linea boton-ancho" data-accion="pago-cuenta" data-id="${esc(f.id)}">Apuntar un pago a cuenta</button>` : '')
    + '</div>';
}

function invitadosFiesta(f) {
  const id = esc(f.id);
  const conf = Number(f.confirmados) || 0;
  return `<div class="tarjeta"><h2>Invitados <span class="pill pill-gris">${conf} de ${Number(f.ninos) || 0} confirman</span></h2>`
    + '<div class="contador"><span>Confirmados</span>'
    + `<button class="boton boton-linea mini" data-accion="confirmados" data-id="${id}" data-d="-1" aria-label="Uno menos">−</button>`
    + `<b class="num">${conf}</b>`
    + `<button class="boton boton-linea mini" data-accion="confirmados" data-id="${id}" data-d="1" aria-label="Uno más">+</button></div>`
    + '<p>Manda la invitación a la familia: le llega por WhatsApp con el día, la hora y la dirección, lista para reenviar a los invitados.</p>'
    + `<button class="boton boton-linea boton-ancho" data-accion="invitacion-wa" data-id="${id}">${I.whatsapp ?? ''}Mandar la invitación</button></div>`;
}

function tareasFiesta(f) {
  const tareas = Array.isArray(f.tareas) ? f.tareas : [];
  return '<div class="tarjeta"><h2>Preparativos</h2><div class="tareas">'
    + tareas.map((t, i) => `<button class="tarea${t[1] ? ' hecha' : ''}" data-accion="tarea" data-id="${esc(f.id)}" data-i="${i}" aria-pressed="${Boolean(t[1])}">`
      + `<span class="check">${t[1] ? '✓' : ''}</span>${esc(t[0])}</button>`).join('')
    + '</div></div>';
}

// Totals, what is still due (never shown below 0) and the ways to charge it.
function pieFiesta(f, total, falta) {
  let pie = '<div class="filas">' + fila('Total de la fiesta', esc(euros(total))) + fila('Pagado', esc(euros(Number(f.pagado) || 0))) + '</div>'
    + `<div class="pendiente"><span>Pendiente</span><b class="grande ${falta > 0 ? 'espera' : 'bien'}">${esc(euros(Math.max(0, falta)))}</b></div>`;
  if (f.enlacePago && falta > 0) {
    pie += `<p class="enlace-enviado">Enlace de pago enviado · ${esc(euros(f.enlacePago.importe))} · se marca pagado solo cuando paguen.</p>`;
  }
  return pie + (falta > 0
    ? '<div class="botones">'
      + `<button class="boton boton-linea" data-accion="pedir-pago" data-id="${esc(f.id)}">${I.whatsapp ?? ''}Enlace de pago</button>`
      + `<button class="boton boton-acento" data-accion="cobrar-fiesta" data-id="${esc(f.id)}">Cobrar ${esc(euros(falta))}</button></div>`
    : '<button class="boton boton-acento boton-grande boton-ancho" data-accion="cerrar-panel">Todo pagado</button>');
}

// Two parties in one room at once: booked on two tills without connection.
// Both stay; the staff move one.
function avisoChoque(f) {
  const otra = choqueDeSala(f, E.fiestas, f.id);
  if (!otra) return '';
  return `<div class="alerta mal">${I.alerta ?? ''}<div><b>Sala reservada dos veces</b> ${esc(`También está la fiesta de ${quienCelebra(otra)} de ${otra.inicio} a ${otra.fin} en esta sala: se reservaron a la vez en dos cajas sin conexión. Cambia una de sala o de hora.`)}</div></div>`;
}

export function abrirFiesta(id) {
  const f = buscarFiesta(id);
  if (!f) return;
  // Seen now: saved here, for this also runs after a charge is stored and
  // from the palette once its section is drawn, outside any action.
  if (f.nueva) {
    f.nueva = false;
    guardar();
    pintar(); // the side menu's count of new web bookings drops
  }
  const total = totalFiesta(f);
  const falta = total - (Number(f.pagado) || 0);
  const alergias = Array.isArray(f.alergias) ? f.alergias : [];
  const cuerpo = cajaWeb(f)
    + `<button class="boton boton-linea boton-ancho" data-accion="editar-fiesta" data-id="${esc(f.id)}">Editar la ficha</button>`
    + (alergias.length ? `<div class="alerta mal">${I.alerta ?? ''}<div><b>Alergias</b> ${esc(alergias.join(' · '))}</div></div>` : '')
    + avisoChoque(f)
    + datosFiesta(f)
    + notaFiesta('Para el bar', f.bar)
    + notaFiesta('Observaciones', f.notas)
    + pagosFiesta(f, falta)
    + invitadosFiesta(f)
    + tareasFiesta(f);
  const sub = `${esc(fechaLargaDe(f.dia))} · ${turnoDe(f.inicio)} · <span class="horas">${esc(f.inicio)}–${esc(f.fin)}</span> · ${esc(sala(f.sala).nombre)}`;
  abrirPanel(cabPanel(esc(quienCelebra(f)), sub)
    + `<div class="panel-cuerpo">${cuerpo}</div><div class="panel-pie">${pieFiesta(f, total, falta)}</div>`);
}

// Four lines the family can forward to the guests.
export function textoInvitacion(f, parque = D.parque || {}) {
  const varios = cumpleaneros(f).length > 1;
  const nombre = f.cumple || nombreFiesta(f);
  const edad = Number(f.edad) || 0;
  const quien = varios ? `${nombre} cumplen años`
    : edad ? `${nombre} cumple ${contar(edad, 'año', 'años')}` : `${nombre} cumple años`;
  const donde = parque.direccion || parque.ciudad || parque.nombre || '';
  return `🎉 ¡${quien} y lo celebramos en ${parque.nombre ?? ''}!\n`
    + `📅 ${fechaLargaDe(f.dia)}, de ${f.inicio} a ${f.fin}\n`
    + `📍 ${donde}\n`
    + 'Confirma tu asistencia y dinos si tiene alguna alergia. ¡Te esperamos!';
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'fiestas-tab': (d) => { V.fiestasTab = d.t === 'campamentos' ? 'campamentos' : 'cumples'; pintar(); },
    'vista-fiestas': (d) => { V.vistaFiestas = d.v === 'semana' ? 'semana' : 'dia'; pintar(); },
    dia: (d) => { if (d.d) { V.diaFiestas = d.d; pintar(); } },
    'dia-semana': (d) => { if (d.d) { V.diaFiestas = d.d; V.vistaFiestas = 'dia'; pintar(); } },
    fiesta: (d) => abrirFiesta(d.id),
    tarea: (d) => {
      const f = buscarFiesta(d.id);
      const t = f && Array.isArray(f.tareas) ? f.tareas[Number(d.i)] : null;
      if (!t) return;
      t[1] = !t[1];
      abrirFiesta(f.id);
    },
    confirmados: (d) => {
      const f = buscarFiesta(d.id);
      if (!f) return;
      const ninos = Math.max(0, Number(f.ninos) || 0);
      f.confirmados = Math.min(ninos, Math.max(0, (Number(f.confirmados) || 0) + (Number(d.d) || 0)));
      abrirFiesta(f.id);
      pintar();
    },
    'invitacion-wa': (d) => {
      const f = buscarFiesta(d.id);
      if (!f) return;
      whatsapp(contactoDe(f).tel, textoInvitacion(f));
    },
  },
});
