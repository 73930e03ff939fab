// The public booking page: a family books a party at one park without an
// account, and pays the deposit on the payment service's checkout. Its own
// small code and escaper (reservar/util.js); the booking and price rules are
// the program's.
import { ERRORES_RESERVA, WEB_POR_DEFECTO, diaMas, huecos, numeroReserva, senalReserva } from './reservas.js';
import { cabe, precioFiesta, tarifaPara } from '../parties/fiestas.js';
import { diaLocal } from '../rules/tarifas.js';
import { LOCAL, origenServido } from '../rules/instalacion.js';
import {
  COLOR, GENERICO, colorSeguro, digitos, esc, fechaLarga, mesDe, pagoSeguro, precio, textoError, textoPrecio,
} from './util.js';

const Q = new URLSearchParams(location.search);
const P = Q.get('p') ?? '';
const DEMO = P === 'ejemplo';
const BASE = (Q.has('emu') ? LOCAL : origenServido()) + '/fn';
const EN_MARCO = window.parent !== window;

const S = {
  conf: null, ninos: 12, dia: '', inicio: '', paquete: '', mes: 0,
  ninosNombres: [{ nombre: '', edad: '' }],
  tutor: '', tel: '', email: '', alergias: '', notas: '',
  enviando: false, error: '',
};

const raiz = document.getElementById('reserva');

// ---- the idempotency key -------------------------------------------------------

const NOMBRE_CLAVE = `ob-clave-${P}`;

function claveNueva() {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID().replace(/-/g, '');
  return String(Math.random()).replace(/\D/g, '') + Date.now();
}

// The same key until a booking is finished, so a reload or a second press
// repeats the booking instead of making another.
function claveReserva() {
  try {
    let k = sessionStorage.getItem(NOMBRE_CLAVE);
    if (!k) {
      k = claveNueva();
      sessionStorage.setItem(NOMBRE_CLAVE, k);
    }
    return k;
  } catch {
    return String(Date.now()) + String(Math.random()).replace(/\D/g, '').padEnd(10, '0').slice(2, 10);
  }
}

function olvidarClave() {
  try { sessionStorage.removeItem(NOMBRE_CLAVE); } catch { /* nothing kept */ }
}

// ---- server calls ------------------------------------------------------------

async function llamar(nombre, data) {
  const r = await fetch(`${BASE}/${nombre}`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ data }),
  });
  let j = null;
  try { j = await r.json(); } catch { /* not JSON: neither result nor error */ }
  if (j && typeof j === 'object' && r.ok && j.result && typeof j.result === 'object') return j.result;
  throw new Error(textoError(j?.error?.message));
}

// ---- height for an embedding page -----------------------------------------------

function postarAltura() {
  if (!EN_MARCO) return;
  window.parent.postMessage({ tipo: 'ostrel-reservas-altura', alto: document.documentElement.scrollHeight }, '*');
}
addEventListener('resize', postarAltura);
const trasPintar = () => requestAnimationFrame(postarAltura);

// ---- loading -------------------------------------------------------------------

async function datosDemo(ninos) {
  const demo = await import('../data/datos.js');
  const hoy = diaLocal(new Date());
  const desde = diaMas(hoy, WEB_POR_DEFECTO.antelacion);
  const hasta = diaMas(hoy, WEB_POR_DEFECTO.hasta);
  return {
    nombre: demo.parque.nombre, ciudad: demo.parque.ciudad, color: COLOR, abierto: true,
    web: { ...WEB_POR_DEFECTO, franjas: WEB_POR_DEFECTO.franjas.map((f) => [...f]) },
    paquetes: demo.paquetes, salas: demo.salas, desde, hasta,
    libres: huecos(demo.fiestas, demo.salas, WEB_POR_DEFECTO.franjas, desde, hasta, ninos),
    pagoOnline: true, ejemplo: true, fiestas: demo.fiestas,
  };
}

