// Bringing a park's lists from its previous program: files and pasted text
// become rows of text cells, and rows become families, parties or café
// products. No page and no state: the park's current records come in as
// arguments and new records go out; storing them is the import panel's job.
import { euros } from '../rules/tarifas.js';
import { CAMPOS as CIFRAS, cifra, leerCifra } from '../rules/cifras.js';
// The workbook reader is bundled into this served script (tools/build.mjs):
// the page, the tests and the benchmark read workbooks through it.
import { aBytes, leerLibro } from './xlsx.js';

export { leerXlsx, leerLibro, NO_ES_XLSX, DEMASIADO_GRANDE } from './xlsx.js';

// ---------------------------------------------------------------- readers

export const AVISO_XLS = 'Ese Excel es del formato antiguo (.xls): ábrelo y guárdalo como .xlsx o CSV';
export const AVISO_ODS = 'Ese archivo es de OpenDocument (.ods): ábrelo y guárdalo como .xlsx o CSV';

const sinVacias = (filas) => filas.filter((f) => f.some((c) => c !== ''));

// Rows of CSV or pasted text; the separator is whichever of tab, semicolon
// and comma splits the first line most (earlier wins a tie).
// The text is cut into slices between the characters that matter (separator,
// line breaks, quotes at the start of a cell) rather than built up one
// character at a time: the time grows with the text, not with its square, even
// when an unclosed quote makes the rest of the file one cell.
export function leerCSV(texto) {
  let t = String(texto ?? '');
  if (t.charCodeAt(0) === 0xfeff) t = t.slice(1);
  const primera = t.match(/^[^\r\n]*/)[0];
  let sep = '\t';
  let partes = 0;
  for (const s of ['\t', ';', ',']) {
    const n = primera.split(s).length;
    if (n > partes) { sep = s; partes = n; }
  }

  const corte = new RegExp(`[${sep === '\t' ? '\\t' : sep}\\r\\n]`, 'g');
  const n = t.length;
  const filas = [];
  let fila = [];
  let i = 0;
  for (;;) {
    let celda = '';
    // A quote opens a quoted part only at the start of a cell; inside it two
    // quotes are one, and a lone quote closes it. Without a closing quote the
    // rest of the text is this cell.
    if (t.charCodeAt(i) === 34) {
      let k = i + 1;
      for (;;) {
        const q = t.indexOf('"', k);
        if (q < 0) { celda += t.slice(k); i = n; break; }
        if (t.charCodeAt(q + 1) === 34) { celda += t.slice(k, q + 1); k = q + 2; continue; }
        celda += t.slice(k, q);
        i = q + 1;
        break;
      }
    }
    // What follows, up to the separator or the line break, joins the cell;
    // a quote there is an ordinary character.
    corte.lastIndex = i;
    const m = corte.exec(t);
    const fin = m ? m.index : n;
    if (fin > i) celda += t.slice(i, fin);
    if (!m) {
      if (celda !== '' || fila.length) { fila.push(celda.trim()); filas.push(fila); }
      break;
    }
    fila.push(celda.trim());
    if (t[fin] === sep) { i = fin + 1; continue; }
    filas.push(fila);
    fila = [];
    i = fin + (t.charCodeAt(fin) === 13 && t.charCodeAt(fin + 1) === 10 ? 2 : 1);
  }
  return sinVacias(filas);
}

// Text of a file that is not a workbook: UTF-16 when it starts with its
// byte-order mark (a spreadsheet's "Unicode text"), else UTF-8 when every
// byte sequence is valid, else Windows-1252, the code page of Spanish CSVs.
export function textoDeBytes(bytes) {
  const b = aBytes(bytes);
  if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b);
  if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(b);
  } catch {
    return cp1252C1(new TextDecoder('windows-1252').decode(b));
  }
}

// Node's decoder (20.x) takes windows-1252 for Latin-1 and leaves bytes
// 0x80–0x9F as control characters, so "3,50 €" would lose its euro sign in
// tests and on the server (nodejs/node issue 56542). Web views decode them
// already and then find nothing here to change. Can go once Node follows the
// Encoding Standard.
const C1 = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f'
  + '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const cp1252C1 = (t) => t.replace(/[\x80-\x9f]/g, (ch) => C1[ch.charCodeAt(0) - 0x80]);

