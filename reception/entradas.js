// The entries screen: the wristband cards of the children inside with their
// filters, and the entry form (find the family, pick its children, give them
// wristbands, or create a family at the desk), with the entry tickets.
import { E, D } from '../data/estado.js';
import { euros } from '../rules/tarifas.js';
import { code128Svg } from '../rules/negocio.js';
import { textoBonos } from '../rules/bonos.js';
import { $, esc, avisar, conRaton, familia, colorFamilia, iniciales, I } from '../frame/util.js';
import { pintar, repintar, cabeza } from '../frame/rutas.js';
import { registrar } from '../frame/acciones.js';
import { imprimir, pieTicket } from '../frame/cobrado.js';
import { tarjetaPulsera } from './pulseras.js';
import { tarifaHoy, estadoPulsera, porEntrada, estaDentro } from './estancias.js';
import { buscarFamilias, entradaPrevista, familiaNueva } from './fichas.js';

// The wristbands of the last entry of this page load, to print their tickets again.
export let ultimaEntrada = [];

const FILTROS = [
  ['todos', 'Todos', null],
  ['terminando', 'Suben de precio pronto', 'espera'],
  ['pasados', 'En tiempo extra', 'mal'],
];

export function vEntradas() {
  const t = tarifaHoy();
  const dentro = porEntrada(E.dentro);
  const estados = new Map(dentro.map((p) => [p.pulsera, estadoPulsera(p, t)]));
  const filtro = FILTROS.find(([k]) => k === E.filtro) ?? FILTROS[0];
  const visibles = filtro[2] ? dentro.filter((p) => estados.get(p.pulsera) === filtro[2]) : dentro;

  let derecha = '';
  if (ultimaEntrada.length) {
    derecha += `<button type="button" class="boton boton-linea" data-accion="imprimir-entrada">${I.imprimir}<span>Ticket de ${esc(ultimaEntrada.map((p) => p.nino).join(' y '))}</span></button>`;
  }
  derecha += `<button type="button" class="boton boton-acento" data-accion="enfocar-entrada">${I.mas}<span>Nueva entrada</span><kbd>N</kbd></button>`;

  const chips = FILTROS.map(([k, nombre, estado]) => {
    const n = estado ? dentro.filter((p) => estados.get(p.pulsera) === estado).length : dentro.length;
    return `<button type="button" class="chip" data-accion="filtro" data-k="${k}" aria-pressed="${filtro[0] === k}">${nombre} <b>${n}</b></button>`;
  }).join('');

  const tarjetas = visibles.length
    ? `<div class="pulseras">${visibles.map((p, i) => tarjetaPulsera(p, i, t)).join('')}</div>`
    : '<p class="vacio">Nadie en este grupo ahora mismo.</p>';

  return cabeza('Entradas', `${dentro.length} niños dentro · tarifa de hoy: ${esc(t.nombre)}`, derecha)
    + `<div class="rejilla-entradas"><section class="en-dentro">`
    + `<div class="chips">${chips}<span class="pista">Toca una pulsera o pasa su ticket por el lector para cobrar la salida</span></div>`
    + tarjetas
    + `</section><aside class="tarjeta nueva-entrada">${formEntrada()}</aside></div>`;
}

// "1.ª hora 5,50 € · hasta 2 h 9,00 €"
function textoTramos(t) {
  return (t.tramos || []).map((tr, i) => (i === 0
    ? `1.ª hora ${euros(tr.precio)}`
    : `hasta ${String(tr.hasta / 60)} h ${euros(tr.precio)}`)).join(' · ');
}

function resumenTarifa(fam) {
  const t = tarifaHoy();
  let h = '<div class="filas resumen-tarifa">'
    + `<div><span>Tarifa</span><b>${esc(t.nombre)}</b></div>`
    + `<div><span>Precios</span><b>${esc(textoTramos(t))}</b></div>`
    + `<div><span>Cortesía</span><b>${esc(t.cortesia || 0)} min gratis</b></div>`;
  const bonos = textoBonos(fam);
  if (fam && bonos) h += `<div><span>Bono</span><b>Le quedan ${esc(bonos)}</b></div>`;
  return h + '</div>';
}

