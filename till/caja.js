// The till section: today's money, the cash-up, the closing with its Z report
// and the day's file; its second tab is the reports (informe.js).
import { E, V } from '../data/estado.js';
import { nombreTurno, puedeCobrar } from '../data/turno.js';
import { euros } from '../rules/tarifas.js';
import { CAMPOS, leerCifra, cifraEn, contar } from '../rules/cifras.js';
import { $, I, esc, avisar, descargar, hhmm, hoyISO } from '../frame/util.js';
import { cabeza, pintar, pintarMenu, repintar, rutaVisible } from '../frame/rutas.js';
import { marcado, ponerPartes } from '../frame/partes.js';
import { registrar } from '../frame/registro.js';
import { textoMetodo } from '../frame/pago.js';
import { imprimir, fechaCorta, fila, tituloTicket } from '../frame/cobrado.js';
import {
  hayMuestra, totalesCaja, efectivoTurno, cuadre, hacerCierre, textoDescuadre, textoCierreHecho,
  cierresHoy, modulosHoy, ticketsHoy, ultimosTickets, csvCaja, importeCsv,
} from './cuadre.js';
import { vInformes } from './informe.js';

export { totalesCaja };

const PESTANAS = new Map([['hoy', 'Hoy'], ['informes', 'Informes']]);

export function pestanasCaja() {
  const actual = V.cajaTab === 'informes' ? 'informes' : 'hoy';
  let h = '<div class="seg caja-pestanas">';
  for (const [t, texto] of PESTANAS) {
    h += `<button type="button" data-accion="caja-tab" data-t="${t}" aria-pressed="${actual === t}">${texto}</button>`;
  }
  return h + '</div>';
}

export function vCaja() {
  if (V.cajaTab === 'informes') return pestanasCaja() + vInformes();
  return partesHoy().map(marcado).join('');
}

const viendoHoy = () => rutaVisible() === 'caja' && V.cajaTab !== 'informes' && $('#vista .cierre-caja');

// Today's tab drawn again where its figures changed; the reports and a first
// visit are drawn whole.
export function pintarCaja() {
  const vista = $('#vista');
  if (!vista || !viendoHoy()) {
    pintar();
    return;
  }
  ponerPartes(vista, partesHoy('sitio'));
  pintarMenu();
}

// Typing the counted cash: the figures of the cash-up follow in place (the
// expected cash too, after a change of float) and both fields stay as typed,
// with their caret.
export function escribirContado(el) {
  V.contado = el.value;
  const seccion = viendoHoy() ? $('#vista .cierre-caja') : null;
  if (!seccion) {
    repintar();
    return;
  }
  ponerPartes(seccion, cierreDeCaja('no').hijos);
}

const METODOS = [
  ['tarjeta', 'Tarjeta', '#9fb3ff'],
  ['efectivo', 'Efectivo', '#7fd1a1'],
  ['bizum', 'Bizum', '#7fd6e0'],
  ['online', 'Online (Stripe)', '#ffb3c7'],
  ['bono', 'Bonos', '#d9a8ff'],
];

function cifras(t) {
  const total = t.efectivo + t.tarjeta + t.bizum + t.online + t.bono;
  const pie = hayMuestra()
    ? '<p class="kpi-pie"><span class="tendencia sube">▲ 18 %</span> que el sábado pasado</p>'
    : '<p class="kpi-pie">desde las 00:00</p>';
  let h = `<div class="kpis kpis-caja"><div class="tarjeta kpi"><h2>Total de hoy</h2><div class="grande">${euros(total)}</div>${pie}</div>`;
  for (const [modulo, c, p] of modulosHoy()) {
    h += `<div class="tarjeta kpi"><h2>${esc(modulo)}</h2><div class="grande">${euros(c)}</div><p class="kpi-pie">${p} % del día</p></div>`;
  }
  return h + '</div>';
}

