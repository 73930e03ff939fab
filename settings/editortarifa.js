// The settings' tariff editor: the tariff cards, the price simulator, and the
// typed fields stored after a pause or when left. The rules of a field (its
// reading, the steps kept in order) are settings/tarifa.js's.
import { D, V } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { precioEstancia, euros } from '../rules/tarifas.js';
import { $, esc, duracion } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { correr } from '../frame/acciones.js';
import { leerCampoTarifa, campoDe, ponerCampoTarifa, copiaTarifa, importeCampo, DINERO } from './tarifa.js';

// A typed tariff field is stored when it is left or after this pause: every
// keystroke stored (1, 12, 120) would also upload each one in cloud mode.
export const PAUSA_TARIFA = 800;

// The typed value not yet stored: { clave, campo, tramo, valor, temporizador }.
let pendiente = null;

const editada = () => (Object.hasOwn(D.tarifas, V.tarifaEdit) ? D.tarifas[V.tarifaEdit] : null);

// The simulator's texts in place, with the tariff given (a trial copy while a
// value is being typed).
function pintarSimulador(tarifa = editada()) {
  const dur = $('#sim-dur');
  if (dur) dur.textContent = duracion(V.simMin);
  const precio = $('#sim-precio');
  if (precio && tarifa) precio.textContent = euros(precioEstancia(V.simMin, tarifa));
}

// Stores the value typed last, if any. Refusals come back as { error }.
export function confirmarTarifa() {
  const p = pendiente;
  if (!p) return undefined;
  pendiente = null;
  clearTimeout(p.temporizador);
  if (p.error) return { error: p.error };
  const tarifa = Object.hasOwn(D.tarifas, p.clave) ? D.tarifas[p.clave] : null;
  if (!tarifa) return undefined;
  const r = ponerCampoTarifa(tarifa, campoDe(tarifa, p.campo, p.tramo), p.valor);
  pintarSimulador();
  if (r?.error) return r;
  if (r) guardar();
  return undefined;
}

// Input in a tariff field: the simulator follows at once, the tariff later.
export function escribirTarifa(el) {
  const tarifa = editada();
  if (!tarifa) return;
  if (pendiente) clearTimeout(pendiente.temporizador);
  pendiente = null;
  const campo = el.dataset.t;
  const tramo = el.dataset.tramo;
  const donde = campoDe(tarifa, campo, tramo);
  const valor = leerCampoTarifa(campo, el.value);
  if (!donde || valor === null) { pintarSimulador(); return; }
  // A refused text is told after the same pause, or when the field is left.
  if (valor.error) {
    pintarSimulador();
    pendiente = {
      clave: V.tarifaEdit, error: valor.error, temporizador: setTimeout(() => correr(confirmarTarifa, 'tarifa'), PAUSA_TARIFA),
    };
    return;
  }
  const prueba = ponerCampoTarifa(copiaTarifa(tarifa), donde, valor);
  pintarSimulador(prueba && !prueba.error ? prueba : tarifa);
  pendiente = {
    clave: V.tarifaEdit, campo, tramo, valor,
    temporizador: setTimeout(() => correr(confirmarTarifa, 'tarifa'), PAUSA_TARIFA),
  };
}

// The field is left: store it now and show what was stored.
export function dejarTarifa(el) {
  const r = confirmarTarifa();
  const tarifa = editada();
  const donde = tarifa && campoDe(tarifa, el.dataset.t, el.dataset.tramo);
  if (donde) {
    const v = donde.i === null ? tarifa[donde.campo] : tarifa.tramos[donde.i][donde.campo];
    el.value = valorCampo(donde.campo, v);
  }
  return r;
}

function valorCampo(campo, v) {
  if (campo === 'maximo' && !(v > 0)) return '';
  if (v === undefined || v === null) return '';
  return DINERO.has(campo) ? importeCampo(v) : String(v);
}

