// The paid ticket shown after every charge, and printing of every paper
// through the hidden print zone as an 80 mm page.
import { D, E } from '../data/estado.js';
import { siguienteTicket } from '../data/ventas.js';
import { nombreTurno } from '../data/turno.js';
import { euros } from '../rules/tarifas.js';
import { cambio, code128Svg } from '../rules/negocio.js';
import { $, I, abrirPanel, avisar, cabPanel, esc, escritorio, whatsapp } from './util.js';
import { PAGO, centimos, textoMetodo } from './pago.js';

export let ultimoTicket = null;

const fila = (izq, der, clase = '') => `<div class="t-fila${clase ? ' ' + clase : ''}"><span>${izq}</span><span>${der}</span></div>`;
const cuanto = (l) => (l.cantidad > 1 ? `${l.cantidad}× ` : '');

export function pieTicket() {
  return `<div class="t-centro t-pie">Gracias por venir · ${esc(D.parque.nombre)}</div>`;
}

function fechaCorta(d) {
  return d.toLocaleString('es-ES', { day: '2-digit', month: '2-digit', year: '2-digit', hour: '2-digit', minute: '2-digit' });
}

// Change is printed only for cash with an amount typed in the block.
function cambioDe(total, venta) {
  if (venta.metodo !== 'efectivo' || PAGO.entregado === '') return null;
  const dado = centimos(PAGO.entregado);
  const c = cambio(total, Number.isNaN(dado) ? 0 : dado);
  return c === undefined || c === null ? null : { dado, c };
}

export function ticketHTML(lineas, total, desglose, venta) {
  const nombre = 'T-' + siguienteTicket();
  const p = D.parque;
  const datos = [p.razon, p.nif ? 'NIF ' + p.nif : '', p.ciudad].filter(Boolean).map(esc).join(' · ') || 'Parque infantil';
  let h = `<div class="ticket"><div class="t-titulo">${esc(String(p.nombre ?? '').toUpperCase())}</div>`;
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
    h += fila('Cambio', euros(c.c));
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

// Every text given here is escaped here: callers pass plain text, never markup.
export function mostrarCobrado(lineas, total, desglose, venta, sub = '', tel = '') {
  const html = ticketHTML(lineas, total, desglose, venta);
  ultimoTicket = { html, texto: textoTicket(lineas, total, venta), tel: tel ?? '' };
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

let fin = null;

function terminar() {
  const f = fin;
  fin = null;
  f?.();
  document.documentElement.classList.remove('imprimiendo');
  const z = $('#impresion');
  if (z) z.innerHTML = '';
}

// One or more papers; several are separated by a cut.
export function imprimir(...papeles) {
  const z = $('#impresion');
  if (!z) return;
  z.innerHTML = papeles.flat().join('<div class="corte"></div>');
  document.documentElement.classList.add('imprimiendo');
  const e = escritorio();
  const enMac = !!e && document.documentElement.classList.contains('en-mac');
  setTimeout(() => {
    if (enMac) {
      Promise.resolve().then(() => e.invocar('imprimir')).catch(() => {
        avisar('No se ha podido abrir la impresión');
        terminar();
      });
      // Stays laid out until the user comes back from the print dialog.
      const espera = setTimeout(() => {
        const volver = () => terminar();
        window.addEventListener('focus', volver);
        window.addEventListener('pointerdown', volver, true);
        fin = () => {
          window.removeEventListener('focus', volver);
          window.removeEventListener('pointerdown', volver, true);
        };
      }, 800);
      fin = () => clearTimeout(espera);
      return;
    }
    try {
      window.print();
    } catch {
      avisar('Este equipo no deja imprimir');
    }
    setTimeout(terminar, 500);
  }, 60);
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
