// The workbook reader: an .xlsx is a ZIP archive of SpreadsheetML parts. The
// archive's bounds are checked before anything inflates (a small file can
// inflate to a gigabyte), the parts are walked tag by tag (a damaged or
// hostile part costs no more than a sound one), and the workbook says whether
// its serial dates count from 1904. Rows of text cells come out; what they
// mean is import/importar.js's job, which this file is bundled into.

export const NO_ES_XLSX = 'No es un archivo de Excel (.xlsx)';

// The bytes of what a file reader, a test or the server hands over.
export function aBytes(x) {
  if (x instanceof Uint8Array) return x;
  if (ArrayBuffer.isView(x)) return new Uint8Array(x.buffer, x.byteOffset, x.byteLength);
  return new Uint8Array(x ?? new ArrayBuffer(0));
}

// ---- the ZIP archive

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