async function cargar() {
  if (!P) return pintarError('Falta el parque en el enlace.');
  let conf;
  try {
    conf = DEMO ? await datosDemo(S.ninos) : await llamar('webDatos', { p: P, ninos: S.ninos });
  } catch (e) {
    return pintarError(e.message || GENERICO);
  }
  const color = colorSeguro(conf.color);
  document.documentElement.style.setProperty('--c', color);
  document.documentElement.style.setProperty('--c-f', `${color}1f`);
  document.title = `Reserva tu fiesta · ${conf.nombre ?? ''}`;
  if (conf.abierto !== true) return pintarError(ERRORES_RESERVA.cerrado);
  S.conf = {
    ...conf,
    web: conf.web ?? WEB_POR_DEFECTO,
    paquetes: Array.isArray(conf.paquetes) ? conf.paquetes : [],
    libres: conf.libres && typeof conf.libres === 'object' ? conf.libres : {},
  };
  const primero = S.conf.paquetes[0];
  if (!S.paquete && primero) S.paquete = tarifaPara(S.conf.paquetes, primero.id, S.ninos);
  pintar();
}

// Free starts for a new number of children, asked 450 ms after the last press;
// only the answer for the number now shown is taken.
let temporizador = null;
let pedidoHuecos = 0;
function pedirHuecos() {
  clearTimeout(temporizador);
  temporizador = setTimeout(async () => {
    const n = S.ninos;
    const este = ++pedidoHuecos;
    try {
      const libres = DEMO
        ? huecos(S.conf.fiestas, S.conf.salas, WEB_POR_DEFECTO.franjas, S.conf.desde, S.conf.hasta, n)
        : (await llamar('webDatos', { p: P, ninos: n })).libres;
      if (este !== pedidoHuecos || n !== S.ninos || !libres || typeof libres !== 'object') return;
      S.conf.libres = libres;
      if (S.dia && !(libres[S.dia] ?? []).includes(S.inicio)) S.inicio = '';
      pintar();
    } catch { /* the old free starts stay */ }
  }, 450);
}

// ---- drawing ---------------------------------------------------------------------

const paqueteElegido = () => S.conf.paquetes.find((p) => p && p.id === S.paquete) ?? null;
const total = () => precioFiesta({ ninos: S.ninos }, paqueteElegido());
const senal = () => senalReserva(S.conf.web, total(), S.conf.pagoOnline === true);
const eleccionHecha = () => Boolean(S.dia && S.inicio && S.paquete);
const datosCompletos = () => S.ninosNombres.some((n) => n.nombre.trim()) && S.tutor.trim() !== '' && digitos(S.tel) >= 9;
const puedeReservar = () => eleccionHecha() && datosCompletos() && !S.enviando;
const libresDe = (dia) => (Object.hasOwn(S.conf.libres, dia) && Array.isArray(S.conf.libres[dia]) ? S.conf.libres[dia] : []);

function paso(n, titulo, hecho, cuerpo, apagado = false) {
  return `<section class="paso${apagado ? ' apagado' : ''}"${apagado ? ' aria-disabled="true"' : ''}>
    <h2><span class="num${hecho ? ' hecho' : ''}">${hecho ? '✓' : n}</span>${titulo}</h2>${cuerpo}</section>`;
}