const avatar = (id, texto) => `<span class="avatar" style="background:${esc(colorFamilia(id))}">${esc(iniciales(texto))}</span>`;

function formNuevaFamilia() {
  return '<h2>Familia nueva</h2>'
    + '<p class="nota">Se crea la ficha en 20 segundos y queda guardada para la próxima vez.</p>'
    + '<label class="campo"><span>Nombre de la madre, padre o tutor</span><input id="nf-tutor" autocomplete="off" placeholder="Laura Martínez Soler"></label>'
    + '<label class="campo"><span>Teléfono (para avisos por WhatsApp)</span><input id="nf-tel" type="tel" inputmode="tel" autocomplete="off" placeholder="6XX XXX XXX"></label>'
    + '<label class="campo"><span>Nombre del niño o niña</span><input id="nf-nino" autocomplete="off"></label>'
    + '<label class="campo"><span>Edad</span><input id="nf-edad" inputmode="numeric" autocomplete="off"></label>'
    + '<label class="campo"><span>Alergias (si tiene)</span><input id="nf-alergia" autocomplete="off" placeholder="Ninguna"></label>'
    + '<button type="button" class="boton boton-acento boton-ancho" data-accion="crear-familia">Crear ficha y dar entrada</button>'
    + '<button type="button" class="boton boton-linea boton-ancho" data-accion="cancelar-familia">Cancelar</button>';
}

export function formEntrada() {
  if (E.nuevaFam) return formNuevaFamilia();
  const fam = E.famSel ? familia(E.famSel) : null;
  let h = '<h2>Nueva entrada</h2>'
    + `<label class="campo"><span>Busca por teléfono, madre, padre o niño</span><input id="q-fam" autocomplete="off" placeholder="612 48… o Lucía" value="${esc(E.qFam)}"></label>`;

  let puedeEntrar = false;
  if (!fam) {
    const q = String(E.qFam || '').trim();
    const res = buscarFamilias(E.qFam);
    if (res.length) {
      h += '<div class="resultados">' + res.map((f, i) => {
        const bonos = textoBonos(f);
        return `<button type="button" class="resultado${i === 0 ? ' activo' : ''}" data-accion="elegir-familia" data-f="${esc(f.id)}">`
          + avatar(f.id, f.tutor)
          + `<span class="mini-lista"><b>${esc(f.tutor)}</b><small>${esc(f.tel)} · ${esc((f.ninos || []).map((n) => n.n).join(', '))}</small></span>`
          + (bonos ? `<span class="pill pill-bien">Bono ${esc(bonos)}</span>` : '')
          + '</button>';
      }).join('') + '</div>';
    } else if (q) {
      h += '<p class="vacio">No hay ninguna familia así.</p>';
    }
  } else {
    h += '<div class="familia-elegida">' + avatar(fam.id, fam.tutor)
      + `<span class="mini-lista"><b>${esc(fam.tutor)}</b><small>${esc(fam.tel)} · ${esc(fam.visitas ?? 0)} visitas · ${esc(fam.puntos ?? 0)} puntos</small></span>`
      + '<button type="button" class="boton boton-linea mini" data-accion="quitar-familia">Cambiar</button></div>';
    const prevista = new Map(entradaPrevista(fam, E.ninosSel).map((x) => [x.nino.n, x.pulsera]));
    puedeEntrar = prevista.size > 0;
    h += '<div class="ninos-entrada">' + (fam.ninos || []).map((n) => {
      const dentro = estaDentro(fam.id, n.n);
      const sel = !dentro && E.ninosSel.has(n.n);
      return `<button type="button" class="nino-entrada${dentro ? ' ya-dentro' : ''}" data-accion="toggle-nino" data-n="${esc(n.n)}" aria-pressed="${sel}"${dentro ? ' disabled' : ''}>`
        + `<b>${esc(n.n)}</b><small>${esc(n.edad ?? 0)} años</small>`
        + (n.alergia ? `<small class="alergia">${I.alerta} ${esc(n.alergia)}</small>` : '')
        + (dentro ? '<span class="pill pill-gris">Ya está dentro</span>' : '')
        + (sel && prevista.has(n.n) ? `<span class="pill pill-acento">Pulsera #${prevista.get(n.n)}</span>` : '')
        + '</button>';
    }).join('') + '</div>';
  }

  h += resumenTarifa(fam);
  h += `<div class="fila-interruptor"><span><b>Avisar por WhatsApp</b><small>5 min antes de que suba el precio</small></span>`
    + `<button type="button" class="interruptor" data-accion="toggle-wa" aria-pressed="${!!E.avisoWa}" aria-label="Avisar por WhatsApp"></button></div>`;
  h += `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="dar-entrada"${puedeEntrar ? '' : ' disabled'}>Dar entrada <kbd>Enter</kbd></button>`;
  h += '<button type="button" class="boton boton-linea boton-ancho" data-accion="nueva-familia">Familia nueva</button>';
  return h;
}

