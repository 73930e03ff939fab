// Bringing a park's lists from its previous program: files and pasted text
// become rows of text cells, and rows become families, parties or café
// products. No page and no state: the park's current records come in as
// arguments and new records go out; storing them is the import panel's job.
import { euros } from '../rules/tarifas.js';
import { CAMPOS as CIFRAS, cifra, leerCifra } from '../rules/cifras.js';

// ---------------------------------------------------------------- readers

export const NO_ES_XLSX = 'No es un archivo de Excel (.xlsx)';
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

function aBytes(x) {
  if (x instanceof Uint8Array) return x;
  if (ArrayBuffer.isView(x)) return new Uint8Array(x.buffer, x.byteOffset, x.byteLength);
  return new Uint8Array(x ?? new ArrayBuffer(0));
}

// ---- .xlsx: a ZIP archive of SpreadsheetML parts

const FIRMA_FIN = 0x06054b50;
const BUSCA_FIN = 66000;
// The format's last column (XFD); a reference beyond it is a damaged sheet,
// not a reason to build a row of millions of cells.
const MAX_COLUMNAS = 16384;
// The columns a list to import may use, and so the cells kept in a row: the
// widest list has ten fields, and the old format's 256 columns (A to IV) leave
// room for everything else an export carries. Text past them is a sheet too
// big to read here, not thousands of columns to offer.
export const COLUMNAS_LISTA = 256;
// The cells all rows of a sheet may hold, empty ones between texts included:
// 100,000 rows of 40 columns, some 32 MB of cells.
export const CELDAS_HOJA = 4_000_000;

// How much the parts read may inflate to. A sheet of 10,000 rows is a few
// megabytes of XML, so these leave room for workbooks many times that size;
// beyond them a small archive (a megabyte can inflate to a gigabyte) would
// take the page's memory and time before any row is shown.
export const MAX_PARTE = 64 * 1024 * 1024;
export const MAX_TOTAL = 96 * 1024 * 1024;
export const DEMASIADO_GRANDE = 'Ese Excel es demasiado grande para leerlo aquí: guárdalo como CSV o pártelo en varios archivos';
const grande = () => Object.assign(new Error(DEMASIADO_GRANDE), { grande: true });

// Entries of the archive by name: { metodo, tam, real, local } (real: the
// size the directory gives the inflated part).
function directorio(b) {
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  let fin = -1;
  for (let i = b.length - 22; i >= Math.max(0, b.length - BUSCA_FIN); i--) {
    if (v.getUint32(i, true) === FIRMA_FIN) { fin = i; break; }
  }
  if (fin < 0) throw new Error(NO_ES_XLSX);
  const total = v.getUint16(fin + 10, true);
  let p = v.getUint32(fin + 16, true);
  const nombres = new TextDecoder();
  const entradas = new Map();
  for (let k = 0; k < total; k++) {
    if (p + 46 > b.length) throw new Error(NO_ES_XLSX);
    const largo = v.getUint16(p + 28, true);
    const nombre = nombres.decode(b.subarray(p + 46, p + 46 + largo));
    entradas.set(nombre, {
      metodo: v.getUint16(p + 10, true),
      tam: v.getUint32(p + 20, true),
      real: v.getUint32(p + 24, true),
      local: v.getUint32(p + 42, true),
    });
    p += 46 + largo + v.getUint16(p + 30, true) + v.getUint16(p + 32, true);
  }
  return entradas;
}

// The decompressor inflates a whole piece of input before it looks at the
// reader again, and deflate turns one byte into at most about 1,032. So the
// compressed bytes go in pieces that cannot inflate more than 16 MB past what
// the part may still give: an archive that hides its size is caught within
// that, and a sound one goes in a few dozen pieces. Each costs a round trip
// through the stream: Chromium reads the benchmark's 10,000-row workbook a
// third to a half slower than with one write, well within its second.
const RAZON_MAXIMA = 1032;
const HOLGURA = 16 * 1024 * 1024;