// Which reader a file's name calls for: 'xlsx', 'xls' (the old format, never
// read), 'ods' (a spreadsheet of its own format, a ZIP archive: never read as
// text) or 'texto'.
export function claseArchivo(nombre) {
  const n = String(nombre ?? '').toLowerCase();
  if (n.endsWith('.xlsx')) return 'xlsx';
  if (n.endsWith('.xls')) return 'xls';
  if (n.endsWith('.ods')) return 'ods';
  return 'texto';
}

// The refusal a file's kind gets before any byte is read, which the panel
// shows alone; undefined for a file that is read.
export const avisoClase = (clase) => (clase === 'xls' ? AVISO_XLS : clase === 'ods' ? AVISO_ODS : undefined);

// { filas, fecha1904 } of a chosen or dropped file: fecha1904 when its serial
// dates count from 1904 (a workbook's setting). Throws with the text to show
// after "No se pudo leer: "; an .xls or .ods is refused with its own message,
// which the panel shows alone (it checks the kind before reading the bytes).
export async function leerArchivo(nombre, bytes) {
  const clase = claseArchivo(nombre);
  const aviso = avisoClase(clase);
  if (aviso) throw new Error(aviso);
  if (clase === 'xlsx') return leerLibro(bytes);
  return { filas: leerCSV(textoDeBytes(bytes)), fecha1904: false };
}

// ---------------------------------------------------------------- recognition

// Lower case, no accents, anything but a–z, digits and "%" as one space:
// "Nº Invitados" is "n invitados".
export function sinAcentos(v) {
  return String(v ?? '').toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9%]+/g, ' ').trim();
}

export const TIPOS = Object.freeze({
  familias: 'Familias',
  fiestas: 'Fiestas',
  productos: 'Productos de cafetería',
});

// For each kind, its fields in the order they pick columns, with the header
// names (normalised) each recognises.
export const CAMPOS = Object.freeze({
  familias: Object.freeze({
    tutor: ['tutor', 'nombre cliente', 'cliente', 'titular', 'padre', 'madre', 'nombre tutor', 'tutor legal', 'nombre'],
    tel: ['telefono', 'movil', 'tlf', 'telf', 'telefono movil', 'tel'],
    email: ['email', 'correo', 'e mail', 'mail', 'correo electronico'],
    nino: ['nino', 'nina', 'nino a', 'hijo', 'nombre nino', 'menor', 'nino s'],
    nacimiento: ['fecha nacimiento', 'nacimiento', 'f nacimiento', 'aniversario', 'cumpleanos', 'fecha nac'],
    alergia: ['alergia', 'alergias', 'intolerancias'],
    puntos: ['puntos', 'saldo puntos'],
    bono: ['minutos bono', 'bono', 'saldo minutos', 'minutos'],
    notas: ['observaciones', 'notas', 'comentarios'],
  }),
  fiestas: Object.freeze({
    dia: ['dia', 'fecha', 'fecha fiesta', 'dia fiesta'],
    hora: ['hora', 'hora inicio', 'inicio'],
    nino: ['descripcion', 'cumpleanero', 'nino', 'nombre', 'ninos que celebran', 'celebra'],
    invitados: ['invitados', 'invitados completa', 'ninos', 'n invitados', 'num invitados', 'invitados confirmados'],
    tarifa: ['tarifa', 'tarifa a aplicar', 'paquete'],
    cuenta: ['a cuenta', 'pagado', 'senal', 'pagos a cuenta', 'importe a cuenta', 'cobrado'],
    tutor: ['cliente', 'tutor', 'padre', 'madre'],
    tel: ['telefono', 'movil', 'tlf'],
    bar: ['comentario bar', 'bar'],
    notas: ['comentarios', 'observaciones', 'comentario', 'notas'],
  }),
  productos: Object.freeze({
    nombre: ['articulo', 'producto', 'descripcion', 'nombre', 'nombre articulo'],
    precio: ['precio', 'pvp', 'precio venta', 'importe', 'precio con iva'],
    iva: ['iva', '% iva', 'tipo iva', 'iva %'],
    cat: ['familia', 'categoria', 'seccion', 'subfamilia'],
    stock: ['stock', 'existencias', 'unidades', 'cantidad'],
  }),
});

