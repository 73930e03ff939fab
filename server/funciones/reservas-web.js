// The public booking page's functions: a park's public data with its free
// slots, a booking, and a booking's state on the way back from the checkout.
// The free slots, the check of the request and the room come from the same
// rule file the page and the park's screens use.
import { randomBytes } from 'node:crypto';
import { fallo } from '../fallo.js';
import { COL_PRIVADA } from '../acceso.js';
import { leerCobros, leerPrivado } from '../documentos.js';
import { registrarLlamable } from './llamable.js';
import {
  COLOR_WEB_POR_DEFECTO, ajustesWeb, diasReservables, huecos, leerEntero, numeroReserva,
  relojParque, reservasAbiertas, revisarReserva, salaLibre, senalReserva, SENAL_MINIMA,
} from '../../reservar/reservas.js';
import { precioFiesta } from '../../parties/fiestas.js';

// The deposit's checkout closes before the unpaid booking lets its room go
// (45 minutes), so nobody can pay for a room that was given to someone else.
export const CADUCA_PAGO = 40 * 60 * 1000;

const COLOR = /^#[0-9a-fA-F]{6}$/;
const P = { type: 'string', minLength: 1, maxLength: 128 };
const LETRAS = '0123456789abcdefghijklmnopqrstuvwxyz';

const leer = (doc) => {
  if (!doc) return null;
  try {
    const x = JSON.parse(doc.d);
    return x && typeof x === 'object' && !Array.isArray(x) ? x : null;
  } catch {
    return null;
  }
};
const lista = (x) => (Array.isArray(x) ? x : []);

// "w" and 19 characters [0-9a-z]: its first four make the booking number.
function nuevoId() {
  return 'w' + Array.from(randomBytes(19), (b) => LETRAS[b % 36]).join('');
}

const claveDoc = (clave) => `reserva-${clave}`;

// The checkout of an attempt with no address recorded yet is being asked
// for, here or in another process, for this long; after that its request
// failed, and a new attempt (with a fresh closing time: the provider wants
// at least 30 minutes ahead) replaces it.
const PIDIENDO_COBRO = 2 * 60 * 1000;

// Whether the key's checkout still takes payment, or is still being made.
function cobroAbierto(k, t) {
  const caduca = k.cobro?.caduca ?? k.caducaPago;
  if (!Number.isFinite(caduca) || t >= caduca) return false;
  if (k.pago) return true;
  return Boolean(k.cobro) && Number.isInteger(k.intento) && t < caduca - CADUCA_PAGO + PIDIENDO_COBRO;
}

// Milliseconds of a day and time on the park's clock: the party's order
// value, as a device of the park would compute it.
export function instanteEnZona(dia, hora, zona) {
  const m = /^(\d{4})-(\d\d)-(\d\d)$/.exec(dia ?? '');
  const h = /^(\d\d):(\d\d)$/.exec(hora ?? '');
  if (!m || !h) return 0;
  const deseado = Date.UTC(+m[1], +m[2] - 1, +m[3], +h[1], +h[2]);
  let t = deseado;
  for (let i = 0; i < 2; i++) {
    const r = relojParque(t, zona);
    const visto = Date.UTC(+r.dia.slice(0, 4), +r.dia.slice(5, 7) - 1, +r.dia.slice(8, 10), +r.hora.slice(0, 2), +r.hora.slice(3, 5));
    t += deseado - visto;
  }
  return t;
}