// The family results the search field shows now (Enter picks the first).
export const resultadosEntrada = () => (E.famSel ? [] : buscarFamilias(E.qFam));

// Typing in the family search (field `q-fam`): back to searching. Only the
// entry form is drawn again, keeping focus and caret: the cards beside it do
// not change while typing, and redrawing 150 of them per key would lag.
export function buscarEntrada(el) {
  E.qFam = String((el && typeof el === 'object' ? el.value : el) ?? '');
  E.famSel = null;
  E.ninosSel = new Set();
  const caja = $('#vista .nueva-entrada');
  if (!caja) { repintar(); return; }
  const activo = document.activeElement;
  const id = activo && caja.contains(activo) ? activo.id : '';
  let caret = null;
  try { caret = activo?.selectionStart ?? null; } catch { caret = null; }
  caja.innerHTML = formEntrada();
  const b = id ? document.getElementById(id) : null;
  if (!b) return;
  b.focus();
  if (caret !== null) {
    try { b.setSelectionRange(caret, caret); } catch { /* not a text field */ }
  }
}

// Chooses a family with every child who is not inside selected.
export function elegirFamilia(id) {
  const fam = familia(id);
  if (!fam) return;
  E.famSel = fam.id;
  E.ninosSel = new Set((fam.ninos || []).filter((n) => !estaDentro(fam.id, n.n)).map((n) => n.n));
  repintar();
}

// Enter in the search field without a chosen family.
export function elegirPrimera() {
  const f = resultadosEntrada()[0];
  if (f) elegirFamilia(f.id);
}

const fechaEntrada = (ms) => {
  const d = new Date(ms);
  return `${d.toLocaleDateString('es-ES', { day: '2-digit', month: '2-digit', year: '2-digit' })} ${d.toLocaleTimeString('es-ES', { hour: '2-digit', minute: '2-digit' })}`;
};

// One paper per wristband, separated by cuts, for `imprimir`.
export function ticketEntrada(ps) {
  return ps.map((p) => {
    const fam = familia(p.familia);
    const codigo = `OB${Number(p.pulsera)}`;
    return '<div class="ticket ticket-entrada">'
      + `<div class="t-titulo">${esc(String(D.parque.nombre ?? '').toUpperCase())}</div>`
      + `<div class="t-centro">Entrada · ${esc(fechaEntrada(p.entrada))}</div>`
      + `<div class="pulsera-grande">#${esc(p.pulsera)}</div>`
      + `<div class="t-centro"><b>${esc(p.nino)}</b> · ${esc(fam ? fam.tutor : '')}</div>`
      + `<div class="t-barras">${code128Svg(codigo)}</div>`
      + `<div class="t-centro">Enséñalo al salir · ${codigo}</div>`
      + pieTicket()
      + '</div>';
  }).join('<div class="corte"></div>');
}