export const NOMBRES_CAMPO = Object.freeze({
  tutor: 'Madre, padre o tutor',
  tel: 'Teléfono',
  email: 'Correo',
  nino: 'Niño o niña',
  nacimiento: 'Fecha de nacimiento',
  alergia: 'Alergias',
  puntos: 'Puntos',
  bono: 'Minutos de bono',
  notas: 'Observaciones',
  dia: 'Día',
  hora: 'Hora',
  invitados: 'Invitados',
  tarifa: 'Tarifa',
  cuenta: 'Pagado a cuenta',
  bar: 'Para el bar',
  nombre: 'Nombre',
  precio: 'Precio',
  iva: 'IVA',
  cat: 'Familia o categoría',
  stock: 'Stock',
});

// Column map (field → column index) of a header row for one kind. Fields
// choose in order, so an earlier field may take a later one's column.
export function mapear(tipo, cabecera) {
  const mapa = {};
  if (!Object.hasOwn(CAMPOS, tipo)) return mapa;
  const titulos = (Array.isArray(cabecera) ? cabecera : []).map(sinAcentos);
  const tomada = titulos.map(() => false);
  for (const [campo, nombres] of Object.entries(CAMPOS[tipo])) {
    let col = titulos.findIndex((t, i) => !tomada[i] && nombres.includes(t));
    if (col < 0) {
      const largos = nombres.filter((n) => n.length > 3);
      col = titulos.findIndex((t, i) => !tomada[i] && t !== '' && largos.some((n) => t.includes(n)));
    }
    if (col >= 0) {
      mapa[campo] = col;
      tomada[col] = true;
    }
  }
  return mapa;
}

const PUNTUA = {
  familias: (m) => (m('tel') ? 2 : 0) + ['nino', 'nacimiento', 'tutor'].filter(m).length,
  fiestas: (m) => (m('dia') ? 2 : 0) + ['hora', 'invitados', 'tarifa', 'cuenta'].filter(m).length,
  productos: (m) => (m('precio') && m('nombre') ? 2 : 0) + ['iva', 'stock', 'cat'].filter(m).length,
};

// The likeliest kind of list and its column map; families when nothing fits.
export function detectar(cabecera) {
  let mejor = null;
  for (const tipo of Object.keys(TIPOS)) {
    const mapa = mapear(tipo, cabecera);
    const puntos = PUNTUA[tipo]((campo) => Object.hasOwn(mapa, campo));
    if (!mejor || puntos > mejor.puntos) mejor = { tipo, mapa, puntos };
  }
  return { tipo: mejor.tipo, mapa: mejor.mapa };
}

// ---------------------------------------------------------------- values

const dos = (n) => String(n).padStart(2, '0');
const DIA_MS = 86400000;
const ORIGEN_SERIE = Date.UTC(1899, 11, 30);
// A workbook saved in the 1904 date system counts its serials from 1 January
// 1904, 1,462 days later: the same day is a smaller number.
const ORIGEN_SERIE_1904 = Date.UTC(1904, 0, 1);

// YYYY-MM-DD of a real calendar day, or '' for 31 February, day 0 and the like.
function diaReal(a, m, d) {
  if (m < 1 || m > 12 || d < 1) return '';
  const ultimo = new Date(Date.UTC(2000, m, 0)).getUTCDate(); // 2000: leap, so 29 February passes here
  if (d > ultimo || (m === 2 && d === 29 && !(a % 4 === 0 && (a % 100 !== 0 || a % 400 === 0)))) return '';
  return `${String(a).padStart(4, '0')}-${dos(m)}-${dos(d)}`;
}

// YYYY-MM-DD of "2026-11-21", "21/11/2026", "21.11.26" or a spreadsheet
// serial date (counted from 1904 with `fecha1904`); '' when it cannot be read
// or names no real day.
export function fecha(v, fecha1904 = false) {
  const t = String(v ?? '').trim();
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(t);
  if (m) return diaReal(+m[1], +m[2], +m[3]);
  m = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2,4})/.exec(t);
  if (m) {
    let a = +m[3];
    if (m[3].length === 2) a += a > 50 ? 1900 : 2000;
    return diaReal(a, +m[2], +m[1]);
  }
  if (/^\d{5}(?:[.,]\d+)?$/.test(t)) {
    const origen = fecha1904 ? ORIGEN_SERIE_1904 : ORIGEN_SERIE;
    return new Date(origen + parseInt(t, 10) * DIA_MS).toISOString().slice(0, 10);
  }
  return '';
}