export function moverSimulador(el) {
  const n = Number(el.value);
  V.simMin = Number.isFinite(n) ? Math.min(240, Math.max(0, Math.round(n))) : 0;
  const p = pendiente;
  const tarifa = editada();
  if (p && tarifa && p.clave === V.tarifaEdit) {
    const prueba = ponerCampoTarifa(copiaTarifa(tarifa), campoDe(tarifa, p.campo, p.tramo), p.valor);
    pintarSimulador(prueba && !prueba.error ? prueba : tarifa);
  } else {
    pintarSimulador();
  }
}

function campoTarifa(etiqueta, campo, v, tramo = null) {
  const id = tramo === null ? `tar-${campo}` : `tar-${tramo}-${campo}`;
  const dinero = DINERO.has(campo);
  return `<label class="campo"><span>${etiqueta}</span><input id="${id}" data-t="${campo}"${tramo === null ? '' : ` data-tramo="${tramo}"`}`
    + ` inputmode="${dinero ? 'decimal' : 'numeric'}" autocomplete="off" value="${esc(valorCampo(campo, v))}"`
    + `${campo === 'maximo' ? ' placeholder="Sin tope"' : ''}></label>`;
}

export function tarjetaTarifas() {
  let chips = '';
  for (const [k, t] of Object.entries(D.tarifas)) {
    chips += `<button type="button" class="chip" data-accion="tarifa-edit" data-k="${esc(k)}" aria-pressed="${k === V.tarifaEdit}">${esc(t?.nombre ?? k)}</button>`;
  }
  const t = editada();
  let h = `<section class="tarjeta"><h2>Precios por tiempo</h2><div class="chips">${chips}</div>`;
  if (!t) return h + '</section>';
  h += '<div class="tramos">';
  (t.tramos ?? []).forEach((s, i) => {
    h += `<div class="tramo"><span class="etiqueta">Tramo ${i + 1}</span>`
      + campoTarifa(i === 0 ? 'Hasta (minutos)' : 'Y hasta (minutos)', 'hasta', s.hasta, i)
      + campoTarifa('Precio (€)', 'precio', s.precio, i) + '</div>';
  });
  h += '<div class="tramo"><span class="etiqueta">Extra</span>'
    + campoTarifa('Después, cada (min)', 'extraCada', t.extraCada)
    + campoTarifa('Suma (€)', 'extraPrecio', t.extraPrecio) + '</div>'
    + '<div class="fila-tres">'
    + campoTarifa('Minutos de cortesía', 'cortesia', t.cortesia)
    + campoTarifa('Precio mínimo (€)', 'minimo', t.minimo)
    + campoTarifa('Precio máximo del día (€)', 'maximo', t.maximo) + '</div></div>';
  return h + '</section>';
}

export function tarjetaSimulador() {
  const t = editada();
  const precio = t ? euros(precioEstancia(V.simMin, t)) : '';
  return '<section class="tarjeta"><h2>Prueba tu tarifa</h2><div class="simulador">'
    + `<span>Si un niño se queda</span><b id="sim-dur">${esc(duracion(V.simMin))}</b><span>paga</span>`
    + `<b id="sim-precio" class="grande acento">${esc(precio)}</b>`
    + `<input type="range" id="sim" min="0" max="240" step="1" value="${esc(V.simMin)}" aria-label="Minutos"></div></section>`;
}

const esCampoTarifa = (el) => el.hasAttribute('data-t') && String(el.id).startsWith('tar-');

registrar({
  seccion: 'ajustes',
  acciones: {
    'tarifa-edit': (d) => {
      const r = confirmarTarifa();
      if (Object.hasOwn(D.tarifas, d.k)) V.tarifaEdit = d.k;
      pintar();
      return r;
    },
  },
  alEscribir: [
    [(el) => el.id === 'sim', (el) => moverSimulador(el)],
    [esCampoTarifa, (el) => escribirTarifa(el)],
  ],
  alCambiar: [
    [esCampoTarifa, (el) => dejarTarifa(el)],
  ],
});
