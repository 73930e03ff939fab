// The till's "Informes" tab: the sales of a range of days with their figures,
// charts, VAT table and what is still due, and the report's file. The sales
// come from leerVentas, which answers from this device or from the cloud.
import { E, V } from '../data/estado.js';
import { leerVentas } from '../data/ventas.js';
import { euros } from '../rules/tarifas.js';
import { csv } from '../rules/negocio.js';
import { $, I, esc, descargar, hoyISO } from '../frame/util.js';
import { cabeza, repintar, rutaVisible } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { totalFiesta } from '../parties/calendario.js';
import { RANGOS, rango, msDia, msFinDia, resumen, cobrosACuenta, desgloseVenta } from './informes.js';
import { importeCsv, fechaHoraCsv } from './cuadre.js';

export const FALLO_INFORME = 'No se pudieron traer las ventas: ¿hay internet?';
const NADA = '<p class="vacio">Nada en estas fechas.</p>';

// A day text at noon local time, clear of summer-time edges.
const mediodia = (dia) => {
  const [a, m, d] = String(dia).split('-').map(Number);
  return new Date(a, m - 1, d, 12);
};
const DIA_MES = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'long' });
const DIA_MES_ANO = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'long', year: 'numeric' });
const SEMANAL = new Intl.DateTimeFormat('es-ES', { weekday: 'short' });
const MES_CORTO = new Intl.DateTimeFormat('es-ES', { month: 'short' });
const diaCorto = (dia) => { const f = mediodia(dia); return `${f.getDate()} ${MES_CORTO.format(f).replace(/\.$/, '')}`; };

const viendoInformes = () => rutaVisible() === 'caja' && V.cajaTab === 'informes';
// The answer of a fetch redraws only the tab it belongs to.
const dibujar = () => { if (viendoInformes()) repintar(); };

// Fetches the sales of a range and draws them. An answer or a failure for a
// report that has since been replaced is dropped. `leer` is the source of
// the sales (leerVentas unless a test hands in another).
export async function cargarInforme(desde, hasta, clave = '', leer = leerVentas) {
  const informe = { desde, hasta, clave, ventas: null };
  V.informe = informe;
  dibujar();
  let ventas;
  try {
    ventas = await leer(msDia(desde), msFinDia(hasta));
  } catch {
    if (V.informe !== informe) return;
    informe.error = FALLO_INFORME;
    dibujar();
    return;
  }
  if (V.informe !== informe) return;
  informe.ventas = Array.isArray(ventas) ? ventas : [];
  dibujar();
}

// The first visit fetches this week right after the present drawing.
let semanaPedida = false;
function pedirSemana() {
  if (semanaPedida) return;
  semanaPedida = true;
  setTimeout(() => {
    semanaPedida = false;
    if (V.informe) return;
    const { desde, hasta } = rango('semana', hoyISO);
    cargarInforme(desde, hasta, 'semana');
  }, 0);
}

// A redraw (typing elsewhere, a clock tick that changes a badge) must not add
// up a year of sales again: the summary is kept for the sales it was made of.
let memo = { ventas: null, desde: '', hasta: '', r: null };
export function resumenDe(inf) {
  if (memo.ventas !== inf.ventas || memo.desde !== inf.desde || memo.hasta !== inf.hasta) {
    memo = { ventas: inf.ventas, desde: inf.desde, hasta: inf.hasta, r: resumen(inf.ventas, inf.desde, inf.hasta) };
  }
  return memo.r;
}

// ---- drawing -------------------------------------------------------------------

function rangos(inf) {
  let h = '<div class="rango"><div class="chips">';
  for (const [k, etiqueta] of Object.entries(RANGOS)) {
    h += `<button type="button" class="chip" data-accion="informe-rango" data-k="${k}" aria-pressed="${inf.clave === k}">${etiqueta}</button>`;
  }
  return h + '</div>'
    + `<label class="campo"><input id="inf-desde" type="date" value="${esc(inf.desde)}" aria-label="Desde"></label><span>a</span>`
    + `<label class="campo"><input id="inf-hasta" type="date" value="${esc(inf.hasta)}" aria-label="Hasta"></label></div>`;
}

const kpi = (titulo, valor, pie = '') => `<div class="tarjeta kpi"><h2>${titulo}</h2><div class="grande num">${valor}</div>${pie ? `<p class="kpi-pie">${pie}</p>` : ''}</div>`;

