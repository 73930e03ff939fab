// The tables tab: one tile per table with its open account, the account's
// panel with the payment block, and charging the whole account.
import { E, CAT, V } from '../data/estado.js';
import { nuevaVenta } from '../data/ventas.js';
import { puedeCobrar } from '../data/turno.js';
import { euros, totalTicket } from '../rules/tarifas.js';
import { esc, avisar, abrirPanel, cerrarPanel, cabPanel, hhmm } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { htmlPago, estadoPago, datosPago, nuevoPago, ponerGanchosPago, restablecerPago } from '../frame/pago.js';
import { mostrarCobrado, papelCobrado, trasCobro } from '../frame/cobrado.js';
import { cuentaMesa } from './ticket.js';

export { cuentaMesa };

// The table whose panel was opened last, and the total that panel shows.
export let mesaAbierta = null;
let mostrado = null;

const unidades = (c) => c.lineas.reduce((s, l) => s + (Number(l.cantidad) || 0), 0);

// Tables 1 to the count, then any account on a table above it: the count may
// have been lowered while that table still owed its account.
export function mesasVistas() {
  const nums = [];
  for (let n = 1; n <= CAT.mesas; n++) nums.push(n);
  const fuera = (E.cuentas ?? []).map((c) => c.mesa).filter((n) => Number.isInteger(n) && n > CAT.mesas);
  return [...nums, ...[...new Set(fuera)].sort((a, b) => a - b)];
}

function baldosa(n) {
  const c = cuentaMesa(n);
  if (!c) {
    return `<button type="button" class="mesa" data-accion="mesa" data-n="${n}"><span>Mesa</span><b class="mesa-num">${n}</b><span>Libre</span></button>`;
  }
  return `<button type="button" class="mesa ocupada" data-accion="mesa" data-n="${n}"><span>Mesa</span><b class="mesa-num">${n}</b>`
    + `<strong class="num">${euros(totalTicket(c.lineas).total)}</strong>`
    + `<small>desde las ${esc(hhmm(c.abierta))} · ${unidades(c)} cosas</small></button>`;
}

export function vMesas() {
  return `<div class="mesas">${mesasVistas().map(baldosa).join('')}</div>`
    + '<p class="pista">Para apuntar a una mesa: pestaña Vender → elige la mesa en «¿A quién se lo apuntamos?». El número de mesas se cambia en Ajustes.</p>';
}

// The selling tab with this table as the destination.
function venderAMesa(n) {
  V.cafeTab = 'vender';
  V.destino = `m${n}`;
  pintar();
}

export function abrirMesa(n) {
  mesaAbierta = n;
  if (!cuentaMesa(n)) {
    venderAMesa(n);
    avisar(`Mesa ${n}: toca los productos y pulsa «Apuntar a la mesa ${n}»`);
    return;
  }
  nuevoPago();
  pintarMesa();
}

function lineaCuenta(l) {
  const cuanto = l.cantidad > 1 ? `${esc(l.cantidad)}× ` : '';
  return `<div><span>${cuanto}${esc(l.nombre)}</span><b class="num">${euros(l.precio * l.cantidad)}</b></div>`;
}

export function pintarMesa() {
  const n = mesaAbierta;
  const c = cuentaMesa(n);
  if (!c) {
    mostrado = null;
    cerrarPanel();
    return;
  }
  const { total } = totalTicket(c.lineas);
  mostrado = total;
  // A table above the current count is no destination any more: its account
  // can only be charged.
  const anadir = n <= CAT.mesas
    ? '<button type="button" class="boton boton-linea" data-accion="mesa-anadir">Añadir más</button>' : '';
  abrirPanel(cabPanel(`Mesa ${esc(n)}`, `Abierta a las ${esc(hhmm(c.abierta))}`)
    + `<div class="panel-cuerpo"><div class="tarjeta"><div class="filas">${c.lineas.map(lineaCuenta).join('')}</div></div>${anadir}</div>`
    + '<div class="panel-pie">'
    + `<div class="filas"><div class="total"><span>Total</span><b>${euros(total)}</b></div></div>`
    + htmlPago(total, 'cobrar-mesa') + '</div>');
  ponerGanchosPago(() => mostrado ?? 0, pintarMesa);
}

// Charges the whole account of the open table. An account that changed since
// its panel was drawn (a booking from another till) is shown again first.
export function cobrarMesa() {
  const n = mesaAbierta;
  const c = cuentaMesa(n);
  if (!c || !puedeCobrar()) return;
  const { total, desglose } = totalTicket(c.lineas);
  if (total !== mostrado) {
    pintarMesa();
    avisar('El importe ha cambiado: revisa el total y vuelve a cobrar');
    return;
  }
  if (!estadoPago(total).ok) return;
  const lineas = c.lineas;
  const venta = nuevaVenta({ total, ...datosPago(total), modulo: 'Cafetería', quien: `Mesa ${n}`, lineas });
  E.cuentas.splice(E.cuentas.indexOf(c), 1);
  mostrado = null;
  restablecerPago();
  const papel = papelCobrado(lineas, total, desglose, venta, `mesa ${n} libre`);
  trasCobro(() => mostrarCobrado(papel));
  pintar();
}

registrar({
  seccion: 'cafeteria',
  acciones: {
    mesa: (d) => {
      const n = Number(d.n);
      if (Number.isInteger(n) && n >= 1) abrirMesa(n);
    },
    'mesa-anadir': () => {
      if (mesaAbierta == null) return;
      cerrarPanel();
      venderAMesa(mesaAbierta);
    },
    'cobrar-mesa': () => cobrarMesa(),
  },
});