// Everything the public functions read of one park; refuses an unknown one.
async function leerParque(almacen, p) {
  const cuenta = await almacen.cuenta(p);
  if (!cuenta || cuenta.papel !== 'parque') throw fallo('no_existe', 'not-found');
  const [parque, ajustes, catalogo] = await Promise.all(
    ['parque', 'ajustes', 'catalogo'].map(async (id) => leer(await almacen.documento(p, 'config', id)) ?? {}),
  );
  const [cobros, privado] = await Promise.all([leerCobros(almacen, p), leerPrivado(almacen, p)]);
  return {
    nombre: typeof parque.nombre === 'string' ? parque.nombre : '',
    ciudad: typeof parque.ciudad === 'string' ? parque.ciudad : '',
    // Only "#" and six hex digits ever reach the page's style.
    color: COLOR.test(ajustes.webColor ?? '') ? ajustes.webColor : COLOR_WEB_POR_DEFECTO,
    abierto: reservasAbiertas(ajustes.canales),
    web: ajustesWeb(ajustes.web),
    paquetes: lista(catalogo.paquetes),
    salas: lista(catalogo.salas),
    cuenta: privado.cuenta ?? null,
    pagoOnline: cobros?.listo === true && Boolean(privado.cuenta),
  };
}

async function fiestasDe(lector) {
  return (await lector.consultar('fiestas')).map(leer).filter(Boolean);
}

// What webReservar answers: the booking actually stored, so a family whose
// first answer was lost sees its real day and hour.
function respuesta(f, pago) {
  return {
    numero: f.numero, id: f.id, dia: f.dia, inicio: f.inicio, cumple: f.cumple, pagada: f.estadoWeb === 'pagada',
    ...(pago ? { pago: pago.url, senal: pago.senal } : {}),
  };
}

