// The party form: a working copy (`FICHA`) typed into without redrawing, and
// saving with its checks, the room clash and the deposit of a new party.
import { E, CAT, V } from '../data/estado.js';
import { nuevaVenta } from '../data/ventas.js';
import { puedeCobrar } from '../data/turno.js';
import { $, esc, avisar, abrirPanel, cerrarPanel, cabPanel, enfocarLuego, hoyISO } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { trasCobro } from '../frame/cobrado.js';
import { registrar } from '../frame/registro.js';
import { euros } from '../rules/tarifas.js';
import { CAMPOS, leerCifra, cifraEn } from '../rules/cifras.js';
import { precioFiesta, tarifaPara, cumpleaneros, nombreFiesta, anotarPago, turnoDe, choqueDeSala } from './fiestas.js';
import { abrirFiesta, buscarFiesta, contactoDe } from './calendario.js';
import { paquete } from '../data/consultas.js';

// The form's working copy; null while no form is open.
export let FICHA = null;

export function abrirNuevaFiesta() {
  const salas = CAT.salas || [];
  const paquetes = CAT.paquetes || [];
  FICHA = {
    id: null,
    cumpleaneros: [{ nombre: '', edad: 6 }],
    dia: V.diaFiestas || hoyISO,
    inicio: '17:00',
    fin: '19:00',
    sala: salas[0]?.id ?? '',
    ninos: 12,
    semi: 0,
    confirmados: 0,
    paquete: tarifaPara(paquetes, paquetes[0]?.id ?? '', 12),
    tutor: '',
    tel: '',
    senal: '50',
    metodo: 'tarjeta',
    bar: '',
    notas: '',
    alergias: '',
  };
  pintarFicha();
}

export function abrirFichaFiesta(id) {
  const f = buscarFiesta(id);
  if (!f) return;
  FICHA = {
    id: f.id,
    // Copies, so typing leaves the party alone until it is saved.
    cumpleaneros: cumpleaneros(f).map((c) => ({ nombre: c.nombre ?? '', edad: Number(c.edad) || 0 })),
    dia: f.dia ?? '',
    inicio: f.inicio ?? '',
    fin: f.fin ?? '',
    sala: f.sala ?? '',
    ninos: Number(f.ninos) || 0,
    semi: Number(f.semi) || 0,
    confirmados: Number(f.confirmados) || 0,
    paquete: f.paquete ?? '',
    tutor: contactoDe(f).tutor,
    tel: f.tel ?? '',
    bar: f.bar ?? '',
    notas: f.notas ?? '',
    alergias: Array.isArray(f.alergias) ? f.alergias.join(' · ') : '',
  };
  pintarFicha();
}

// The form's counts as typed, read for the live total and package: a text the
// check would refuse counts 0 until it is mended.
const cuentaFicha = (k) => cifraEn(FICHA?.[k], CAMPOS[k]) || 0;

// Price of the form with its package; café extras never included.
export const totalFicha = () => (FICHA
  ? precioFiesta({ ...FICHA, ninos: cuentaFicha('ninos'), semi: cuentaFicha('semi') }, paquete(FICHA.paquete)) : 0);

function lineaPaquete(p) {
  let t = '';
  if (p.fijo) t += euros(p.fijo) + (p.precio ? ' + ' : '');
  if (p.precio) t += euros(p.precio) + '/niño';
  if (p.minimo) t += ' · mín. ' + p.minimo;
  if (p.desde || p.hasta) {
    t += ' · ' + (p.desde ? 'desde ' + p.desde : '') + (p.desde && p.hasta ? ' ' : '')
      + (p.hasta ? 'hasta ' + p.hasta : '') + ' niños';
  }
  return t;
}

export function htmlTarifasFicha() {
  return (CAT.paquetes || []).map((p) => `<button type="button" class="tarifa-ficha" data-accion="ficha-tarifa" data-p="${esc(p.id)}" aria-pressed="${FICHA?.paquete === p.id}">`
    + `<b>${esc(p.nombre)}</b><small>${esc(lineaPaquete(p))}</small></button>`).join('');
}

const campo = (etiqueta, control) => `<label class="campo"><span>${etiqueta}</span>${control}</label>`;
const entrada = (clave, valor, extra = '') => `<input data-ficha="${clave}" value="${esc(valor)}" autocomplete="off"${extra ? ' ' + extra : ''}>`;
const opciones = (lista, elegida) => lista.map(([v, t]) => `<option value="${esc(v)}"${v === elegida ? ' selected' : ''}>${esc(t)}</option>`).join('');
const paso = (n, titulo, cuerpo, extra = '') => `<section class="ficha-paso"><h3><span class="num">${n}</span> ${titulo}${extra}</h3>${cuerpo}</section>`;

