// Small helpers every screen of the main page uses: finding elements, escaping,
// the side panel, the toast, icons, record lookups, times, outside links,
// downloads and the beep. Nothing here touches the page at import time, so
// Node tests can import it.
import { diaPagina } from '../data/estado.js';
import { sitioFamilia } from '../data/consultas.js';
import { diaLocal } from '../rules/tarifas.js';
import { telWa } from '../rules/negocio.js';

export const $ = (sel, raiz = document) => raiz.querySelector(sel);
export const $$ = (sel, raiz = document) => [...raiz.querySelectorAll(sel)];

const ENTIDADES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
// Text for markup, attribute values included; 0 stays "0".
export function esc(v) {
  if (v === undefined || v === null) return '';
  return String(v).replace(/[&<>"']/g, (c) => ENTIDADES[c]);
}

// A table cell's `size`: its text's length and a little room to type, where
// the engine cannot size a field to its value by itself.
export const anchoCelda = (v) => Math.max(4, [...String(v ?? '')].length + 2);

// The key of every search: lower case, no accents, ñ as n.
export function sinAcentos(t) {
  const m = String(t ?? '').toLowerCase();
  // Plain ASCII has nothing to strip; most names and phones are.
  return /[^\x00-\x7f]/.test(m) ? m.normalize('NFD').replace(/[\u0300-\u036f]/g, '') : m;
}

export const conRaton = () => typeof matchMedia === 'function' && matchMedia('(pointer: fine)').matches;

// Runs `f` in a task of its own once the next frame has been drawn: what
// the staff wait on goes in that frame, the rest right after it. A hidden
// page draws no frames, so there it runs at once.
export function trasCuadro(f) {
  if (typeof requestAnimationFrame === 'function' && !globalThis.document?.hidden) requestAnimationFrame(() => setTimeout(f, 0));
  else setTimeout(f, 0);
}

const ESCRIBIBLE = 'input, textarea, select, [contenteditable]';

// Focuses a field once what holds it has been drawn, unless the staff went
// into another field meanwhile: on a slow machine the delay can outlast their
// click, and what they then typed would land in the wrong field.
export function enfocarLuego(buscar, ms) {
  const antes = document.activeElement;
  setTimeout(() => {
    const ahora = document.activeElement;
    if (ahora !== antes && ahora?.matches?.(ESCRIBIBLE)) return;
    (typeof buscar === 'function' ? buscar() : $(buscar))?.focus();
  }, ms);
}

// Runs `dibujar`, then gives the focus back to the field that had it (found
// again by its identifier) with its caret, when the drawing replaced it. A
// field the drawing kept is left as it is, its selection too.
export function conFoco(dibujar) {
  const a = document.activeElement;
  const id = a && a !== document.body ? a.id : '';
  let caret = null;
  try { caret = a?.selectionStart ?? null; } catch { caret = null; }
  dibujar();
  if (!id || document.activeElement === a) return;
  const b = document.getElementById(id);
  if (!b) return;
  b.focus();
  if (caret !== null) {
    try { b.setSelectionRange(caret, caret); } catch { /* not a text field */ }
  }
}

// ---- icons ----------------------------------------------------------------

export function svg(d, extra = '') {
  return `<svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"${extra ? ' ' + extra : ''}><path d="${d}"/></svg>`;
}

const circulo = (cx, cy, r) => `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;

export const I = {
  hoy: svg('M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z'),
  entradas: svg(`${circulo(12, 12, 8.5)}M12 7.5V12l3 2`),
  fiestas: svg('M4 20h16M5 20v-7h14v7M5 16c2 1.5 4 1.5 7 0s5-1.5 7 0M12 13V9M12 6.5c-1-1-1-2.2 0-3.5 1 1.3 1 2.5 0 3.5z'),
  cafe: svg('M4 8h12v6a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5zM16 10h1.5a2.5 2.5 0 0 1 0 5H16M8 3v2M12 3v2'),
  familias: svg(`${circulo(9, 8, 3.2)}${circulo(17, 9, 2.5)}M3 20c0-3.5 2.7-6 6-6s6 2.5 6 6M15 14.5c3 0 6 1.8 6 5`),
  caja: svg('M4 10h16v10H4zM7 10V5h10v5M9 14h6M7 17h2M11 17h2M15 17h2'),
  web: svg(`${circulo(12, 12, 8.5)}M3.5 12h17M12 3.5c2.5 2.5 3.5 5.5 3.5 8.5s-1 6-3.5 8.5c-2.5-2.5-3.5-5.5-3.5-8.5s1-6 3.5-8.5z`),
  ajustes: svg('M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1M15 4v4M9 10v4M17 16v4'),
  buscar: svg(`${circulo(11, 11, 6.5)}M16 16l4.5 4.5`),
  alerta: svg('M12 4 2.8 19.5h18.4zM12 10v4.5M12 17.2v.1'),
  aviso: svg(`${circulo(12, 12, 8.5)}M12 7.5v5.5M12 16.2v.1`),
  efectivo: svg(`M3 7h18v10H3z${circulo(12, 12, 2.5)}M6 10v4M18 10v4`),
  tarjeta: svg('M3 6h18v12H3zM3 10h18M6 15h4'),
  bizum: svg('M7 3h10v18H7zM10.5 18h3M10 6h4'),
  whatsapp: svg('M4 20l1.3-3.9A8 8 0 1 1 8 19zM9 9c0 3 2.5 6 6 6l1-1.5-2-1-1 1c-1-.5-2-1.5-2.5-2.5l1-1-1-2z'),
  imprimir: svg('M7 9V3h10v6M7 17H4v-8h16v8h-3M7 14h10v7H7z'),
  mas: svg('M12 5v14M5 12h14'),
  cerrar: '<svg viewBox="0 0 16 16" width="16" height="16" fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M4 4l8 8M12 4l-8 8"/></svg>',
  impresora: svg('M6 9V4h12v5M4 9h16v8h-3M7 17H4v-8M7 14h10v6H7zM17 12h.1'),
  lector: svg('M3 7V4h3M18 4h3v3M21 17v3h-3M6 20H3v-3M7 8v8M10 8v8M13 8v8M16 8v8'),
  nube: svg('M7 18h10a4 4 0 0 0 .5-8A5.5 5.5 0 0 0 7 9.5 4.3 4.3 0 0 0 7 18z'),
  enlace: svg('M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1'),
  mixto: svg('M4 8h14l-3-3M20 16H6l3 3'),
  cocina: svg('M7 14a4 4 0 0 1-1-7.8A5 5 0 0 1 12 3a5 5 0 0 1 6 3.2A4 4 0 0 1 17 14v6H7zM7 17h10'),
  candado: svg('M6 11h12v9H6zM8.5 11V8a3.5 3.5 0 0 1 7 0v3M12 15v2'),
  stripe: svg('M3 6h18v12H3zM14.5 9.5c-.5-.6-1.5-1-2.5-1-1.4 0-2.5.7-2.5 1.8 0 2.6 5 1.4 5 4 0 1.1-1.1 1.8-2.5 1.8-1 0-2-.4-2.6-1'),
  guia: svg(`${circulo(12, 12, 8.5)}M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7M12 16.5v.1`),
};

// ---- colours and initials -------------------------------------------------

// Colours from data reach style attributes: only a plain hex colour passes,
// anything else (such as "red;background:url(…)") gives the fallback.
const HEX = /^#[0-9a-f]{3,8}$/i;
export const colorHex = (color, reserva) => (typeof color === 'string' && HEX.test(color) ? color : reserva);

export const colores = ['#ff9a7a', '#9fb3ff', '#7fd1a1', '#f0b85a', '#d9a8ff', '#7fd6e0', '#ffb3c7', '#c9e07f'];

export function colorFamilia(id) {
  const i = sitioFamilia(id);
  return i < 0 ? '#ccc' : colores[i % colores.length];
}

export function iniciales(t) {
  return String(t ?? '').split(' ').filter(Boolean).slice(0, 2).map((w) => w[0]).join('');
}

// ---- times ----------------------------------------------------------------

const dos = (n) => String(n).padStart(2, '0');

// One formatter for the page: building one per call costs more than the call.
let formatoHora = null;
export function hhmm(ms) {
  formatoHora ??= new Intl.DateTimeFormat('es-ES', { hour: '2-digit', minute: '2-digit' });
  return formatoHora.format(ms);
}

// The local calendar day of a date, never the UTC one.
export const iso = (d) => diaLocal(d);

// The day of this page load; a page left open past midnight keeps it.
export const hoyISO = diaPagina;

export function reloj(minutos) {
  const s = Math.max(0, Math.floor(minutos * 60));
  return `${Math.floor(s / 3600)}:${dos(Math.floor((s % 3600) / 60))}:${dos(s % 60)}`;
}

export function duracion(minutos) {
  if (minutos >= 60) return `${Math.floor(minutos / 60)} h ${Math.floor(minutos % 60)} min`;
  return `${Math.floor(minutos)} min`;
}

const LARGA = new Intl.DateTimeFormat('es-ES', { weekday: 'long', day: 'numeric', month: 'long' });
// "martes, 15 de diciembre": today's by default.
export const fechaLarga = (d = new Date()) => LARGA.format(d);

// ---- side panel and toast -------------------------------------------------

// A press that must be given twice: the first marks the button with `texto`
// and answers false; a press on the marked button answers true. Any drawing
// in between brings back an unmarked button, so that press is a first again.
export function segundaVez(el, texto) {
  if (el?.dataset?.seguro === '1') return true;
  if (el) {
    el.dataset.seguro = '1';
    el.textContent = texto;
  }
  return false;
}

export function abrirPanel(html) {
  const p = $('#panel');
  p.innerHTML = html;
  p.classList.add('abierto');
}

// What other parts of the page do whenever the panel closes: the payment
// block's hooks go back to the café ticket, the help panel marks itself closed.
export const alCerrarPanel = [];

export function cerrarPanel() {
  $('#panel')?.classList.remove('abierto');
  for (const f of alCerrarPanel) f();
}

export function cabPanel(titulo, sub = '') {
  return `<div class="panel-cab"><div class="panel-titulos"><h2>${titulo}</h2>${sub ? `<p class="panel-sub">${sub}</p>` : ''}</div>`
    + `<button class="panel-cerrar" data-accion="cerrar-panel" aria-label="Cerrar" title="Cerrar">${I.cerrar}</button></div>`;
}

let temporizadorAviso = null;
export function avisar(texto) {
  const a = $('#aviso');
  if (!a) return;
  a.innerHTML = `<i class="punto"></i><span>${esc(texto)}</span>`;
  a.classList.add('ver');
  clearTimeout(temporizadorAviso);
  temporizadorAviso = setTimeout(() => a.classList.remove('ver'), 2600);
}

// ---- outside links, files, sound ------------------------------------------

export const escritorio = () => (typeof window !== 'undefined' ? window.escritorio : undefined);

const ESQUEMAS = new Set(['http:', 'https:', 'mailto:', 'tel:']);
export function enlaceAbrible(url) {
  try { return ESQUEMAS.has(new URL(url).protocol); } catch { return false; }
}

export function abrirFuera(url) {
  if (!enlaceAbrible(url)) { avisar('No se ha podido abrir el enlace'); return; }
  const e = escritorio();
  if (e) {
    Promise.resolve().then(() => e.abrirEnlace(url)).catch(() => avisar('No se ha podido abrir el enlace'));
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

// Host of the messenger's click-to-chat links.
export const HOST_WA = 'wa.me';

export function enlaceWhatsapp(tel, texto) {
  return `https://${HOST_WA}/${telWa(tel) ?? ''}?text=${encodeURIComponent(texto ?? '')}`;
}

export function whatsapp(tel, texto) {
  abrirFuera(enlaceWhatsapp(tel, texto));
  if (!telWa(tel)) avisar('Esa ficha no tiene un móvil válido: elige el contacto en WhatsApp');
}

export function descargar(nombre, texto, tipo = 'text/csv;charset=utf-8') {
  let url;
  try {
    url = URL.createObjectURL(new Blob([texto], { type: tipo }));
    const a = document.createElement('a');
    a.href = url;
    a.download = nombre;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
  } catch {
    if (url) URL.revokeObjectURL(url);
    avisar('No se ha podido guardar ' + nombre);
    return false;
  }
  setTimeout(() => URL.revokeObjectURL(url), 4000);
  avisar('Guardado en Descargas: ' + nombre);
  return true;
}

// Browsers allow only a few audio contexts per page: keep one.
let audio = null;
export function pitido() {
  try {
    const Ctx = window.AudioContext ?? window.webkitAudioContext;
    if (!Ctx) return;
    audio ??= new Ctx();
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    const t = audio.currentTime;
    const o = audio.createOscillator();
    const g = audio.createGain();
    o.type = 'sine';
    o.frequency.value = 880;
    g.gain.setValueAtTime(0.15, t);
    g.gain.exponentialRampToValueAtTime(0.001, t + 0.35);
    o.connect(g).connect(audio.destination);
    o.start(t);
    o.stop(t + 0.35);
  } catch { /* no sound on this machine */ }
}
