// Staff and shifts: the staff card of the settings, adding and removing
// members, the shift overlay with its PIN pad and ending a shift. Who is on
// shift is per device and per account; the list itself is park data.
import { D, E, usuario } from '../data/estado.js';
import { borrar, claveTurno, escribir } from '../data/almacen.js';
import { papel, turno } from '../data/turno.js';
import { PAPELES, huellaPin, pinValido, puedeVer } from '../rules/negocio.js';
import { $, esc, avisar } from '../frame/util.js';
import { pintar, ruta } from '../frame/rutas.js';
import { pintarParque } from '../frame/parque.js';

export const FALTA_DUENA = 'Tiene que quedar alguien con papel «Dueña o encargado»';

const hayEquipo = () => Array.isArray(E.equipo) && E.equipo.length > 0;
const letra = (nombre) => esc(String(nombre ?? '').trim().charAt(0).toUpperCase() || '?');
const nombrePapel = (p) => (typeof p === 'string' && Object.hasOwn(PAPELES, p) ? PAPELES[p].nombre : '');
const clave = () => claveTurno(usuario?.uid ?? 'ejemplo');

// ---- the rules of the list -------------------------------------------------

// The refusal of a new member, in the order the staff see them, or null.
export function rechazoNuevo(equipo, nombre, papelNuevo, pin) {
  if (!nombre) return { error: 'Falta el nombre', foco: '#eq-nombre' };
  if (!pinValido(pin)) return { error: 'El PIN tiene que ser de 4 cifras', foco: '#eq-pin' };
  if ((equipo ?? []).length === 0 && papelNuevo !== 'duena') {
    return { error: 'El primero tiene que ser «Dueña o encargado» (para poder entrar en Ajustes)', foco: '#eq-papel' };
  }
  return null;
}

// The refusal of removing member `id`, or null: one owner always stays while
// anybody stays.
export function rechazoQuitar(equipo, id) {
  const quedan = (equipo ?? []).filter((m) => m?.id !== id);
  if (quedan.length > 0 && !quedan.some((m) => m?.papel === 'duena')) return { error: FALTA_DUENA };
  return null;
}

// "e" and the time in base 36; the next millisecond when two come at once.
export function idNuevo(equipo, ahora = Date.now()) {
  let t = ahora;
  const usados = new Set((equipo ?? []).map((m) => m?.id));
  while (usados.has('e' + t.toString(36))) t++;
  return 'e' + t.toString(36);
}

// ---- the staff card ----------------------------------------------------------

export function tarjetaEquipo() {
  let h = '<section class="tarjeta"><h2>Equipo · cada uno con su PIN</h2>';
  if (hayEquipo()) {
    h += '<div class="mini-lista">';
    for (const m of E.equipo) {
      const nombre = esc(m?.nombre ?? '');
      h += `<div><span class="avatar">${letra(m?.nombre)}</span><div class="ml-texto"><b>${nombre}`
        + `${m?.id === E.turno ? ' <span class="pill pill-bien">en turno</span>' : ''}</b><small>${esc(nombrePapel(m?.papel))}</small></div>`
        + `<button type="button" class="boton mini boton-linea ml-der" data-accion="equipo-borrar" data-id="${esc(m?.id ?? '')}">Quitar a ${nombre}</button></div>`;
    }
    h += '</div>';
  } else {
    h += '<p>Ahora el programa lo usa todo el mundo con la cuenta del parque. Apunta a tu equipo y cada uno entrará con su PIN de 4 cifras: se sabe quién cobra y cada uno ve solo lo suyo.</p>';
  }
  let opciones = '';
  for (const [k, p] of Object.entries(PAPELES)) opciones += `<option value="${k}">${esc(p.nombre)}</option>`;
  h += '<div class="campos-3">'
    + '<label class="campo"><span>Nombre</span><input id="eq-nombre" autocomplete="off" placeholder="Ej.: Lucía"></label>'
    + `<label class="campo"><span>Papel</span><select id="eq-papel">${opciones}</select></label>`
    + '<label class="campo"><span>PIN</span><input id="eq-pin" inputmode="numeric" maxlength="4" autocomplete="off" placeholder="4 cifras"></label></div>'
    + '<button type="button" class="boton boton-acento" data-accion="equipo-nuevo">Añadir al equipo</button>';
  if (hayEquipo()) {
    h += '<button type="button" class="boton boton-linea" data-accion="cambiar-turno">Cambiar de turno</button>'
      + '<p class="nota">El primero que apuntes con papel «Dueña o encargado» es quien entra en Ajustes. Para cambiar de persona, toca tu nombre abajo a la izquierda.</p>';
  }
  return h + '</section>';
}

// ---- adding and removing -------------------------------------------------------

export function equipoNuevo() {
  const nombre = String($('#eq-nombre')?.value ?? '').trim();
  const pin = String($('#eq-pin')?.value ?? '').trim();
  const rol = String($('#eq-papel')?.value ?? '');
  const no = rechazoNuevo(E.equipo, nombre, rol, pin);
  if (no) return no;
  if (!Array.isArray(E.equipo)) E.equipo = [];
  const id = idNuevo(E.equipo);
  E.equipo.push({ id, nombre, papel: rol, pin: huellaPin(pin, id) });
  // The first member is the one setting the program up: already on shift here.
  if (E.equipo.length === 1) {
    E.turno = id;
    escribir(clave(), id);
  }
  pintar();
  pintarParque();
  avisar(nombre + ' ya está en el equipo');
  return undefined;
}