// Step 1: a name and an age per birthday child; a remove button when there are several.
function htmlNinos(F) {
  const varios = F.cumpleaneros.length > 1;
  return F.cumpleaneros.map((c, i) => '<div class="ficha-nino">'
    + campo('Nombre', entrada(`c${i}:nombre`, c.nombre, 'placeholder="Ej.: Lucía"'))
    + campo('Cumple', entrada(`c${i}:edad`, c.edad ? c.edad : '', 'inputmode="numeric"'))
    + (varios ? `<button type="button" class="boton boton-linea mini" data-accion="ficha-quitar" data-i="${i}" aria-label="Quitar a ${esc(c.nombre || 'este niño')}">×</button>` : '')
    + '</div>').join('');
}

function htmlCuando(F) {
  const salas = (CAT.salas || []).map((s) => [s.id, `${s.nombre} · hasta ${s.capacidad} niños`]);
  return '<div class="fila-campos">'
    + campo('Día', entrada('dia', F.dia, 'type="date"'))
    + campo('Empieza', entrada('inicio', F.inicio, 'type="time"'))
    + campo('Termina', entrada('fin', F.fin, 'type="time"'))
    + '</div>'
    // A room deleted since the party was booked shows no room chosen, not the
    // first one (which the form would not save).
    + campo('Sala', `<select data-ficha="sala">${salas.some(([id]) => id === F.sala) ? '' : '<option value="" selected></option>'}${opciones(salas, F.sala)}</select>`);
}

export function pintarFicha() {
  if (!FICHA) return;
  const F = FICHA;
  const nueva = !F.id;
  let n = 1;
  let html = paso(n++, 'Quién celebra', htmlNinos(F) + '<button type="button" class="boton boton-linea mini" data-accion="ficha-otro">Otro cumpleañero</button>');
  html += paso(n++, 'Cuándo y dónde', htmlCuando(F), ` <span class="pill pill-gris" id="ficha-turno">${turnoDe(F.inicio)}</span>`);
  html += paso(n++, 'Invitados', '<div class="fila-campos">'
    + campo('Niños', entrada('ninos', F.ninos, 'inputmode="numeric"'))
    + campo('Media tarifa', entrada('semi', F.semi, 'inputmode="numeric"'))
    + campo('Confirmados', entrada('confirmados', F.confirmados, 'inputmode="numeric"'))
    + '</div>');
  html += paso(n++, 'Tarifa', `<div class="tarifas-ficha" id="ficha-tarifas">${htmlTarifasFicha()}</div>`, ' <small>cambia sola con los niños</small>');
  html += paso(n++, 'La familia', '<div class="fila-campos">'
    + campo('Madre, padre o tutor', entrada('tutor', F.tutor, 'placeholder="Nombre"'))
    + campo('Móvil', entrada('tel', F.tel, 'type="tel" inputmode="tel" placeholder="Para el WhatsApp"'))
    + '</div>');
  if (nueva) {
    html += paso(n++, 'Señal (pago a cuenta)', '<div class="fila-campos">'
      + campo('Importe (€)', entrada('senal', F.senal, 'inputmode="decimal"'))
      + campo('Pagada con', `<select data-ficha="metodo">${opciones([['tarjeta', 'Tarjeta'], ['efectivo', 'Efectivo'], ['bizum', 'Bizum']], F.metodo)}</select>`)
      + '</div>');
  }
  html += paso(n++, 'Para el bar', `<label class="campo"><textarea data-ficha="bar" rows="2" placeholder="Ej.: 18 zumos, tarta a las 18:15, 2 menús sin gluten">${esc(F.bar)}</textarea></label>`);
  html += paso(n++, 'Alergias y observaciones',
    campo('Alergias', entrada('alergias', F.alergias, 'placeholder="Ninguna por ahora"'))
    + `<label class="campo"><textarea data-ficha="notas" rows="2" placeholder="Lo que haga falta recordar">${esc(F.notas)}</textarea></label>`);
  const pie = `<div class="filas"><div><span>Total de la fiesta</span><b class="num" id="ficha-total">${esc(euros(totalFicha()))}</b></div></div>`
    + `<button type="button" class="boton boton-acento boton-grande boton-ancho" data-accion="guardar-fiesta">${nueva ? 'Guardar fiesta' : 'Guardar cambios'}</button>`;
  abrirPanel(cabPanel(nueva ? 'Nueva fiesta' : 'Editar la fiesta', 'En el orden en que lo preguntas por teléfono. La tarifa y el total salen solos.')
    + `<div class="panel-cuerpo ficha">${html}</div><div class="panel-pie">${pie}</div>`);
}

