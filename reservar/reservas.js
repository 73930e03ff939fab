// Online party bookings: the default web booking settings, which party holds
// which room, the choice of a free room, the free starts per day, booking
// numbers, the deposit and the check of a family's booking request.
// Pure: the public booking page, the web bookings screen and the server import
// this very file, so the free hours shown, the check and the room assigned
// always agree. The clock and the park's data come in as arguments.
import { redondear, diaLocal } from '../rules/tarifas.js';
import { tarifaPara, nombreFiesta } from '../parties/fiestas.js';
import { WEB_POR_DEFECTO } from '../rules/ajustesweb.js';

// The defaults live with the rules, where the park's data can take them
// without depending on this area; the page, the screen and the server keep
// importing them from here.
export { WEB_POR_DEFECTO, CANALES_POR_DEFECTO, COLOR_WEB_POR_DEFECTO } from '../rules/ajustesweb.js';

// How long an unpaid web booking keeps its room after it was made.
export const CADUCA_SIN_PAGAR = 45 * 60 * 1000;

// Looked up by a key that arrives from the server: without a prototype,
// "constructor" or "__proto__" are simply unknown keys.
export const ERRORES_RESERVA = Object.freeze(Object.assign(Object.create(null), {
  falta_nombre: 'Escribe el nombre del cumpleañero.',
  dia: 'Elige un día.',
  dia_fuera: 'Ese día no se puede reservar por la web.',
  hora: 'Elige una hora.',
  ninos: '¿Cuántos niños vienen?',
  tarifa: 'Elige una tarifa.',
  telefono: 'Escribe un móvil para avisarte.',
  correo: 'Ese correo no parece bien escrito.',
  falta_tutor: 'Escribe tu nombre.',
  ocupado: 'Esa hora se acaba de llenar. Elige otra, por favor.',
  cerrado: 'Este parque no tiene las reservas por internet abiertas ahora mismo.',
  no_existe: 'No encontramos este parque.',
}));

const objeto = (x) => (x && typeof x === 'object' ? x : {});

// Sign and leading digits after blanks ("8 años" is 8); NaN when there are none.
export function leerEntero(v) {
  const m = /^\s*([+-]?\d+)/.exec(String(v ?? ''));
  return m ? Number(m[1]) : NaN;
}

// Any value as one line of text of at most n characters (whole characters, so
// an emoji is never cut in half).
function corta(v, n) {
  const t = String(v ?? '').replace(/\s+/g, ' ').trim();
  return Array.from(t).slice(0, n).join('');
}

// [year, month, day] of a real calendar day, else null: "2026-02-30" has the
// right shape but no such day, and would otherwise roll into March.
function partesDia(dia) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(dia ?? ''));
  if (!m) return null;
  const [y, mes, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const f = fechaUTC(y, mes, d);
  return f.getUTCMonth() === mes - 1 && f.getUTCDate() === d ? [y, mes, d] : null;
}

// In UTC no day lasts 23 or 25 hours, so calendar arithmetic on it never skips
// or repeats a day whatever the host's zone.
function fechaUTC(y, mes, d) {
  const f = new Date(Date.UTC(2000, mes - 1, d));
  f.setUTCFullYear(y, mes - 1, d); // Date.UTC reads years 0–99 as 1900–1999
  return f;
}