// Removing the member on shift ends the shift on this device: the next person
// types their own PIN instead of the shift passing to someone else unasked.
export function equipoBorrar(id) {
  if (!Array.isArray(E.equipo)) return undefined;
  const i = E.equipo.findIndex((m) => m?.id === id);
  if (i < 0) return undefined;
  const no = rechazoQuitar(E.equipo, id);
  if (no) return no;
  E.equipo.splice(i, 1);
  if (E.turno === id || !hayEquipo()) {
    E.turno = null;
    borrar(clave());
  }
  pintar();
  pintarParque();
  pedirTurno();
  return undefined;
}

// ---- the shift overlay ------------------------------------------------------------

let turnoElegido = null;
let pinEscrito = '';
let pinAviso = '';

// What the overlay holds now, for tests.
export const estadoPin = () => ({ turnoElegido, pinEscrito, pinAviso });

const elegido = () => (hayEquipo() ? E.equipo.find((m) => m?.id === turnoElegido) ?? null : null);

function htmlTurno() {
  let h = '<div class="turno-caja">'
    + `<div class="turno-marca"><img src="assets/ostrel-studio-logo-512.png" alt="" width="40" height="40"><b>${esc(D.parque?.nombre ?? '')}</b></div>`
    + '<h1>¿Quién está en la caja?</h1><div class="turno-equipo">';
  for (const m of E.equipo) {
    h += `<button type="button" data-accion="turno-elegir" data-id="${esc(m?.id ?? '')}" aria-pressed="${m?.id === turnoElegido}">`
      + `<span class="avatar">${letra(m?.nombre)}</span><span>${esc(m?.nombre ?? '')}</span><small>${esc(nombrePapel(m?.papel))}</small></button>`;
  }
  h += '</div>';
  if (elegido()) {
    h += '<div class="pin-puntos">';
    for (let i = 0; i < 4; i++) h += `<i${i < pinEscrito.length ? ' class="lleno"' : ''}></i>`;
    h += '</div><div class="teclado">';
    for (const k of ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', '←']) {
      h += k ? `<button type="button" data-accion="pin" data-k="${k}"${k === '←' ? ' aria-label="Borrar"' : ''}>${k}</button>` : '<span></span>';
    }
    h += '</div>';
  } else {
    h += '<p>Toca tu nombre y escribe tu PIN.</p>';
  }
  return h + `<p class="mal" role="alert">${esc(pinAviso)}</p></div>`;
}

// Shows the overlay while there is staff and nobody on shift here; hides it otherwise.
export function pedirTurno() {
  const el = $('#turno');
  if (!el) return;
  if (!hayEquipo() || turno()) {
    el.hidden = true;
    el.innerHTML = '';
    return;
  }
  el.innerHTML = htmlTurno();
  el.hidden = false;
}

export function elegirTurno(id) {
  turnoElegido = hayEquipo() && E.equipo.some((m) => m?.id === id) ? id : null;
  pinEscrito = '';
  pinAviso = '';
  pedirTurno();
}

function tomarTurno(m) {
  E.turno = m.id;
  escribir(clave(), m.id);
  turnoElegido = null;
  pinEscrito = '';
  pinAviso = '';
  pedirTurno();
  pintarParque();
  const rol = papel();
  if (!puedeVer(rol, ruta())) {
    const lista = typeof rol === 'string' && Object.hasOwn(PAPELES, rol) ? PAPELES[rol].secciones : null;
    location.hash = '#/' + (lista?.[0] ?? 'hoy');
  } else {
    pintar();
  }
  avisar('Turno de ' + m.nombre);
}

// One key of the pad: a digit or "←". Nothing before a member is chosen.
export function teclaPin(k) {
  const m = elegido();
  if (!m) return;
  if (k === '←') pinEscrito = pinEscrito.slice(0, -1);
  else if (/^[0-9]$/.test(k)) { if (pinEscrito.length < 4) pinEscrito += k; } else return;
  pinAviso = '';
  if (pinEscrito.length === 4) {
    if (typeof m.pin === 'string' && m.pin === huellaPin(pinEscrito, m.id)) { tomarTurno(m); return; }
    pinEscrito = '';
    pinAviso = 'PIN incorrecto';
  }
  pedirTurno();
}

// A key while the overlay shows: digits and Backspace reach the pad.
export function teclaTurno(key) {
  if (!elegido()) return;
  if (key === 'Backspace') teclaPin('←');
  else if (/^[0-9]$/.test(String(key))) teclaPin(key);
}

// Ends the shift on this device and asks who comes next.
export function cambiarTurno() {
  if (!hayEquipo()) {
    location.hash = '#/ajustes';
    avisar('Apunta a tu equipo en Ajustes → Equipo');
    return;
  }
  E.turno = null;
  borrar(clave());
  turnoElegido = null;
  pinEscrito = '';
  pinAviso = '';
  pedirTurno();
  pintarParque();
}
