// Sections, the route in the address fragment, the drawing loop and the side menu.
import { D, E } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { papel } from '../data/turno.js';
import { PAPELES, puedeVer } from '../rules/negocio.js';
import * as recepcion from '../reception/pantallas.js';
import * as fiestas from '../parties/pantallas.js';
import * as cafe from '../cafe/pantallas.js';
import * as caja from '../till/pantallas.js';
import { $, I, cerrarPanel, esc } from './util.js';
import { tic } from './reloj.js';
import { estadoPulsera, tarifaHoy } from '../reception/estancias.js';

export const SECCIONES = [
  { id: 'hoy', nombre: 'Hoy', icono: 'hoy', tecla: 'F1', vista: 'vHoy' },
  { id: 'mostrador', nombre: 'Mostrador', icono: 'lector', tecla: 'F10', vista: 'vMostrador' },
  { id: 'entradas', nombre: 'Entradas', icono: 'entradas', tecla: 'F2', vista: 'vEntradas' },
  { id: 'fiestas', nombre: 'Fiestas', icono: 'fiestas', tecla: 'F3', vista: 'vFiestas' },
  { id: 'cafeteria', nombre: 'Cafetería', icono: 'cafe', tecla: 'F4', vista: 'vCafeteria' },
  { id: 'cocina', nombre: 'Cocina', icono: 'cocina', tecla: 'F9', vista: 'vCocina' },
  { id: 'familias', nombre: 'Familias', icono: 'familias', tecla: 'F5', vista: 'vFamilias' },
  { id: 'caja', nombre: 'Caja', icono: 'caja', tecla: 'F6', vista: 'vCaja' },
  { id: 'web', nombre: 'Tu web', icono: 'web', tecla: 'F7', vista: 'vWeb' },
  { id: 'ajustes', nombre: 'Ajustes', icono: 'ajustes', tecla: 'F8', vista: 'vAjustes' },
];

// The areas whose screens plug into the frame; a later area is added here.
export const AREAS = [recepcion, fiestas, cafe, caja];

// A function that some area exports under that name, or null while no screen has it.
export function deArea(nombre) {
  for (const a of AREAS) {
    const f = Object.hasOwn(a, nombre) ? a[nombre] : undefined;
    if (typeof f === 'function') return f;
  }
  return null;
}

// Route → view. A section whose screen is not built yet shows only its header.
// Looked up at drawing time, so a screen module evaluated later is still found.
export const VISTAS = new Map(SECCIONES.map((s) => [s.id, () => {
  const v = deArea(s.vista);
  return v ? v() : cabeza(esc(s.nombre), '');
}]));

export function ruta() {
  const f = location.hash.replace('#/', '');
  // A bare "#" is the start section too (browsers report it as "").
  if (f === '' || f === '#') return E.ajustes?.inicioMostrador ? 'mostrador' : 'hoy';
  return f.split('/')[0];
}

// The section actually drawn for a route, after the role's check.
export function rutaVisible(r = ruta()) {
  if (!VISTAS.has(r)) r = 'hoy';
  const p = papel();
  if (!puedeVer(p, r)) {
    const lista = p && Object.hasOwn(PAPELES, p) ? PAPELES[p].secciones : null;
    r = lista?.[0] ?? 'hoy';
  }
  return r;
}

export function pintar(animar = false) {
  const vista = $('#vista');
  if (!vista) return;
  const r = rutaVisible();
  vista.classList.toggle('quieto', !animar);
  vista.innerHTML = VISTAS.get(r)();
  pintarMenu();
  tic();
  guardar();
}

// pintar() keeping the focused field (by its identifier) and its caret.
export function repintar() {
  const a = document.activeElement;
  const id = a && a !== document.body ? a.id : '';
  let caret = null;
  try { caret = a?.selectionStart ?? null; } catch { caret = null; }
  pintar();
  if (!id) return;
  const b = document.getElementById(id);
  if (!b) return;
  b.focus();
  if (caret !== null) {
    try { b.setSelectionRange(caret, caret); } catch { /* not a text field */ }
  }
}

const reducido = () => matchMedia('(prefers-reduced-motion: reduce)').matches;

export function navegar() {
  cerrarPanel();
  let hecho = false;
  const dibujar = () => {
    if (hecho) return;
    hecho = true;
    pintar(true);
  };
  if (typeof document.startViewTransition === 'function' && !reducido() && !document.hidden
    && !document.documentElement.classList.contains('captura')) {
    try {
      document.startViewTransition(dibujar).finished.catch(() => {});
    } catch {
      dibujar();
    }
    setTimeout(dibujar, 350);
  } else {
    dibujar();
  }
  const v = $('#vista');
  if (v) v.scrollTop = 0;
}

// Badge counts; a screen that is not built yet counts nothing.
function cuentas() {
  const t = tarifaHoy();
  let fuera = 0;
  for (const p of E.dentro ?? []) if (estadoPulsera(p, t) !== 'bien') fuera++;
  const nuevas = (E.comandas ?? []).filter((c) => c.estado === 'nueva').length;
  const web = deArea('nuevasWeb')?.() ?? 0;
  const bajos = deArea('bajoMinimo')?.()?.length ?? 0;
  return { entradas: fuera, fiestas: web, cocina: nuevas, cafeteria: bajos };
}

export function pintarMenu() {
  const menu = $('#menu');
  if (!menu) return;
  const c = cuentas();
  const actual = ruta();
  const p = papel();
  let h = '';
  for (const s of SECCIONES) {
    if (!puedeVer(p, s.id)) continue;
    const n = c[s.id] ?? 0;
    const chapa = n > 0 ? `<span class="chapa${s.id === 'cafeteria' ? ' aviso' : ''}">${n}</span>` : '';
    h += `<a href="#/${s.id}" class="menu-item"${actual === s.id ? ' aria-current="page"' : ''}>${I[s.icono]}<span class="menu-nombre">${s.nombre}</span>${chapa}<kbd>${s.tecla}</kbd></a>`;
  }
  menu.innerHTML = h;
}

// Header of every view; title and subtitle come already escaped.
export function cabeza(titulo, sub, derecha = '') {
  return `<header class="cabeza"><div class="cabeza-tit"><h1>${titulo}</h1>${sub ? `<p>${sub}</p>` : ''}</div>`
    + `<div class="cabeza-der">${derecha}<button type="button" class="buscar" data-accion="paleta">${I.buscar}<span>Buscar niño, familia o pulsera</span><kbd>Ctrl K</kbd></button></div></header>`;
}
