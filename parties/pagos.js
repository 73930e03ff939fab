// Payments of a party at the desk: payments on account, charging the rest
// through the payment block, and payment links sent by WhatsApp. Every payment
// taken here is a sale of module Fiestas and a payment on the party.
import { E, D, modo } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { nuevaVenta } from '../data/ventas.js';
import { puedeCobrar } from '../data/turno.js';
import { $, $$, esc, avisar, abrirPanel, cabPanel, conRaton, whatsapp } from '../frame/util.js';
import { nuevoPago, htmlPago, estadoPago, datosPago, ponerGanchosPago } from '../frame/pago.js';
import { mostrarCobrado, papelCobrado, trasCobro } from '../frame/cobrado.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { METODOS } from '../rules/negocio.js';
import { anotarPago, revisarImporte } from './fiestas.js';
import { abrirFiesta, buscarFiesta, totalFiesta, faltaDe, contactoDe } from './calendario.js';
import { llamar } from '../frame/servidor.js';
import { paquete } from '../data/consultas.js';

export const NO_COBRA = 'Tu turno no cobra: avisa a caja para que cobre';
// Sample of the provider's payment-link address, for demo mode.
export const ENLACE_MUESTRA = 'https://buy.stripe.com/test_ejemplo';

// The party whose rest is being charged, and what it owed when its block was drawn.
export let salidaFiesta = null;
let faltaDibujada = 0;

const eurosEscritos = (c) => (Math.max(0, c) / 100).toFixed(2).replace('.', ',');

// ---- payment on account ---------------------------------------------------

export function abrirPagoCuenta(id) {
  const f = buscarFiesta(id);
  if (!f) return;
  const total = totalFiesta(f);
  const falta = faltaDe(f);
  const metodo = (m, t) => `<button type="button" data-accion="pc-metodo" data-m="${m}" aria-pressed="${m === 'efectivo'}">${t}</button>`;
  abrirPanel(cabPanel('Pago a cuenta · ' + esc(f.cumple),
    `Total ${esc(euros(total))} · pagado ${esc(euros(f.pagado || 0))} · faltan ${esc(euros(Math.max(0, falta)))}`)
    + '<div class="panel-cuerpo">'
    + `<label class="campo"><span>Importe (€)</span><input id="pc-importe" inputmode="decimal" autocomplete="off" value="${eurosEscritos(falta)}"></label>`
    + `<div class="campo"><span>Forma de pago</span><div class="seg seg-ancho">${metodo('efectivo', 'Efectivo')}${metodo('tarjeta', 'Tarjeta')}${metodo('bizum', 'Bizum')}</div></div>`
    + '</div><div class="panel-pie botones">'
    + `<button type="button" class="boton boton-linea" data-accion="fiesta" data-id="${esc(f.id)}">Volver</button>`
    + `<button type="button" class="boton boton-acento" data-accion="pc-guardar" data-id="${esc(f.id)}">Apuntar pago</button>`
    + '</div>');
  setTimeout(() => { if (conRaton()) $('#pc-importe')?.select(); }, 300);
}

// Only the chosen method's button pressed; nothing redrawn.
function marcarMetodo(m) {
  for (const b of $$('[data-accion="pc-metodo"]')) b.setAttribute('aria-pressed', String(b.dataset.m === m));
}

// Records a payment on account taken at the desk: a sale without lines and
// the same payment on the party. Returns the sale.
export function registrarPagoCuenta(f, importe, metodo) {
  const r = revisarImporte(importe);
  if (r.error) return r;
  const v = nuevaVenta({ total: importe, metodo, modulo: 'Fiestas', quien: 'A cuenta ' + f.cumple });
  anotarPago(f, { en: v.hora, metodo: v.metodo, importe, quien: v.cajero });
  return v;
}

export function guardarPagoCuenta(id) {
  const f = buscarFiesta(id);
  if (!f) return;
  if (!puedeCobrar()) {
    avisar(NO_COBRA);
    return;
  }
  const leido = leerCifra($('#pc-importe')?.value, CAMPOS.pagoFiesta);
  if (leido.vacio || leido.valor === 0) {
    avisar('Escribe cuánto paga');
    return;
  }
  if (leido.error) {
    avisar(leido.error);
    return;
  }
  const importe = leido.valor;
  const falta = faltaDe(f);
  if (importe > falta) {
    avisar('Solo faltan ' + euros(Math.max(0, falta)));
    return;
  }
  const elegido = $('[data-accion="pc-metodo"][aria-pressed="true"]')?.dataset.m;
  const metodo = METODOS.includes(elegido) ? elegido : 'efectivo';
  const r = registrarPagoCuenta(f, importe, metodo);
  if (r.error) return r;
  // Told as taken only once the sale is stored.
  trasCobro(() => {
    pintar();
    abrirFiesta(f.id);
    avisar(`${euros(importe)} apuntados a la fiesta de ${f.cumple}`);
  });
}

// ---- the rest, through the payment block ----------------------------------

export function abrirCobroFiesta(id) {
  if (!buscarFiesta(id)) return;
  salidaFiesta = id;
  nuevoPago();
  pintarCobroFiesta();
}

