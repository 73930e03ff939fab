// Enrolling a child in a camp (from a family on file or not) with what is paid
// now, and charging an enrolee later. Every payment taken here is a sale of
// module Campamentos and the same payment on the enrolee; both are written
// only after every check has passed.
import { D } from '../data/estado.js';
import { nuevaVenta } from '../data/ventas.js';
import { puedeCobrar } from '../data/turno.js';
import { familia } from '../data/consultas.js';
import { $, esc, avisar, abrirPanel, cabPanel } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import { trasCobro } from '../frame/cobrado.js';
import { registrar } from '../frame/registro.js';
import { euros } from '../rules/tarifas.js';
import { CAMPOS, leerCifra, contar } from '../rules/cifras.js';
import { METODOS } from '../rules/negocio.js';
import { anotarPago } from './fiestas.js';
import { plazasLibres, pendienteDe, inscritoDe, nuevoInscrito, revisarCobro } from './campamentos.js';
import { NO_COBRA } from './pagos.js';
import { buscarCamp, abrirCamp, eurosEscritos, YA_NO_EXISTE } from './vcampamentos.js';

const YA_NO_ESTA = 'Ese niño ya no está inscrito';

// A sale without lines (the reports count it at 21 %) and its payment on the
// enrolee, with the sale's time and cashier.
export function registrarPagoCamp(c, i, importe, metodo) {
  const v = nuevaVenta({ total: importe, metodo, modulo: 'Campamentos', quien: c.nombre + ' · ' + i.nino });
  anotarPago(i, { en: v.hora, metodo: v.metodo, importe, quien: v.cajero });
  return v;
}

const metodoDe = (m) => (METODOS.includes(m) ? m : 'efectivo');

// ---- enrolment -------------------------------------------------------------

const campo = (etiqueta, control) => `<label class="campo"><span>${etiqueta}</span>${control}</label>`;
const entrada = (id, extra = '') => `<input id="${id}" autocomplete="off"${extra ? ' ' + extra : ''}>`;

// One entry per child of every family on file, "family|child" as its value.
function opcionesFamilias() {
  let html = '<option value="">— Familia nueva o sin ficha —</option>';
  for (const f of D.familias) {
    for (const n of Array.isArray(f?.ninos) ? f.ninos : []) {
      html += `<option value="${esc(f.id + '|' + n.n)}">${esc(n.n)} · ${esc(f.tutor)}</option>`;
    }
  }
  return html;
}

export function abrirInscribir(id) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const cid = esc(c.id);
  const cuerpo = campo('Busca la familia (opcional)', `<select id="ci-fam">${opcionesFamilias()}</select>`)
    + '<div class="fila-campos dos">'
    + campo('Niño o niña', entrada('ci-nino'))
    + campo('Edad', entrada('ci-edad', 'inputmode="numeric"'))
    + campo('Madre, padre o tutor', entrada('ci-tutor'))
    + campo('Móvil', entrada('ci-tel', 'type="tel" inputmode="tel"'))
    + '</div>'
    + campo('Alergias', entrada('ci-alergia', 'placeholder="Ninguna"'))
    + '<div class="fila-campos dos">'
    + campo('Paga ahora (€)', entrada('ci-paga', `inputmode="decimal" value="${eurosEscritos(c.precio)}"`))
    + campo('Con', '<select id="ci-metodo"><option value="efectivo">Efectivo</option><option value="tarjeta">Tarjeta</option><option value="bizum">Bizum</option></select>')
    + '</div>';
  abrirPanel(cabPanel('Inscribir · ' + esc(c.nombre), `${esc(euros(c.precio ?? 0))} · ${plazasLibres(c) === 1 ? 'queda' : 'quedan'} ${contar(plazasLibres(c), 'plaza', 'plazas')}`)
    + `<div class="panel-cuerpo">${cuerpo}</div><div class="panel-pie botones">`
    + `<button type="button" class="boton boton-linea" data-accion="camp" data-id="${cid}">Volver</button>`
    + `<button type="button" class="boton boton-acento" data-accion="camp-inscribir-ya" data-id="${cid}">Inscribir</button></div>`);
}

// The family child chosen, or null: "family|child", split at the first bar
// (a child's name may hold one).
function elegido(valor) {
  const v = String(valor ?? '');
  const corte = v.indexOf('|');
  if (corte < 0) return null;
  const f = familia(v.slice(0, corte));
  const nombre = v.slice(corte + 1);
  const n = Array.isArray(f?.ninos) ? f.ninos.find((x) => x && x.n === nombre) : null;
  return n ? { f, n } : null;
}

function poner(sel, valor) {
  const el = $(sel);
  if (el) el.value = valor;
}

// Choosing a family child fills the fields; the first entry changes nothing.
export function elegirFamilia(el) {
  const e = elegido(el?.value);
  if (!e) return;
  poner('#ci-nino', e.n.n ?? '');
  poner('#ci-edad', Number(e.n.edad) > 0 ? String(e.n.edad) : '');
  poner('#ci-tutor', e.f.tutor ?? '');
  poner('#ci-tel', e.f.tel ?? '');
  poner('#ci-alergia', e.n.alergia ?? '');
}

