// The paid ticket shown after every charge, and printing of every paper
// through the hidden print zone as an 80 mm page.
import { D, E } from '../data/estado.js';
import { siguienteTicket } from '../data/ventas.js';
import { guardar, guardarCobro, NO_GUARDA } from '../data/almacen.js';
import { nombreTurno } from '../data/turno.js';
import { euros } from '../rules/tarifas.js';
import { code128Svg } from '../rules/negocio.js';
import { $, I, abrirPanel, avisar, cabPanel, esc, escritorio, whatsapp } from './util.js';
import { PAGO, entregadoYCambio, textoMetodo } from './pago.js';
import { pintar } from './rutas.js';

export let ultimoTicket = null;

// Pieces every printed paper shares (the sale ticket, the entry ticket, the Z report).
export const fila = (izq, der, clase = '') => `<div class="t-fila${clase ? ' ' + clase : ''}"><span>${izq}</span><span>${der}</span></div>`;

export const tituloTicket = () => `<div class="t-titulo">${esc(String(D.parque.nombre ?? '').toUpperCase())}</div>`;

// Day/month/two-digit year, hours:minutes, of a Date or an instant in ms.
// One formatter for every ticket: building it costs more than the rest of a ticket.
const FECHA_CORTA = new Intl.DateTimeFormat('es-ES', { day: '2-digit', month: '2-digit', year: '2-digit', hour: '2-digit', minute: '2-digit' });

export function fechaCorta(d) {
  return FECHA_CORTA.format(new Date(d));
}

const cuanto = (l) => (l.cantidad > 1 ? `${l.cantidad}× ` : '');

export function pieTicket() {
  return `<div class="t-centro t-pie">Gracias por venir · ${esc(D.parque.nombre)}</div>`;
}

// Change is printed only for cash with an amount typed in the block.
function cambioDe(total, venta) {
  if (venta.metodo !== 'efectivo' || PAGO.entregado === '') return null;
  const r = entregadoYCambio(total);
  return r.error || r.cambio === null ? null : r;
}

// `nombre`: the ticket's number as printed ("T-2382").
export function ticketHTML(lineas, total, desglose, venta, nombre) {
  const p = D.parque;
  const datos = [p.razon, p.nif ? 'NIF ' + p.nif : '', p.ciudad].filter(Boolean).map(esc).join(' · ') || 'Parque infantil';
  let h = `<div class="ticket">${tituloTicket()}`;
  h += `<div class="t-centro">${datos}<br>Ticket ${nombre} · ${esc(fechaCorta(new Date()))}${venta.cajero ? ' · ' + esc(venta.cajero) : ''}</div>`;
  h += '<hr class="t-raya">';
  for (const l of lineas) h += fila(cuanto(l) + esc(l.nombre), euros(l.precio * l.cantidad));
  h += '<hr class="t-raya">';
  for (const d of desglose) {
    h += fila(`Base ${d.iva}%`, euros(d.base));
    h += fila(`IVA ${d.iva}%`, euros(d.cuota));
  }
  h += fila('TOTAL', euros(total), 't-total');
  h += fila('Pagado con', esc(textoMetodo(venta)));
  const c = cambioDe(total, venta);
  if (c) {
    h += fila('Entregado', euros(c.dado));
    h += fila('Cambio', euros(c.cambio));
  }
  h += `<div class="t-barras">${code128Svg(nombre)}</div>`;
  h += `<div class="t-centro">${nombre} · IVA incluido</div>`;
  return h + pieTicket() + '</div>';
}

export function textoTicket(lineas, total, venta) {
  const r = [D.parque.nombre ?? ''];
  for (const l of lineas) r.push(`${cuanto(l)}${l.nombre}: ${euros(l.precio * l.cantidad)}`);
  r.push(`Total: ${euros(total)} (${textoMetodo(venta)})`);
  r.push('Gracias por venir');
  return r.join('\n');
}

// What a charge shows runs only once the charge is on the device's disk: a
// charge path hands its showing to this. When it cannot be written the charge
// has been undone in memory: the screen is drawn again as it was, the texts
// it had replaced are asked to be written again (the store must hold what
// memory holds) and nothing is shown as charged. `fallido` runs then (the
// caller's own refusal), after the redraw.
export function trasCobro(mostrar, fallido = () => {}) {
  const guardado = guardarCobro();
  if (guardado === true) {
    mostrar();
    return Promise.resolve(true);
  }
  return guardado.then((bien) => {
    if (bien) { mostrar(); return true; }
    guardar();
    pintar();
    fallido();
    avisar(NO_GUARDA.replace('…', ': no se ha cobrado'));
    return false;
  });
}

// The paid ticket of a charge, made at the charge: it takes the day's next
// ticket number and reads the payment block's amounts now, before the block
// is reset. Every text given here is escaped here: callers pass plain text,
// never markup.
export function papelCobrado(lineas, total, desglose, venta, sub = '', tel = '') {
  const nombre = 'T-' + siguienteTicket();
  return {
    html: ticketHTML(lineas, total, desglose, venta, nombre),
    texto: textoTicket(lineas, total, venta),
    total,
    venta,
    sub,
    tel: tel ?? '',
  };
}