export function registrar(app, ctx) {
  const { almacen, ajustes } = ctx;
  const lector = (p) => ({ consultar: (col) => almacen.consultar(p, col), documento: (col, id) => almacen.documento(p, col, id) });
  // A repeated key waits for the request it repeats in this process, so it
  // finds its checkout recorded; in another process it asks for the same
  // checkout under its attempt's idempotency key and gets that one.
  const enCurso = new Map();

  registrarLlamable(app, ctx, {
    nombre: 'webDatos',
    publica: true,
    esquema: { type: 'object', required: ['p'], properties: { p: P } },
    async ejecutar({ ahora }, { p, ninos }) {
      const d = await leerParque(almacen, p);
      const base = { nombre: d.nombre, ciudad: d.ciudad, color: d.color, abierto: d.abierto };
      if (!d.abierto) return base;
      const t = ahora();
      const reloj = relojParque(t, ajustes.zona);
      const { desde, hasta } = diasReservables(d.web, reloj.dia);
      const n = Math.min(200, Math.max(1, leerEntero(ninos) || 1));
      const libres = huecos(await fiestasDe(lector(p)), d.salas, d.web.franjas, desde, hasta, n, t, reloj);
      return { ...base, web: d.web, paquetes: d.paquetes, salas: d.salas, desde, hasta, libres, pagoOnline: d.pagoOnline };
    },
  });

  registrarLlamable(app, ctx, {
    nombre: 'webReservar',
    publica: true,
    limite: ajustes.limiteReservar,
    esquema: {
      type: 'object',
      required: ['p', 'clave'],
      properties: { p: P, clave: { type: 'string', pattern: '^[0-9A-Za-z]{8,64}$' } },
    },
    async ejecutar(c, data) {
      const llave = `${data.p}\n${data.clave}`;
      const antes = enCurso.get(llave) ?? Promise.resolve();
      const esta = antes.catch(() => {}).then(() => reservar(c, data));
      enCurso.set(llave, esta);
      try {
        return await esta;
      } finally {
        if (enCurso.get(llave) === esta) enCurso.delete(llave);
      }
    },
  });

  registrarLlamable(app, ctx, {
    nombre: 'webEstado',
    publica: true,
    esquema: { type: 'object', required: ['p', 'id'], properties: { p: P, id: { type: 'string', minLength: 2, maxLength: 64 } } },
    async ejecutar(_c, { p, id }) {
      // Only web bookings answer: a desk party is nobody's business here.
      const f = id.startsWith('w') ? leer(await almacen.documento(p, 'fiestas', id)) : null;
      if (!f || f.origen !== 'web') throw fallo('no_existe', 'not-found');
      return { numero: f.numero, dia: f.dia, inicio: f.inicio, cumple: f.cumple, pagada: f.estadoWeb === 'pagada' };
    },
  });

  async function reservar({ ahora, pagos }, data) {
    const { p, clave } = data;
    const d = await leerParque(almacen, p);
    if (!d.abierto) throw fallo('cerrado', 'failed-precondition');
    const t = ahora();
    const reloj = relojParque(t, ajustes.zona);

    const previa = await anterior(p, clave);
    if (previa) return repetir(d, p, clave, previa, t, pagos);

    const r = revisarReserva(data, { web: d.web, paquetes: d.paquetes, salas: d.salas }, reloj.dia, reloj.hora);
    if (r.error) throw fallo(r.error);
    const paquete = d.paquetes.find((x) => x && x.id === r.fiesta.paquete);
    const senal = senalReserva(d.web, precioFiesta(r.fiesta, paquete), d.pagoOnline);
    const id = nuevoId();
    let hecha = null;
    let repetida = null;
    // Check and insert under the park's write turn (across processes, the
    // park's row): nobody can take the room between the look and the write,
    // and the key, its deposit and its checkout's terms are stored in the
    // same transaction as the booking, so whoever sees the key sees them.
    await almacen.escribir(p, async (lec) => {
      const k = leer(await lec.documento(COL_PRIVADA, claveDoc(clave)));
      const suya = k && leer(await lec.documento('fiestas', k.id));
      if (suya) { repetida = { k, f: suya }; return null; }
      const sala = salaLibre(await fiestasDe(lec), d.salas, r.fiesta.dia, r.fiesta.inicio, r.fiesta.fin, r.fiesta.ninos, t);
      if (sala === null) return null;
      const fiesta = {
        id, ...r.fiesta, sala, numero: numeroReserva(id, r.fiesta.dia), creada: t,
        ...(senal > 0 ? { estadoWeb: 'esperando-pago' } : {}),
      };
      const llave = { id, senal, ...(senal > 0 ? { intento: 1, cobro: terminosCobro(d, p, fiesta, senal) } : {}) };
      hecha = { f: fiesta, k: llave };
      return [
        { col: 'fiestas', id, d: JSON.stringify(fiesta), t: instanteEnZona(fiesta.dia, fiesta.inicio, ajustes.zona) },
        { col: COL_PRIVADA, id: claveDoc(clave), d: JSON.stringify(llave), t: 0 },
      ];
    }, { ahora: t });
    if (repetida) return repetir(d, p, clave, repetida, t, pagos);
    if (!hecha) throw fallo('ocupado', 'already-exists');
    if (senal === 0) return respuesta(hecha.f);
    return respuesta(hecha.f, await cobrar(p, clave, hecha.k, pagos));
  }

  // { k, f }: the key's record and its booking, while the booking exists.
  async function anterior(p, clave) {
    const k = leer(await almacen.documento(p, COL_PRIVADA, claveDoc(clave)));
    const f = k && leer(await almacen.documento(p, 'fiestas', k.id));
    return f ? { k, f } : null;
  }

  // The same key again: the first booking, with its own deposit. While its
  // checkout is open (or being made by another request, here or in another
  // process) it answers that checkout. An unpaid one whose checkout closed,
  // or was never made, takes its room again, if still free, with a fresh
  // checkout; it never gets a second room.
  async function repetir(d, p, clave, { k, f }, t, pagos) {
    if (f.estadoWeb !== 'esperando-pago') return respuesta(f);
    if (cobroAbierto(k, t)) {
      if (k.pago) return respuesta(f, { url: k.pago, senal: k.senal });
      return respuesta(f, await cobrar(p, clave, k, pagos));
    }
    let hecha = null;
    await almacen.escribir(p, async (lec) => {
      const actual = leer(await lec.documento('fiestas', f.id));
      if (!actual || actual.estadoWeb !== 'esperando-pago') { hecha = actual && { f: actual }; return null; }
      const llave = leer(await lec.documento(COL_PRIVADA, claveDoc(clave))) ?? k;
      // Another request renewed it first: its checkout is the one.
      if (llave.id === f.id && cobroAbierto(llave, t)) { hecha = { f: actual, k: llave }; return null; }
      const otras = (await fiestasDe(lec)).filter((x) => x.id !== f.id);
      const sala = salaLibre(otras, d.salas, actual.dia, actual.inicio, actual.fin, actual.ninos, t);
      if (sala === null) return null;
      const senal = senalGuardada(llave, actual, d);
      // Nothing left to charge: it holds its room as a booking without a deposit does.
      const { estadoWeb: _e, ...sinSenal } = actual;
      const renovada = senal > 0 ? { ...actual, sala, creada: t } : { ...sinSenal, sala, creada: t };
      const nueva = senal > 0
        ? { id: f.id, senal, intento: (Number.isInteger(llave.intento) ? llave.intento : 0) + 1, cobro: terminosCobro(d, p, renovada, senal) }
        : { id: f.id, senal: 0 };
      hecha = { f: renovada, k: nueva };
      return [
        { col: 'fiestas', id: f.id, d: JSON.stringify(renovada), t: instanteEnZona(actual.dia, actual.inicio, ajustes.zona) },
        { col: COL_PRIVADA, id: claveDoc(clave), d: JSON.stringify(nueva), t: 0 },
      ];
    }, { ahora: t });
    if (!hecha) throw fallo('ocupado', 'already-exists');
    if (hecha.f.estadoWeb !== 'esperando-pago') return respuesta(hecha.f);
    if (hecha.k.pago) return respuesta(hecha.f, { url: hecha.k.pago, senal: hecha.k.senal });
    return respuesta(hecha.f, await cobrar(p, clave, hecha.k, pagos));
  }

  // The deposit recorded with the booking, never the park's setting of now;
  // a key stored before deposits were recorded with it falls back on the
  // setting, and one under the minimum charge is nothing to charge.
  function senalGuardada(k, f, d) {
    if (!d.pagoOnline) return 0;
    if (Number.isInteger(k.senal)) return k.senal >= SENAL_MINIMA ? k.senal : 0;
    const paquete = d.paquetes.find((x) => x && x.id === f.paquete);
    return senalReserva(d.web, precioFiesta(f, paquete), true);
  }

  // Everything the checkout is made of, fixed when its attempt is stored:
  // any request that makes it (again) asks the provider for the same one.
  function terminosCobro(d, p, f, senal) {
    const vuelta = `${ajustes.base}/reservar/?p=${encodeURIComponent(p)}`;
    return {
      cuenta: d.cuenta, parque: p, fiesta: f.id, importe: senal, uso: 'senal',
      concepto: `Señal de la fiesta de ${f.cumple}${d.nombre ? ` · ${d.nombre}` : ''}`,
      exito: `${vuelta}&hecha=${f.id}`, cancelado: `${vuelta}&sinpagar=${f.id}`, caduca: f.creada + CADUCA_PAGO,
    };
  }

  // The checkout of the key's attempt, under an idempotency key of that
  // attempt: two requests (two processes) making it at once get one checkout.
  async function cobrar(p, clave, k, pagos) {
    const { url } = await pagos.crearCobro({ ...k.cobro, clave: `reserva-${k.id}-${k.intento}` });
    await almacen.escribir(p, [{
      col: COL_PRIVADA, id: claveDoc(clave),
      cambiar(actual) {
        const x = leer(actual);
        // A later attempt already replaced this one: its record stays.
        if (!x || x.id !== k.id || x.intento !== k.intento) return null;
        return { d: JSON.stringify({ ...x, pago: url }), t: 0 };
      },
    }], { ahora: ctx.ahora() });
    return { url, senal: k.cobro.importe };
  }
}