const leer = (sel) => String($(sel)?.value ?? '');

// A typed count or amount that may be left empty (then `vacio`): { valor }
// or the reader's refusal, with the focus on its field.
function opcional(sel, regla, vacio) {
  const r = leerCifra(leer(sel), regla, vacio);
  return r.error ? { error: r.error, foco: sel } : r;
}

export function inscribir(id) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const edad = opcional('#ci-edad', CAMPOS.edad, 0);
  if (edad.error) return edad;
  const pagaAhora = opcional('#ci-paga', CAMPOS.pagaAhora, 0);
  if (pagaAhora.error) return pagaAhora;
  const r = nuevoInscrito(c, {
    nino: leer('#ci-nino'),
    edad: edad.valor,
    tutor: leer('#ci-tutor'),
    tel: leer('#ci-tel'),
    alergia: leer('#ci-alergia'),
    familia: elegido(leer('#ci-fam'))?.f.id ?? null,
    paga: pagaAhora.valor,
  }, Date.now());
  if (r.error) return r;
  const { inscrito, paga } = r;
  // A shift that may not charge still enrols; the payment is left for the
  // till, and the staff are told so.
  const cobra = paga > 0 && puedeCobrar();
  if (cobra) registrarPagoCamp(c, inscrito, paga, metodoDe(leer('#ci-metodo')));
  if (!Array.isArray(c.inscritos)) c.inscritos = [];
  c.inscritos.push(inscrito);
  const hecho = () => {
    pintar();
    abrirCamp(c.id);
    if (paga > 0 && !cobra) avisar(`${inscrito.nino} inscrito · ${NO_COBRA}`);
    else avisar(`${inscrito.nino} inscrito` + (cobra ? ` · ${euros(paga)} cobrados` : ''));
  };
  // Told as charged only once the payment is stored; a refused write undoes
  // the enrolment with it and leaves the form open.
  if (cobra) trasCobro(hecho); else hecho();
}

// ---- charging an enrolee ------------------------------------------------------

export function cobrarInscrito(id, iid) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  const i = inscritoDe(c, iid);
  if (!i) return { error: YA_NO_ESTA };
  const falta = pendienteDe(c, i);
  const metodo = (m, t) => `<button type="button" data-accion="pc-metodo" data-m="${m}" aria-pressed="${m === 'efectivo'}">${t}</button>`;
  const datos = `data-id="${esc(c.id)}" data-i="${esc(i.id)}"`;
  abrirPanel(cabPanel('Cobrar · ' + esc(i.nino), `${esc(c.nombre)} · faltan ${esc(euros(falta))}`)
    + '<div class="panel-cuerpo">'
    + campo('Importe (€)', `<input id="pc-importe" inputmode="decimal" autocomplete="off" value="${eurosEscritos(falta)}">`)
    + `<div class="campo"><span>Forma de pago</span><div class="seg seg-ancho">${metodo('efectivo', 'Efectivo')}${metodo('tarjeta', 'Tarjeta')}${metodo('bizum', 'Bizum')}</div></div>`
    + '</div><div class="panel-pie botones">'
    + `<button type="button" class="boton boton-linea" data-accion="camp" data-id="${esc(c.id)}">Volver</button>`
    + `<button type="button" class="boton boton-acento" data-accion="camp-cobrar-ya" ${datos}>Cobrar</button>`
    + '</div>');
}

export function cobrarInscritoYa(id, iid) {
  const c = buscarCamp(id);
  if (!c) return { error: YA_NO_EXISTE };
  if (!inscritoDe(c, iid)) return { error: YA_NO_ESTA };
  if (!puedeCobrar()) return { error: NO_COBRA };
  const importe = leerCifra(leer('#pc-importe'), CAMPOS.pagoCamp);
  if (importe.error && !importe.vacio) return { error: importe.error, foco: '#pc-importe' };
  const r = revisarCobro(c, iid, importe.vacio ? NaN : importe.valor);
  if (r.error) return r;
  const elegida = $('[data-accion="pc-metodo"][aria-pressed="true"]')?.dataset.m;
  registrarPagoCamp(c, r.inscrito, r.importe, metodoDe(elegida));
  trasCobro(() => {
    pintar();
    abrirCamp(c.id);
    avisar(`${euros(r.importe)} cobrados`);
  });
}

registrar({
  seccion: 'fiestas',
  acciones: {
    'camp-inscribir': (d) => abrirInscribir(d.id),
    'camp-inscribir-ya': (d) => inscribir(d.id),
    'camp-cobrar': (d) => cobrarInscrito(d.id, d.i),
    'camp-cobrar-ya': (d) => cobrarInscritoYa(d.id, d.i),
  },
});