function formasDePago(t) {
  const mayor = Math.max(1, ...METODOS.map(([k]) => t[k]));
  let h = '<section class="tarjeta"><h2>Cómo te han pagado</h2><div class="metodos">';
  for (const [k, nombre, color] of METODOS) {
    if (k === 'online' && t.online === 0) continue;
    h += `<div class="metodo-fila" style="--c:${color};--v:${(t[k] / mayor).toFixed(4)}"><span>${nombre}</span>`
      + `<span class="bh-barra"><i></i></span><b>${euros(t[k])}</b></div>`;
  }
  return h + '</div><p class="nota">Los pagos mixtos se reparten en cada forma de pago. «Online» es lo que pagan las familias con el enlace de Stripe: llega solo a tu banco.</p></section>';
}

function diferencia(contado) {
  if (String(V.contado ?? '').trim() === '') return '';
  const r = leerCifra(V.contado, CAMPOS.contado);
  if (r.error) return `<p class="pista mal">${esc(r.error)}</p>`;
  const d = cuadre(contado).descuadre;
  if (d === 0) return '<div class="descuadre ok">✓<small>Cuadra al céntimo</small></div>';
  return d > 0
    ? `<div class="descuadre no">${euros(d)}<small>Sobra</small></div>`
    : `<div class="descuadre no">${euros(-d)}<small>Falta</small></div>`;
}

// Whether the field `id` is on the page holding `texto` already.
const muestraCampo = (id, texto) => $(`#vista #${id}`)?.value === texto;

// The cash-up as parts. Its fields (`campos`): 'todos' drawn; 'no' left as
// they are (null) for the update while one of them is typed in; 'sitio' left
// as they are where they already hold what the state holds, so a redraw of
// the tab keeps a typed count and its caret instead of making the field again.
function cierreDeCaja(campos = 'todos') {
  const hoy = cierresHoy();
  const contado = cifraEn(V.contado, CAMPOS.contado);
  const efectivo = efectivoTurno();
  const { esperado } = cuadre(0);
  const listo = Number.isFinite(contado) && puedeCobrar();
  const fondo = importeCsv(E.fondo);
  const campo = (id, texto, html) => {
    if (campos === 'no' || (campos === 'sitio' && muestraCampo(id, texto))) return null;
    return html;
  };
  return {
    abre: '<section class="tarjeta cierre-caja">',
    hijos: [
      '<h2>Cierre de caja' + (hoy.length ? ` <span class="pill pill-gris">desde las ${hhmm(hoy[0].hora)}</span>` : '') + '</h2>',
      campo('fondo', fondo, `<label class="campo"><span>Fondo al abrir (€)</span><input id="fondo" inputmode="decimal" autocomplete="off" value="${fondo}"></label>`),
      '<div class="filas">'
        + `<div><span>Ventas en efectivo</span><b class="num">${euros(efectivo)}</b></div>`
        + `<div><span>Debería haber en el cajón</span><b class="num">${euros(esperado)}</b></div></div>`,
      campo('contado', V.contado, `<label class="campo"><span>Efectivo contado en el cajón (€)</span><input id="contado" inputmode="decimal" autocomplete="off" placeholder="Cuenta y escribe el total" value="${esc(V.contado)}"></label>`),
      diferencia(contado),
      `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="cerrar-caja"${listo ? '' : ' disabled'}>Cerrar caja e imprimir</button>`,
    ],
    cierra: '</section>',
  };
}

function ultimos() {
  const lista = ultimosTickets();
  let h = '<section class="tarjeta"><h2>Últimos tickets</h2>';
  if (!lista.length) return h + '<div class="vacio">Todavía no hay tickets hoy.</div></section>';
  h += '<div class="mini-lista">';
  for (const v of lista) {
    h += `<div><div class="ml-texto"><b>${esc(v.quien)}</b><small>${hhmm(v.hora)} · ${esc(v.modulo)} · ${esc(textoMetodo(v))}${v.cajero ? ' · ' + esc(v.cajero) : ''}</small></div>`
      + `<b class="ml-der">${euros(v.total)}</b></div>`;
  }
  return h + '</div></section>';
}

