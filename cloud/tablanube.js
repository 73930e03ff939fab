// What the cloud sync keeps and how, built from the one table of collections
// (data/colecciones.js): the record collections one document per record, and
// the five configuration documents whose members the table places.
import { D, E, CAT, propias, ponerCatalogo } from '../data/estado.js';
import { COLECCIONES, POR_DOCUMENTO } from '../data/colecciones.js';
import { gancho } from '../frame/registro.js';

const DIA_MS = 86_400_000;
const esObjeto = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
const BIEN_FORMADO = {
  lista: Array.isArray,
  objeto: esObjeto,
  numero: (x) => typeof x === 'number' && Number.isFinite(x),
  texto: (x) => typeof x === 'string',
};

const medianoche = (ahora) => {
  const d = new Date(ahora);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

// A date of year, month and day read as midnight UTC.
function diaUtc(texto) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(texto ?? ''));
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3]) : 0;
}

// A party's day and start read together as a local date and time.
function diaHoraLocal(dia, hora) {
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(dia ?? ''));
  const h = /^(\d{1,2}):(\d{2})$/.exec(String(hora ?? ''));
  if (!d || !h) return 0;
  const t = new Date(+d[1], +d[2] - 1, +d[3], +h[1], +h[2]).getTime();
  return Number.isFinite(t) ? t : 0;
}

const digitos = (id) => {
  const s = String(id ?? '').replace(/\D/g, '');
  return s ? Number(s) : 0;
};

// Order value and listening window of each record collection.
const ORDEN = {
  productos: { orden: (r) => digitos(r.id) },
  cuentas: { orden: (r) => r.abierta },
  comandas: { orden: (r) => r.hora, desde: (ahora) => medianoche(ahora) },
  cierres: { orden: (r) => r.hora, desde: (ahora) => medianoche(ahora) - 30 * DIA_MS },
  dentro: { orden: (r) => r.entrada },
  campamentos: { orden: (r) => diaUtc(r.inicio) },
  fiestas: { orden: (r) => diaHoraLocal(r.dia, r.inicio) },
  familias: { orden: (r) => r.creada ?? 0 },
  ventas: { orden: (r) => r.hora, desde: (ahora) => medianoche(ahora) },
};

// Upload and subscription order.
const ORDEN_COLS = ['config', 'productos', 'cuentas', 'comandas', 'cierres', 'dentro', 'campamentos', 'fiestas', 'familias', 'ventas'];

const fila = (nombre) => COLECCIONES.find((c) => c.nombre === nombre);
// The members of the `ajustes` document, as the table places them: the only
// members a received `ajustes` document may set.
export const MIEMBROS_AJUSTES = COLECCIONES.filter((c) => c.nube?.config === 'ajustes').map((c) => c.nombre);

function leerConfig() {
  const ajustes = { id: 'ajustes' };
  for (const n of MIEMBROS_AJUSTES) ajustes[n] = fila(n).leer();
  return [
    { id: 'parque', ...D.parque },
    { id: 'tarifas', laborable: D.tarifas.laborable, finde: D.tarifas.finde },
    ajustes,
    { id: 'catalogo', salas: CAT.salas, paquetes: CAT.paquetes, premios: CAT.premios, mesas: CAT.mesas, proveedores: CAT.proveedores },
    { id: 'equipo', personas: E.equipo },
  ];
}

// Applies the `ajustes` document member by member, each only when it has the
// member's shape; the switches are merged one by one.
export function ponerAjustes(doc) {
  for (const n of MIEMBROS_AJUSTES) {
    if (!Object.hasOwn(doc, n)) continue;
    const c = fila(n);
    const v = doc[n];
    if (!BIEN_FORMADO[c.tipo]?.(v)) continue;
    if (n === 'ajustes') E.ajustes = propias(E.ajustes, v);
    else c.poner(v);
  }
}

function ponerConfig(docs) {
  for (const r of docs) {
    if (!esObjeto(r)) continue;
    const { id, ...resto } = r;
    switch (id) {
      case 'parque': Object.assign(D.parque, propias({}, resto)); break;
      case 'tarifas': fila('tarifas').poner(resto); break;
      case 'ajustes': ponerAjustes(resto); break;
      case 'catalogo': ponerCatalogo(resto); break;
      case 'equipo': E.equipo = Array.isArray(resto.personas) ? resto.personas : []; break;
      default: break;
    }
  }
}

function ventaQueCierra(id) {
  for (let i = E.ventas.length - 1; i >= 0; i--) {
    const v = E.ventas[i];
    if (Array.isArray(v?.pulseras) && v.pulseras.includes(id)) return v.id;
  }
  return undefined;
}

// The table the sync runs on. `ahora` fixes the three windows once.
export function crearCols(ahora = Date.now()) {
  const porNombre = new Map(POR_DOCUMENTO.map((c) => [c.nube.coleccion, c]));
  return ORDEN_COLS.map((nombre) => {
    if (nombre === 'config') {
      return { nombre, leer: leerConfig, poner: ponerConfig, id: (r) => r.id, orden: () => 0 };
    }
    const c = porNombre.get(nombre);
    const { orden, desde } = ORDEN[nombre];
    const campo = c.nube.id;
    const poner = nombre === 'fiestas'
      ? (lista) => { gancho('avisarReservas')?.(lista); c.poner(lista); }
      : (lista) => c.poner(lista);
    const col = { nombre, porRegistro: true, leer: () => c.leer(), poner, id: (r) => String(r?.[campo]), orden };
    if (desde) { const d = desde(ahora); col.desde = () => d; }
    // The sale that closed a stay (the latest that names its wristband):
    // its closing carries it, so a stay closed on another till too is told
    // with the charge to give back.
    if (nombre === 'dentro') col.cierre = ventaQueCierra;
    return col;
  });
}