// The «Cobrado» panel of a paper made by `papelCobrado`; it only draws (a
// charge path shows it through `trasCobro`, once the sale is stored).
export function mostrarCobrado({ html, texto, total, venta, sub, tel }) {
  ultimoTicket = { html, texto, tel };
  const cab = `${euros(total)} · ${esc(textoMetodo(venta))}${sub ? ' · ' + esc(sub) : ''}`;
  abrirPanel(cabPanel('Cobrado', cab)
    + `<div class="panel-cuerpo">${html}</div>`
    + '<div class="panel-pie"><div class="pie-dos">'
    + `<button type="button" class="boton boton-linea" data-accion="imprimir-ticket">${I.imprimir}<span>Imprimir</span></button>`
    + `<button type="button" class="boton boton-linea" data-accion="ticket-wa">${I.whatsapp}<span>Por WhatsApp</span></button></div>`
    + '<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="cerrar-panel">Listo</button></div>');
  avisar(`Cobrado ${euros(total)} · ${textoMetodo(venta)}`);
  if (E.ajustes?.imprimirAuto) imprimir(html);
}

// ---- printing ---------------------------------------------------------------

// Undoes what the printing now under way still waits on (a timer, the
// listeners for the user's return); null when nothing waits.
let soltar = null;

function dejarDeEsperar() {
  const f = soltar;
  soltar = null;
  f?.();
}

function terminar() {
  dejarDeEsperar();
  document.documentElement.classList.remove('imprimiendo');
  const z = $('#impresion');
  if (z) z.innerHTML = '';
}

// On macOS the dialog does not stop the page: the paper stays laid out until
// the user comes back (focus or a press), but not before 800 ms.
function esperarVuelta() {
  const espera = setTimeout(() => {
    const volver = () => terminar();
    window.addEventListener('focus', volver);
    window.addEventListener('pointerdown', volver, true);
    soltar = () => {
      window.removeEventListener('focus', volver);
      window.removeEventListener('pointerdown', volver, true);
    };
  }, 800);
  soltar = () => clearTimeout(espera);
}

// The page's length for what the print zone holds: a roll printer feeds the
// whole page, so each print sets it to its tallest paper (papers are the
// runs of elements between cuts) plus the margins.
const MM_POR_PX = 25.4 / 96;
const MARGENES_MM = 6;
let hojaPapel = null;

export function largoPapel(z) {
  const raiz = document.documentElement;
  raiz.classList.add('midiendo');
  let mayor = 0;
  let desde = null;
  let hasta = 0;
  const cerrar = () => {
    if (desde !== null) mayor = Math.max(mayor, hasta - desde);
    desde = null;
  };
  for (const el of z.children ?? []) {
    if (el.classList.contains('corte')) { cerrar(); continue; }
    const r = el.getBoundingClientRect();
    if (desde === null) desde = r.top;
    hasta = Math.max(hasta, r.bottom);
  }
  cerrar();
  raiz.classList.remove('midiendo');
  return Math.ceil(mayor * MM_POR_PX + MARGENES_MM + 2);
}

function ponerLargo(mm) {
  if (typeof CSSStyleSheet !== 'function' || !('adoptedStyleSheets' in document)) return;
  if (!hojaPapel) {
    hojaPapel = new CSSStyleSheet();
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, hojaPapel];
  }
  hojaPapel.replaceSync(`@page { size: 80mm ${Math.max(20, mm)}mm; margin: 3mm; }`);
}

// One or more papers; several are separated by a cut. A second call before
// the end replaces the paper, and the first one's wait for the user is dropped
// so that it cannot end the second early.
export function imprimir(...papeles) {
  const z = $('#impresion');
  if (!z) return;
  dejarDeEsperar();
  z.innerHTML = papeles.flat().join('<div class="corte"></div>');
  ponerLargo(largoPapel(z));
  document.documentElement.classList.add('imprimiendo');
  const e = escritorio();
  const enMac = !!e && document.documentElement.classList.contains('en-mac');
  const inicio = setTimeout(() => {
    soltar = null;
    if (enMac) {
      Promise.resolve().then(() => e.invocar('imprimir')).catch(() => {
        avisar('No se ha podido abrir la impresión');
        terminar();
      });
      esperarVuelta();
      return;
    }
    try {
      window.print();
    } catch {
      avisar('Este equipo no deja imprimir');
    }
    // A later print drops this timer, or it would empty that print's zone.
    const fin = setTimeout(terminar, 500);
    soltar = () => clearTimeout(fin);
  }, 60);
  soltar = () => clearTimeout(inicio);
}

function papelCajon() {
  const quien = nombreTurno();
  const hora = new Date().toLocaleTimeString('es-ES', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  return `<div class="ticket"><div class="t-centro">${esc(D.parque.nombre)} · cajón · ${hora}${quien ? ' · ' + esc(quien) : ''}</div></div>`;
}

// Actions `imprimir-ticket`, `ticket-wa` and `abrir-cajon`; nothing before the first charge.
export function imprimirTicket() {
  if (ultimoTicket) imprimir(ultimoTicket.html);
}

export function ticketWa() {
  if (ultimoTicket) whatsapp(ultimoTicket.tel, ultimoTicket.texto);
}

export function abrirCajon() {
  imprimir(papelCajon());
}