// The day n calendar days after `dia`; empty text when either is unusable.
export function diaMas(dia, n) {
  const p = partesDia(dia);
  const k = Math.trunc(Number(n));
  if (!p || !Number.isFinite(k)) return '';
  const f = fechaUTC(p[0], p[1], p[2] + k);
  const y = String(f.getUTCFullYear()).padStart(4, '0');
  const m = String(f.getUTCMonth() + 1).padStart(2, '0');
  const d = String(f.getUTCDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

// Whether a slot can be booked: both times "HH:MM" and the end after the
// start. A slot that ends when it starts would overlap nothing, so one room
// could take any number of bookings in it.
export function franjaValida(franja) {
  if (!Array.isArray(franja)) return false;
  const [inicio, fin] = franja;
  const forma = /^\d\d:\d\d$/;
  return forma.test(inicio) && forma.test(fin) && inicio < fin;
}

// Non-negative whole number of a stored setting; missing or unreadable keeps
// the default, so an old or partial document still works.
function numeroAjuste(v, defecto, leer) {
  const n = leer(Number(v));
  return v != null && v !== '' && Number.isFinite(n) ? Math.max(0, n) : defecto;
}

// The park's web settings laid over WEB_POR_DEFECTO, as a fresh copy the
// caller may change. A negative lead time would open past days: it counts 0.
export function ajustesWeb(web) {
  const w = objeto(web);
  const franjas = Array.isArray(w.franjas) ? w.franjas : WEB_POR_DEFECTO.franjas;
  return {
    franjas: franjas.map((f) => (Array.isArray(f) ? [...f] : f)),
    senal: numeroAjuste(w.senal, WEB_POR_DEFECTO.senal, redondear),
    antelacion: numeroAjuste(w.antelacion, WEB_POR_DEFECTO.antelacion, Math.trunc),
    hasta: numeroAjuste(w.hasta, WEB_POR_DEFECTO.hasta, Math.trunc),
  };
}

// { desde, hasta }: first and last bookable day counted from `hoy`; desde
// after hasta when the settings leave no day at all.
export function diasReservables(web, hoy) {
  const a = ajustesWeb(web);
  return { desde: diaMas(hoy, a.antelacion), hasta: diaMas(hoy, a.hasta) };
}

// Web bookings are open unless the park switched them off explicitly.
export function reservasAbiertas(canales) {
  return objeto(canales).fiestas !== false;
}

// { dia, hora } of an instant on the park's clock: the host's local zone, or
// the IANA zone given (a server may hold parks of several zones).
export function relojParque(instante = Date.now(), zona) {
  const f = new Date(instante);
  if (!zona) {
    const hh = String(f.getHours()).padStart(2, '0');
    const mm = String(f.getMinutes()).padStart(2, '0');
    return { dia: diaLocal(f), hora: `${hh}:${mm}` };
  }
  const formato = new Intl.DateTimeFormat('en-GB', {
    timeZone: zona, hourCycle: 'h23',
    year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit',
  });
  const p = Object.fromEntries(formato.formatToParts(f).map((x) => [x.type, x.value]));
  return { dia: `${p.year.padStart(4, '0')}-${p.month}-${p.day}`, hora: `${p.hour}:${p.minute}` };
}

// Whether the party blocks its room at that instant. An unpaid web booking
// lets its room go CADUCA_SIN_PAGAR after it was made (without `creada` it
// has already gone); it stays in the park's list all the same.
export function ocupa(fiesta, instante = Date.now()) {
  if (!fiesta || fiesta.cancelada) return false;
  if (fiesta.origen === 'web' && fiesta.estadoWeb === 'esperando-pago') {
    return instante - (Number(fiesta.creada) || 0) <= CADUCA_SIN_PAGAR;
  }
  return true;
}

// Rooms where n children fit, smallest first; no capacity (0 or absent) means
// no limit and sorts as 999; equal capacities keep the catalogue order.
function salasPara(salas, ninos) {
  const cap = (s) => Number(s.capacidad) || 0;
  return (Array.isArray(salas) ? salas : [])
    .filter((s) => s && s.id != null && s.id !== '' && (cap(s) === 0 || cap(s) >= ninos))
    .sort((a, b) => (cap(a) || 999) - (cap(b) || 999));
}

function ocupada(fiestas, sala, dia, inicio, fin, instante) {
  return fiestas.some((f) => f && f.dia === dia && f.sala === sala && ocupa(f, instante)
    && f.inicio < fin && inicio < f.fin);
}

// The room a new booking gets: the smallest free one where the children fit,
// or null. Spans that only touch (17–19 and 19–21) do not clash.
export function salaLibre(fiestas, salas, dia, inicio, fin, ninos, instante = Date.now()) {
  if (!franjaValida([inicio, fin])) return null;
  const lista = Array.isArray(fiestas) ? fiestas : [];
  const s = salasPara(salas, ninos).find((x) => !ocupada(lista, x.id, dia, inicio, fin, instante));
  return s ? s.id : null;
}

// MapaHuecos from `desde` to `hasta`, both included: for each day the starts
// of the slots that still have a room. Slots that have already begun on the
// park's clock (`reloj`, by default the host's local time of `instante`) are
// not offered: with a lead time of 0, this morning's slot is gone by noon.
export function huecos(fiestas, salas, franjas, desde, hasta, ninos = 1, instante = Date.now(), reloj = relojParque(instante)) {
  const mapa = {};
  if (!partesDia(desde) || !partesDia(hasta)) return mapa;
  const validas = (Array.isArray(franjas) ? franjas : []).filter(franjaValida);
  const { dia: hoy, hora } = objeto(reloj);
  for (let dia = desde; dia <= hasta; dia = diaMas(dia, 1)) {
    mapa[dia] = validas
      .filter(([inicio]) => !(dia < hoy || (dia === hoy && inicio <= hora)))
      .filter(([inicio, fin]) => salaLibre(fiestas, salas, dia, inicio, fin, ninos, instante) !== null)
      .map(([inicio]) => inicio);
  }
  return mapa;
}

// "W-261121-7K2Q": the day as YYMMDD and four characters of the identifier.
export function numeroReserva(id, dia) {
  let clave = String(id ?? '');
  if (clave.startsWith('w')) clave = clave.slice(1);
  const fecha = String(dia ?? '').slice(2).replace(/-/g, '');
  return `W-${fecha}-${clave.slice(0, 4).toUpperCase()}`;
}

// The card payment provider charges nothing under 50 cents.
export const SENAL_MINIMA = 50;

// Deposit the family pays online: never more than the party costs, except
// that a party priced 0 (no package yet) still shows the whole deposit. One
// under the provider's minimum is not asked online at all: the booking goes
// in as one without a deposit, and the park takes it in person.
export function senalReserva(web, total, pagoOnline = true) {
  if (!pagoOnline) return 0;
  const senal = ajustesWeb(web).senal;
  const t = Number(total) || 0;
  const s = t > 0 ? Math.min(senal, t) : senal;
  return s < SENAL_MINIMA ? 0 : s;
}

const CORREO = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;

// { error: key } or { fiesta }: the party to store, cleaned, without the
// fields the server adds (id, sala, numero, estadoWeb, creada). `hoy` is the
// park's date; with `hora` (the park's time, "HH:MM") a slot of today that
// has already begun is refused too.
export function revisarReserva(solicitud, conf, hoy, hora) {
  const s = objeto(solicitud);
  const c = objeto(conf);
  const web = ajustesWeb(c.web);

  const cumpleaneros = (Array.isArray(s.cumpleaneros) ? s.cumpleaneros : []).slice(0, 4)
    .map((x) => {
      const edad = leerEntero(objeto(x).edad);
      return { nombre: corta(objeto(x).nombre, 40), edad: Number.isNaN(edad) ? 0 : Math.min(18, Math.max(0, edad)) };
    })
    .filter((x) => x.nombre);
  if (cumpleaneros.length === 0) return { error: 'falta_nombre' };

  const dia = String(s.dia ?? '');
  if (!partesDia(dia)) return { error: 'dia' };
  const plazo = diasReservables(web, hoy);
  if (!(dia >= plazo.desde && dia <= plazo.hasta)) return { error: 'dia_fuera' };

  const franja = web.franjas.find((f) => franjaValida(f) && f[0] === s.inicio);
  if (!franja) return { error: 'hora' };
  if (dia === hoy && /^\d\d:\d\d$/.test(hora ?? '') && franja[0] <= hora) return { error: 'hora' };

  const ninos = leerEntero(s.ninos);
  if (!(ninos >= 1 && ninos <= 200)) return { error: 'ninos' };

  const paquetes = Array.isArray(c.paquetes) ? c.paquetes : [];
  const pedido = s.paquete;
  if (pedido == null || pedido === '' || !paquetes.some((p) => p && p.id === pedido)) return { error: 'tarifa' };

  const tel = corta(s.tel, 20);
  if ((tel.match(/\d/g) || []).length < 9) return { error: 'telefono' };

  const email = corta(s.email, 120).toLowerCase();
  if (email && !CORREO.test(email)) return { error: 'correo' };

  const tutor = corta(s.tutor, 60);
  if (!tutor) return { error: 'falta_tutor' };

  const alergia = corta(s.alergias, 200);
  return {
    fiesta: {
      cumpleaneros,
      cumple: nombreFiesta({ cumpleaneros }),
      edad: cumpleaneros[0].edad,
      dia,
      inicio: franja[0],
      fin: franja[1],
      paquete: tarifaPara(paquetes, pedido, ninos),
      ninos,
      semi: 0,
      confirmados: 0,
      familia: null,
      tutor,
      tel,
      email,
      alergias: alergia ? [alergia] : [],
      notas: corta(s.notas, 400),
      bar: '',
      origen: 'web',
      nueva: true,
      pagado: 0,
      pagos: [],
      extras: 0,
      tarta: 'Por decidir',
      tareas: [['Enviar invitaciones', false], ['Pedir tarta', false], ['Decoración', false]],
    },
  };
}