// HH:MM of "17:00", "17.30", "9h30", "17", a spreadsheet fraction of a day
// or a serial date with its time (46424.75 is 18:00, whichever day); '' when
// it cannot be read.
export function hora(v) {
  let t = String(v ?? '').trim();
  // A date and time is a serial like a date's, five digits, and the time of
  // day is its fraction.
  const serie = /^\d{5}(\.\d+)$/.exec(t);
  if (serie) t = '0' + serie[1];
  const fraccion = /^0?\.\d+$/.test(t);
  const m = fraccion ? null : /(\d{1,2})[:.h](\d{2})?/.exec(t);
  if (m) {
    const h = +m[1];
    const min = m[2] ? +m[2] : 0;
    return h < 24 && min < 60 ? `${dos(h)}:${dos(min)}` : '';
  }
  if (fraccion) {
    // Rounding 23:59:59.9 up makes midnight, not 24:00.
    const min = Math.round(Number(t) * 1440) % 1440;
    return `${dos(Math.floor(min / 60))}:${dos(min % 60)}`;
  }
  if (/^\d{1,2}$/.test(t) && +t < 24) return `${dos(+t)}:00`;
  return '';
}

// ---- numbers
//
// Every number imported is read by the reader of the screens' fields, within
// the bounds of the field that keeps it, so a file can store nothing a screen
// would refuse. Where a field gives a negative value a meaning of its own (a
// negative price fails, negative guests are one child, a negative payment is
// none), the reader takes it down to minus the top bound and the conversion
// decides.
const conNegativos = (campo) => Object.freeze({ ...campo, min: -campo.max });
const NUMEROS = {
  precio: { campo: CIFRAS.precioProducto, lee: conNegativos(CIFRAS.precioProducto), noSeEntiende: 'Precio que no se entiende' },
  stock: { campo: CIFRAS.stock, noSeEntiende: 'Stock que no se entiende' },
  puntos: { campo: CIFRAS.puntos, noSeEntiende: 'Puntos que no se entienden' },
  bono: { campo: CIFRAS.bonoMin, noSeEntiende: 'Minutos de bono que no se entienden' },
  invitados: { campo: CIFRAS.ninos, lee: conNegativos(CIFRAS.ninos), noSeEntiende: 'Invitados que no se entienden' },
  cuenta: { campo: CIFRAS.senal, lee: conNegativos(CIFRAS.senal), noSeEntiende: 'Pagado a cuenta que no se entiende' },
};

// An amount's text as the reader takes it: without "€" and white space, and
// with a point as the decimal separator. A comma followed by one or two digits
// at the end is the decimal comma ("1.234,56"); otherwise commas group
// thousands and a point is decimal ("1,234.50", "1.234" being 1,23 €).
function textoImporte(v) {
  const t = String(v ?? '').replace(/€/g, '').replace(/\s/g, '');
  return /,\d{1,2}$/.test(t) ? t.replace(/\./g, '').replace(',', '.') : t.replace(/,/g, '');
}

// A count's text as the reader takes it: a unit after it goes ("340 pts",
// "12 min", "3 niños", "24uds.").
const textoCuenta = (v) => String(v ?? '').trim().replace(/\s*\p{L}[\p{L}.]*$/u, '');

// One number of a row, named as in NUMEROS: { valor } in cents or units;
// null when the cell is empty or holds no digit at all (a word: the field
// keeps its default); { error } with the reason when it writes a number the
// reader refuses (an exponent, decimals in a count, "1.200" points) or one
// beyond the field's bounds.
function numero(texto, nombre) {
  const { campo, lee = campo, noSeEntiende } = NUMEROS[nombre];
  const escrito = String(texto ?? '').trim();
  if (!/\d/.test(escrito)) return null;
  const t = campo.dinero ? textoImporte(escrito) : textoCuenta(escrito);
  const r = leerCifra(t, lee);
  if (!r.error) return r;
  if (leerCifra(t, { ...lee, min: -Infinity, max: Infinity }).error) return { error: `${noSeEntiende}: «${escrito}»` };
  const f = campo.dinero ? euros : cifra;
  return { error: `${NOMBRES_CAMPO[nombre]}: «${escrito}» no está entre ${f(campo.min)} y ${f(campo.max)}` };
}

// Integer cents of "1.234,56 €", "50,5", "1,234.50" or "50", as an amount paid
// on account; null when empty, not a plain number or beyond the bounds.
export function importe(v) {
  const r = numero(v, 'cuenta');
  return r && !r.error ? r.valor : null;
}

