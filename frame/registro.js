// What the areas plug into the frame. This module imports nothing, so an
// area can register while the frame is still loading and no import circle
// forms: frame/app.js imports the frame first and the areas after it, and each
// area's pantallas.js registers here when it is evaluated.
//
// Every table is looked up by outside text (markup, the address) and is a Map
// or a list, never a plain object. A name registered twice is refused at load:
// a silent overwrite would leave a button running another screen's code.

// Section id → view: () => markup, or its parts (frame/partes.js) for a view
// that draws itself again in place.
export const VISTAS = new Map();
// Action name → handler(datos, elemento); returns nothing, a promise, or a
// refusal `{ error, foco? }` that the dispatcher shows.
export const ACCIONES = new Map();
// Action name → the sections whose screens offer it. The dispatcher runs an
// action only for a role that may see one of them; an action without sections
// (the frame's own, help, the overlays) runs for everybody.
export const SECCIONES_ACCION = new Map();
// Rules for typing and changes in the areas' own fields: [si(el), haz(el, e),
// secciones]. The first rule whose test holds takes the event, and, as an
// action, only for a role that may see one of its sections (none: everybody).
export const AL_ESCRIBIR = [];
export const AL_CAMBIAR = [];
// Route → key handler(e, enCampo) → true when it took the key.
export const TECLAS = new Map();
// Palette entries: [orden, () => candidates, seccion]; lower orden lists
// first. The entries of a provider with a section are offered, and run, only
// to a role that may see it.
export const PALETA = [];
// Section id → () => the number on its menu badge.
export const CHAPAS = new Map();
// One-second passes over the drawn page: () => true when a stay changed state.
export const RELOJ = [];
// Hooks: single functions that one part calls and a later one hangs on (the
// barcode reader's wristband, login, shift, import drop …). The program has
// one word for the idea: the store's and the cloud start's hook tables are
// `ganchos` too.
export const GANCHOS = new Map();

function unico(mapa, clave, valor, que) {
  if (mapa.has(clave)) throw new Error(`${que} «${clave}» ya registrado`);
  mapa.set(clave, valor);
}

function funcion(f, que) {
  if (typeof f !== 'function') throw new Error(`${que}: no es una función`);
  return f;
}

const lista = (x) => (x == null ? [] : [x].flat().map(String));

// One call per area with whatever it brings:
// { seccion: id or [ids], secciones: { nombre: [ids] },
//   vistas: { id: fn }, acciones: { nombre: fn }, alEscribir: [[si, haz, secciones?]],
//   alCambiar: [[si, haz, secciones?]], teclas: { ruta: fn }, paleta: [[orden, fn, seccion]],
//   chapas: { id: fn }, reloj: [fn], ganchos: { nombre: fn } }
// `seccion` names the sections whose screens offer the call's actions and
// fields; `secciones` gives an action that more screens offer its own list,
// and a rule's third item its own.
const TABLAS = new Set(['seccion', 'secciones', 'vistas', 'acciones', 'alEscribir', 'alCambiar', 'teclas', 'paleta', 'chapas', 'reloj', 'ganchos']);
export function registrar(area) {
  // A table under another name would be dropped without a word.
  for (const k of Object.keys(area)) if (!TABLAS.has(k)) throw new Error(`El registro no tiene «${k}»`);
  const comun = lista(area.seccion);
  const propias = area.secciones ?? {};
  for (const [n, f] of Object.entries(area.acciones ?? {})) {
    unico(ACCIONES, n, funcion(f, 'acción ' + n), 'La acción');
    const s = Object.hasOwn(propias, n) ? lista(propias[n]) : comun;
    if (s.length) SECCIONES_ACCION.set(n, s);
  }
  for (const [id, f] of Object.entries(area.vistas ?? {})) unico(VISTAS, id, funcion(f, 'vista ' + id), 'La vista');
  const regla = ([si, haz, secciones]) => [funcion(si, 'campo'), funcion(haz, 'campo'), secciones == null ? comun : lista(secciones)];
  for (const r of area.alEscribir ?? []) AL_ESCRIBIR.push(regla(r));
  for (const r of area.alCambiar ?? []) AL_CAMBIAR.push(regla(r));
  for (const [r, f] of Object.entries(area.teclas ?? {})) unico(TECLAS, r, funcion(f, 'teclas ' + r), 'Las teclas de');
  for (const [orden, f, seccion] of area.paleta ?? []) {
    PALETA.push([orden, funcion(f, 'paleta'), seccion == null ? null : String(seccion)]);
    PALETA.sort((a, b) => a[0] - b[0]);
  }
  for (const [id, f] of Object.entries(area.chapas ?? {})) unico(CHAPAS, id, funcion(f, 'chapa ' + id), 'La chapa de');
  for (const f of area.reloj ?? []) RELOJ.push(funcion(f, 'reloj'));
  for (const [n, f] of Object.entries(area.ganchos ?? {})) unico(GANCHOS, n, funcion(f, 'gancho ' + n), 'El gancho');
}

// A registered hook, or nothing while no area offers it.
export const gancho = (nombre) => GANCHOS.get(nombre);

// The page's error reporting: errors of the page and of the staff's actions
// go here; the cloud's error reports connect it.
export const errores = { informar: null };
