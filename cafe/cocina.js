// The kitchen screen: today's parties with notes for the bar, the kitchen
// orders in three columns moved on by touch, their paper tickets, and the beep
// when new orders arrive.
import { E } from '../data/estado.js';
import { sala } from '../data/consultas.js';
import { SIGUE } from '../rules/negocio.js';
import { segun } from '../rules/cifras.js';
import { esc, avisar, hhmm, hoyISO, pitido, I } from '../frame/util.js';
import { cabeza, pintar, rutaVisible } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { imprimir } from '../frame/cobrado.js';
import { minutosDesde, tocaPitido } from './trastienda.js';

// New orders at the last drawing of this screen; the first drawing after the
// page starts beeps for any waiting.
export let comandasVistas = 0;
// The sound, replaceable where there is no speaker (tests).
export const campana = { sonar: pitido };

const COLUMNAS = [
  ['nueva', 'Nuevos', 'Empezar'],
  ['preparando', 'Preparando', 'Está lista'],
  ['lista', 'Listos para servir', 'Entregada'],
];

function fiestasBar() {
  const hoy = (E.fiestas ?? [])
    .filter((f) => f && f.dia === hoyISO && String(f.bar ?? '').trim() !== '' && !f.terminada)
    .sort((a, b) => String(a.inicio ?? '').localeCompare(String(b.inicio ?? '')));
  if (!hoy.length) return '';
  return '<div class="tarjeta"><div class="bloque-tit"><h2>Fiestas de hoy · para el bar</h2></div><div class="mini-lista">'
    + hoy.map((f) => `<div><div class="ml-texto"><b>${esc(f.inicio)} · ${esc(f.cumple)}</b>`
      + `<small>${esc(sala(f.sala).nombre)} · ${esc(f.ninos)} ${segun(Number(f.ninos), 'niño', 'niños')}</small><p>${esc(f.bar)}</p></div></div>`).join('')
    + '</div></div>';
}

function tarjeta(c, siguiente, ahora) {
  const lineas = (c.lineas ?? []).map((l) => `<li><b>${esc(l.cantidad)}×</b>${esc(l.nombre)}</li>`).join('');
  return `<button type="button" class="comanda est-${esc(c.estado)}" data-accion="comanda" data-id="${esc(c.id)}">`
    + `<div class="co-cab"><b>${esc(c.para)}</b><small>${minutosDesde(c.hora, ahora)} min</small></div>`
    + `<ul>${lineas}</ul><small>${siguiente} →</small></button>`;
}

export function vCocina() {
  const ahora = Date.now();
  const porEstado = new Map(COLUMNAS.map(([e]) => [e, []]));
  for (const c of E.comandas ?? []) if (c && porEstado.has(c.estado)) porEstado.get(c.estado).push(c);
  let h = cabeza('Cocina', 'Los pedidos de la cafetería llegan aquí al momento. Toca un pedido para pasarlo al siguiente paso.',
    `<button type="button" class="boton boton-linea" data-accion="imprimir-cocina">${I.imprimir}<span>Imprimir pendientes</span></button>`);
  h += fiestasBar() + '<div class="cocina">';
  for (const [estado, titulo, siguiente] of COLUMNAS) {
    // Oldest first; orders made on several tills arrive in any order.
    const lista = porEstado.get(estado).sort((a, b) => (Number(a.hora) || 0) - (Number(b.hora) || 0));
    h += `<div class="co-col"><h2>${titulo} <span class="pill">${lista.length}</span></h2>`
      + (lista.length ? lista.map((c) => tarjeta(c, siguiente, ahora)).join('') : '<div class="vacio">Nada.</div>')
      + '</div>';
  }
  h += '</div>';
  const nuevas = porEstado.get('nueva').length;
  if (tocaPitido(nuevas, comandasVistas, rutaVisible() === 'cocina')) campana.sonar();
  comandasVistas = nuevas;
  return h;
}

// One step on; a delivered order stays as it was, its delivery time kept.
export function avanzarComanda(id) {
  const c = (E.comandas ?? []).find((x) => x && x.id === id);
  if (!c || c.estado === 'entregada') return;
  const nuevo = Object.hasOwn(SIGUE, c.estado) ? SIGUE[c.estado] : 'entregada';
  c.estado = nuevo;
  c[nuevo] = Date.now();
  pintar();
}

export function papelCocina(c) {
  const quien = c.quien ? ` · ${esc(c.quien)}` : '';
  return `<div class="ticket"><div class="t-titulo">COCINA · ${esc(c.para)}</div>`
    + `<div class="t-centro">${esc(hhmm(c.hora))}${quien}</div><hr class="t-raya">`
    + (c.lineas ?? []).map((l) => `<div class="t-cocina">${esc(l.cantidad)}× ${esc(l.nombre)}</div>`).join('')
    + '</div>';
}

export function imprimirCocina() {
  const pendientes = (E.comandas ?? []).filter((c) => c && (c.estado === 'nueva' || c.estado === 'preparando'));
  if (!pendientes.length) {
    avisar('No hay pedidos pendientes');
    return;
  }
  imprimir(...pendientes.map(papelCocina));
}

registrar({
  seccion: 'cocina',
  acciones: {
    comanda: (d) => avanzarComanda(d.id),
    'imprimir-cocina': () => imprimirCocina(),
  },
});