// The key that finds a family by phone: digits only, without the Spanish
// prefix 0034 or 34 in front of nine digits.
export function telDigitos(tel) {
  const d = String(tel ?? '').replace(/\D/g, '');
  return /^(?:0034|34)\d{9}$/.test(d) ? d.slice(d.length - 9) : d;
}

// "17:00" plus n hours, never past 23 (the minutes stay).
export function masHoras(hhmm, n) {
  const [h, m] = String(hhmm).split(':');
  return `${dos(Math.min(23, Number(h) + n))}:${m ?? '00'}`;
}

// Whole years from a birth date (YYYY-MM-DD) to today; 0 without one.
export function edadEn(nacimiento, hoy) {
  if (!nacimiento) return 0;
  const anos = Number(hoy.slice(0, 4)) - Number(nacimiento.slice(0, 4));
  const antes = hoy.slice(5) < nacimiento.slice(5);
  return Math.max(0, anos - (antes ? 1 : 0));
}

const TIPOS_IVA = [0, 4, 10, 21];

// VAT rate of a cell: "21", "21 %", "21,00", "21.0", or the fraction a
// percentage cell of a workbook holds (0.21). Any other rate is 10.
function tipoIva(t) {
  const m = /\d+(?:[.,]\d+)?/.exec(String(t ?? ''));
  if (!m) return 10;
  let n = Number(m[0].replace(',', '.'));
  if (n > 0 && n < 1) n *= 100;
  n = Number(n.toPrecision(12));
  return TIPOS_IVA.includes(n) ? n : 10;
}

// ---------------------------------------------------------------- conversion

const vacio = () => ({ nuevos: [], repetidos: 0, pasadas: 0, fallos: [] });

// New records of the data rows (header left out) for one kind, with the
// rows skipped as already in the park or in an earlier row, past parties and
// failures with their row number (the header is row 1).
// ctx: { hoy, lote, salas, paquetes, existentes: { familias, fiestas, productos },
// fecha1904 (the file's serial dates count from 1904) }.
export function convertir(tipo, filas, mapa, ctx) {
  const res = vacio();
  const conv = CONVERSIONES.get(tipo);
  if (!conv) return res;
  const m = mapa ?? {};
  const lista = (x) => (Array.isArray(x) ? x : []);
  const c = {
    hoy: String(ctx?.hoy ?? ''), lote: String(ctx?.lote ?? ''), salas: lista(ctx?.salas), paquetes: lista(ctx?.paquetes),
    fecha1904: ctx?.fecha1904 === true,
    existentes: {
      familias: lista(ctx?.existentes?.familias), fiestas: lista(ctx?.existentes?.fiestas), productos: lista(ctx?.existentes?.productos),
    },
  };
  const paso = conv(res, c);
  lista(filas).forEach((fila, i) => {
    const campo = (n) => (Object.hasOwn(m, n) && Number.isInteger(m[n]) && Array.isArray(fila) ? String(fila[m[n]] ?? '').trim() : '');
    const fallo = paso(campo, i);
    if (fallo) res.fallos.push({ fila: i + 2, motivo: fallo });
  });
  return res;
}

function convertirFamilias(res, { hoy, lote, existentes, fecha1904 }) {
  const conocidos = new Set(existentes.familias.map((f) => telDigitos(f.tel)).filter(Boolean));
  const delArchivo = new Map(); // family key → family created by an earlier row
  const creada = Date.now();
  return (campo, i) => {
    const clave = telDigitos(campo('tel'));
    const tutor = campo('tutor');
    if (!clave && !tutor) return 'Sin nombre ni teléfono';
    if (clave && conocidos.has(clave)) { res.repetidos++; return null; }
    const puntos = numero(campo('puntos'), 'puntos');
    const bono = numero(campo('bono'), 'bono');
    if (puntos?.error || bono?.error) return puntos?.error ?? bono.error;
    const llave = clave || 'sin-tel-' + sinAcentos(tutor);
    let fam = delArchivo.get(llave);
    if (!fam) {
      fam = {
        id: `f${lote}-${i}`, tutor: tutor || 'Sin nombre', tel: campo('tel'), email: campo('email'),
        ninos: [], puntos: puntos?.valor ?? 0, bonoMin: bono?.valor ?? 0,
        visitas: 0, ultima: '—', autorizados: [], fotos: false, notas: campo('notas'), creada, importacion: lote,
      };
      delArchivo.set(llave, fam);
      res.nuevos.push(fam);
    }
    const nombre = campo('nino');
    if (nombre && !fam.ninos.some((n) => sinAcentos(n.n) === sinAcentos(nombre))) {
      const nacido = fecha(campo('nacimiento'), fecha1904);
      const nino = { n: nombre, edad: edadEn(nacido, hoy) };
      if (nacido) nino.cumple = nacido;
      const alergia = campo('alergia');
      if (alergia) nino.alergia = alergia;
      fam.ninos.push(nino);
    }
    return null;
  };
}