export function pintarCobroFiesta() {
  const f = buscarFiesta(salidaFiesta);
  if (!f) return;
  const falta = faltaDe(f);
  faltaDibujada = falta;
  abrirPanel(cabPanel('Cobrar la fiesta de ' + esc(f.cumple),
    `Total ${esc(euros(totalFiesta(f)))} · pagado ${esc(euros(f.pagado || 0))}`)
    + `<div class="panel-cuerpo"><div class="pendiente"><span>Falta</span><b class="grande num">${esc(euros(Math.max(0, falta)))}</b></div></div>`
    + `<div class="panel-pie">${htmlPago(falta, 'cobrar-fiesta-ya')}</div>`);
  ponerGanchosPago(() => falta, pintarCobroFiesta);
}

export function cobrarFiesta() {
  const f = buscarFiesta(salidaFiesta);
  if (!f || !puedeCobrar()) return;
  const falta = faltaDe(f);
  // Payments or café extras arrived since the block was drawn: show the new
  // amount instead of charging the old one, so no sale lacks its payment.
  if (falta !== faltaDibujada || falta <= 0) {
    if (falta > 0) {
      pintarCobroFiesta();
      avisar('Lo que falta ha cambiado: ahora son ' + euros(falta));
    } else {
      abrirFiesta(f.id);
      avisar('Esta fiesta ya está pagada');
    }
    return;
  }
  if (!estadoPago(falta).ok) return;
  const lineas = [{ nombre: `Fiesta de ${f.cumple} · ${paquete(f.paquete).nombre}`, precio: falta, iva: 21, cantidad: 1 }];
  const { desglose } = totalTicket(lineas);
  const v = nuevaVenta({ total: falta, ...datosPago(falta), modulo: 'Fiestas', quien: 'Fiesta ' + f.cumple, lineas });
  anotarPago(f, { en: v.hora, metodo: v.metodo, importe: falta, quien: v.cajero });
  // The paper escapes the subheading itself.
  const papel = papelCobrado(lineas, falta, desglose, v, `fiesta de ${f.cumple} pagada`, contactoDe(f).tel);
  trasCobro(() => mostrarCobrado(papel));
  pintar();
}

// ---- payment link ---------------------------------------------------------

// First word of the tutor; the placeholder for "no tutor given" is no name.
function saludoDe(f) {
  const t = String(contactoDe(f).tutor).trim();
  if (!t || (!f.familia && t === 'Sin datos')) return '';
  return t.split(/\s+/)[0];
}

// A payment page's address: a web address, nothing else.
function esWeb(url) {
  try { return ['http:', 'https:'].includes(new URL(url).protocol); } catch { return false; }
}

export function mensajePago(f, falta, url, parque = D.parque || {}) {
  const nombre = saludoDe(f);
  return `Hola${nombre ? ' ' + nombre : ''}, os dejo el enlace para pagar lo que falta de la fiesta de ${f.cumple} `
    + `(${euros(falta)}) en ${parque.nombre ?? ''}: ${url}\nGracias`;
}

// `servidor` is the server-call function; tests hand in their own.
export async function pedirPago(id, servidor = llamar) {
  const f = buscarFiesta(id);
  if (!f) return;
  const falta = faltaDe(f);
  if (falta <= 0) {
    avisar('Esta fiesta ya está pagada');
    return;
  }
  if (modo !== 'nube') {
    f.enlacePago = { importe: falta, url: ENLACE_MUESTRA };
    abrirFiesta(f.id);
    avisar('En el modo ejemplo el enlace es de muestra. Con la cuenta y Stripe conectado, es real.');
    return;
  }
  if (E.cobros?.listo !== true) {
    location.hash = '#/ajustes';
    avisar('Primero conecta tus cobros online (Ajustes → Cobros online)');
    return;
  }
  avisar('Creando el enlace de pago…');
  const parque = D.parque || {};
  let r;
  try {
    r = await servidor('crearEnlacePago', { fiesta: f.id, importe: falta, concepto: `Fiesta de ${f.cumple} · ${parque.nombre ?? ''}` });
  } catch (e) {
    avisar(e?.message || 'No se ha podido. Vuelve a intentarlo.');
    return;
  }
  // An answer without a usable address is a failure, not an empty link to
  // store and send to the family.
  const url = esWeb(r?.url) ? r.url : '';
  if (!url) {
    avisar('No se ha podido. Vuelve a intentarlo.');
    return;
  }
  // The list may have been replaced by the sync while waiting.
  const viva = buscarFiesta(id) ?? f;
  viva.enlacePago = { importe: falta, url };
  guardar();
  abrirFiesta(viva.id);
  whatsapp(contactoDe(viva).tel, mensajePago(viva, falta, url));
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'pago-cuenta': (d) => abrirPagoCuenta(d.id),
    'pc-metodo': (d) => { if (METODOS.includes(d.m)) marcarMetodo(d.m); },
    'pc-guardar': (d) => guardarPagoCuenta(d.id),
    'cobrar-fiesta': (d) => abrirCobroFiesta(d.id),
    'cobrar-fiesta-ya': () => cobrarFiesta(),
    'pedir-pago': (d) => pedirPago(d.id),
  },
});