// Inflated bytes of a raw deflate stream, or "not a workbook" as soon as they
// pass the size that the directory declares (checked against the bounds
// before): a damaged archive, or a crafted one. Stops once `cuenta.parado`
// says the other part failed. The output is read chunk by chunk
// straight from the decompressor: going through a Blob's stream or a Response
// costs Chromium three to five times as long on a sheet of a few megabytes.
async function inflar(datos, real, cuenta) {
  const ds = new DecompressionStream('deflate-raw');
  const w = ds.writable.getWriter();
  const r = ds.readable.getReader();
  let total = 0;
  // A piece is written when the stream has room for it: one waits while the
  // one before inflates. A damaged or abandoned stream fails the reads below;
  // the writes only repeat that.
  (async () => {
    let p = 0;
    while (p < datos.length && !cuenta.parado) {
      const trozo = Math.ceil((Math.max(0, real - total) + HOLGURA) / RAZON_MAXIMA);
      await w.ready;
      w.write(datos.subarray(p, p + trozo)).catch(() => {});
      p += trozo;
    }
    if (!cuenta.parado) await w.close();
  })().catch(() => {});
  const partes = [];
  try {
    for (;;) {
      if (cuenta.parado) throw new Error(NO_ES_XLSX);
      const { done, value } = await r.read();
      if (done) break;
      total += value.length;
      if (total > real) throw new Error(NO_ES_XLSX);
      partes.push(value);
    }
  } catch (e) {
    cuenta.parado = true;
    r.cancel().catch(() => {});
    throw e;
  }
  const fuera = new Uint8Array(total);
  let p = 0;
  for (const x of partes) { fuera.set(x, p); p += x.length; }
  return fuera;
}

// Text of one entry, or null when the archive has no such entry.
async function leerEntrada(b, e, cuenta) {
  if (!e) return null;
  if (e.local + 30 > b.length) throw new Error(NO_ES_XLSX);
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  const desde = e.local + 30 + v.getUint16(e.local + 26, true) + v.getUint16(e.local + 28, true);
  if (desde + e.tam > b.length) throw new Error(NO_ES_XLSX);
  const datos = b.subarray(desde, desde + e.tam);
  return new TextDecoder().decode(e.metodo === 8 ? await inflar(datos, e.real, cuenta) : datos);
}

// The sizes the directory declares, checked before anything is inflated. A
// size of 0xFFFFFFFF sends the reader to a ZIP64 field, which is only written
// for parts of 4 GB or more (or with a compressed size of that mark too, which
// the reading cannot follow anyway): too big either way.
function tamanosDeclarados(partes) {
  let total = 0;
  for (const e of partes) {
    if (!e) continue;
    const tam = e.metodo === 8 ? e.real : e.tam;
    if (tam > MAX_PARTE) throw grande();
    total += tam;
  }
  if (total > MAX_TOTAL) throw grande();
}

// ---- SpreadsheetML text
//
// The parts are walked tag by tag, each character looked at a bounded number
// of times: a part with an element that never closes (a damaged or hostile
// file) costs no more than a sound one. Workbooks written by some programs
// prefix every element (<x:c>); any prefix is accepted.

// The next tag from position `desde`: { nombre (without prefix), cierre
// (</x>), vacia (<x/>), desde (its "<"), fin (the end of its name), hasta
// (after its ">") }, or null when there is none. Comments are skipped; a "<"
// without a ">" after it ends the text.
function etiqueta(xml, desde) {
  let a = xml.indexOf('<', desde);
  while (a >= 0 && xml.startsWith('<!--', a)) {
    const f = xml.indexOf('-->', a + 4);
    if (f < 0) return null;
    a = xml.indexOf('<', f + 3);
  }
  if (a < 0) return null;
  const b = xml.indexOf('>', a + 1);
  if (b < 0) return null;
  // A stray "<" before a tag is text: the tag starts at the last "<".
  a = xml.lastIndexOf('<', b);
  const cierre = xml.charCodeAt(a + 1) === 47;
  let i = cierre ? a + 2 : a + 1;
  let dos = -1;
  for (; i < b; i++) {
    const c = xml.charCodeAt(i);
    if (c === 32 || c === 9 || c === 10 || c === 13 || c === 47) break;
    if (c === 58) dos = i;
  }
  const nombre = xml.slice(dos >= 0 ? dos + 1 : cierre ? a + 2 : a + 1, i);
  const vacia = !cierre && xml.charCodeAt(b - 1) === 47;
  return { nombre, cierre, vacia, desde: a, fin: i, hasta: b + 1 };
}

// The attributes' text of an opening tag.
const atributos = (xml, e) => xml.slice(e.fin, e.vacia ? e.hasta - 2 : e.hasta - 1);

