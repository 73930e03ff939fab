// The payment block: one per page, shared by the checkout, the rest of a
// party, the café bar and the table accounts. Amounts are kept as typed and
// read again at every evaluation.
import { E } from '../data/estado.js';
import { puedeCobrar } from '../data/turno.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { METODOS, cambio, repartoMixto } from '../rules/negocio.js';
import { $, I, alCerrarPanel, enfocarLuego, esc } from './util.js';
import { pintar } from './rutas.js';
import { marcado } from './partes.js';

export const PAGO = { metodo: 'tarjeta', partes: {}, entregado: '' };

export const METODOS_PAGO = [
  ['efectivo', 'Efectivo', 'efectivo'],
  ['tarjeta', 'Tarjeta', 'tarjeta'],
  ['bizum', 'Bizum', 'bizum'],
  ['mixto', 'Mixto', 'mixto'],
];

export function nuevoPago(metodo = 'tarjeta') {
  PAGO.metodo = metodo;
  PAGO.partes = {};
  PAGO.entregado = '';
}

// Hooks of the charge now open: its total and how to draw its block again.
// At rest the block is the café bar's, which hands in how it draws its own.
const totalCafe = () => totalTicket(E.ticket ?? []).total;
let repintarBarra = () => pintar();
export let pagoActual = totalCafe;
export let repintarPago = () => repintarBarra();

export function ponerGanchosPago(actual, repintar) {
  pagoActual = actual;
  repintarPago = repintar;
}

export function ponerRepintarBarra(f) {
  repintarBarra = f;
}

export function restablecerPago() {
  pagoActual = totalCafe;
  repintarPago = () => repintarBarra();
}
alCerrarPanel.push(restablecerPago);

// The cash given as typed, read as every amount the staff type: "2e3" or a
// figure past any till's cash is refused with the reader's reason, never read
// as 2 € or printed on the ticket. { dado, cambio } in cents (cambio null when
// it does not reach the total), or { error }; nothing typed is { vacio }.
export function entregadoYCambio(total) {
  const r = leerCifra(PAGO.entregado, CAMPOS.entregado);
  if (r.error) return r;
  return { dado: r.valor, cambio: cambio(total, r.valor) ?? null };
}

// A mixed part in cents, within the bounds of the cash given; one the reader
// refuses counts as nothing typed.
const parteMixta = (texto) => leerCifra(texto, CAMPOS.entregado).valor ?? NaN;

export function estadoPago(total) {
  if (PAGO.metodo === 'mixto') {
    const tecleadas = {};
    for (const k of METODOS) tecleadas[k] = parteMixta(PAGO.partes[k]);
    const r = repartoMixto(total, tecleadas);
    let texto;
    if (r.ok) texto = 'Cuadra con el total';
    else if (r.falta > 0) texto = 'Faltan ' + euros(r.falta);
    else texto = 'Sobran ' + euros(-r.falta);
    return { ok: r.ok, texto, partes: r.partes };
  }
  if (PAGO.metodo === 'efectivo') {
    const r = entregadoYCambio(total);
    if (r.error && !r.vacio) return { ok: false, texto: r.error, cambio: null };
    if (!r.error) {
      const hay = r.cambio !== null;
      return { ok: hay, texto: hay ? 'Cambio: ' + euros(r.cambio) : 'No llega al total', cambio: r.cambio };
    }
  }
  return { ok: total >= 0, texto: '' };
}

export function datosPago(total) {
  if (PAGO.metodo === 'mixto') {
    const { partes } = estadoPago(total);
    const ordenadas = {};
    for (const k of METODOS) if (partes?.[k]) ordenadas[k] = partes[k];
    return { metodo: 'mixto', partes: ordenadas };
  }
  return { metodo: PAGO.metodo };
}

export function textoMetodo(v) {
  if (v.metodo === 'mixto') {
    return Object.entries(v.partes ?? {}).map(([k, c]) => `${k} ${euros(c)}`).join(' + ');
  }
  return v.metodo;
}

const PISTA = 'Escribe lo que te da y te digo el cambio';

function campoImporte(id, etiqueta, valor) {
  return `<label class="campo"><span>${etiqueta}</span><input id="${id}" inputmode="decimal" placeholder="0,00" autocomplete="off" value="${esc(valor)}"></label>`;
}

// The block as parts (frame/partes.js), so a screen drawn again in place
// remakes only what changed: usually the charge button's amount.
export function partesPago(total, accion) {
  const st = estadoPago(total);
  let metodos = '<div class="pagos">';
  for (const [m, nombre, icono] of METODOS_PAGO) {
    metodos += `<button type="button" class="pago-metodo" data-accion="metodo-pago" data-m="${m}" aria-pressed="${PAGO.metodo === m}">${I[icono]}<span>${nombre}</span></button>`;
  }
  const hijos = [metodos + '</div>'];
  if (PAGO.metodo === 'efectivo') {
    hijos.push(campoImporte('pg-entregado', 'Te da (€)', PAGO.entregado));
    hijos.push(`<p id="pg-info"${st.ok ? '' : ' class="mal"'}>${esc(st.texto || PISTA)}</p>`);
  } else if (PAGO.metodo === 'mixto') {
    hijos.push('<div class="pg-partes">'
      + campoImporte('pg-efectivo', 'Efectivo', PAGO.partes.efectivo ?? '')
      + campoImporte('pg-tarjeta', 'Tarjeta', PAGO.partes.tarjeta ?? '')
      + campoImporte('pg-bizum', 'Bizum', PAGO.partes.bizum ?? '')
      + '</div>');
    hijos.push(`<p id="pg-info" class="${st.ok ? 'bien' : 'mal'}">${esc(st.texto)}</p>`);
  }
  if (puedeCobrar()) {
    const texto = total === 0 ? 'Dar salida (pagado con bono)' : 'Cobrar ' + euros(total);
    hijos.push(`<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="${esc(accion)}" data-cobrar${st.ok ? '' : ' disabled'}>${esc(texto)}</button>`);
  } else {
    hijos.push(`<div class="alerta no-cobra">${I.candado}<div><b>Tu turno no cobra</b><br><span>Avisa a caja para que cobre.</span></div></div>`);
  }
  return { abre: '<div class="bloque-pago">', hijos, cierra: '</div>' };
}

export const htmlPago = (total, accion) => marcado(partesPago(total, accion));

// After each keystroke in the block's fields: message and button in place,
// nothing redrawn, so the field keeps its caret.
export function actualizarPagoEscrito() {
  const st = estadoPago(pagoActual());
  const info = $('#pg-info');
  if (info) {
    info.textContent = st.texto || PISTA;
    info.className = st.ok ? 'bien' : 'mal';
  }
  const b = $('[data-cobrar]');
  if (b) b.disabled = !st.ok;
}

// The input handler stores the field's text before calling the update.
export function escribirPago(el) {
  if (el.id === 'pg-entregado') PAGO.entregado = el.value;
  else PAGO.partes[el.id.slice(3)] = el.value;
  actualizarPagoEscrito();
}

// Action `metodo-pago`.
export function metodoPago(d) {
  if (!METODOS_PAGO.some(([m]) => m === d.m)) return;
  PAGO.metodo = d.m;
  repintarPago();
  enfocarLuego(() => $('#pg-entregado') ?? $('#pg-efectivo'), 30);
}
