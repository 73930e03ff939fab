// Family records without the page: the searches of the entry desk and the
// families screen, the form read back into a family, a new family from the
// desk, coming birthdays and the redemption of rewards.
import { D, E } from '../data/estado.js';
import { sinAcentos } from '../frame/util.js';
import { numerosLibres, estaDentro } from './estancias.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';

// Each family's search texts, kept with what they were made from: a search
// compares a few fields per family instead of making 2,000 texts per key,
// and a family changed anywhere (a form, a sync, an import) gets new texts.
const claves = new WeakMap();

function clavesDe(f) {
  const ninos = f.ninos || [];
  const c = claves.get(f);
  if (c && c.tutor === f.tutor && c.tel === f.tel && c.nombres.length === ninos.length
    && c.nombres.every((n, i) => n === ninos[i]?.n)) return c;
  const nombres = ninos.map((n) => n?.n);
  const nueva = {
    tutor: f.tutor,
    tel: f.tel,
    nombres,
    clave: sinAcentos(`${f.tutor || ''} ${String(f.tel || '').replace(/\s/g, '')} ${nombres.join(' ')}`),
    soloTutor: sinAcentos(f.tutor || ''),
  };
  claves.set(f, nueva);
  return nueva;
}

const claveFamilia = (f) => clavesDe(f).clave;

// Entry desk: digits lose their spaces (a phone typed in groups), other
// queries keep single spaces; the first `max` matches in list order.
export function buscarFamilias(texto, max = 5, familias = D.familias) {
  let q = sinAcentos(String(texto || '').trim());
  if (!q) return [];
  q = /^\d/.test(q) ? q.replace(/\s/g, '') : q.replace(/\s/g, ' ');
  const fuera = [];
  for (const f of familias) {
    if (claveFamilia(f).includes(q)) {
      fuera.push(f);
      if (fuera.length >= max) break;
    }
  }
  return fuera;
}

// Families screen: everything without a query; else the whole key against the
// query without spaces, or the tutor alone against the query as typed.
export function filtrarFamilias(texto, familias = D.familias) {
  const q = sinAcentos(String(texto || '').trim());
  if (!q) return [...familias];
  const junto = q.replace(/\s/g, '');
  return familias.filter((f) => {
    const c = clavesDe(f);
    return c.clave.includes(junto) || c.soloTutor.includes(q);
  });
}

// The selected children of a family who are not inside yet, in the family's
// order, each with the wristband number the entry will give it.
export function entradaPrevista(fam, seleccion, dentro = E.dentro) {
  if (!fam) return [];
  const entran = (fam.ninos || []).filter((n) => seleccion.has(n.n) && !estaDentro(fam.id, n.n, dentro));
  const numeros = numerosLibres(entran.length, dentro);
  return entran.map((n, i) => ({ nino: n, pulsera: numeros[i] }));
}

// A family created at the desk with its first child; null with the toast text
// when the tutor's or the child's name is missing.
export function familiaNueva({ tutor, tel, nino, edad, alergia }, ahora = Date.now()) {
  const t = String(tutor || '').trim();
  const n = String(nino || '').trim();
  if (!t || !n) return { error: 'Faltan el nombre del tutor y el del niño' };
  const leida = leerCifra(edad, CAMPOS.edad, 0);
  if (leida.error) return { error: leida.error, foco: '#nf-edad' };
  const hijo = { n, edad: leida.valor };
  const a = String(alergia || '').trim();
  if (a) hijo.alergia = a;
  return {
    familia: {
      id: `f${ahora}`, creada: ahora, tutor: t, tel: String(tel || '').trim() || '—',
      puntos: 0, bonoMin: 0, visitas: 1, ultima: 'hoy', ninos: [hijo], autorizados: [], fotos: false,
    },
  };
}