const ENTIDADES = { lt: '<', gt: '>', quot: '"', apos: "'", amp: '&' };
const RE_ENTIDAD = /&(?:(lt|gt|quot|apos|amp)|#(\d+)|#x([0-9a-fA-F]+));/g;
// A character that XML text may hold; a reference to any other (0, a lone
// surrogate, beyond U+10FFFF) makes the file not XML and stays as written.
const caracterXml = (n) => n === 0x9 || n === 0xa || n === 0xd || (n >= 0x20 && n <= 0xd7ff)
  || (n >= 0xe000 && n <= 0xfffd) || (n >= 0x10000 && n <= 0x10ffff);
// The five named entities and numeric character references (&#233;, &#xE9;),
// as spreadsheet libraries write accented letters. One pass, so "&amp;lt;" is
// "&lt;" and "&amp;#233;" is "&#233;".
const entidades = (t) => (t.includes('&') ? t.replace(RE_ENTIDAD, (todo, nombre, dec, hex) => {
  if (nombre) return ENTIDADES[nombre];
  const n = dec !== undefined ? Number(dec) : parseInt(hex, 16);
  return caracterXml(n) ? String.fromCodePoint(n) : todo;
}) : t);

// Text without its tags: each "<" up to the next ">" goes; a "<" with no ">"
// after it stays with the rest of the text.
function sinEtiquetas(t) {
  if (!t.includes('<')) return entidades(t);
  let fuera = '';
  let i = 0;
  for (;;) {
    const a = t.indexOf('<', i);
    const b = a < 0 ? -1 : t.indexOf('>', a + 1);
    if (b < 0) { fuera += t.slice(i); break; }
    fuera += t.slice(i, a);
    i = b + 1;
  }
  return entidades(fuera);
}

const RE_ATTR_R = /\sr\s*=\s*(?:"([^"]*)"|'([^']*)')/;
const RE_ATTR_T = /\st\s*=\s*(?:"([^"]*)"|'([^']*)')/;
const RE_ATTR_1904 = /\sdate1904\s*=\s*(?:"([^"]*)"|'([^']*)')/;
const atributo = (attrs, re) => {
  const m = re.exec(attrs ?? '');
  return m ? m[1] ?? m[2] : undefined;
};
const RE_HOJA = /^xl\/worksheets\/sheet(\d+)\.xml$/;

// Each string item (si) is the text of every text element (t) in it, so rich
// text with several runs is one string. An item ends at its first </si>,
// a text element at its first </t>; an item never closed is no string.
function compartidas(xml) {
  const fuera = [];
  if (!xml) return fuera;
  let enSi = false;
  let desdeT = -1;
  let texto = '';
  for (let e = etiqueta(xml, 0); e; e = etiqueta(xml, e.hasta)) {
    if (!enSi) {
      if (e.nombre === 'si' && !e.cierre) {
        if (e.vacia) fuera.push('');
        else { enSi = true; texto = ''; desdeT = -1; }
      }
    } else if (e.cierre && e.nombre === 'si') {
      fuera.push(sinEtiquetas(texto));
      enSi = false;
    } else if (desdeT >= 0) {
      if (e.cierre && e.nombre === 't') { texto += xml.slice(desdeT, e.desde); desdeT = -1; }
    } else if (e.nombre === 't' && !e.cierre && !e.vacia) {
      desdeT = e.hasta;
    }
  }
  return fuera;
}

// Column of a reference such as "AB12" (A is 0), or -1 without a reference.
function columna(ref) {
  const m = /^([A-Z]+)\d+$/.exec(ref ?? '');
  if (!m) return -1;
  let n = 0;
  for (const ch of m[1]) {
    n = n * 26 + (ch.charCodeAt(0) - 64);
    if (n > MAX_COLUMNAS) throw new Error(NO_ES_XLSX);
  }
  return n - 1;
}

// A number as plain digits: "4.4999999999999998E-2" is "0.045" and "1E+23"
// a 1 and 23 zeros. Workbooks store very small and very large numbers with an
// exponent, which the reader of amounts and counts (like the screens) does not
// take; written plainly, a small price reads and a huge stock is refused as
// out of bounds.
function sinExponente(v) {
  const n = Number(v);
  if (!/e/i.test(v) || !Number.isFinite(n)) return v;
  const m = /^(-?)(\d+)(?:\.(\d+))?e([+-]?\d+)$/i.exec(String(n));
  if (!m) return String(n);
  const cifras = m[2] + (m[3] ?? '');
  const punto = m[2].length + Number(m[4]);
  if (punto <= 0) return `${m[1]}0.${'0'.repeat(-punto)}${cifras}`;
  if (punto >= cifras.length) return m[1] + cifras + '0'.repeat(punto - cifras.length);
  return `${m[1]}${cifras.slice(0, punto)}.${cifras.slice(punto)}`;
}

// The cell's text: a shared string, an inline string, or its value (a
// number's written plainly).
function textoCelda(tipo, contenido, v, cadenas) {
  if (tipo === 'inlineStr') return sinEtiquetas(contenido);
  if (v === undefined) return '';
  if (tipo === 's') return cadenas[Number(v)] ?? '';
  if (tipo === undefined || tipo === 'n') return sinExponente(entidades(v).trim());
  return entidades(v);
}