function cierresDeHoy() {
  const lista = cierresHoy();
  if (!lista.length) return '';
  let h = '<section class="tarjeta"><h2>Cierres de hoy</h2><div class="mini-lista">';
  for (const c of lista) {
    h += `<div><div class="ml-texto"><b>${hhmm(c.hora)} · ${esc(c.quien)}</b><small>${euros(c.total)} · ${textoCierreHecho(c.descuadre)}</small></div>`
      + `<button type="button" class="boton mini boton-linea ml-der" data-accion="reimprimir-z" data-id="${esc(c.id)}" aria-label="Imprimir el Z">${I.imprimir}</button></div>`;
  }
  return h + '</div></section>';
}

// Today's tab as parts of the view, the tabs first; `campos` as for the cash-up.
function partesHoy(campos = 'todos') {
  const nombre = nombreTurno();
  const sub = `Caja 1${nombre ? ' · ' + esc(nombre) : ''} · ${contar(ticketsHoy(), 'ticket', 'tickets')} hoy`;
  const botones = `<button type="button" class="boton boton-linea" data-accion="abrir-cajon">${I.efectivo}<span>Abrir cajón</span></button>`
    + '<button type="button" class="boton boton-linea" data-accion="exportar"><span>Exportar a Excel</span></button>';
  const t = totalesCaja();
  return [
    pestanasCaja(),
    cabeza('Caja', sub, botones),
    cifras(t),
    { abre: '<div class="rejilla-caja">', hijos: [formasDePago(t), cierreDeCaja(campos), ultimos()], cierra: '</div>' },
    cierresDeHoy(),
    `<div class="alerta">${I.aviso}<div><b>VeriFactu</b><br>El envío de tickets a Hacienda llegará con una actualización antes de que sea obligatorio (2027).</div></div>`,
  ];
}

// ---- closing and its paper ----------------------------------------------------

export function informeZ(c) {
  let h = `<div class="ticket z">${tituloTicket()}`
    + `<div class="t-centro">CIERRE DE CAJA (Z)<br>${esc(fechaCorta(c.hora))} · ${esc(c.quien)}</div>`
    + '<hr class="t-raya">' + fila('Tickets', esc(c.tickets));
  for (const [k, v] of Object.entries(c.metodos ?? {})) h += fila(esc(k), euros(v));
  h += '<hr class="t-raya">'
    + fila('Fondo al abrir', euros(c.fondo)) + fila('Debería haber', euros(c.esperado)) + fila('Contado', euros(c.contado))
    + `<div class="t-fila"><b>Descuadre</b><b>${euros(c.descuadre)}</b></div>`
    + `<div class="t-fila t-total"><span>TOTAL</span><span>${euros(c.total)}</span></div>`;
  return h + '</div>';
}

export function cerrarCaja() {
  const r = leerCifra(V.contado, CAMPOS.contado);
  if (r.error) return { error: r.error, foco: '#contado' };
  const contado = r.valor;
  if (!puedeCobrar()) return undefined;
  const c = hacerCierre(contado);
  imprimir(informeZ(c));
  pintar();
  avisar('Caja cerrada · ' + textoDescuadre(c.descuadre));
}

export function exportarCaja() {
  descargar(`caja-${hoyISO}.csv`, csvCaja());
}

registrar({
  seccion: 'caja',
  acciones: {
    'caja-tab': (d) => { if (PESTANAS.has(d.t)) { V.cajaTab = d.t; pintarCaja(); } },
    'cerrar-caja': () => cerrarCaja(),
    'reimprimir-z': (d) => {
      const c = (E.cierres ?? []).find((x) => x.id === d.id);
      if (c) imprimir(informeZ(c));
    },
    exportar: () => exportarCaja(),
  },
});
