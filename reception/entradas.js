// The entries screen: the wristband cards of the children inside with their
// filters, and the entry form (find the family, pick its children, give them
// wristbands, or create a family at the desk), with the entry tickets.
import { E, D, V } from '../data/estado.js';
import { euros } from '../rules/tarifas.js';
import { code128Svg } from '../rules/negocio.js';
import { textoBonos } from '../rules/bonos.js';
import { $, esc, avisar, conRaton, conFoco, enfocarLuego, trasCuadro, cerrarPanel, I } from '../frame/util.js';
import { repintar, cabeza, pintarMenu, rutaVisible } from '../frame/rutas.js';
import { marcado, ponerPartes, anotar } from '../frame/partes.js';
import { registrar } from '../frame/registro.js';
import { imprimir, pieTicket, tituloTicket } from '../frame/cobrado.js';
import { tarjetaPulsera, avatar } from './pulseras.js';
import { ticEstancias } from './reloj.js';
import { tarifaHoy, estadoPulsera, porEntrada, estaDentro } from './estancias.js';
import { buscarFamilias, entradaPrevista, familiaNueva } from './fichas.js';
import { familia } from '../data/consultas.js';
import { avisoRepetidos } from './repetidos.js';
import { contar } from '../rules/cifras.js';

// The wristbands of the last entry of this page load, to print their tickets again.
let ultimaEntrada = [];

const FILTROS = [
  ['todos', 'Todos', null],
  ['terminando', 'Suben de precio pronto', 'espera'],
  ['pasados', 'En tiempo extra', 'mal'],
];

// Each card's place in its list when the screen was last drawn whole, for
// its staggered entrance. Drawn again in place a card keeps its place, so a
// child leaving does not remake every card after it; a new card takes the
// place where it comes in.
let lugares = new Map();

// The wristband cards, keyed by wristband number: a child leaving or coming
// in removes or adds that one card and the others keep their elements.
function partesTarjetas(visibles, t, enSitio) {
  if (!visibles.length) return '<p class="vacio">Nadie en este grupo ahora mismo.</p>';
  if (!enSitio) lugares = new Map();
  const hijos = [];
  const claves = [];
  visibles.forEach((p, i) => {
    const k = String(p.pulsera);
    if (!lugares.has(k)) lugares.set(k, i);
    hijos.push(tarjetaPulsera(p, lugares.get(k), t));
    claves.push(k);
  });
  return { abre: '<div class="pulseras">', hijos, cierra: '</div>', claves };
}

// The screen as parts (frame/partes.js): header, then the cards with their
// filter chips beside the entry form. `enSitio` when drawn again over itself.
export function partesEntradas(enSitio = false) {
  const t = tarifaHoy();
  const dentro = porEntrada(E.dentro);
  const estados = new Map(dentro.map((p) => [p.pulsera, estadoPulsera(p, t)]));
  const filtro = FILTROS.find(([k]) => k === V.filtro) ?? FILTROS[0];
  const visibles = filtro[2] ? dentro.filter((p) => estados.get(p.pulsera) === filtro[2]) : dentro;

  let derecha = '';
  if (ultimaEntrada.length) {
    derecha += `<button type="button" class="boton boton-linea" data-accion="imprimir-entrada">${I.imprimir}<span>Ticket de ${esc(ultimaEntrada.map((p) => p.nino).join(' y '))}</span></button>`;
  }
  derecha += `<button type="button" class="boton boton-acento" data-accion="enfocar-entrada">${I.mas}<span>Nueva entrada</span><kbd>N</kbd></button>`;

  const chips = FILTROS.map(([k, nombre, estado]) => {
    const n = estado ? dentro.filter((p) => estados.get(p.pulsera) === estado).length : dentro.length;
    return `<button type="button" class="chip" data-accion="filtro" data-k="${k}" aria-pressed="${filtro[0] === k}">${nombre} <b>${n}</b></button>`;
  });

  const izquierda = {
    abre: '<section class="en-dentro">',
    hijos: [
      { abre: '<div class="chips">', hijos: [...chips, '<span class="pista">Toca una pulsera o pasa su ticket por el lector para cobrar la salida</span>'], cierra: '</div>' },
      partesTarjetas(visibles, t, enSitio),
    ],
    cierra: '</section>',
  };
  const derechaForm = { abre: '<aside class="tarjeta nueva-entrada">', hijos: partesFormulario(), cierra: '</aside>' };
  return [
    cabeza('Entradas', `${contar(dentro.length, 'niño', 'niños')} dentro · tarifa de hoy: ${esc(t.nombre)}`, derecha),
    avisoRepetidos(),
    { abre: '<div class="rejilla-entradas">', hijos: [izquierda, derechaForm], cierra: '</div>' },
  ];
}