const TEXTOS = new Set(['dia', 'inicio', 'fin', 'sala', 'tutor', 'tel', 'senal', 'metodo', 'bar', 'alergias', 'notas']);
const NUMEROS = new Set(['ninos', 'semi', 'confirmados']);

function ponerTexto(id, texto) {
  const el = $(id);
  if (el) el.textContent = texto;
}

// Typing in a field of the form: the working copy takes the value; only the
// package buttons, the shift label and the total change on screen.
export function cambioFicha(el) {
  if (!FICHA || !el?.dataset) return;
  const clave = String(el.dataset.ficha ?? '');
  const valor = el.value ?? '';
  const nino = /^c(\d+):(nombre|edad)$/.exec(clave);
  if (nino) {
    const c = FICHA.cumpleaneros[Number(nino[1])];
    if (!c) return;
    if (nino[2] === 'nombre') c.nombre = valor;
    else c.edad = valor;
  } else if (TEXTOS.has(clave) || NUMEROS.has(clave)) {
    // Counts stay as typed: the check reads them when the form is saved.
    FICHA[clave] = valor;
  } else {
    return;
  }
  if (clave === 'ninos') {
    const p = tarifaPara(CAT.paquetes || [], FICHA.paquete, cuentaFicha('ninos'));
    if (p !== FICHA.paquete) {
      FICHA.paquete = p;
      const caja = $('#ficha-tarifas');
      if (caja) caja.innerHTML = htmlTarifasFicha();
    }
  }
  if (clave === 'inicio') ponerTexto('#ficha-turno', turnoDe(FICHA.inicio));
  ponerTexto('#ficha-total', euros(totalFicha()));
}

// The form's checks, in order. Returns { error, foco } or { datos } for the party.
export function revisarFicha(F, fiestas, salas) {
  const celebran = [];
  for (const [i, c] of F.cumpleaneros.entries()) {
    const nombre = String(c.nombre ?? '').trim();
    if (!nombre) continue;
    const edad = leerCifra(c.edad, CAMPOS.edad, 0);
    if (edad.error) return { error: edad.error, foco: `[data-ficha="c${i}:edad"]` };
    celebran.push({ nombre, edad: edad.valor });
  }
  if (!celebran.length) return { error: 'Falta el nombre del cumpleañero', foco: '[data-ficha="c0:nombre"]' };
  if (!F.dia) return { error: 'Falta el día' };
  if (!(String(F.fin) > String(F.inicio))) return { error: 'La hora de fin tiene que ser después del inicio' };
  if (!(salas || []).length) return { error: 'Primero apunta una sala en Ajustes → Salas y paquetes' };
  // A room deleted meanwhile is no room: the clash check would run against it.
  if (!salas.some((s) => s.id === F.sala)) return { error: 'Primero apunta una sala en Ajustes → Salas y paquetes', foco: '[data-ficha="sala"]' };
  // A typed "1e9" would price the party at millions.
  const leidos = {};
  for (const [k, regla] of [['ninos', CAMPOS.ninos], ['semi', CAMPOS.semi], ['confirmados', CAMPOS.confirmados]]) {
    const r = leerCifra(F[k], regla, k === 'ninos' ? undefined : 0);
    if (r.vacio || (k === 'ninos' && r.valor === 0)) return { error: '¿Cuántos niños vienen?', foco: '[data-ficha="ninos"]' };
    if (r.error) return { error: r.error, foco: `[data-ficha="${k}"]` };
    leidos[k] = r.valor;
  }
  const { ninos } = leidos;
  const datos = {
    cumpleaneros: celebran,
    cumple: nombreFiesta({ cumpleaneros: celebran }),
    edad: celebran[0].edad,
    dia: F.dia,
    inicio: F.inicio,
    fin: F.fin,
    sala: F.sala,
    paquete: F.paquete,
    ninos,
    semi: leidos.semi,
    confirmados: Math.min(leidos.confirmados, ninos),
    tel: String(F.tel ?? '').trim(),
    bar: String(F.bar ?? '').trim(),
    notas: String(F.notas ?? '').trim(),
    alergias: String(F.alergias ?? '').split(/·|\r?\n|\r/).map((a) => a.trim()).filter(Boolean),
  };
  const otra = choqueDeSala(datos, fiestas, F.id);
  if (otra) return { error: `Esa sala ya tiene la fiesta de ${otra.cumple} de ${otra.inicio} a ${otra.fin}` };
  return { datos };
}