function calendario() {
  const desde = String(S.conf.desde ?? '');
  const hasta = String(S.conf.hasta ?? '');
  if (!/^\d{4}-\d\d-\d\d$/.test(desde) || !/^\d{4}-\d\d-\d\d$/.test(hasta)) return '';
  const meses = (Number(hasta.slice(0, 4)) - Number(desde.slice(0, 4))) * 12 + Number(hasta.slice(5, 7)) - Number(desde.slice(5, 7));
  S.mes = Math.min(Math.max(0, S.mes), Math.max(0, meses));
  const [y, m] = mesDe(desde, S.mes);
  const nombre = new Date(y, m, 1, 12).toLocaleDateString('es-ES', { month: 'long', year: 'numeric' });
  const hueco = (new Date(y, m, 1, 12).getDay() + 6) % 7;
  const dias = new Date(y, m + 1, 0, 12).getDate();
  let celdas = '<span></span>'.repeat(hueco);
  for (let d = 1; d <= dias; d++) {
    const dia = `${y}-${String(m + 1).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
    const libre = libresDe(dia).length > 0;
    const elegido = dia === S.dia;
    celdas += `<button type="button" class="dia${libre ? ' libre' : ''}${elegido ? ' elegido' : ''}" data-accion="dia" data-dia="${dia}"
      aria-label="${esc(fechaLarga(dia) + (libre ? '' : ', completo'))}" aria-pressed="${elegido}"${libre ? '' : ' disabled'}>${d}</button>`;
  }
  return `<div class="cal">
    <div class="cal-cab">
      <button type="button" data-accion="mes" data-d="-1" aria-label="Mes anterior"${S.mes <= 0 ? ' disabled' : ''}>←</button>
      <b>${esc(nombre.charAt(0).toUpperCase() + nombre.slice(1))}</b>
      <button type="button" data-accion="mes" data-d="1" aria-label="Mes siguiente"${S.mes >= meses ? ' disabled' : ''}>→</button>
    </div>
    <div class="cal-rejilla">${['L', 'M', 'X', 'J', 'V', 'S', 'D'].map((x) => `<i>${x}</i>`).join('')}${celdas}</div>
  </div>`;
}

function horas() {
  if (!S.dia) return '<p class="nota">Primero elige el día</p>';
  const libres = libresDe(S.dia);
  const franjas = (Array.isArray(S.conf.web.franjas) ? S.conf.web.franjas : []).filter((f) => Array.isArray(f) && libres.includes(f[0]));
  return `<div class="opciones">${franjas.map(([inicio, fin]) => `<button type="button" class="opcion${inicio === S.inicio ? ' elegida' : ''}"
    data-accion="hora" data-hora="${esc(inicio)}" aria-pressed="${inicio === S.inicio}"><b>${esc(inicio)}</b><span>hasta ${esc(fin)}</span></button>`).join('')}</div>`;
}

function tarifas() {
  return `<div class="opciones tarifas">${S.conf.paquetes.filter(Boolean).map((p) => {
    const fuera = Boolean(p.grupo) && !cabe(p, S.ninos);
    const elegida = p.id === S.paquete;
    const aviso = fuera
      ? (Number(p.desde) > 0 ? `Desde ${esc(p.desde)} niños` : `Hasta ${esc(p.hasta)} niños`)
      : (elegida && p.grupo ? 'La que toca por el número de niños' : '');
    return `<button type="button" class="opcion tarifa${elegida ? ' elegida' : ''}" data-accion="tarifa" data-id="${esc(p.id)}"
      aria-pressed="${elegida}"${fuera ? ' disabled' : ''}>
      <span class="t-nombre">${esc(p.nombre)}</span>
      <span class="t-incluye">${p.incluye ? esc(p.incluye) : textoPrecio(p)}</span>
      <span class="t-precio">${precio(precioFiesta({ ninos: S.ninos }, p))}</span>
      ${aviso ? `<span class="t-aviso">${aviso}</span>` : ''}</button>`;
  }).join('')}</div>`;
}

function campo(id, etiqueta, valor, extra = '') {
  return `<label class="campo"><span>${etiqueta}</span><input id="${id}" data-campo="${id}" value="${esc(valor)}" ${extra}></label>`;
}

function datos() {
  const filas = S.ninosNombres.map((n, i) => `<div class="fila-nino">
    <label class="campo"><span>${i === 0 ? '¿Quién cumple años?' : 'Otro cumpleañero'}</span>
      <input id="nino-${i}" data-campo="nombre" data-i="${i}" placeholder="Nombre" value="${esc(n.nombre)}" autocomplete="off"></label>
    <label class="campo edad"><span>Cumple</span>
      <input id="edad-${i}" data-campo="edad" data-i="${i}" placeholder="años" inputmode="numeric" value="${esc(n.edad)}"></label>
  </div>`).join('');
  return `${filas}
    ${S.ninosNombres.length < 4 ? '<button type="button" class="mas" data-accion="otro-nino">+ Celebran dos o más</button>' : ''}
    ${campo('tutor', 'Tu nombre', S.tutor, 'autocomplete="name"')}
    ${campo('tel', 'Móvil', S.tel, 'type="tel" inputmode="tel" autocomplete="tel"')}
    ${campo('email', 'Correo', S.email, 'type="email" autocomplete="email"')}
    ${campo('alergias', 'Alergias', S.alergias, 'placeholder="Ninguna"')}
    <label class="campo"><span>Algo más</span><textarea id="notas" data-campo="notas" rows="2">${esc(S.notas)}</textarea></label>
    ${S.error ? `<p class="error" role="alert">${esc(S.error)}</p>` : ''}`;
}

function barra() {
  const listo = eleccionHecha();
  const t = total();
  const s = senal();
  const boton = S.enviando ? 'Un momento…' : s > 0 ? 'Reservar y pagar' : 'Reservar';
  return `<div class="barra">
    <div class="barra-txt">${listo
      ? `<small>Total ${precio(t)}${s > 0 ? ' · señal hoy' : ''}</small><b>${precio(s > 0 ? s : t)}</b>`
      : '<small>Elige día y hora</small>'}</div>
    <button type="button" class="reservar" data-accion="reservar"${puedeReservar() ? '' : ' disabled'}>${boton}</button>
  </div>`;
}

function pintar() {
  const c = S.conf;
  const foco = document.activeElement?.id;
  raiz.innerHTML = `<header class="cab">
      <small>${esc(c.ciudad || 'Cumpleaños')}</small>
      <h1>Reserva tu fiesta en ${esc(c.nombre)}</h1>
      ${c.ejemplo ? '<p class="demo">Página de ejemplo: la reserva no se guarda.</p>' : ''}
    </header>
    ${paso(1, '¿Cuántos niños vienen?', true, `<div class="contador">
      <button type="button" data-accion="ninos" data-d="-1" aria-label="Uno menos">−</button>
      <output>${S.ninos}</output>
      <button type="button" data-accion="ninos" data-d="1" aria-label="Uno más">+</button></div>
      <p class="nota">Podrás cambiarlo después con el parque</p>`)}
    ${paso(2, 'Elige el día', Boolean(S.dia), calendario())}
    ${paso(3, `La hora${S.dia ? ` · ${esc(fechaLarga(S.dia))}` : ''}`, Boolean(S.inicio), horas(), !S.dia)}
    ${paso(4, 'La tarifa', Boolean(S.paquete && S.inicio), tarifas(), !S.inicio)}
    ${paso(5, 'Vuestros datos', datosCompletos(), datos(), !eleccionHecha())}
    ${barra()}`;
  const el = foco && document.getElementById(foco);
  if (el && !el.closest('.apagado')) {
    el.focus();
    if (typeof el.setSelectionRange === 'function' && 'value' in el && el.type !== 'email' && el.type !== 'number') {
      try { el.setSelectionRange(el.value.length, el.value.length); } catch { /* no caret here */ }
    }
  }
  trasPintar();
}

function pintarError(mensaje) {
  raiz.innerHTML = `<section class="vaya"><h1>Vaya</h1><p>${esc(mensaje)}</p></section>`;
  trasPintar();
}

function confeti() {
  if (matchMedia('(prefers-reduced-motion: reduce)').matches) return '';
  const colores = [colorSeguro(S.conf?.color), '#ffc76b', '#7fd6ea', '#cfc4ff'];
  let piezas = '';
  for (let i = 0; i < 36; i++) {
    piezas += `<i style="left:${(Math.random() * 100).toFixed(1)}%;background:${colores[i % 4]};animation-delay:${(Math.random() * 0.8).toFixed(2)}s"></i>`;
  }
  return `<div class="confeti" aria-hidden="true">${piezas}</div>`;
}

function pintarHecha({ numero, dia, inicio, nombres, pagada }) {
  const quien = nombres ? `La fiesta de ${esc(nombres)}` : 'Vuestra fiesta';
  raiz.innerHTML = `<section class="hecha">
    <div class="ok" aria-hidden="true"><svg viewBox="0 0 52 52"><path d="M15 27l7 7 15-16"/></svg></div>
    <h1>¡Fiesta reservada!</h1>
    <div class="numero">${esc(numero)}</div>
    <p>${quien}, ${esc(fechaLarga(dia))} a las ${esc(inicio)}.</p>
    <p class="nota">${pagada ? 'Señal pagada. ' : ''}Guarda este número: el parque te escribirá para los últimos detalles.</p>
  </section>${confeti()}`;
  setTimeout(() => document.querySelector('.confeti')?.remove(), 3800);
  trasPintar();
}

// Inside a frame the checkout cannot open: the family leaves the frame for it.
function pintarHoraGuardada(r, url) {
  raiz.innerHTML = `<section class="hecha">
    <h1>Hora guardada</h1>
    <div class="numero">${esc(r.numero)}</div>
    <p>Último paso: paga la señal de ${precio(r.senal)} y la fiesta queda confirmada.</p>
    <a class="pagar" href="${esc(url)}" target="_top">Pagar la señal</a>
  </section>`;
  trasPintar();
}

// ---- booking -----------------------------------------------------------------------

const nombresElegidos = () => S.ninosNombres.map((n) => n.nombre.trim()).filter(Boolean).join(' y ');

async function reservar() {
  if (!puedeReservar()) return;
  S.enviando = true;
  S.error = '';
  pintar();
  const clave = claveReserva();
  const solicitud = {
    p: P, clave,
    cumpleaneros: S.ninosNombres.filter((n) => n.nombre.trim()).map((n) => ({ nombre: n.nombre, edad: n.edad })),
    dia: S.dia, inicio: S.inicio, ninos: S.ninos, paquete: S.paquete,
    tutor: S.tutor, tel: S.tel, email: S.email, alergias: S.alergias, notas: S.notas,
  };
  if (DEMO) {
    await new Promise((r) => { setTimeout(r, 700); });
    olvidarClave();
    pintarHecha({ numero: numeroReserva(`w${clave}`, S.dia), dia: S.dia, inicio: S.inicio, nombres: nombresElegidos(), pagada: true });
    return;
  }
  try {
    const r = await llamar('webReservar', solicitud);
    if (typeof r.numero !== 'string') throw new Error(GENERICO);
    if (r.pago) {
      const url = pagoSeguro(r.pago, BASE);
      if (!url) throw new Error(GENERICO);
      if (!EN_MARCO) {
        location.assign(url);
        return;
      }
      pintarHoraGuardada(r, url);
      return;
    }
    olvidarClave();
    // The booking the backend holds: after a lost answer it may differ from
    // what the page shows now.
    pintarHecha({
      numero: r.numero, dia: r.dia ?? S.dia, inicio: r.inicio ?? S.inicio,
      nombres: typeof r.cumple === 'string' ? r.cumple : nombresElegidos(), pagada: r.pagada === true,
    });
  } catch (e) {
    S.enviando = false;
    S.error = e.message || GENERICO;
    pintar();
  }
}

// ---- events ----------------------------------------------------------------------

const ACCIONES = new Map([
  ['ninos', (el) => {
    const n = Math.min(60, Math.max(1, S.ninos + Number(el.dataset.d)));
    if (n === S.ninos) return;
    S.ninos = n;
    if (S.paquete) S.paquete = tarifaPara(S.conf.paquetes, S.paquete, n);
    pintar();
    pedirHuecos();
  }],
  ['mes', (el) => { S.mes += Number(el.dataset.d); pintar(); }],
  ['dia', (el) => {
    S.dia = el.dataset.dia;
    const libres = libresDe(S.dia);
    if (!libres.includes(S.inicio)) S.inicio = libres[0] ?? '';
    pintar();
  }],
  ['hora', (el) => { S.inicio = el.dataset.hora; pintar(); }],
  ['tarifa', (el) => { S.paquete = el.dataset.id; pintar(); }],
  ['otro-nino', () => {
    if (S.ninosNombres.length < 4) S.ninosNombres.push({ nombre: '', edad: '' });
    pintar();
  }],
  ['reservar', () => { reservar(); }],
]);

raiz.addEventListener('click', (e) => {
  const el = e.target instanceof Element ? e.target.closest('[data-accion]') : null;
  if (!el || el.disabled || el.closest('.apagado') || !S.conf) return;
  const accion = ACCIONES.get(el.dataset.accion);
  if (accion) accion(el);
});

raiz.addEventListener('input', (e) => {
  const el = e.target;
  const cual = el?.dataset?.campo;
  if (!cual) return;
  if (cual === 'nombre' || cual === 'edad') {
    const fila = S.ninosNombres[Number(el.dataset.i)];
    if (fila) fila[cual] = el.value;
  } else if (['tutor', 'tel', 'email', 'alergias', 'notas'].includes(cual)) {
    S[cual] = el.value;
  }
  const boton = raiz.querySelector('.reservar');
  if (boton) boton.disabled = !puedeReservar();
});

// ---- start -------------------------------------------------------------------------

async function empezar() {
  const hecha = Q.get('hecha');
  const sinpagar = Q.get('sinpagar');
  const id = hecha || sinpagar;
  if (id && P && !DEMO) {
    try {
      const r = await llamar('webEstado', { p: P, id });
      if (hecha) {
        olvidarClave();
        pintarHecha({ numero: r.numero, dia: r.dia, inicio: r.inicio, nombres: r.cumple, pagada: r.pagada === true });
        return;
      }
      S.error = 'No se terminó el pago de la señal. Puedes volver a intentarlo: tu hora sigue guardada unos minutos.';
    } catch { /* the page loads without a message */ }
  }
  await cargar();
}

empezar();