// Drawn whole, the cards play their entrance; once it has played the view is
// made still, in idle time. Otherwise the first action drawn in place (a
// charge) restyles every card only to stop animations long over.
let dibujos = 0;
function aquietarAlAcabar() {
  const vez = ++dibujos;
  if (typeof requestAnimationFrame !== 'function') return;
  // After the frame that starts them, when their styles are worked out already.
  requestAnimationFrame(() => {
    const vista = $('#vista');
    if (vez !== dibujos || !vista || typeof vista.getAnimations !== 'function') return;
    const entradas = vista.getAnimations({ subtree: true }).filter((a) => a.effect?.getTiming().iterations !== Infinity);
    Promise.all(entradas.map((a) => a.finished.catch(() => {}))).then(() => {
      const quieta = () => {
        if (vez === dibujos && rutaVisible() === 'entradas' && $('#vista .rejilla-entradas')) vista.classList.add('quieto');
      };
      if (typeof requestIdleCallback === 'function') requestIdleCallback(quieta, { timeout: 1000 });
      else setTimeout(quieta, 0);
    });
  });
}

export const vEntradas = () => partesEntradas().map(marcado).join('');

// The view drawn whole, by its parts.
export function dibujoEntradas() {
  aquietarAlAcabar();
  return partesEntradas();
}

// The entries screen drawn again over itself: only the parts that changed are
// made again (one card for a child leaving or coming in), keeping the focused
// field and its caret. Anywhere else the view is drawn whole.
export function redibujarEntradas() {
  const habiaHueco = hueco;
  hueco = false;
  const vista = $('#vista');
  if (!vista || rutaVisible() !== 'entradas' || !$('#vista .rejilla-entradas')) {
    repintar();
    return;
  }
  conFoco(() => {
    // As a whole drawing does: nothing drawn in place plays its entrance.
    vista.classList.add('quieto');
    ponerPartes(vista, partesEntradas(true));
    // A card hidden for leaving whose child is still inside (a charge undone)
    // keeps its element: it shows again.
    if (habiaHueco) for (const el of vista.querySelectorAll('.pulsera.saliendo')) el.classList.remove('saliendo');
    // Only a card made now has its clock still empty; the others were filled
    // by the clock's last pass and a whole pass more would cost the action.
    const vacios = document.querySelectorAll('#vista [data-reloj]:empty');
    if (vacios.length) ticEstancias(new Set([...vacios].map((el) => el.getAttribute('data-reloj'))));
    pintarMenu();
  });
}

// The cards of children who have just left go at once, hidden where they
// stand, and the others close the gap in a drawing of their own right after
// the frame that shows it: laying out and painting a grid of 150 cards again
// is most of what a checkout costs, and the staff are waiting on the card
// going, not on the others moving up. Anywhere else the view is drawn again.
let hueco = false;

