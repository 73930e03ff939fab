// The maker's operator console. Framed by the administration site, which
// hands it a token by window messages; all data from the maker's endpoint.
import { esOrigenAdmin, toca, esc } from './reglas.js';
import { crearApi } from './api.js';
import { baseFunciones, origenesAdmin, sitioAdmin } from './sitio.js';
import { vistaResumen, vistaSoporte, vistaErrores, vistaParques, cajaSinSesion, cajaFallo, sinLeer, abiertas } from './vistas.js';

const Q = new URLSearchParams(location.search);
const EMU = Q.has('emu');
const EN_MARCO = window.parent !== window;
const PIDE_MS = 20 * 60_000;
const REFRESCO_MS = 60_000;
const ESPERA_TOKEN_MS = 4_000;

const S = {
  token: EMU ? (Q.get('token') || null) : null,
  llegada: Date.now(),
  R: null,
  tab: 'resumen',
  hilo: null,
  filtroSoporte: 'pendientes',
  filtroErrores: 'abiertos',
};

const ORIGENES_ADMIN = origenesAdmin(location);
const SITIO_ADMIN = sitioAdmin(location);
const api = crearApi({ direccion: `${baseFunciones(location, EMU)}/creador`, estado: S, pedirToken: pedir });

const $ = (sel) => document.querySelector(sel);
const vista = () => $('#vista');

function pedir() {
  if (EN_MARCO) window.parent.postMessage({ tipo: 'os-creador-pide' }, '*');
}

function badge(tab, n) {
  const b = document.querySelector(`[data-badge="${tab}"]`);
  if (b) b.textContent = n ? String(n) : '';
}

function dibujar() {
  if (!S.R) return;
  const R = S.R;
  const ahora = Date.now();
  badge('soporte', sinLeer(R));
  badge('errores', abiertas(R));
  badge('parques', R.parques.length);
  if (EN_MARCO) window.parent.postMessage({ tipo: 'os-creador-avisos', n: sinLeer(R) }, '*');
  const d = Number.isFinite(R.generado) ? new Date(R.generado) : null;
  $('#hora').textContent = d ? `Actualizado ${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}` : '';
  for (const t of document.querySelectorAll('[data-tab-cabecera]')) t.classList.toggle('activo', t.dataset.tabCabecera === S.tab);
  const html = S.tab === 'soporte' ? vistaSoporte(R, S, ahora)
    : S.tab === 'errores' ? vistaErrores(R, S, ahora)
      : S.tab === 'parques' ? vistaParques(R, ahora)
        : vistaResumen(R, ahora);
  vista().innerHTML = html;
}

// Keeps only what the views read as lists, so a partial answer cannot break drawing.
function normal(R) {
  const lista = (x) => (Array.isArray(x) ? x.filter((e) => e && typeof e === 'object') : []);
  return { ...R, salud: R.salud && typeof R.salud === 'object' ? R.salud : {}, soporte: lista(R.soporte), incidencias: lista(R.incidencias), parques: lista(R.parques) };
}

// One load at a time; a load asked for meanwhile (after an action) runs next,
// so the view never stays on data older than the action.
let cargando = null;
let otraVez = false;
function cargar() {
  if (cargando) { otraVez = true; return cargando; }
  cargando = cargarYa().finally(() => {
    cargando = null;
    if (otraVez) { otraVez = false; cargar(); }
  });
  return cargando;
}

async function cargarYa() {
  try {
    S.R = normal(await api('resumen'));
    dibujar();
  } catch (e) {
    const k = e.message;
    vista().innerHTML = k === 'sin_permiso' || k === 'sin_sesion' ? cajaSinSesion(SITIO_ADMIN) : cajaFallo(k);
  }
}

async function hacer(boton, accion, extra) {
  boton.disabled = true;
  try {
    await api(accion, extra);
  } catch (e) {
    window.alert(`No se ha podido: ${e.message}`);
    boton.disabled = false;
    return;
  }
  await cargar();
}

function elegirHilo(id) {
  S.tab = 'soporte';
  S.hilo = id;
  const h = S.R?.soporte.find((x) => x.id === id);
  if (h?.noLeidoOstrel) {
    h.noLeidoOstrel = false;
    if (S.R.salud) S.R.salud.soporteSinLeer = Math.max(0, (Number(S.R.salud.soporteSinLeer) || 0) - 1);
    api('leido', { id }).catch(() => {});
  }
  dibujar();
}

document.addEventListener('click', (ev) => {
  const el = ev.target.closest('button, [data-tab-cabecera]');
  if (!el) return;
  if (el.id === 'actualizar') { cargar(); return; }
  if (el.dataset.tabCabecera) { S.tab = el.dataset.tabCabecera; dibujar(); return; }
  if (el.dataset.tab) { S.tab = el.dataset.tab; dibujar(); return; }
  if (el.dataset.hilo !== undefined) { elegirHilo(el.dataset.hilo); return; }
  if (el.dataset.filtroSoporte) { S.filtroSoporte = el.dataset.filtroSoporte; dibujar(); return; }
  if (el.dataset.filtroErrores) { S.filtroErrores = el.dataset.filtroErrores; dibujar(); return; }
  const accion = el.dataset.accion;
  if (!accion) return;
  if (accion === 'responder') {
    const texto = ($('#respuesta')?.value ?? '').trim();
    if (!texto) return;
    hacer(el, 'responder', { id: el.dataset.id, texto });
  } else if (accion === 'cerrar' || accion === 'reabrir') {
    hacer(el, accion, { id: el.dataset.id });
  } else if (accion === 'resolver' || accion === 'abrir') {
    hacer(el, accion, { huella: el.dataset.huella });
  }
});

window.addEventListener('message', (ev) => {
  const d = ev.data;
  if (!d || typeof d !== 'object' || d.tipo !== 'os-creador-token') return;
  if (!esOrigenAdmin(ev.origin, ORIGENES_ADMIN)) return;
  if (typeof d.token !== 'string' || !d.token) return;
  if (d.tema !== undefined) document.documentElement.dataset.tema = String(d.tema);
  const primero = !S.token;
  S.token = d.token;
  S.llegada = Date.now();
  if (primero) cargar();
});

vista().innerHTML = `<p class="nada">${esc('Conectando con el /admin…')}</p>`;
if (S.token) cargar();
else pedir();
setTimeout(() => { if (!S.token) vista().innerHTML = cajaSinSesion(SITIO_ADMIN); }, ESPERA_TOKEN_MS);
setInterval(pedir, PIDE_MS);
setInterval(() => {
  if (toca({ visible: document.visibilityState === 'visible', token: S.token, respuesta: $('#respuesta')?.value })) cargar();
}, REFRESCO_MS);