// The bars' entrance is staggered by --n; a long range shares the same half second.
function porDia(r) {
  const dias = Object.entries(r.porDia);
  const mayor = Math.max(1, ...dias.map(([, c]) => c));
  const paso = Math.min(1, 15 / Math.max(1, dias.length));
  const semana = dias.length <= 7;
  let h = '<section class="tarjeta"><h2>Por día</h2><div class="barras">';
  dias.forEach(([dia, c], i) => {
    const f = mediodia(dia);
    const etiqueta = semana ? `${SEMANAL.format(f).replace(/\.$/, '')} ${f.getDate()}` : String(f.getDate());
    h += `<div title="${esc(dia)}: ${esc(euros(c))}"><i style="--h:${((c / mayor) * 100).toFixed(2)};--n:${(i * paso).toFixed(2)}"></i><span>${esc(etiqueta)}</span></div>`;
  });
  return h + '</div></section>';
}

// Entries with an amount, largest first (a stable sort keeps equal ones in order).
function barrasH(titulo, entradas) {
  const lista = entradas.filter(([, c]) => c !== 0).sort((a, b) => b[1] - a[1]);
  let h = `<section class="tarjeta"><h2>${titulo}</h2>`;
  if (!lista.length) return h + NADA + '</section>';
  const mayor = Math.max(1, ...lista.map(([, c]) => c));
  h += '<div class="barras-h informe-barras">';
  for (const [etiqueta, c] of lista) {
    h += `<div class="bh" style="--v:${(c / mayor).toFixed(4)}"><span>${esc(etiqueta)}</span><span class="bh-pista"><i></i></span><b>${esc(euros(c))}</b></div>`;
  }
  return h + '</div></section>';
}

function masVendido(r) {
  const lista = r.productos.slice(0, 8);
  let h = '<section class="tarjeta"><h2>Lo que más se vende</h2>';
  if (!lista.length) return h + NADA + '</section>';
  h += '<table class="tabla"><thead><tr><th>Producto</th><th class="num">Uds.</th><th class="num">Importe</th></tr></thead><tbody>';
  for (const p of lista) h += `<tr><td>${esc(p.nombre)}</td><td class="num">${esc(p.cantidad)}</td><td class="num">${esc(euros(p.importe))}</td></tr>`;
  return h + '</tbody></table></section>';
}

function tablaIva(r) {
  let h = '<section class="tarjeta"><h2>IVA</h2><table class="tabla"><thead><tr><th>Tipo</th><th class="num">Base</th><th class="num">Cuota</th><th class="num">Total</th></tr></thead><tbody>';
  let base = 0;
  let cuota = 0;
  for (const e of r.iva) {
    base += e.base;
    cuota += e.cuota;
    h += `<tr><td>${esc(e.iva)} %</td><td class="num">${esc(euros(e.base))}</td><td class="num">${esc(euros(e.cuota))}</td><td class="num"><b>${esc(euros(e.total))}</b></td></tr>`;
  }
  h += `</tbody><tfoot><tr><td>Total</td><td class="num">${esc(euros(base))}</td><td class="num">${esc(euros(cuota))}</td><td class="num">${esc(euros(r.total))}</td></tr></tfoot></table>`;
  return h + '<p class="nota">Precios con IVA incluido. Las señales y pagos a cuenta van al 21 %.</p></section>';
}

function porCobrar(c) {
  let h = `<section class="tarjeta"><h2>Por cobrar <span class="pill pill-espera">${esc(euros(c.totalPendiente))}</span></h2>`;
  const lista = c.pendientes.slice(0, 8);
  if (!lista.length) return h + '<p class="vacio">Nada pendiente.</p></section>';
  h += '<div class="mini-lista">';
  for (const p of lista) {
    h += `<div><span class="ml-texto"><b>${esc(p.que)}</b><small>${esc(diaCorto(p.dia))} · pagado ${esc(euros(p.pagado))}</small></span><b class="ml-der">${esc(euros(p.falta))}</b></div>`;
  }
  return h + '</div></section>';
}

