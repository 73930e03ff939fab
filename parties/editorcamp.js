// The camp editor: a working copy (`CAMP`) whose type and weekdays follow
// their buttons, the text fields read only when saving, and saving onto the
// live camp so that enrolments made meanwhile on another device stay.
import { E, clon } from '../data/estado.js';
import { $, $$, esc, avisar, abrirPanel, cabPanel, conRaton, enfocarLuego, hoyISO } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { registrar } from '../frame/registro.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { nuevoCampamento, conCambios, revisarCampamento, diasSemana } from './campamentos.js';
import { buscarCamp, abrirCamp, DIAS_SEM, eurosEscritos, YA_NO_EXISTE } from './vcampamentos.js';

// The working copy; null while no editor is open.
export let CAMP = null;

// The price as the field shows it: 9000 is "90", 4550 is "45,50".
export const precioEscrito = (c) => eurosEscritos(c).replace(/,00$/, '');

// A new camp without an identifier, or a copy of an existing one. A stored
// empty weekday list means Monday to Friday, so those buttons show pressed.
export function abrirEditarCamp(id) {
  if (id) {
    const c = buscarCamp(id);
    if (!c) return { error: YA_NO_EXISTE };
    CAMP = clon(c);
    CAMP.dias = diasSemana(c);
  } else {
    CAMP = nuevoCampamento(hoyISO);
  }
  pintarEditor();
  if (!id && conRaton()) enfocarLuego('#cp-nombre', 300);
}

const campo = (etiqueta, control) => `<label class="campo"><span>${etiqueta}</span>${control}</label>`;
const entrada = (id, valor, extra = '') => `<input id="${id}" value="${esc(valor)}" autocomplete="off"${extra ? ' ' + extra : ''}>`;

function pintarEditor() {
  const K = CAMP;
  const nuevo = !K.id;
  const tipo = (t, texto) => `<button type="button" data-accion="camp-tipo" data-t="${t}" aria-pressed="${K.tipo === t}">${texto}</button>`;
  const dias = DIAS_SEM.map((letra, i) => `<button type="button" data-accion="camp-dia" data-d="${i + 1}" aria-pressed="${K.dias.includes(i + 1)}">${letra}</button>`).join('');
  const cuerpo = `<div class="seg seg-ancho">${tipo('campamento', 'Campamento')}${tipo('taller', 'Taller')}</div>`
    + campo('Nombre', entrada('cp-nombre', K.nombre, 'placeholder="Ej.: Campamento de Navidad"'))
    + '<div class="fila-campos dos">'
    + campo('Empieza', entrada('cp-inicio', K.inicio, 'type="date"'))
    + campo('Termina', entrada('cp-fin', K.fin, 'type="date"'))
    + '</div>'
    + `<div class="campo"><span>Qué días de la semana</span><div class="seg seg-ancho dias-semana">${dias}</div></div>`
    + campo('Horario', entrada('cp-horario', K.horario))
    + '<div class="fila-campos dos">'
    + campo('Precio (€)', entrada('cp-precio', precioEscrito(K.precio), 'inputmode="decimal"'))
    + campo('Plazas', entrada('cp-plazas', K.plazas, 'inputmode="numeric"'))
    + '</div>';
  const pie = (nuevo ? '' : `<button type="button" class="boton boton-linea" data-accion="camp" data-id="${esc(K.id)}">Volver</button>`)
    + '<button type="button" class="boton boton-acento" data-accion="camp-guardar">Guardar</button>';
  abrirPanel(cabPanel(nuevo ? 'Nuevo campamento o taller' : 'Editar')
    + `<div class="panel-cuerpo">${cuerpo}</div><div class="panel-pie botones">${pie}</div>`);
}

// Only the pressed states change: a redraw would lose what was typed.
function marcar(accion, clave, pulsado) {
  for (const b of $$(`[data-accion="${accion}"]`)) b.setAttribute('aria-pressed', String(pulsado(b.dataset[clave])));
}

export function elegirTipo(t) {
  if (!CAMP || (t !== 'campamento' && t !== 'taller')) return;
  CAMP.tipo = t;
  marcar('camp-tipo', 't', (x) => x === t);
}

// Adds or removes a weekday; the list stays ascending.
export function elegirDia(d) {
  const n = Number(d);
  if (!CAMP || !Number.isInteger(n) || n < 1 || n > 7) return;
  const dias = new Set(CAMP.dias);
  if (dias.has(n)) dias.delete(n); else dias.add(n);
  CAMP.dias = [...dias].sort((a, b) => a - b);
  marcar('camp-dia', 'd', (x) => CAMP.dias.includes(Number(x)));
}

const leer = (sel) => String($(sel)?.value ?? '').trim();

// A stored empty list reads as Monday to Friday; with every button off the
// staff chose no weekday, so the check sees a list that gives no day and
// answers with its own text about the weekdays.
const NINGUN_DIA = [0];

// An empty price is a free camp; empty places are answered by the camp's own
// check. Anything else out of bounds is refused before the copy takes it.
function cifraCamp(sel, regla) {
  const r = leerCifra(leer(sel), regla, 0);
  return r.error ? { error: r.error, foco: sel } : r;
}

export function guardarCamp() {
  if (!CAMP) return undefined;
  const precio = cifraCamp('#cp-precio', CAMPOS.precioCamp);
  if (precio.error) return precio;
  const plazas = cifraCamp('#cp-plazas', CAMPOS.plazas);
  if (plazas.error) return plazas;
  Object.assign(CAMP, {
    nombre: leer('#cp-nombre'),
    inicio: leer('#cp-inicio'),
    fin: leer('#cp-fin'),
    horario: leer('#cp-horario'),
    precio: precio.valor,
    plazas: plazas.valor,
  });
  const vivo = CAMP.id ? buscarCamp(CAMP.id) : null;
  if (CAMP.id && !vivo) return { error: YA_NO_EXISTE };
  const c = conCambios(vivo, CAMP);
  const problema = revisarCampamento(CAMP.dias.length ? c : { ...c, dias: NINGUN_DIA });
  if (problema) return { error: problema };
  if (!Array.isArray(E.campamentos)) E.campamentos = [];
  if (vivo) {
    E.campamentos[E.campamentos.indexOf(vivo)] = c;
  } else {
    c.id = 'k' + Date.now();
    E.campamentos.push(c);
  }
  CAMP = null;
  pintar();
  abrirCamp(c.id);
  avisar('Guardado');
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'camp-nuevo': () => abrirEditarCamp(),
    'camp-editar': (d) => abrirEditarCamp(d.id),
    'camp-tipo': (d) => elegirTipo(d.t),
    'camp-dia': (d) => elegirDia(d.d),
    'camp-guardar': () => guardarCamp(),
  },
});
