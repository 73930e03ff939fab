// Cloud mode on the page: the backend client, the account state that chooses
// the mode, the cloud start with its placeholders, seeding a just-created
// park once, and the redraws that the sync asks for.
import { D, E, clon, estadoInicial, modo, ponerModo, ponerUsuario, usuario, reemplazar, ponerCatalogo, CATALOGO_NUEVO } from '../data/estado.js';
import { EJEMPLO } from '../data/datos.js';
import { ponerConjunto, cobroSegunModo, ganchos, guardar, iniciarEjemplo } from '../data/almacen.js';
import { MODO, TICKET, borrar, leer } from '../data/local.js';
import { $, alCerrarPanel, sinAcentos } from '../frame/util.js';
import { repintar } from '../frame/rutas.js';
import * as nube from './nube.js';
import { crearCliente } from './backend.js';
import { LOCAL, origenServido } from '../rules/instalacion.js';
import { cacheAdelantada, cacheIndexada, cacheMemoria } from './cache.js';
import { crearCols } from './tablanube.js';
import { ponerEstadoNube } from './insignia.js';
import { anotarError } from './errores.js';
import { gancho } from '../frame/registro.js';

// ---- the client --------------------------------------------------------------

const EMU = 'ostrel-brin:emu';

function leerEmulador() {
  try {
    if (new URLSearchParams(location.search).has('emu')) sessionStorage.setItem(EMU, '1');
    return sessionStorage.getItem(EMU) === '1';
  } catch {
    return false;
  }
}

// The indexed database opens asynchronously; every call waits for it, and
// memory stands in where it is refused. The page's first script has usually
// opened it already.
function cacheDelNavegador() {
  const lista = (cacheAdelantada() ?? cacheIndexada()).then((c) => c ?? cacheMemoria(), () => cacheMemoria());
  const usar = (nombre) => async (...a) => (await lista)[nombre](...a);
  return Object.fromEntries(['sesion', 'ponerSesion', 'precargar', 'abrir', 'guardar', 'encolar', 'cola', 'quitarCola'].map((n) => [n, usar(n)]));
}

export function prepararCliente() {
  const emulador = leerEmulador();
  // `emu`: the backend on this machine; else the one that served the page,
  // or the installation's inside the desktop program.
  const base = emulador ? LOCAL : origenServido(location);
  nube.ponerCliente(crearCliente({
    base,
    cache: cacheDelNavegador(),
    emulador,
    alRechazo: (op, motivo) => anotarError('La nube no ha aceptado un documento', 'nube', `${op.col}/${op.id} ${motivo}`),
    alCerrado: (op) => gancho('cobroRepetido')?.(op),
  }));
  nube.avisos.fallo = anotarError;
}

// ---- redraws -----------------------------------------------------------------

// A remote change redraws the view, except while the staff are in the middle
// of something a redraw would lose: an open side panel, or a field that the
// redraw cannot give the focus back to. Then it waits for them to finish. The
// save after it uploads the records this device made before the park's first
// answer, which the report kept (nube.js), as the save after an action would.
let aplazado = false;
function enUso() {
  if ($('#panel')?.classList.contains('abierto')) return true;
  const a = document.activeElement;
  const campo = a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement;
  return campo && !a.id && !!a.closest('#vista');
}
export function redibujar() {
  if (modo !== 'nube') return;
  if (enUso()) { aplazado = true; return; }
  aplazado = false;
  repintar();
  guardar();
}
function siAplazado() {
  if (!aplazado) return;
  setTimeout(() => { if (aplazado && !enUso()) redibujar(); }, 0);
}
alCerrarPanel.push(siAplazado);
document.addEventListener('focusout', siAplazado);

// ---- cloud start -------------------------------------------------------------

// The pending seeding of a just-created account.
let sembrar = null;
export const ponerSembrar = (s) => { sembrar = s; };

const PARQUE_RELLENO = (u) => ({ nombre: 'Tu parque', ciudad: '', aforo: 50, slug: '', persona: u?.displayName ?? '', ejemplo: false });

export const slugDe = (nombre) => sinAcentos(nombre).replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');