// Rows of the sheet, every row element in document order. A row ends at its
// first </row> and a cell at its first </c>; the value is the first v
// element's text. A cell or row never closed is left out.
// While a row is read only its cells with text are kept, by column (a cell
// written twice keeps its last text), so a row holds at most COLUMNAS_LISTA
// of them; a row with text past that column is a sheet too big to read here
// (said when the row ends: a row never closed is no row). Each row is then
// built once, up to its last cell with text, and the sheet's rows may add up
// to CELDAS_HOJA cells: a small archive of many narrow rows that reach the
// last column cannot fill the page's memory either.
function filasHoja(xml, cadenas) {
  const filas = [];
  let total = 0; // cells of the rows built
  let celdas = null; // the row being read: column → text
  let sig = 0;
  let ultima = -1; // last column with text: empty cells after it are dropped
  let ancha = false; // the row has text past COLUMNAS_LISTA
  let celda = null; // the cell being read: { attrs, desde, v, desdeV }
  const cerrarCelda = (attrs, contenido, v) => {
    const col = columna(atributo(attrs, RE_ATTR_R));
    const pos = col >= 0 ? col : sig;
    if (pos >= MAX_COLUMNAS) throw new Error(NO_ES_XLSX);
    sig = pos + 1;
    const texto = textoCelda(atributo(attrs, RE_ATTR_T), contenido, v, cadenas).trim();
    if (texto === '') return;
    if (pos >= COLUMNAS_LISTA) { ancha = true; return; }
    celdas.set(pos, texto);
    if (pos > ultima) ultima = pos;
  };
  for (let e = etiqueta(xml ?? '', 0); e; e = etiqueta(xml, e.hasta)) {
    if (!celdas) {
      if (e.nombre === 'row' && !e.cierre && !e.vacia) { celdas = new Map(); sig = 0; ultima = -1; ancha = false; celda = null; }
      continue;
    }
    if (e.cierre && e.nombre === 'row') {
      if (ancha) throw grande();
      if (ultima >= 0) {
        total += ultima + 1;
        if (total > CELDAS_HOJA) throw grande();
        const fila = new Array(ultima + 1).fill('');
        for (const [pos, texto] of celdas) fila[pos] = texto;
        filas.push(fila);
      }
      celdas = null;
    } else if (celda) {
      if (e.cierre && e.nombre === 'c') {
        cerrarCelda(celda.attrs, xml.slice(celda.desde, e.desde), celda.v);
        celda = null;
      } else if (celda.v === undefined && e.nombre === 'v') {
        if (celda.desdeV >= 0) {
          if (e.cierre) celda.v = xml.slice(celda.desdeV, e.desde);
        } else if (!e.cierre && !e.vacia) {
          celda.desdeV = e.hasta;
        }
      }
    } else if (e.nombre === 'c' && !e.cierre) {
      if (e.vacia) cerrarCelda(atributos(xml, e), '', undefined);
      else celda = { attrs: atributos(xml, e), desde: e.hasta, v: undefined, desdeV: -1 };
    }
  }
  return filas;
}

// Whether the workbook counts its serial dates from 1904 (its workbookPr
// element's date1904), as Calc and older spreadsheet programs may save it.
function fechas1904(xml) {
  for (let e = etiqueta(xml ?? '', 0); e; e = etiqueta(xml, e.hasta)) {
    if (e.nombre === 'workbookPr' && !e.cierre) {
      const v = String(atributo(atributos(xml, e), RE_ATTR_1904) ?? '').trim().toLowerCase();
      return v === '1' || v === 'true';
    }
    if (e.nombre === 'sheets') break;
  }
  return false;
}

// Rows of the workbook's sheet with the lowest part number, with the shared
// strings resolved. Dates arrive as the spreadsheet's serial numbers.
export async function leerXlsx(bytes) {
  return (await leerLibro(bytes)).filas;
}

// { filas, fecha1904 }: the rows as `leerXlsx` reads them and whether the
// workbook's serial dates count from 1904.
export async function leerLibro(bytes) {
  const b = aBytes(bytes);
  // Shared by the two parts read at once: a failure of either stops both.
  const cuenta = { parado: false };
  try {
    const entradas = directorio(b);
    let hoja = null;
    let menor = Infinity;
    for (const nombre of entradas.keys()) {
      const m = RE_HOJA.exec(nombre);
      if (m && Number(m[1]) < menor) { menor = Number(m[1]); hoja = nombre; }
    }
    if (!hoja) return { filas: [], fecha1904: false };
    const partes = [entradas.get(hoja), entradas.get('xl/sharedStrings.xml'), entradas.get('xl/workbook.xml')];
    tamanosDeclarados(partes);
    const [xml, ss, libro] = await Promise.all(partes.map((e) => leerEntrada(b, e, cuenta)));
    return { filas: filasHoja(xml, compartidas(ss)), fecha1904: fechas1904(libro) };
  } catch (e) {
    cuenta.parado = true;
    if (e?.grande) throw new Error(DEMASIADO_GRANDE, { cause: e });
    // A damaged archive or entry is a damaged workbook, whatever the step
    // that noticed (a bounds check, the decompressor).
    throw new Error(NO_ES_XLSX, { cause: e });
  }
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
