// Staff and shifts: the staff card of the settings, adding and removing
// members, the shift overlay with its PIN pad and ending a shift. Who is on
// shift is per device and per account; the list itself is park data.
import { D, E, usuario } from '../data/estado.js';
import { borrar, claveTurno, escribir, guardar, leer } from '../data/almacen.js';
import { papel, turno } from '../data/turno.js';
import {
  PAPELES, comprobarPin, cuentaAtras, esperaTrasFallos, huellaNueva, pinValido, puedeVer,
} from '../rules/negocio.js';
import { $, esc, avisar, cerrarPanel } from '../frame/util.js';
import { pintar, pintarMenu, ruta } from '../frame/rutas.js';
import { pintarParque } from '../frame/parque.js';
import { cerrarPaleta } from '../frame/paleta.js';
import { cubrir } from '../frame/capas.js';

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

export const NO_HUELLA = 'Este equipo no puede guardar el PIN: abre el programa desde su dirección segura (https)';

// The fingerprint takes a while on purpose: a second press meanwhile adds
// nobody twice.
let anadiendo = false;

export async function equipoNuevo() {
  if (anadiendo) return undefined;
  const nombre = String($('#eq-nombre')?.value ?? '').trim();
  const pin = String($('#eq-pin')?.value ?? '').trim();
  const rol = String($('#eq-papel')?.value ?? '');
  const no = rechazoNuevo(E.equipo, nombre, rol, pin);
  if (no) return no;
  anadiendo = true;
  let huella;
  try {
    huella = await huellaNueva(pin);
  } catch {
    // Web Crypto is missing outside a secure context (a page over plain http).
    return { error: NO_HUELLA };
  } finally {
    anadiendo = false;
  }
  // The list may have changed while the fingerprint was made (a sync).
  const otra = rechazoNuevo(E.equipo, nombre, rol, pin);
  if (otra) return otra;
  if (!Array.isArray(E.equipo)) E.equipo = [];
  const id = idNuevo(E.equipo);
  E.equipo.push({ id, nombre, papel: rol, pin: huella });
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

// ---- wrong PINs ---------------------------------------------------------------------

// Wrong PINs in a row on this device and when the next try may come, kept
// over a reload so that reloading does not start the count again.
export const CLAVE_FALLOS = 'ostrel-brin:pin-fallos';

export function leerFallos(ahora = Date.now()) {
  let x = null;
  try { x = JSON.parse(leer(CLAVE_FALLOS) ?? 'null'); } catch { x = null; }
  const n = Number.isInteger(x?.n) && x.n > 0 ? x.n : 0;
  let hasta = Number.isFinite(x?.hasta) ? x.hasta : 0;
  // A wait never runs longer than its count gives, even when the clock
  // went back or the stored figure was changed.
  hasta = Math.min(hasta, ahora + esperaTrasFallos(n));
  return { n, hasta };
}

function anotarFallo(ahora = Date.now()) {
  const n = leerFallos(ahora).n + 1;
  const f = { n, hasta: ahora + esperaTrasFallos(n) };
  escribir(CLAVE_FALLOS, JSON.stringify(f));
  return f;
}

// Milliseconds before the pad takes another try.
export const esperaPin = (ahora = Date.now()) => Math.max(0, leerFallos(ahora).hasta - ahora);

// ---- the shift overlay ------------------------------------------------------------

let turnoElegido = null;
let pinEscrito = '';
let pinAviso = '';
// A typed PIN being checked: the pad takes nothing meanwhile.
let comprobando = false;
let cuenta = null;

// What the overlay holds now, for tests.
export const estadoPin = () => ({ turnoElegido, pinEscrito, pinAviso });

const elegido = () => (hayEquipo() ? E.equipo.find((m) => m?.id === turnoElegido) ?? null : null);

const textoEspera = (ms) => `Demasiados intentos. Vuelve a probar en ${cuentaAtras(ms)}`;

function htmlTurno() {
  const espera = esperaPin();
  let h = '<div class="turno-caja">'
    + `<div class="turno-marca"><img src="assets/ostrel-studio-logo-512.png" alt="" width="40" height="40"><b>${esc(D.parque?.nombre ?? '')}</b></div>`
    + '<h1>¿Quién está en la caja?</h1><div class="turno-equipo">';
  for (const m of E.equipo) {
    h += `<button type="button" data-accion="turno-elegir" data-id="${esc(m?.id ?? '')}" aria-pressed="${m?.id === turnoElegido}">`
      + `<span class="avatar">${letra(m?.nombre)}</span><span>${esc(m?.nombre ?? '')}</span><small>${esc(nombrePapel(m?.papel))}</small></button>`;
  }
  h += '</div>';
  if (elegido()) {
    const no = espera > 0 || comprobando ? ' disabled' : '';
    h += '<div class="pin-puntos">';
    for (let i = 0; i < 4; i++) h += `<i${i < pinEscrito.length ? ' class="lleno"' : ''}></i>`;
    h += '</div><div class="teclado">';
    for (const k of ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', '←']) {
      h += k ? `<button type="button" data-accion="pin" data-k="${k}"${k === '←' ? ' aria-label="Borrar"' : ''}${no}>${k}</button>` : '<span></span>';
    }
    h += '</div>';
  } else {
    h += '<p>Toca tu nombre y escribe tu PIN.</p>';
  }
  const aviso = espera > 0 ? textoEspera(espera) : pinAviso;
  return h + `<p class="mal" role="alert" id="pin-aviso">${esc(aviso)}</p></div>`;
}

// The countdown changes only its own line, once a second, and draws the pad
// again when the wait is over.
function seguirCuenta() {
  clearInterval(cuenta);
  cuenta = null;
  if (esperaPin() <= 0 || ($('#turno')?.hidden ?? true)) return;
  cuenta = setInterval(() => {
    const ms = esperaPin();
    if (ms > 0 && !($('#turno')?.hidden ?? true)) {
      const a = $('#pin-aviso');
      if (a) a.textContent = textoEspera(ms);
      return;
    }
    clearInterval(cuenta);
    cuenta = null;
    pedirTurno();
  }, 1000);
  cuenta.unref?.();
}

// Shows the overlay while there is staff and nobody on shift here; hides it otherwise.
export function pedirTurno() {
  const el = $('#turno');
  if (!el) return;
  if (!hayEquipo() || turno()) {
    el.hidden = true;
    el.innerHTML = '';
    cubrir();
    seguirCuenta();
    return;
  }
  // Nothing opened for the last person stays open for the next one.
  if (el.hidden) { cerrarPanel(); cerrarPaleta(); }
  el.innerHTML = htmlTurno();
  el.hidden = false;
  cubrir();
  if (cuenta == null) seguirCuenta();
}

export function elegirTurno(id) {
  if (comprobando) return;
  turnoElegido = hayEquipo() && E.equipo.some((m) => m?.id === id) ? id : null;
  pinEscrito = '';
  pinAviso = '';
  pedirTurno();
}

function tomarTurno(m) {
  E.turno = m.id;
  escribir(clave(), m.id);
  borrar(CLAVE_FALLOS);
  turnoElegido = null;
  pinEscrito = '';
  pinAviso = '';
  pedirTurno();
  pintarParque();
  const rol = papel();
  if (!puedeVer(rol, ruta())) {
    const lista = typeof rol === 'string' && Object.hasOwn(PAPELES, rol) ? PAPELES[rol].secciones : null;
    pintarMenu();
    location.hash = '#/' + (lista?.[0] ?? 'hoy');
  } else {
    pintar();
  }
  avisar('Turno de ' + m.nombre);
}

// An accepted PIN whose stored fingerprint is of an older form is written
// again in today's, on the member as the list holds it now.
async function mejorarHuella(id, pin) {
  let huella;
  try { huella = await huellaNueva(pin); } catch { return; } // no Web Crypto here: the old one stays

  const m = hayEquipo() ? E.equipo.find((x) => x?.id === id) : null;
  if (!m) return;
  m.pin = huella;
  guardar();
}

async function probarPin(m, digitos) {
  let r;
  try {
    r = await comprobarPin(digitos, m.id, m.pin);
  } catch {
    // No Web Crypto here: nobody is let in, and it is no wrong try either.
    r = null;
  } finally {
    comprobando = false;
  }
  if (!r) {
    pinEscrito = '';
    pinAviso = 'No se ha podido comprobar el PIN en este equipo';
    pedirTurno();
    return;
  }
  // The member chosen may have changed or gone while it was checked.
  if (elegido() !== m) { pedirTurno(); return; }
  if (r.ok) {
    tomarTurno(m);
    if (r.mejorar) await mejorarHuella(m.id, digitos);
    return;
  }
  anotarFallo();
  pinEscrito = '';
  pinAviso = 'PIN incorrecto';
  pedirTurno();
  seguirCuenta();
}

// One key of the pad: a digit or "←". Nothing before a member is chosen,
// while a PIN is being checked, or while the wait after wrong PINs runs.
// Gives a promise when four digits are being checked.
export function teclaPin(k) {
  const m = elegido();
  if (!m || comprobando) return undefined;
  if (esperaPin() > 0) { pedirTurno(); return undefined; }
  if (k === '←') pinEscrito = pinEscrito.slice(0, -1);
  else if (/^[0-9]$/.test(k)) { if (pinEscrito.length < 4) pinEscrito += k; } else return undefined;
  pinAviso = '';
  if (pinEscrito.length === 4) {
    const digitos = pinEscrito;
    comprobando = true;
    pedirTurno();
    return probarPin(m, digitos);
  }
  pedirTurno();
  return undefined;
}

// A key while the overlay shows: digits and Backspace reach the pad.
export function teclaTurno(key) {
  if (!elegido()) return undefined;
  if (key === 'Backspace') return teclaPin('←');
  if (/^[0-9]$/.test(String(key))) return teclaPin(key);
  return undefined;
}

// Ends the shift on this device and asks who comes next. The menu is drawn
// for nobody on shift at once, so the last role's menu does not stay behind
// the overlay.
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
  pintarMenu();
}