// Gives entry to the selected children of the chosen family.
export function darEntrada() {
  const fam = E.famSel ? familia(E.famSel) : null;
  if (!fam) return;
  const prevista = entradaPrevista(fam, E.ninosSel);
  if (!prevista.length) return;
  const ahora = Date.now();
  const ps = prevista.map(({ nino, pulsera }) => ({
    pulsera, familia: fam.id, nino: nino.n, entrada: ahora, consumo: [], avisoWa: !!E.avisoWa,
  }));
  E.dentro.push(...ps);
  ultimaEntrada = ps;
  avisar(`${ps.map((p) => p.nino).join(' y ')} ${ps.length === 1 ? 'ha entrado' : 'han entrado'} · pulsera ${ps.map((p) => '#' + p.pulsera).join(', ')}`);
  if (E.ajustes?.imprimirEntrada) imprimir(ticketEntrada(ps));
  E.famSel = null;
  E.ninosSel = new Set();
  E.qFam = '';
  repintar();
  if (conRaton()) setTimeout(() => $('#q-fam')?.focus(), 30);
}

// Back to the search field of a new entry.
export function enfocarEntrada() {
  E.nuevaFam = false;
  pintar();
  $('#q-fam')?.focus();
}

const valor = (id) => $('#' + id)?.value ?? '';

function crearFamilia() {
  const r = familiaNueva({
    tutor: valor('nf-tutor'), tel: valor('nf-tel'), nino: valor('nf-nino'), edad: valor('nf-edad'), alergia: valor('nf-alergia'),
  });
  if (r.error) { avisar(r.error); return; }
  D.familias.push(r.familia);
  E.nuevaFam = false;
  E.famSel = r.familia.id;
  E.ninosSel = new Set([r.familia.ninos[0].n]);
  darEntrada();
}

// The family panel's "Dar entrada a esta familia".
export function entradaFamilia(id) {
  const fam = familia(id);
  if (!fam) return;
  E.famSel = fam.id;
  E.ninosSel = new Set((fam.ninos || []).map((n) => n.n));
  E.qFam = '';
  E.nuevaFam = false;
  if (location.hash === '#/entradas') pintar();
  else location.hash = '#/entradas';
}

registrar({
  filtro: (d) => {
    if (!FILTROS.some(([k]) => k === d.k)) return;
    E.filtro = d.k;
    pintar();
  },
  'enfocar-entrada': () => enfocarEntrada(),
  'elegir-familia': (d) => elegirFamilia(d.f),
  'quitar-familia': () => {
    E.famSel = null;
    E.ninosSel = new Set();
    E.qFam = '';
    pintar();
    $('#q-fam')?.focus();
  },
  'toggle-nino': (d) => {
    const fam = E.famSel ? familia(E.famSel) : null;
    if (!fam || estaDentro(fam.id, d.n)) return;
    if (E.ninosSel.has(d.n)) E.ninosSel.delete(d.n);
    else if ((fam.ninos || []).some((n) => n.n === d.n)) E.ninosSel.add(d.n);
    pintar();
  },
  'toggle-wa': () => {
    E.avisoWa = !E.avisoWa;
    pintar();
  },
  'dar-entrada': () => darEntrada(),
  'nueva-familia': () => {
    E.nuevaFam = true;
    pintar();
    $('#nf-tutor')?.focus();
  },
  'cancelar-familia': () => {
    E.nuevaFam = false;
    pintar();
  },
  'crear-familia': () => crearFamilia(),
  'imprimir-entrada': () => {
    if (ultimaEntrada.length) imprimir(ticketEntrada(ultimaEntrada));
  },
  'entrada-familia': (d) => entradaFamilia(d.f),
});
