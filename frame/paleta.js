// The command palette (Ctrl+K): children inside, families, parties, sections
// and three frequent actions.
import { D, E } from '../data/estado.js';
import { $, esc, hhmm, sala, sinAcentos } from './util.js';
import { SECCIONES, deArea } from './rutas.js';

export let palSel = 0;
export let palItems = [];

const MAX = 30;

export const paletaAbierta = () => !($('#paleta')?.hidden ?? true);

function ir(ruta, despues, ms) {
  location.hash = '#/' + ruta;
  if (despues) setTimeout(despues, ms);
}

function llamar(nombre, ...args) {
  const f = deArea(nombre);
  if (f) f(...args);
}

export function candidatos() {
  const c = [
    { titulo: 'Nueva entrada', sub: 'Acción · N', tipo: 'Acción', hacer: () => ir('entradas', () => $('#q-fam')?.focus(), 400) },
    { titulo: 'Nueva fiesta', sub: 'Acción', tipo: 'Acción', hacer: () => ir('fiestas', () => llamar('abrirNuevaFiesta'), 400) },
    { titulo: 'Cerrar caja', sub: 'Acción', tipo: 'Acción', hacer: () => ir('caja', () => $('#contado')?.focus(), 400) },
  ];
  for (const s of SECCIONES) {
    c.push({ titulo: s.nombre, sub: 'Ir a la sección · ' + s.tecla, tipo: 'Sección', hacer: () => ir(s.id) });
  }
  for (const p of E.dentro ?? []) {
    const n = p.pulsera;
    c.push({
      titulo: `${p.nino} · pulsera #${n}`,
      sub: `Dentro desde las ${hhmm(p.entrada)} · cobrar salida`,
      tipo: 'Niño dentro',
      clave: `${n} #${n} OB${n}`,
      hacer: () => ir('entradas', () => llamar('abrirSalida', n), 380),
    });
  }
  for (const f of D.familias ?? []) {
    c.push({
      titulo: f.tutor,
      sub: `${f.tel ?? ''} · ${(f.ninos ?? []).map((x) => x.n).join(', ')}`,
      tipo: 'Familia',
      clave: String(f.tel ?? '').replace(/\s/g, ''),
      hacer: () => ir('familias', () => llamar('abrirFamilia', f.id), 380),
    });
  }
  for (const fi of E.fiestas ?? []) {
    c.push({
      titulo: 'Fiesta de ' + fi.cumple,
      sub: `${fi.dia} · ${fi.inicio} · ${sala(fi.sala).nombre}`,
      tipo: 'Fiesta',
      hacer: () => { E.diaFiestas = fi.dia; ir('fiestas', () => llamar('abrirFiesta', fi.id), 380); },
    });
  }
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

export function ejecutarPaleta(i = palSel) {
  const x = palItems[i];
  if (!x || i >= MAX) return;
  cerrarPaleta();
  x.hacer();
}

// Typing goes back to the first result.
export function escribirPaleta() {
  palSel = 0;
  pintarPaleta();
}
