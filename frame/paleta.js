// The command palette (Ctrl+K): the sections, and what the areas offer
// (frequent actions, children inside, families, parties).
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, esc, sinAcentos } from './util.js';
import { PALETA } from './registro.js';
import { SECCIONES } from './secciones.js';
import { pintar } from './rutas.js';

export let palSel = 0;
export let palItems = [];

const MAX = 30;

export const paletaAbierta = () => !($('#paleta')?.hidden ?? true);

// Goes to a section and, when asked, does something there once it is drawn.
// Already there, the address does not change and nothing would redraw what
// the entry changed (the parties' chosen day): draw it here.
export function ir(ruta, despues, ms) {
  if (location.hash === '#/' + ruta) pintar();
  else location.hash = '#/' + ruta;
  if (despues) setTimeout(despues, ms);
}

// Sections sit between the areas' actions (orden below 10) and their records.
const SECCIONES_ORDEN = 10;

// Only what the role on shift may see is offered: its sections, and the
// entries of the areas whose section it sees (a party's panel is no way into
// the parties for the kitchen). Each candidate keeps its section, checked
// again when it runs.
export function candidatos() {
  const c = [];
  const rol = papel();
  let secciones = false;
  const ponerSecciones = () => {
    secciones = true;
    for (const s of SECCIONES) {
      if (!puedeVer(rol, s.id)) continue;
      c.push({ titulo: s.nombre, sub: 'Ir a la sección · ' + s.tecla, tipo: 'Sección', seccion: s.id, hacer: () => ir(s.id) });
    }
  };
  for (const [orden, f, seccion] of PALETA) {
    if (!secciones && orden >= SECCIONES_ORDEN) ponerSecciones();
    if (seccion != null && !puedeVer(rol, seccion)) continue;
    for (const x of f()) c.push(seccion != null ? { ...x, seccion } : x);
  }
  if (!secciones) ponerSecciones();
  return c;
}

// While the palette is open the candidates and their search keys are kept:
// nothing that they show can change between two keystrokes.
let abiertos = null;

const claveDe = (x) => (x.k ??= sinAcentos([x.titulo, x.sub, x.clave ?? ''].join(' ')));

export function buscarPaleta(texto, todos = candidatos()) {
  const q = sinAcentos(String(texto ?? '').trim());
  if (!q) return todos.slice(0, 11);
  return todos.filter((x) => claveDe(x).includes(q));
}

export function pintarPaleta() {
  palItems = buscarPaleta($('#paleta-q')?.value, abiertos ?? candidatos());
  const vistos = Math.min(palItems.length, MAX);
  palSel = vistos ? Math.min(palSel, vistos - 1) : 0;
  const lista = $('#paleta-res');
  if (!lista) return;
  if (!vistos) {
    lista.innerHTML = '<div class="pal-nada"><b>Nada con ese nombre</b><small>Prueba con el teléfono o el número de pulsera</small></div>';
    return;
  }
  let h = '';
  for (let i = 0; i < vistos; i++) {
    const x = palItems[i];
    h += `<div class="pal-item" role="option" data-i="${i}"${i === palSel ? ' aria-selected="true"' : ''}>`
      + `<div class="pal-txt"><b>${esc(x.titulo)}</b><small>${esc(x.sub)}</small></div><span class="pal-tipo">${esc(x.tipo)}</span></div>`;
  }
  lista.innerHTML = h;
}

export function abrirPaleta() {
  const p = $('#paleta');
  if (!p) return;
  p.hidden = false;
  abiertos = candidatos();
  const q = $('#paleta-q');
  q.value = '';
  pintarPaleta();
  q.focus();
}

export function cerrarPaleta() {
  const p = $('#paleta');
  if (p) p.hidden = true;
  abiertos = null;
}

// ↓ / ↑ within the results shown, wrapping round.
export function moverPaleta(d) {
  const vistos = Math.min(palItems.length, MAX);
  if (!vistos) return;
  palSel = (palSel + d + vistos) % vistos;
  pintarPaleta();
  $('#paleta-res [aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
}

export const NO_PAPEL = 'Con tu papel no se puede entrar ahí';

export function ejecutarPaleta(i = palSel) {
  const x = palItems[i];
  if (!x || i >= MAX) return undefined;
  cerrarPaleta();
  // The shift may have changed since the list was made.
  if (x.seccion != null && !puedeVer(papel(), x.seccion)) return { error: NO_PAPEL };
  x.hacer();
  return undefined;
}

// Typing goes back to the first result.
export function escribirPaleta() {
  palSel = 0;
  pintarPaleta();
}
