// Staff and shifts: the staff card of the settings, adding and removing
// members, the shift overlay with its PIN pad and ending a shift. Who is on
// shift is per device and per account; the list itself is park data.
import { D, E, usuario } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { borrar, claveTurno, escribir, leer } from '../data/local.js';
import { papel, turno } from '../data/turno.js';
import {
  PAPELES, acotarFallosPin, comprobarPin, conFalloPin, cuentaAtras, esperaDe, fallosPin, huellaNueva,
  pinValido, puedeVer, textoFallosPin,
} from '../rules/negocio.js';
import { $, esc, avisar, cerrarPanel } from '../frame/util.js';
import { pintar, pintarMenu, seccionDibujada } from '../frame/rutas.js';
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
  // The action was saved when it began to wait: what it adds now saves itself.
  guardar();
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

// Wrong PINs in a row on this device, per member, and when each member's next
// try may come; kept over a reload so that reloading does not start a count
// again.
export const CLAVE_FALLOS = 'ostrel-brin:pin-fallos';

function guardarFallos(fallos) {
  const t = textoFallosPin(fallos);
  if (t == null) borrar(CLAVE_FALLOS);
  else escribir(CLAVE_FALLOS, t);
}

// The counts now. A wait that ends later than its count gives (the clock
// was set back, or the stored figure changed) is stored capped, so it counts
// down from there.
export function leerFallos(ahora = Date.now()) {
  const { fallos, movido } = acotarFallosPin(fallosPin(leer(CLAVE_FALLOS)), ahora);
  if (movido) guardarFallos(fallos);
  return fallos;
}

const anotarFallo = (id, ahora = Date.now()) => guardarFallos(conFalloPin(leerFallos(ahora), id, ahora));

function olvidarFallos(id) {
  const fallos = leerFallos();
  if (fallos.delete(id)) guardarFallos(fallos);
}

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

// Milliseconds before the chosen member's next try; nothing while nobody is chosen.
export const esperaPin = (ahora = Date.now()) => (turnoElegido == null ? 0 : esperaDe(leerFallos(ahora), turnoElegido, ahora));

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

// Shows the overlay while there is staff and nobody on shift here; hides it
// otherwise, never over a screen the role on shift may not see.
export function pedirTurno() {
  const el = $('#turno');
  if (!el) return;
  if (!hayEquipo() || turno()) {
    const dibujada = seccionDibujada();
    if (dibujada && !puedeVer(papel(), dibujada)) pintar();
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

// The new role's own screen and menu are drawn before the overlay goes, at
// once and without the change of section's transition: the last person's
// screen never takes a key from the next one. A section the role may not see
// gives way to the role's first (`pintar` puts it in the address).
function empezarTurno() {
  const antes = seccionDibujada();
  pintar();
  if (seccionDibujada() !== antes) {
    const v = $('#vista');
    if (v) v.scrollTop = 0;
  }
  pintarParque();
  pedirTurno();
}

function tomarTurno(m) {
  E.turno = m.id;
  escribir(clave(), m.id);
  olvidarFallos(m.id);
  turnoElegido = null;
  pinEscrito = '';
  pinAviso = '';
  empezarTurno();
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
  // A wrong PIN counts even when the choice changed meanwhile (another tab
  // began a shift): nothing makes a try free.
  if (!r.ok) anotarFallo(m.id);
  // The member chosen may have changed or gone while it was checked.
  if (elegido() !== m) { pedirTurno(); return; }
  if (r.ok) {
    tomarTurno(m);
    if (r.mejorar) await mejorarHuella(m.id, digitos);
    return;
  }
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

// The shift is the device's: when another tab of it ends or begins one,
// this tab follows at once (the browser tells through the storage event).
// A count of wrong PINs written there is shown on this pad too.
export function alGuardarOtraPestana(e) {
  const k = e?.key;
  if (k === CLAVE_FALLOS) {
    if (!($('#turno')?.hidden ?? true)) pedirTurno();
    return;
  }
  // A null key: the whole storage was emptied.
  if (k != null && k !== clave()) return;
  const guardado = leer(clave()) || null;
  if (guardado === (E.turno ?? null)) return;
  E.turno = guardado;
  turnoElegido = null;
  pinEscrito = '';
  pinAviso = '';
  if (!hayEquipo()) return;
  if (turno()) {
    empezarTurno();
  } else {
    pedirTurno();
    pintarParque();
    pintarMenu();
  }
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
