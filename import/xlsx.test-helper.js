// Small .xlsx files for tests and benchmarks: a ZIP archive written by hand
// (stored or deflated entries) around worksheet XML given as text.
import { deflateRawSync, crc32, constants } from 'node:zlib';

// A sheet's deflated data cut short, as a download that stopped midway.
export const cortado = (texto) => { const d = deflateRawSync(Buffer.from(texto)); return d.subarray(0, d.length - 8); };

// Deflated data that inflates to at least `tam` bytes of `texto` repeated
// (white space between a sheet's elements) from about a kilobyte per megabyte,
// as a crafted archive does: one megabyte deflated without closing the
// stream, repeated, and an empty last block.
export function bomba(tam, texto = ' ') {
  const mega = Buffer.from(texto.repeat(Math.ceil(2 ** 20 / texto.length)));
  const trozo = deflateRawSync(mega, { level: 9, finishFlush: constants.Z_SYNC_FLUSH });
  return Buffer.concat([...new Array(Math.ceil(tam / mega.length)).fill(trozo), Buffer.from([0x03, 0x00])]);
}

const u16 = (n) => { const b = Buffer.alloc(2); b.writeUInt16LE(n); return b; };
const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n >>> 0); return b; };

// entradas: [{ nombre, texto | bytes, metodo: 0 (stored) or 8 (deflated),
// comprimido: the entry's data as stored, to write damaged archives,
// real: the inflated size the headers declare, when not the data's own }].
// extraLocal: bytes of an extra field in the local headers only, as some
// writers leave, so readers must take lengths from the local header.
// comentario: archive comment after the end record.
export function zip(entradas, { extraLocal = Buffer.alloc(0), comentario = '' } = {}) {
  const locales = [];
  const central = [];
  let desplaza = 0;
  for (const e of entradas) {
    const nombre = Buffer.from(e.nombre, 'utf8');
    const datos = e.bytes ?? Buffer.from(e.texto ?? '', 'utf8');
    const metodo = e.metodo ?? 8;
    const guardado = e.comprimido ?? (metodo === 8 ? deflateRawSync(datos) : datos);
    const comun = Buffer.concat([
      u16(20), u16(0x0800), u16(metodo), u16(0), u16(0x21), u32(crc32(datos)), u32(guardado.length), u32(e.real ?? datos.length),
      u16(nombre.length),
    ]);
    const local = Buffer.concat([u32(0x04034b50), comun, u16(extraLocal.length), nombre, extraLocal, guardado]);
    central.push(Buffer.concat([
      u32(0x02014b50), u16(20), comun, u16(0), u16(0), u16(0), u16(0), u32(0), u32(desplaza), nombre,
    ]));
    locales.push(local);
    desplaza += local.length;
  }
  const dir = Buffer.concat(central);
  const nota = Buffer.from(comentario, 'utf8');
  const fin = Buffer.concat([
    u32(0x06054b50), u16(0), u16(0), u16(entradas.length), u16(entradas.length), u32(dir.length), u32(desplaza),
    u16(nota.length), nota,
  ]);
  return new Uint8Array(Buffer.concat([...locales, dir, fin]));
}

const NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';

// Worksheet XML around the rows' own XML, with the column widths that real
// workbooks carry.
export const hoja = (filas, p = '') => `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<${p}worksheet xmlns${p ? ':' + p.slice(0, -1) : ''}="${NS}"><${p}dimension ref="A1:C3"/><${p}cols><${p}col min="1" max="3" width="18" customWidth="1"/></${p}cols><${p}sheetData>${filas}</${p}sheetData><${p}pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></${p}worksheet>`;

export const compartidas = (items, p = '') => `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<${p}sst xmlns${p ? ':' + p.slice(0, -1) : ''}="${NS}" count="${items.length}" uniqueCount="${items.length}">${items.map((x) => `<${p}si>${x}</${p}si>`).join('')}</${p}sst>`;

// A workbook: hojas maps the sheet's part number to its XML; ss is the
// shared strings' XML (absent: no such part); workbookPr, the attributes of
// the workbook's properties as a program writes them (' date1904="1"' for the
// 1904 date system).
export function libro({ hojas, ss, metodo = 8, workbookPr = ' defaultThemeVersion="166925"', ...opciones }) {
  const entradas = [
    { nombre: '[Content_Types].xml', texto: '<?xml version="1.0"?><Types/>' },
    {
      nombre: 'xl/workbook.xml',
      texto: `<workbook xmlns="${NS}"><fileVersion appName="xl"/><workbookPr${workbookPr}/><bookViews/><sheets/></workbook>`,
    },
    ...Object.entries(hojas).map(([n, xml]) => ({ nombre: `xl/worksheets/sheet${n}.xml`, texto: xml })),
    ...(ss === undefined ? [] : [{ nombre: 'xl/sharedStrings.xml', texto: ss }]),
  ].map((e) => ({ metodo, ...e }));
  return zip(entradas, opciones);
}

// A sheet's XML from rows of plain values: text through shared strings,
// numbers as numbers. Returns { xml, ss }. With `referencias`, every character
// beyond ASCII is written as a numeric character reference ("Tel&#233;fono"),
// as some spreadsheet libraries do.
export function tabla(filas, { referencias = false } = {}) {
  const cadenas = [];
  const indice = new Map();
  const letra = (i) => (i >= 26 ? letra(Math.floor(i / 26) - 1) : '') + String.fromCharCode(65 + (i % 26));
  const esc = (t) => {
    const x = t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    return referencias ? x.replace(/[^\x00-\x7f]/gu, (c) => `&#${c.codePointAt(0)};`) : x;
  };
  const xml = filas.map((f, r) => `<row r="${r + 1}">${f.map((v, c) => {
    const ref = `${letra(c)}${r + 1}`;
    if (typeof v === 'number') return `<c r="${ref}"><v>${v}</v></c>`;
    if (!indice.has(v)) { indice.set(v, cadenas.length); cadenas.push(`<t>${esc(v)}</t>`); }
    return `<c r="${ref}" t="s"><v>${indice.get(v)}</v></c>`;
  }).join('')}</row>`).join('');
  return { xml: hoja(xml), ss: compartidas(cadenas) };
}

// A small OpenDocument spreadsheet as office suites save it: a ZIP archive
// whose first entry, stored, is its MIME type.
export const ods = () => zip([
  { nombre: 'mimetype', texto: 'application/vnd.oasis.opendocument.spreadsheet', metodo: 0 },
  {
    nombre: 'content.xml',
    texto: '<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="Hoja1"><table:table-row><table:table-cell><text:p>Nombre</text:p></table:table-cell><table:table-cell><text:p>Teléfono</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell><text:p>Ana</text:p></table:table-cell><table:table-cell><text:p>612480315</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>',
  },
  { nombre: 'META-INF/manifest.xml', texto: '<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>' },
]);