function cuerpo(inf) {
  const r = resumenDe(inf);
  const c = cobrosACuenta({
    fiestas: E.fiestas, campamentos: E.campamentos, totalFiesta, desde: inf.desde, hasta: inf.hasta, hoy: hoyISO,
  });
  const m = r.porMetodo;
  return '<div class="kpis kpis-informe">'
    + kpi('Vendido', esc(euros(r.total)))
    + kpi('Tickets', esc(r.tickets))
    + kpi('Ticket medio', esc(euros(r.medio)))
    + kpi('Cobrado a cuenta', esc(euros(c.totalCobrado)), 'señales y pagos de fiestas y campamentos')
    + '</div>'
    + porDia(r)
    + '<div class="rejilla-informe"><div class="col">'
    + barrasH('Por agrupación', Object.entries(r.porModulo))
    + barrasH('Cómo te han pagado', [['Tarjeta', m.tarjeta], ['Efectivo', m.efectivo], ['Bizum', m.bizum], ['Online (Stripe)', m.online]])
    + barrasH('Cafetería por categoría', Object.entries(r.porCategoria))
    + '</div><div class="col">'
    + masVendido(r) + tablaIva(r) + porCobrar(c)
    + '</div></div>';
}

export function vInformes() {
  const inf = V.informe;
  if (!inf) {
    pedirSemana();
    return '<p class="vacio">Cargando…</p>';
  }
  const listas = Array.isArray(inf.ventas);
  const derecha = listas && !inf.error
    ? '<button type="button" class="boton boton-linea" data-accion="informe-csv"><span>Exportar a Excel</span></button>'
    : '';
  const sub = `Del ${esc(DIA_MES.format(mediodia(inf.desde)))} al ${esc(DIA_MES_ANO.format(mediodia(inf.hasta)))}`;
  const h = cabeza('Informes', sub, derecha) + rangos(inf);
  if (inf.error) return h + `<div class="alerta mal">${I.alerta}<div>${esc(inf.error)}</div></div>`;
  if (!listas) return h + '<p class="vacio">Trayendo las ventas…</p>';
  return h + cuerpo(inf);
}

// ---- the report's file ---------------------------------------------------------

// One row per sale by time, then the VAT table of the report.
export function csvInforme(ventas, r) {
  const filas = [['Fecha', 'Hora', 'Agrupación', 'Concepto', 'Forma de pago', 'Total', 'Base', 'IVA']];
  for (const v of [...ventas].sort((a, b) => a.hora - b.hora)) {
    let base = 0;
    let cuota = 0;
    for (const e of desgloseVenta(v)) {
      base += Number(e.base) || 0;
      cuota += Number(e.cuota) || 0;
    }
    filas.push([
      ...fechaHoraCsv(v.hora),
      v.modulo ?? '', v.quien ?? '', v.metodo ?? '',
      importeCsv(v.total), importeCsv(base), importeCsv(cuota),
    ]);
  }
  filas.push([], ['Resumen de IVA'], ['Tipo', 'Base', 'Cuota', 'Total']);
  for (const e of r.iva) filas.push([`${e.iva} %`, importeCsv(e.base), importeCsv(e.cuota), importeCsv(e.total)]);
  return csv(filas);
}

export function exportarInforme() {
  const inf = V.informe;
  if (!inf || !Array.isArray(inf.ventas)) return;
  descargar(`ventas-${inf.desde}-a-${inf.hasta}.csv`, csvInforme(inf.ventas, resumenDe(inf)));
}

// ---- the range typed in the date fields ------------------------------------------

const DIA = /^\d{4}-\d{2}-\d{2}$/;

export const esFechaInforme = (el) => el.id === 'inf-desde' || el.id === 'inf-hasta';

export function cambioFechas() {
  if (!V.informe) return undefined;
  const desde = $('#inf-desde')?.value ?? '';
  const hasta = $('#inf-hasta')?.value ?? '';
  if (!DIA.test(desde) || !DIA.test(hasta) || desde > hasta) return { error: 'La fecha de inicio tiene que ser antes' };
  return cargarInforme(desde, hasta, '');
}

registrar({
  seccion: 'caja',
  acciones: {
    'informe-rango': (d) => {
      const clave = Object.hasOwn(RANGOS, d.k) ? d.k : 'hoy';
      const { desde, hasta } = rango(clave, hoyISO);
      return cargarInforme(desde, hasta, clave);
    },
    'informe-csv': () => exportarInforme(),
  },
});
