// Park documents { d, t, actualizado } as the page writes them, and the
// writes the backend makes into them (online payments, online sales, the
// online-payment state). Everything goes through the storage port, so the
// change feed carries the backend's writes exactly like the page's.
import { randomUUID } from 'node:crypto';
import { pagosDe } from '../parties/fiestas.js';
import { COL_SERVIDOR, COL_PRIVADA } from './acceso.js';
import { fusionarTexto, CIERRE_UNICO } from '../rules/fusion.js';

// Fields of a party that only the backend writes.
const CAMPOS_SERVIDOR = ['estadoWeb', 'numero', 'creada'];

const leer = (texto) => {
  try {
    const x = JSON.parse(texto);
    return x && typeof x === 'object' && !Array.isArray(x) ? x : null;
  } catch {
    return null;
  }
};

const esOnline = (p) => p && typeof p === 'object' && p.metodo === 'online';
const clavePago = (p) => `${p.en}|${p.importe}`;

// The text to store when a page writes a whole party over the stored copy.
// A page that saved from a copy older than an online payment must not wipe
// that payment, nor move the server-written fields back.
export function fusionarFiesta(guardada, entrante) {
  const g = leer(guardada);
  const e = leer(entrante);
  if (!g || !e) return entrante;
  let cambiada = false;
  const tiene = new Set(pagosDe(e).filter(esOnline).map(clavePago));
  const faltan = pagosDe(g).filter((p) => esOnline(p) && !tiene.has(clavePago(p)));
  if (faltan.length > 0) {
    const orden = (p) => (Number.isFinite(p?.en) ? p.en : -Infinity);
    const pagos = [...pagosDe(e), ...faltan].map((p, i) => [p, i])
      .sort((a, b) => orden(a[0]) - orden(b[0]) || a[1] - b[1]).map(([p]) => p);
    e.pagos = pagos;
    e.pagado = pagos.reduce((s, p) => s + (Number(p.importe) || 0), 0);
    cambiada = true;
  }
  for (const k of CAMPOS_SERVIDOR) {
    if (Object.hasOwn(g, k) && e[k] !== g[k]) {
      e[k] = g[k];
      cambiada = true;
    }
  }
  return cambiada ? JSON.stringify(e) : entrante;
}

// The page's batch ({ op, col, id, d, t, cambios?, marca? }) as storage
// operations. A record sent as its changes is laid over the stored copy
// (the whole text when none is stored); a marked write is applied once. A
// closing that finds its record closed already by another device's write
// is put in `cerrados`.
export function opsDePagina(ops, cerrados = []) {
  return ops.map((o) => {
    const marca = typeof o.marca === 'string' ? o.marca : undefined;
    if (o.op === 'delete') {
      const op = { col: o.col, id: o.id, borrar: true };
      if (marca && CIERRE_UNICO.has(o.col)) Object.assign(op, { marca, yaBorrado: () => cerrados.push({ col: o.col, id: o.id }) });
      return op;
    }
    const cambios = o.cambios && typeof o.cambios === 'object' ? o.cambios : null;
    if (o.col !== 'fiestas' && !cambios) return { col: o.col, id: o.id, d: o.d, t: o.t };
    const fundido = (actual) => (actual && cambios ? fusionarTexto(o.col, actual.d, cambios, o.d) : o.d);
    return {
      col: o.col,
      id: o.id,
      marca,
      cambiar: (actual) => ({ d: actual && o.col === 'fiestas' ? fusionarFiesta(actual.d, fundido(actual)) : fundido(actual), t: o.t }),
    };
  });
}

// What a reader of the park receives for one stored document.
export function paraLector(doc) {
  if (doc.borrado) return { col: doc.col, id: doc.id, borrado: true };
  if (doc.col === COL_SERVIDOR) return { col: doc.col, id: doc.id, datos: leer(doc.d) ?? {}, actualizado: doc.actualizado };
  return { col: doc.col, id: doc.id, d: doc.d, t: doc.t, actualizado: doc.actualizado };
}

export async function leerCobros(almacen, parque) {
  const doc = await almacen.documento(parque, COL_SERVIDOR, 'cobros');
  return doc ? leer(doc.d) : null;
}

export async function leerPrivado(almacen, parque) {
  const doc = await almacen.documento(parque, COL_PRIVADA, 'pagos');
  return doc ? leer(doc.d) ?? {} : {};
}

export const opCobros = (cobros) => ({
  col: COL_SERVIDOR, id: 'cobros', d: JSON.stringify({ conectado: cobros.conectado === true, listo: cobros.listo === true }), t: 0,
});

// Storage operations for a payment taken online: the payment on the party
// (when it still exists) and a sale of the park's till at the payment's time.
// `uso` is 'enlace' (a payment link) or 'senal' (a web booking's deposit).
export function opsPagoOnline({ fiesta, importe, en, uso }) {
  let nombre = '';
  const opFiesta = {
    col: 'fiestas',
    id: fiesta,
    cambiar(actual) {
      const f = actual && leer(actual.d);
      if (!f) return null;
      nombre = typeof f.cumple === 'string' ? f.cumple : '';
      const pago = { en, metodo: 'online', importe };
      if (uso === 'senal') Object.assign(pago, { quien: 'Reserva web', nota: 'Señal' });
      const pagos = [...pagosDe(f), pago];
      f.pagos = pagos;
      f.pagado = pagos.reduce((s, p) => s + (Number(p.importe) || 0), 0);
      if (uso === 'senal') f.estadoWeb = 'pagada';
      return { d: JSON.stringify(f), t: actual.t };
    },
  };
  const id = randomUUID();
  const opVenta = {
    col: 'ventas',
    id,
    // Built after the party's operation has run, so it can name the party.
    cambiar: () => ({
      d: JSON.stringify({
        id, hora: en, cajero: 'Pago online', total: importe, metodo: 'online', modulo: 'Fiestas',
        quien: `${uso === 'senal' ? 'Señal' : 'Enlace de pago'}${nombre ? ` ${nombre}` : ''}`,
      }),
      t: en,
    }),
  };
  return [opFiesta, opVenta];
}