// Hooks: how the frame draws the park (set by the start-up).
const ganchosInicio = { pintarParque: () => {} };
export const ponerPintarParque = (f) => { ganchosInicio.pintarParque = f; };

// One report comes per collection, several in the same task (the cache
// opening, the backend's first answer): the page is drawn once after them,
// and not at all when none of them changed the state.
let dibujo = null;
function alCambiar({ remoto, cambio = true }) {
  if (sembrar && nube.todoCargado()) sembrarParque();
  if (!dibujo) {
    dibujo = { remoto: false };
    queueMicrotask(() => {
      const { remoto: alguno } = dibujo;
      dibujo = null;
      ganchosInicio.pintarParque();
      if (alguno && modo === 'nube') redibujar();
    });
  }
  if (remoto && cambio) dibujo.remoto = true;
}

export function iniciarNube(u) {
  ponerUsuario(u);
  ponerModo('nube');
  // A window that could not keep the demo day (another one writes it) charges in the cloud.
  cobroSegunModo();
  borrar(MODO);
  const demo = clon(EJEMPLO);
  // Without lists: every list of the park starts empty until the cloud's.
  ponerConjunto({
    tarifas: demo.tarifas,
    catalogo: clon(CATALOGO_NUEVO),
    productos: demo.productos.map((p) => ({ ...p, stock: null, minimo: 0 })),
    parque: PARQUE_RELLENO(u),
  });
  // Another park's supplier orders, imports and web settings (the demo's, or
  // those of the account signed out in this page) never travel into this one.
  const limpio = estadoInicial();
  E.pedidos = limpio.pedidos;
  E.importaciones = limpio.importaciones;
  E.web = limpio.web;
  E.cobros = null;
  let ticket = [];
  try {
    const t = JSON.parse(leer(TICKET) ?? '[]');
    if (Array.isArray(t)) ticket = t;
  } catch { /* a ticket that does not parse is an empty one */ }
  E.ticket = ticket;
  nube.escuchar(u.uid, crearCols(), alCambiar, ponerEstadoNube);
  // Drawn with the reports of the same pass, once.
  nube.escucharCobros(u.uid, (c) => {
    E.cobros = c;
    alCambiar({ remoto: true });
  });
  ganchos.entrarApp();
}

export function sembrarParque() {
  const s = sembrar;
  sembrar = null;
  if (!s) return;
  Object.assign(D.parque, {
    nombre: s.parque, ciudad: s.ciudad, aforo: s.aforo, persona: s.persona, ejemplo: s.ejemplo, slug: slugDe(s.parque),
  });
  const copia = clon(EJEMPLO);
  reemplazar(D.productos, s.ejemplo ? copia.productos : copia.productos.map((p) => ({ ...p, stock: null, minimo: 0 })));
  if (s.ejemplo) {
    E.dentro = copia.dentro;
    E.fiestas = copia.fiestas;
    reemplazar(D.familias, copia.familias);
    ponerCatalogo({ ...copia.catalogo, mesas: 8 });
  }
  nube.subir();
  redibujar();
}

// Signs out: the sync stops, the mode and the account are forgotten.
export async function cerrarSesion(mostrarEntrada) {
  nube.dejar();
  ponerModo(null);
  ponerUsuario(null);
  try { await nube.salir(); } catch { /* signed out on this device anyway */ }
  mostrarEntrada('entrar');
}

// The account state chooses the mode (the start-up calls this once).
export function seguirCuenta({ soporte, mostrarEntrada }) {
  nube.alCambiarUsuario((u) => {
    if (u) {
      if (u.uid !== usuario?.uid || modo !== 'nube') iniciarNube(u);
      return;
    }
    if (modo === 'nube') {
      nube.dejar();
      ponerModo(null);
      ponerUsuario(null);
      mostrarEntrada('entrar');
      return;
    }
    if (!modo) {
      if (leer(MODO) === 'ejemplo') iniciarEjemplo();
      else mostrarEntrada(soporte ? 'soporte' : 'entrar');
    }
  }).catch((e) => console.warn('nube: cuenta', e));
}