function convertirFiestas(res, { hoy, lote, salas, paquetes, existentes, fecha1904 }) {
  const claveDe = (dia, inicio, nombre) => `${dia}|${inicio}|${sinAcentos(nombre)}`;
  const conocidas = new Set(existentes.fiestas.map((f) => claveDe(f.dia, f.inicio, f.cumple)));
  const sala = salas[0]?.id ?? '';
  return (campo, i) => {
    const dia = fecha(campo('dia'), fecha1904);
    const inicio = hora(campo('hora')) || '17:00';
    const nombre = campo('nino') || 'Sin nombre';
    if (!dia) return `Día que no se entiende: «${campo('dia')}»`;
    if (dia < hoy) { res.pasadas++; return null; }
    const clave = claveDe(dia, inicio, nombre);
    if (conocidas.has(clave)) { res.repetidos++; return null; }
    const cuenta = numero(campo('cuenta'), 'cuenta');
    const invitados = numero(campo('invitados'), 'invitados');
    if (cuenta?.error || invitados?.error) return cuenta?.error ?? invitados.error;
    conocidas.add(clave);

    const tarifa = sinAcentos(campo('tarifa'));
    // A package with no letters in its name would be "contained" in any tariff.
    const paquete = (tarifa && paquetes.find((p) => {
      const n = sinAcentos(p.nombre);
      return n && (n === tarifa || tarifa.includes(n) || n.includes(tarifa));
    })) || null;
    const pagado = Math.max(0, cuenta?.valor ?? 0);
    const ninos = invitados?.valor;
    const notas = [campo('notas'), tarifa && !paquete ? `Tarifa: ${campo('tarifa')}` : ''].filter(Boolean).join(' · ');
    res.nuevos.push({
      id: `c${lote}-${i}`, cumple: nombre, edad: 0, cumpleaneros: [{ nombre, edad: 0 }],
      dia, inicio, fin: masHoras(inicio, 2), sala, paquete: (paquete ?? paquetes[0])?.id ?? '',
      ninos: !ninos ? 10 : ninos < 0 ? 1 : ninos,
      semi: 0, confirmados: 0, familia: null, tutor: campo('tutor') || 'Sin datos', tel: campo('tel'),
      pagado, pagos: pagado > 0 ? [{ en: null, metodo: '', importe: pagado, nota: 'Importado' }] : [],
      bar: campo('bar'), notas, alergias: [], origen: 'importado', tarta: 'Por decidir', tareas: [], extras: 0,
      importacion: lote,
    });
    return null;
  };
}

function convertirProductos(res, { lote, existentes }) {
  const conocidos = new Set(existentes.productos.map((p) => sinAcentos(p.nombre)));
  return (campo, i) => {
    const nombre = campo('nombre');
    const precio = numero(campo('precio'), 'precio');
    if (!nombre) return 'Sin nombre';
    if (precio?.error) return precio.error;
    if (!precio || precio.valor < 0) return `${NUMEROS.precio.noSeEntiende}: «${campo('precio')}»`;
    const clave = sinAcentos(nombre);
    if (conocidos.has(clave)) { res.repetidos++; return null; }
    const leido = numero(campo('stock'), 'stock');
    if (leido?.error) return leido.error;
    conocidos.add(clave);
    const stock = leido?.valor ?? null;
    res.nuevos.push({
      id: `pr${lote}-${i}`, cat: campo('cat') || 'Otros', nombre, precio: precio.valor, iva: tipoIva(campo('iva')),
      stock, minimo: 0, cocina: false, importacion: lote,
    });
    return null;
  };
}

const CONVERSIONES = new Map([
  ['familias', convertirFamilias],
  ['fiestas', convertirFiestas],
  ['productos', convertirProductos],
]);
