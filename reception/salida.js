// Checkout: a child leaves with the siblings ticked beside it; stays and café
// items are charged with the family's vouchers through the payment block.
import { E } from '../data/estado.js';
import { euros } from '../rules/tarifas.js';
import { tieneBono, textoBonos } from '../rules/bonos.js';
import { puedeCobrar } from '../data/turno.js';
import { esc, abrirPanel, cabPanel, duracion, hoyISO } from '../frame/util.js';
import { registrar } from '../frame/registro.js';
import { htmlPago, nuevoPago, estadoPago, datosPago, ponerGanchosPago } from '../frame/pago.js';
import { mostrarCobrado, papelCobrado, trasCobro } from '../frame/cobrado.js';
import { minutosDe } from './estancias.js';
import { quitarTarjetas } from './entradas.js';
import { calcularCobro, cobrarCobro, importesVistos, textoSalida } from './cobro.js';
import { familia } from '../data/consultas.js';
import { contar } from '../rules/cifras.js';

// The working copy: { principal, nombre, familia, pulseras: Set, usarBono }.
let salida = null;
// What the open panel shows, to compare with the amounts at the press.
let mostrada = '';

// Opens the checkout of wristband `num`; nothing when nobody inside wears it.
export function abrirSalida(num) {
  const n = Number(num);
  const p = E.dentro.find((x) => Number(x.pulsera) === n);
  if (!p) return;
  salida = {
    principal: n,
    nombre: p.nino,
    familia: p.familia,
    pulseras: new Set(E.dentro.filter((x) => x.familia === p.familia).map((x) => Number(x.pulsera))),
    usarBono: tieneBono(familia(p.familia)),
  };
  nuevoPago();
  pintarSalida();
}

export function calcularSalida() {
  return calcularCobro(salida, hoyISO);
}

const PILL = { dia: 'Bono de días', entrada: '1 entrada de bono' };

// The siblings inside with their toggles; nothing for a child alone.
function hermanos() {
  const suyos = E.dentro.filter((p) => p.familia === salida.familia);
  if (suyos.length < 2) return '';
  return '<h3>Salen juntos</h3><div class="salen">' + suyos.map((p) => {
    const n = Number(p.pulsera);
    return `<button type="button" class="chip" data-accion="toggle-salida" data-p="${n}" aria-pressed="${salida.pulseras.has(n)}">`
      + `${esc(p.nino)} #${n} <b>${esc(duracion(minutosDe(p)))}</b></button>`;
  }).join('') + '</div>';
}

// Each stay with what covered it, then the café items of the children leaving.
function lineas(c) {
  let h = '<div class="tarjeta lineas-salida"><div class="filas">';
  for (const d of c.detalle) {
    let pill = '';
    if (PILL[d.cubre]) pill = `<span class="pill pill-bien">${PILL[d.cubre]}</span>`;
    else if (d.minBono > 0) pill = `<span class="pill pill-bien">${d.minBono} min de bono</span>`;
    h += `<div><span>${esc(d.p.nino)} · ${esc(duracion(d.minutos))} ${pill}</span><b class="num">${euros(d.precio)}</b></div>`;
  }
  for (const p of c.ps) {
    for (const l of p.consumo || []) {
      h += `<div><span>${esc(l.nombre)} · pulsera #${esc(p.pulsera)}</span><b class="num">${euros(l.precio * l.cantidad)}</b></div>`;
    }
  }
  h += `<div class="tarifa"><span>Tarifa</span><span>${esc(c.t.nombre)} · ${esc(c.t.cortesia || 0)} min de cortesía</span></div>`;
  return h + '</div></div>';
}

// The "Usar su bono" switch with the balances now and, when used, after.
function interruptorBono(c) {
  if (!tieneBono(c.fam)) return '';
  const antes = textoBonos(c.fam);
  const despues = textoBonos(c.bonos);
  let texto = `Tiene ${esc(antes || 'el día de hoy ya pagado')}`;
  if (salida.usarBono && despues !== antes) texto += ` · le quedará ${esc(despues || 'nada')}`;
  return `<div class="fila-interruptor"><span><b>Usar su bono</b><small>${texto}</small></span>`
    + `<button type="button" class="interruptor" data-accion="toggle-bono" aria-pressed="${!!salida.usarBono}" aria-label="Usar su bono"></button></div>`;
}

// Draws the panel from the working copy; its figures are those of this moment.
function pintarSalida() {
  if (!salida) return;
  const c = calcularSalida();
  mostrada = importesVistos(c);
  const sub = c.fam ? `${esc(c.fam.tutor)} · ${esc(c.fam.tel)} · ${contar(Number(c.fam.puntos) || 0, 'punto', 'puntos')}` : 'Sin ficha de familia';
  abrirPanel(cabPanel(`Salida de ${esc(salida.nombre)}`, sub)
    + `<div class="panel-cuerpo salida">${hermanos()}${lineas(c)}${interruptorBono(c)}`
    + `<p class="gana">Gana <b>${contar(c.puntos, 'punto', 'puntos')}</b> con esta visita.</p></div>`
    + '<div class="panel-pie">'
    + `<div class="total-salida"><span>Total</span><b class="grande">${euros(c.total)}</b></div>`
    + (c.ps.length ? htmlPago(c.total, 'cobrar-salida') : '<p class="vacio">Elige quién sale.</p>')
    + '</div>');
  ponerGanchosPago(() => calcularSalida().total, pintarSalida);
}

// The charge button. Amounts are worked out at the press; when they are not
// those on the panel (a price step passed meanwhile) the panel shows the new
// ones and nothing is charged until the next press.
export function cobrarSalida() {
  if (!salida) return;
  const r = cobrarCobro(salida, mostrada, hoyISO, { puede: puedeCobrar(), estado: estadoPago, datos: datosPago });
  if (r.motivo === 'cambiado' || (r.motivo === 'nadie' && mostrada !== importesVistos(r.c))) pintarSalida();
  if (r.error !== undefined) return r;
  const { c, venta } = r;
  const papel = papelCobrado(c.lineas, c.total, c.desglose, venta, textoSalida(c.ps), c.fam?.tel ?? '');
  trasCobro(() => mostrarCobrado(papel));
  // On the entries screen only the cards of those leaving go; elsewhere the
  // view is drawn again.
  quitarTarjetas(c.ps.map((p) => p.pulsera));
}

registrar({
  seccion: ['entradas', 'mostrador'],
  acciones: {
    salida: (d) => abrirSalida(d.p),
    'toggle-salida': (d) => {
      if (!salida) return;
      const n = Number(d.p);
      if (salida.pulseras.has(n)) salida.pulseras.delete(n);
      else if (E.dentro.some((p) => Number(p.pulsera) === n && p.familia === salida.familia)) salida.pulseras.add(n);
      pintarSalida();
    },
    'toggle-bono': () => {
      if (!salida) return;
      salida.usarBono = !salida.usarBono;
      pintarSalida();
    },
    'cobrar-salida': () => cobrarSalida(),
  },
});
