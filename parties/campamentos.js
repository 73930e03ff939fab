// Camp and workshop rules: activity days, places, what each enrolee owes,
// attendance, the money of a camp and the checks before saving, enrolling,
// charging, withdrawing and ticking. Pure functions over plain records in
// integer cents; the clock comes in as an argument. The main page imports
// `estadoPago` as `estadoInscrito` and `cuentas` as `cuentasCamp`, because it
// has names of its own spelled alike.
import { diaLocal, redondear, euros } from '../rules/tarifas.js';
import { entero } from './fiestas.js';

// Longest walk over the calendar: a mistyped year cannot make a list of
// thousands of days.
const MAX_DIAS = 400;
const LUNES_A_VIERNES = [1, 2, 3, 4, 5];
const YA_NO_ESTA = 'Ese niño ya no está inscrito';

// Cents of a stored amount; absent or not a number counts 0.
function cents(x) {
  const n = Number(x);
  return Number.isFinite(n) ? n : 0;
}

const texto = (x) => String(x ?? '').trim();

// Local noon of a yyyy-mm-dd text, or null when it names no calendar day
// ("2026-02-30" would otherwise roll over into March).
function mediodia(t) {
  if (typeof t !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(t)) return null;
  const [y, m, d] = t.split('-').map(Number);
  const f = new Date(y, m - 1, d, 12);
  return diaLocal(f) === t ? f : null;
}

// Weekday numbers the camp runs on, Monday 1 to Sunday 7, ascending; an empty
// or missing list means Monday to Friday. Entries that are no weekday are
// dropped, so a list of only such entries runs on no day at all.
export function diasSemana(c) {
  const dias = Array.isArray(c?.dias) ? c.dias : [];
  if (dias.length === 0) return [...LUNES_A_VIERNES];
  const validos = new Set(dias.map(Number).filter((n) => Number.isInteger(n) && n >= 1 && n <= 7));
  return [...validos].sort((a, b) => a - b);
}

// Activity days as local date texts, in order. Walked at local noon so a
// summer-time change cannot skip or repeat a day.
export function diasDe(c) {
  const desde = mediodia(c?.inicio);
  if (!desde || !mediodia(c?.fin) || c.fin < c.inicio) return [];
  const semana = new Set(diasSemana(c));
  const dias = [];
  for (let i = 0; i < MAX_DIAS; i++) {
    const f = new Date(desde.getFullYear(), desde.getMonth(), desde.getDate() + i, 12);
    const dia = diaLocal(f);
    if (dia > c.fin) break;
    if (semana.has(((f.getDay() + 6) % 7) + 1)) dias.push(dia);
  }
  return dias;
}

export function activos(c) {
  return Array.isArray(c?.inscritos) ? c.inscritos.filter((i) => i && !i.baja) : [];
}

export function plazasLibres(c) {
  return Math.max(0, entero(c?.plazas) - activos(c).length);
}

export function hayHoy(c, hoy) {
  return diasDe(c).includes(hoy);
}

// What the enrolee still owes; an overpaid enrolee owes 0.
export function pendienteDe(c, i) {
  return Math.max(0, cents(c?.precio) - cents(i?.pagado));
}

// `pagada`, `senal` or `sin-senal`: the colour states of parties.
export function estadoPago(c, i) {
  if (pendienteDe(c, i) === 0) return 'pagada';
  return cents(i?.pagado) > 0 ? 'senal' : 'sin-senal';
}

function presente(i, dia) {
  const a = i?.asistencia;
  return a !== null && typeof a === 'object' && Object.hasOwn(a, dia) && a[dia] === true;
}

// { vinieron, de } of a day, over the active enrolees only.
export function asistencia(c, dia) {
  const lista = activos(c);
  return { vinieron: lista.filter((i) => presente(i, dia)).length, de: lista.length };
}

// { cobrado, falta, total } of the active enrolees. A withdrawn child's
// payments stay on the till but are no longer this camp's money.
export function cuentas(c) {
  const lista = activos(c);
  let cobrado = 0;
  let falta = 0;
  for (const i of lista) {
    cobrado += cents(i.pagado);
    falta += pendienteDe(c, i);
  }
  return { cobrado, falta, total: lista.length * cents(c?.precio) };
}

// Text of the first problem before saving, or '' when there is none.
export function revisarCampamento(c) {
  if (!texto(c?.nombre)) return 'Ponle un nombre';
  if (!mediodia(c?.inicio) || !mediodia(c?.fin)) return 'Faltan las fechas';
  if (c.fin < c.inicio) return 'La fecha de fin es antes que la de inicio';
  if (diasDe(c).length === 0) return 'Con esos días de la semana no hay ningún día de actividad';
  const plazas = entero(c.plazas);
  if (!(plazas > 0)) return '¿Cuántas plazas hay?';
  const n = activos(c).length;
  if (n > plazas) return 'Ya hay ' + n + ' inscritos: las plazas no pueden ser menos';
  return '';
}