export function quitarTarjetas(numeros) {
  const vista = rutaVisible() === 'entradas' ? $('#vista .pulseras') : null;
  const tarjetas = vista ? numeros.map((n) => vista.querySelector(`:scope > .pulsera[data-pulsera="${Number(n)}"]`)).filter(Boolean) : [];
  if (!tarjetas.length) {
    redibujarEntradas();
    return;
  }
  for (const el of tarjetas) el.classList.add('saliendo');
  if (hueco) return;
  hueco = true;
  // Whatever draws the view first (another action, a whole drawing) closes it.
  const cerrar = () => {
    if (!hueco) return;
    if (rutaVisible() === 'entradas') redibujarEntradas();
    else hueco = false;
  };
  trasCuadro(cerrar);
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

const NUEVA_FAMILIA = [
  '<h2>Familia nueva</h2>',
  '<p class="nota">Se crea la ficha en 20 segundos y queda guardada para la próxima vez.</p>',
  '<label class="campo"><span>Nombre de la madre, padre o tutor</span><input id="nf-tutor" autocomplete="off" placeholder="Laura Martínez Soler"></label>',
  '<label class="campo"><span>Teléfono (para avisos por WhatsApp)</span><input id="nf-tel" type="tel" inputmode="tel" autocomplete="off" placeholder="6XX XXX XXX"></label>',
  '<label class="campo"><span>Nombre del niño o niña</span><input id="nf-nino" autocomplete="off"></label>',
  '<label class="campo"><span>Edad</span><input id="nf-edad" inputmode="numeric" autocomplete="off"></label>',
  '<label class="campo"><span>Alergias (si tiene)</span><input id="nf-alergia" autocomplete="off" placeholder="Ninguna"></label>',
  '<button type="button" class="boton boton-acento boton-ancho" data-accion="crear-familia">Crear ficha y dar entrada</button>',
  '<button type="button" class="boton boton-linea boton-ancho" data-accion="cancelar-familia">Cancelar</button>',
];

// The results of the family search; nothing while the field is empty.
function resultadosBusqueda() {
  const res = buscarFamilias(V.qFam);
  if (!res.length) return String(V.qFam || '').trim() ? '<p class="vacio">No hay ninguna familia así.</p>' : '';
  return '<div class="resultados">' + res.map((f, i) => {
    const bonos = textoBonos(f);
    return `<button type="button" class="resultado${i === 0 ? ' activo' : ''}" data-accion="elegir-familia" data-f="${esc(f.id)}">`
      + avatar(f.id, f.tutor)
      + `<span class="mini-lista"><b>${esc(f.tutor)}</b><small>${esc(f.tel)} · ${esc((f.ninos || []).map((n) => n.n).join(', '))}</small></span>`
      + (bonos ? `<span class="pill pill-bien">Bono ${esc(bonos)}</span>` : '')
      + '</button>';
  }).join('') + '</div>';
}

// The chosen family and its children; each selected child shows the number
// that darEntrada will give it, from the same computation.
function familiaElegida(fam, prevista) {
  const numero = new Map(prevista.map((x) => [x.nino.n, x.pulsera]));
  const ninos = (fam.ninos || []).map((n) => {
    const dentro = estaDentro(fam.id, n.n);
    return `<button type="button" class="nino-entrada${dentro ? ' ya-dentro' : ''}" data-accion="toggle-nino" data-n="${esc(n.n)}" aria-pressed="${numero.has(n.n)}"${dentro ? ' disabled' : ''}>`
      + `<b>${esc(n.n)}</b><small>${contar(Number(n.edad) || 0, 'año', 'años')}</small>`
      + (n.alergia ? `<small class="alergia">${I.alerta} ${esc(n.alergia)}</small>` : '')
      + (dentro ? '<span class="pill pill-gris">Ya está dentro</span>' : '')
      + (numero.has(n.n) ? `<span class="pill pill-acento">Pulsera #${numero.get(n.n)}</span>` : '')
      + '</button>';
  });
  return [
    '<div class="familia-elegida">' + avatar(fam.id, fam.tutor)
      + `<span class="mini-lista"><b>${esc(fam.tutor)}</b><small>${esc(fam.tel)} · ${contar(Number(fam.visitas) || 0, 'visita', 'visitas')} · ${contar(Number(fam.puntos) || 0, 'punto', 'puntos')}</small></span>`
      + '<button type="button" class="boton boton-linea mini" data-accion="quitar-familia">Cambiar</button></div>',
    `<div class="ninos-entrada">${ninos.join('')}</div>`,
  ];
}

// The search field's part: the second of the form.
const campoBusqueda = () => `<label class="campo"><span>Busca por teléfono, madre, padre o niño</span><input id="q-fam" autocomplete="off" placeholder="612 48… o Lucía" value="${esc(V.qFam)}"></label>`;

// The entry form as parts, one element each.
function partesFormulario() {
  if (V.nuevaFam) return NUEVA_FAMILIA;
  const fam = V.famSel ? familia(V.famSel) : null;
  const prevista = entradaPrevista(fam, V.ninosSel);
  return [
    '<h2>Nueva entrada</h2>',
    campoBusqueda(),
    ...(fam ? familiaElegida(fam, prevista) : [resultadosBusqueda()]),
    resumenTarifa(fam),
    '<div class="fila-interruptor"><span><b>Avisar por WhatsApp</b><small>5 min antes de que suba el precio</small></span>'
      + `<button type="button" class="interruptor" data-accion="toggle-wa" aria-pressed="${!!V.avisoWa}" aria-label="Avisar por WhatsApp"></button></div>`,
    `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="dar-entrada"${prevista.length ? '' : ' disabled'}>Dar entrada <kbd>Enter</kbd></button>`,
    '<button type="button" class="boton boton-linea boton-ancho" data-accion="nueva-familia">Familia nueva</button>',
  ];
}

export const formEntrada = () => partesFormulario().join('');

// The entry form drawn again over itself: only the parts that changed.
export function ponerFormulario() {
  const caja = rutaVisible() === 'entradas' ? $('#vista .nueva-entrada') : null;
  if (caja) ponerPartes(caja, partesFormulario());
}

// Typing in the family search (field `q-fam`): back to searching. The field
// stays the element being typed in, with its focus and caret, and shows the
// letter in the frame after the key; the families found follow in a drawing
// of their own right after that frame (keys typed meanwhile share it), where
// only the form's parts that changed are made again. The cards beside the
// form are not looked at. Enter reads the state, not the results drawn.
let busqueda = false;

export function buscarEntrada(el) {
  V.qFam = el.value;
  V.famSel = null;
  V.ninosSel = new Set();
  const caja = $('#vista .nueva-entrada');
  const campo = el.closest?.('.campo');
  if (!caja || !campo || campo.parentElement !== caja) { repintar(); return; }
  // The field already shows the text typed, which is now the state's: no
  // drawing in between makes it again.
  anotar(campo, campoBusqueda());
  if (busqueda) return;
  busqueda = true;
  trasCuadro(() => {
    busqueda = false;
    ponerFormulario();
  });
}

// Chooses a family with every child who is not inside selected.
function elegirFamilia(id) {
  const fam = familia(id);
  if (!fam) return;
  V.famSel = fam.id;
  V.ninosSel = new Set((fam.ninos || []).filter((n) => !estaDentro(fam.id, n.n)).map((n) => n.n));
  redibujarEntradas();
}

// Enter in the search field without a chosen family.
export function elegirPrimera() {
  const f = V.famSel ? null : buscarFamilias(V.qFam)[0];
  if (f) elegirFamilia(f.id);
}

// Spanish short style: "5/1/27, 9:03".
const FECHA_ENTRADA = new Intl.DateTimeFormat('es-ES', { dateStyle: 'short', timeStyle: 'short' });

// One paper per wristband, separated by cuts, for `imprimir`.
export function ticketEntrada(ps) {
  return ps.map((p) => {
    const fam = familia(p.familia);
    const codigo = `OB${Number(p.pulsera)}`;
    return '<div class="ticket ticket-entrada">'
      + tituloTicket()
      + `<div class="t-centro">Entrada · ${esc(FECHA_ENTRADA.format(p.entrada))}</div>`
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
  const fam = V.famSel ? familia(V.famSel) : null;
  if (!fam) return;
  const prevista = entradaPrevista(fam, V.ninosSel);
  if (!prevista.length) return;
  const ahora = Date.now();
  const ps = prevista.map(({ nino, pulsera }) => ({
    pulsera, familia: fam.id, nino: nino.n, entrada: ahora, consumo: [], avisoWa: !!V.avisoWa,
  }));
  E.dentro.push(...ps);
  ultimaEntrada = ps;
  avisar(`${ps.map((p) => p.nino).join(' y ')} ${ps.length === 1 ? 'ha entrado' : 'han entrado'} · pulsera ${ps.map((p) => '#' + p.pulsera).join(', ')}`);
  if (E.ajustes?.imprimirEntrada) imprimir(ticketEntrada(ps));
  V.famSel = null;
  V.ninosSel = new Set();
  V.qFam = '';
  redibujarEntradas();
  if (conRaton()) enfocarLuego('#q-fam', 30);
}

// Back to the search field of a new entry.
export function enfocarEntrada() {
  V.nuevaFam = false;
  redibujarEntradas();
  $('#q-fam')?.focus();
}

const valor = (id) => $('#' + id)?.value ?? '';

function crearFamilia() {
  const r = familiaNueva({
    tutor: valor('nf-tutor'), tel: valor('nf-tel'), nino: valor('nf-nino'), edad: valor('nf-edad'), alergia: valor('nf-alergia'),
  });
  if (r.error) return r;
  D.familias.push(r.familia);
  V.nuevaFam = false;
  V.famSel = r.familia.id;
  V.ninosSel = new Set([r.familia.ninos[0].n]);
  darEntrada();
  return undefined;
}

// The family panel's "Dar entrada a esta familia".
function entradaFamilia(id) {
  const fam = familia(id);
  if (!fam) return;
  V.famSel = fam.id;
  V.ninosSel = new Set((fam.ninos || []).map((n) => n.n));
  V.qFam = '';
  V.nuevaFam = false;
  // Changing route closes the panel; on the same route it must close too, or
  // the family panel would hide the form it just filled.
  if (location.hash !== '#/entradas') { location.hash = '#/entradas'; return; }
  cerrarPanel();
  redibujarEntradas();
}

registrar({
  seccion: 'entradas',
  acciones: {
    filtro: (d) => {
      if (!FILTROS.some(([k]) => k === d.k)) return;
      V.filtro = d.k;
      redibujarEntradas();
    },
    'enfocar-entrada': () => enfocarEntrada(),
    'elegir-familia': (d) => elegirFamilia(d.f),
    'quitar-familia': () => {
      V.famSel = null;
      V.ninosSel = new Set();
      V.qFam = '';
      redibujarEntradas();
      $('#q-fam')?.focus();
    },
    'toggle-nino': (d) => {
      const fam = V.famSel ? familia(V.famSel) : null;
      if (!fam || estaDentro(fam.id, d.n)) return;
      if (V.ninosSel.has(d.n)) V.ninosSel.delete(d.n);
      else if ((fam.ninos || []).some((n) => n.n === d.n)) V.ninosSel.add(d.n);
      redibujarEntradas();
    },
    'toggle-wa': () => {
      V.avisoWa = !V.avisoWa;
      redibujarEntradas();
    },
    'dar-entrada': () => darEntrada(),
    'nueva-familia': () => {
      V.nuevaFam = true;
      redibujarEntradas();
      $('#nf-tutor')?.focus();
    },
    'cancelar-familia': () => {
      V.nuevaFam = false;
      redibujarEntradas();
    },
    'crear-familia': () => crearFamilia(),
    'imprimir-entrada': () => {
      if (ultimaEntrada.length) imprimir(ticketEntrada(ultimaEntrada));
    },
    'entrada-familia': (d) => entradaFamilia(d.f),
  },
});
