// The guided tour on the page: it owns the layer #guia, moves the program
// through the steps, lights one part of each section and takes the few keys
// that would move the program underneath.
import { leer, escribir, borrar } from '../data/local.js';
import { $, esc } from '../frame/util.js';
import {
  CLAVE_GUIA, ESPERA_RUTA, PASOS, ULTIMO, pasoValido, debeEmpezar, textoPaso, hayQueIr, colocar, teclaGuia, claveAlCerrar,
} from './guia.js';

let paso = 0;
let opciones = null;
let enMarcha = false;
// The draw waiting for a route change; cancelled by the next step and by closing.
let espera = null;

export const guiaEnMarcha = () => enMarcha;
export const pasoGuia = () => paso;

function colocarAhora() {
  const capa = $('#guia');
  const p = PASOS[paso];
  const foco = capa?.querySelector('.guia-foco');
  const caja = capa?.querySelector('.guia-caja');
  if (!foco || !caja) return;
  const el = p.objetivo ? document.querySelector(p.objetivo) : null;
  const r = el?.getBoundingClientRect();
  const sitio = colocar(r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null,
    innerWidth, innerHeight, caja.offsetHeight);
  Object.assign(foco.style, {
    left: sitio.foco.x + 'px', top: sitio.foco.y + 'px', width: sitio.foco.w + 'px', height: sitio.foco.h + 'px',
  });
  Object.assign(caja.style, { left: sitio.caja.left + 'px', top: sitio.caja.top + 'px' });
}

function dibujar() {
  espera = null;
  const capa = $('#guia');
  if (!capa || !enMarcha) return;
  const p = PASOS[paso];
  let puntos = '';
  for (let i = 0; i <= ULTIMO; i++) puntos += `<i${i === paso ? ' class="on"' : i < paso ? ' class="hecho"' : ''}></i>`;
  const marcada = leer(CLAVE_GUIA) === 'no';
  const principal = paso === 0 ? 'Empezar' : paso === ULTIMO ? 'Empezar a usarlo' : 'Siguiente';
  capa.innerHTML = '<div class="guia-foco"></div>'
    + `<div class="guia-caja" role="dialog" aria-label="${esc(p.titulo)}">`
    + `<span class="guia-pasos">${paso + 1} de ${PASOS.length}</span>`
    + `<h3>${esc(p.titulo)}</h3><p>${esc(textoPaso(p, innerWidth))}</p>`
    + `<div class="guia-puntos">${puntos}</div>`
    + `<label class="casilla"><input type="checkbox" id="guia-no"${marcada ? ' checked' : ''}> No volver a mostrar</label>`
    + '<div class="guia-pie">'
    + `<button type="button" class="boton boton-texto" data-guia="cerrar">${paso === ULTIMO ? 'Cerrar' : 'Saltar guía'}</button>`
    + (paso > 0 ? '<button type="button" class="boton boton-linea" data-guia="atras">Atrás</button>' : '')
    + `<button type="button" class="boton boton-acento" data-guia="${paso === ULTIMO ? 'terminar' : 'siguiente'}" data-principal>${principal}</button>`
    + '</div></div>';
  colocarAhora();
  capa.querySelector('[data-principal]')?.focus();
}

function irAPaso(n) {
  clearTimeout(espera);
  espera = null;
  paso = pasoValido(n);
  const p = PASOS[paso];
  if (hayQueIr(p, location.hash)) {
    opciones?.alNavegar?.(p.ruta);
    espera = setTimeout(dibujar, ESPERA_RUTA);
  } else {
    dibujar();
  }
}

const siguiente = () => irAPaso(paso + 1);
const atras = () => irAPaso(paso - 1);

export function cerrarGuia(terminada = false) {
  if (!enMarcha) return;
  const marcada = $('#guia-no')?.checked === true;
  const valor = claveAlCerrar(terminada, marcada);
  if (valor) escribir(CLAVE_GUIA, valor); else borrar(CLAVE_GUIA);
  enMarcha = false;
  clearTimeout(espera);
  espera = null;
  removeEventListener('resize', colocarAhora);
  document.removeEventListener('keydown', alTeclear, true);
  const capa = $('#guia');
  if (capa) {
    capa.hidden = true;
    capa.innerHTML = '';
  }
}

// An input field, not a text area, keeps the digits and F keys for itself.
const enCampo = () => document.activeElement instanceof HTMLInputElement;

function alTeclear(e) {
  const que = teclaGuia(e.key, paso, enCampo());
  if (!que) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (que === 'cerrar') cerrarGuia(false);
  else if (que === 'siguiente') siguiente();
  else if (que === 'atras') atras();
}

function alPulsar(e) {
  const b = e.target instanceof Element ? e.target.closest('[data-guia]') : null;
  if (!b || !enMarcha) return;
  const que = b.dataset.guia;
  if (que === 'siguiente') siguiente();
  else if (que === 'atras') atras();
  else if (que === 'cerrar') cerrarGuia(false);
  else if (que === 'terminar') cerrarGuia(true);
}

let clicsPuestos = false;

// Starts the tour; `forzar` starts it even when it was turned off.
export function empezarGuia({ forzar = false, alNavegar } = {}) {
  const capa = $('#guia');
  if (!capa || !debeEmpezar(enMarcha, forzar, leer(CLAVE_GUIA))) return false;
  opciones = { alNavegar };
  paso = 0;
  enMarcha = true;
  capa.hidden = false;
  if (!clicsPuestos) {
    capa.addEventListener('click', alPulsar);
    clicsPuestos = true;
  }
  addEventListener('resize', colocarAhora);
  // Registered after the barcode reader's own capturing listener, which
  // therefore still sees every key first.
  document.addEventListener('keydown', alTeclear, true);
  irAPaso(0);
  return true;
}