// A new camp as the editor starts it, on the day `hoy`.
export function nuevoCampamento(hoy) {
  return {
    id: null, nombre: '', tipo: 'campamento', inicio: hoy, fin: hoy, dias: [...LUNES_A_VIERNES],
    horario: '9:00 – 14:00', precio: 9000, plazas: 20, inscritos: [],
  };
}

const EDITABLES = ['nombre', 'tipo', 'inicio', 'fin', 'dias', 'horario', 'precio', 'plazas'];

// The camp as it would be saved: the editor's fields over the live record,
// whose enrolees stay as they are now, so enrolments, payments and marks made
// on another device while the editor was open survive. Without a live record
// (a new camp) the working copy itself. Changes neither argument; check the
// result with `revisarCampamento` before storing it.
export function conCambios(vivo, copia) {
  if (!vivo) return { ...copia, inscritos: Array.isArray(copia?.inscritos) ? copia.inscritos : [] };
  const c = { ...vivo };
  for (const k of EDITABLES) if (copia && Object.hasOwn(copia, k)) c[k] = copia[k];
  if (Array.isArray(c.dias)) c.dias = [...c.dias];
  return c;
}

// The day the roll call opens on: the chosen one when it is an activity day,
// else today, else the next activity day, else the last one; null without days.
export function diaDeLista(c, elegido, hoy) {
  const dias = diasDe(c);
  if (dias.length === 0) return null;
  if (elegido && dias.includes(elegido)) return elegido;
  if (dias.includes(hoy)) return hoy;
  return dias.find((d) => d > hoy) ?? dias[dias.length - 1];
}

// The active enrolee with that identifier, or null. Actions name enrolees by
// identifier: a position in the list names another child after a withdrawal.
export function inscritoDe(c, id) {
  return activos(c).find((i) => i.id === id) ?? null;
}

// "i" and the time; a millisecond later when that identifier is taken, so two
// children of one camp are never named alike.
function idLibre(c, ahora) {
  const usados = new Set((Array.isArray(c?.inscritos) ? c.inscritos : []).map((i) => i?.id));
  let t = Math.trunc(cents(ahora));
  while (usados.has('i' + t)) t++;
  return 'i' + t;
}

// Checks an enrolment and builds the enrolee, not yet added to the camp:
// { inscrito, paga } with the cents paid now, or { error }. `datos` holds the
// typed texts and `paga` in cents (not a number or negative counts 0). The
// payment itself is recorded afterwards with `anotarPago`.
export function nuevoInscrito(c, datos, ahora) {
  if (plazasLibres(c) === 0) return { error: 'No quedan plazas' };
  const nino = texto(datos?.nino);
  if (!nino) return { error: 'Falta el nombre del niño' };
  const n = redondear(Number(datos?.paga));
  const paga = Number.isFinite(n) && n > 0 ? n : 0;
  const precio = cents(c?.precio);
  if (paga > precio) return { error: 'El precio es ' + euros(precio) };
  const inscrito = {
    id: idLibre(c, ahora), nino, edad: entero(datos?.edad), tutor: texto(datos?.tutor),
    tel: texto(datos?.tel), alergia: texto(datos?.alergia), familia: texto(datos?.familia) || null,
    pagado: 0, pagos: [], asistencia: {},
  };
  return { inscrito, paga };
}

// Checks a payment of an enrolee: { inscrito, importe } in whole cents, or
// { error }. Never more than what is owed.
export function revisarCobro(c, id, importe) {
  const i = inscritoDe(c, id);
  if (!i) return { error: YA_NO_ESTA };
  const n = redondear(Number(importe));
  if (!(n > 0)) return { error: 'Escribe cuánto paga' };
  const falta = pendienteDe(c, i);
  if (n > falta) return { error: 'Solo faltan ' + euros(falta) };
  return { inscrito: i, importe: n };
}

// Withdraws an active enrolee: { inscrito } or { error }. Its record and
// payments stay; it just stops counting.
export function darDeBaja(c, id) {
  const i = inscritoDe(c, id);
  if (!i) return { error: YA_NO_ESTA };
  i.baja = true;
  return { inscrito: i };
}

// Ticks or unticks an active enrolee on an activity day: { presente } or
// { error }. An untick removes the day from the map.
export function marcarAsistencia(c, id, dia) {
  const i = inscritoDe(c, id);
  if (!i) return { error: YA_NO_ESTA };
  if (!diasDe(c).includes(dia)) return { error: 'Ese día no hay actividad' };
  if (i.asistencia === null || typeof i.asistencia !== 'object') i.asistencia = {};
  if (presente(i, dia)) {
    delete i.asistencia[dia];
    return { presente: false };
  }
  i.asistencia[dia] = true;
  return { presente: true };
}