// Writes the family form's fields into the family. `campos` holds the texts
// as typed: tutor, tel, ninos [{ n, edad, alergia, cumple }], autorizados,
// bonoDias, bonoEntradas, bonoMin. Returns { familia } or { error }.
// A child renamed while inside keeps its wristband: the stay follows the
// new name (it finds the child by family and name).
export function guardarFicha(fam, campos, dentro = E.dentro) {
  const tutor = String(campos.tutor ?? '').trim();
  if (!tutor) return { error: 'Falta el nombre del tutor' };
  // Every count is read before the family changes: a refused one leaves it whole.
  const edades = [];
  for (const c of campos.ninos || []) {
    const r = leerCifra(c.edad, CAMPOS.edad, 0);
    if (r.error) return { error: r.error };
    edades.push(r.valor);
  }
  const bonos = {};
  for (const [k, id] of BONOS) {
    const r = leerCifra(campos[k], CAMPOS[k], 0);
    if (r.error) return { error: r.error, foco: id };
    bonos[k] = r.valor;
  }
  fam.tutor = tutor;
  fam.tel = String(campos.tel ?? '').trim() || '—';
  const antes = fam.ninos || [];
  const ninos = [];
  (campos.ninos || []).forEach((c, i) => {
    const n = String(c.n ?? '').trim() || (antes[i] ? antes[i].n : '');
    if (!n) return;
    if (antes[i] && antes[i].n !== n) {
      for (const p of dentro ?? []) if (p.familia === fam.id && p.nino === antes[i].n) p.nino = n;
    }
    const hijo = { n, edad: edades[i] };
    const alergia = String(c.alergia ?? '').trim();
    if (alergia) hijo.alergia = alergia;
    const cumple = String(c.cumple ?? '').trim();
    if (cumple) hijo.cumple = cumple;
    ninos.push(hijo);
  });
  fam.ninos = ninos;
  fam.autorizados = String(campos.autorizados ?? '').split(',').map((x) => x.trim()).filter(Boolean);
  Object.assign(fam, bonos);
  return { familia: fam };
}

// The voucher counts of the family form and their fields.
const BONOS = [['bonoMin', '#ff-bono-min'], ['bonoEntradas', '#ff-bono-entradas'], ['bonoDias', '#ff-bono-dias']];

const DIA = 86400000;

// Children whose birthday falls within the next 30 days of the day `hoy`
// (yyyy-mm-dd), nearest first; 29 February falls on 1 March in other years.
export function cumplesProximos(hoy, familias = D.familias) {
  const [y, m, d] = String(hoy).split('-').map(Number);
  const cero = new Date(y, m - 1, d);
  const fuera = [];
  for (const fam of familias) {
    for (const nino of fam.ninos || []) {
      const c = /^\d{4}-(\d{2})-(\d{2})/.exec(nino.cumple || '');
      if (!c) continue;
      const mes = Number(c[1]) - 1;
      const dia = Number(c[2]);
      let fecha = new Date(y, mes, dia);
      if (fecha < cero) fecha = new Date(y + 1, mes, dia);
      const dias = Math.round((fecha - cero) / DIA);
      if (dias <= 30) fuera.push({ familia: fam, nino, fecha, dias });
    }
  }
  return fuera.sort((a, b) => a.dias - b.dias);
}

const MES = new Intl.DateTimeFormat('es-ES', { month: 'short' });

// "dic", "ene": the short Spanish month without its final dot.
export const mesCorto = (d) => MES.format(d).replace(/\.$/, '');

// "15 dic": a family's last visit and a child's birthday.
export const diaCorto = (d = new Date()) => `${d.getDate()} ${mesCorto(d)}`;

// "15/12/2026"
function fechaNumerica(d = new Date()) {
  return `${d.getDate()}/${d.getMonth() + 1}/${d.getFullYear()}`;
}

// Spends the reward's points when the family has enough; true when redeemed.
export function canjear(fam, premio, quien = '', ahora = new Date()) {
  const coste = Number(premio.puntos) || 0;
  if (!fam || (Number(fam.puntos) || 0) < coste) return false;
  fam.puntos = (Number(fam.puntos) || 0) - coste;
  if (!Array.isArray(fam.canjes)) fam.canjes = [];
  fam.canjes.push({ premio: premio.nombre, puntos: coste, fecha: fechaNumerica(ahora), quien: quien || '' });
  return true;
}
