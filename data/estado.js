// The running program's state: the park data `D` (the demo park module's own
// records, changed in place), the catalogue `CAT` over D's lists, the state `E`
// and the mode variables. Screens read and change them directly.
import * as datos from './datos.js';
import { diaLocal } from '../rules/tarifas.js';
import { WEB_POR_DEFECTO, CANALES_POR_DEFECTO, COLOR_WEB_POR_DEFECTO } from '../rules/ajustesweb.js';


// Park data. Every member is the module's own object: never rebound, only
// changed in place, so that every holder of a reference sees the change.
export const D = {
  parque: datos.parque,
  tarifas: datos.tarifas,
  familias: datos.familias,
  productos: datos.productos,
  salas: datos.salas,
  paquetes: datos.paquetes,
  premios: datos.premios,
  proveedores: datos.proveedores,
  mesas: datos.mesas,
  dentro: datos.dentro,
  fiestas: datos.fiestas,
  campamentos: datos.campamentos,
  caja: datos.caja,
  ventasHora: datos.ventasHora,
  historialVentas: datos.historialVentas,
};

// The editable catalogue: its four lists are D's lists.
export const CAT = {
  salas: D.salas,
  paquetes: D.paquetes,
  premios: D.premios,
  mesas: D.mesas,
  proveedores: D.proveedores,
};

// Catalogue of a new cloud park. `premios` is the live reward list on purpose:
// a copy taken later holds the rewards of that moment. No `proveedores`, so a
// new park keeps the suppliers it has.
export const CATALOGO_NUEVO = {
  salas: [{ id: 's1', nombre: 'Sala de fiestas', color: '#ff5b3d', capacidad: 20 }],
  paquetes: [
    { id: 'p1', nombre: 'Básico', precio: 1200, incluye: '2 h de juego · merienda' },
    { id: 'p2', nombre: 'Completo', precio: 1600, incluye: '2 h · merienda · animador · tarta' },
  ],
  mesas: 6,
  premios: D.premios,
};

// Deep copy through JSON text (records hold only plain data).
export function clon(x) {
  return x === undefined ? undefined : JSON.parse(JSON.stringify(x));
}

// A stored object laid over the current one, own keys only: a stored
// "__proto__" must not become the object's prototype.
const PROHIBIDAS = new Set(['__proto__', 'constructor', 'prototype']);
export function propias(base, encima) {
  const fuera = {};
  for (const o of [base, encima]) {
    for (const k of Object.keys(o ?? {})) if (!PROHIBIDAS.has(k)) fuera[k] = o[k];
  }
  return fuera;
}

// Replaces a list's contents keeping the list itself.
export function reemplazar(lista, nuevos) {
  if (lista === nuevos) return lista;
  const copia = Array.from(nuevos);
  lista.length = 0;
  for (const x of copia) lista.push(x);
  return lista;
}

// The settings let a park have 0 to 60 café tables.
export const MAX_MESAS = 60;

// Merges a catalogue record into CAT: lists by contents, tables when a number.
export function ponerCatalogo(c) {
  if (!c || typeof c !== 'object') return;
  for (const k of ['salas', 'paquetes', 'premios', 'proveedores']) {
    if (Array.isArray(c[k])) reemplazar(CAT[k], c[k]);
  }
  // Kept within the settings' range: a stored 1e9 would draw a billion tiles.
  if (typeof c.mesas === 'number' && Number.isFinite(c.mesas)) CAT.mesas = Math.min(MAX_MESAS, Math.max(0, Math.trunc(c.mesas)));
}

// The page's day text, fixed at load: a page left open past midnight keeps it.
export const diaPagina = diaLocal(new Date());

// Fresh state with the defaults of a page load: the park's working records
// and settings, what the local snapshot and the cloud keep.
export function estadoInicial() {
  return {
    dentro: [],
    fiestas: [],
    cuentas: [],
    comandas: [],
    cierres: [],
    equipo: [],
    turno: null,
    cobros: null,
    fondo: 15000,
    ventas: [],
    ticket: [],
    webColor: COLOR_WEB_POR_DEFECTO,
    canales: clon(CANALES_POR_DEFECTO),
    web: clon(WEB_POR_DEFECTO),
    importaciones: [],
    campamentos: [],
    pedidos: [],
    ajustes: { wa5: true, recordatorio: true, imprimirAuto: false, imprimirEntrada: false },
  };
}

// The screens' passing state: filters, searches, tabs, the chosen day and the
// entry desk's choice. Never saved: a reload starts the screens afresh.
export function vistaInicial() {
  return {
    destino: 'barra',
    catTpv: 'Todo',
    cafeTab: 'vender',
    qInv: '',
    diaFiestas: diaPagina,
    fiestasTab: 'cumples',
    diaLista: null,
    filtro: 'todos',
    famSel: null,
    ninosSel: new Set(),
    qFam: '',
    nuevaFam: false,
    avisoWa: true,
    qFamilias: '',
    contado: '',
    tarifaEdit: 'finde',
    simMin: 75,
    ordenarTpv: false,
    cajaTab: 'hoy',
    informe: null,
  };
}

export const V = vistaInicial();
export const E = estadoInicial();

// Running mode: null, 'ejemplo' or 'nube'. Live bindings; change them only
// through the setters.
export let modo = null;
// Signed-in account of cloud mode ({ uid, email, displayName }) or null.
export let usuario = null;

export function ponerModo(m) { modo = m ?? null; }

// Why no sale can be recorded now (the device cannot save, or another window
// writes), or null. Set by the storage; read by the one writer of sales.
export let cobroBloqueado = null;
export function bloquearCobro(texto) { cobroBloqueado = texto ?? null; }
export function ponerUsuario(u) { usuario = u ?? null; }