// Deposit typed in the form: { valor } in cents, empty is no deposit, or the
// reader's refusal (never recorded).
export function senalDe(F) {
  const r = leerCifra(F.senal, CAMPOS.senal, 0);
  return r.error ? { error: r.error, foco: '[data-ficha="senal"]' } : r;
}

// Editing writes onto the live record found now by its identifier, so payments,
// tasks and café extras that arrived while the form was open stay.
function guardarCambios(F, datos) {
  const f = buscarFiesta(F.id);
  if (!f) {
    avisar('Esa fiesta ya no existe.');
    return;
  }
  const tutorAntes = f.tutor;
  Object.assign(f, datos);
  if (!f.familia) f.tutor = String(F.tutor ?? '').trim() || tutorAntes;
  FICHA = null;
  V.diaFiestas = f.dia;
  pintar();
  abrirFiesta(f.id);
  avisar('Fiesta guardada');
}

// A new party; its deposit is a sale of the till and the party's first payment.
function guardarNueva(F, datos) {
  const leida = senalDe(F);
  if (leida.error) return leida;
  const senal = leida.valor;
  if (senal > 0 && !puedeCobrar()) {
    avisar('Tu turno no cobra la señal: déjala vacía o avisa a caja');
    return;
  }
  const f = {
    id: 'c' + Date.now(),
    ...datos,
    familia: null,
    tutor: String(F.tutor ?? '').trim() || 'Sin datos',
    pagado: 0,
    pagos: [],
    origen: 'teléfono',
    tarta: 'Por decidir',
    tareas: [['Enviar invitaciones', false], ['Pedir tarta', false], ['Decoración', false]],
    extras: 0,
  };
  if (senal > 0) {
    const v = nuevaVenta({ total: senal, metodo: F.metodo || 'tarjeta', modulo: 'Fiestas', quien: 'Señal ' + f.cumple });
    anotarPago(f, { en: v.hora, metodo: v.metodo, importe: senal, quien: v.cajero, nota: 'Señal' });
  }
  E.fiestas.push(f);
  const hecho = () => {
    V.diaFiestas = f.dia;
    FICHA = null;
    cerrarPanel();
    pintar();
    avisar(`Fiesta de ${f.cumple} guardada`);
  };
  // A deposit is a charge: the party is told as saved once its sale is stored.
  if (senal > 0) trasCobro(hecho);
  else hecho();
}

export function guardarFiesta() {
  if (!FICHA) return;
  const revisada = revisarFicha(FICHA, E.fiestas, CAT.salas);
  let r = revisada;
  if (!revisada.error) r = FICHA.id ? guardarCambios(FICHA, revisada.datos) : guardarNueva(FICHA, revisada.datos);
  if (r?.error) {
    if (r.foco) $(r.foco)?.focus();
    avisar(r.error);
  }
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'nueva-fiesta': () => abrirNuevaFiesta(),
    'editar-fiesta': (d) => abrirFichaFiesta(d.id),
    'ficha-otro': () => {
      if (!FICHA) return;
      FICHA.cumpleaneros.push({ nombre: '', edad: 0 });
      pintarFicha();
      const i = FICHA.cumpleaneros.length - 1;
      enfocarLuego(`[data-ficha="c${i}:nombre"]`, 50);
    },
    'ficha-quitar': (d) => {
      const i = Number(d.i);
      if (!FICHA || FICHA.cumpleaneros.length < 2 || !FICHA.cumpleaneros[i]) return;
      FICHA.cumpleaneros.splice(i, 1);
      pintarFicha();
    },
    'ficha-tarifa': (d) => {
      if (!FICHA || !(CAT.paquetes || []).some((p) => p.id === d.p)) return;
      FICHA.paquete = d.p;
      const caja = $('#ficha-tarifas');
      if (caja) caja.innerHTML = htmlTarifasFicha();
      ponerTexto('#ficha-total', euros(totalFicha()));
    },
    'guardar-fiesta': () => guardarFiesta(),
  },
});
