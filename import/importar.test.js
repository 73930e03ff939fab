import { test, mock, afterEach } from 'node:test';
import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import {
  leerCSV, leerArchivo, textoDeBytes, claseArchivo, AVISO_XLS, AVISO_ODS,
  sinAcentos, mapear, detectar, fecha, hora, importe, telDigitos, masHoras, edadEn, convertir,
  TIPOS, CAMPOS, NOMBRES_CAMPO,
} from './importar.js';
import {
  leerXlsx, leerLibro, NO_ES_XLSX, DEMASIADO_GRANDE, MAX_PARTE, MAX_TOTAL, COLUMNAS_LISTA, CELDAS_HOJA,
} from './xlsx.js';
import { zip, hoja, compartidas, libro, tabla, cortado, bomba, ods } from './xlsx.test-helper.js';

afterEach(() => mock.timers.reset());

// ---------------------------------------------------------------- leerCSV

test('leerCSV: separator, quoting, line breaks and empty rows', () => {
  const casos = [
    ['one semicolon and one comma: semicolon', 'a;b,c\n1;2,3', [['a', 'b,c'], ['1', '2,3']]],
    ['two commas beat one semicolon', 'a,b;x,c\n1,2;y,3', [['a', 'b;x', 'c'], ['1', '2;y', '3']]],
    ['pasted from a spreadsheet: tabs', 'Nombre\tPVP\nCafé\t1,40\n', [['Nombre', 'PVP'], ['Café', '1,40']]],
    ['one column splits on nothing', 'Nombre\nAna, la de Luis\nLeo', [['Nombre'], ['Ana, la de Luis'], ['Leo']]],
    ['quoted: separator, line break, doubled quote', 'a;b\n"x; y\nz ""w""";2', [['a', 'b'], ['x; y\nz "w"', '2']]],
    ['a quote inside a cell is a character', 'a;b\n5" pulgadas;2', [['a', 'b'], ['5" pulgadas', '2']]],
    ['text after a closing quote joins the cell', 'a;b\n"ab"c;d', [['a', 'b'], ['abc', 'd']]],
    ['CR LF', 'a;b\r\n1;2\r\n', [['a', 'b'], ['1', '2']]],
    ['lone CR', 'a;b\r1;2\r', [['a', 'b'], ['1', '2']]],
    ['blank lines and separators only are dropped', 'a;b\n\n;\n ; \n1;2\n\n', [['a', 'b'], ['1', '2']]],
    ['byte-order mark gives a clean first header', '\uFEFFNombre;Tel\nAna;6', [['Nombre', 'Tel'], ['Ana', '6']]],
    ['cells trimmed, last empty cell kept', ' a ; b \n 1 ;', [['a', 'b'], ['1', '']]],
    ['last row without a line break', 'a\nb', [['a'], ['b']]],
    ['absent text', undefined, []],
    ['empty text', '', []],
  ];
  for (const [nombre, texto, filas] of casos) assert.deepEqual(leerCSV(texto), filas, nombre);
});

test('leerCSV: an unclosed quote makes the rest of the text one cell, however long the file', () => {
  // A sheet of 10,000 rows as another program exports it.
  const filas = ['Nombre;Teléfono;Niño'];
  for (let i = 0; i < 10000; i++) filas.push(`Familia ${i};6${String(i).padStart(8, '0')};Niño ${i}`);
  const resto = (desde) => filas.slice(desde).join('\n');
  const casos = [
    ['in the header: one row, one cell', ['"' + filas[0], ...filas.slice(1)].join('\n'), [[resto(0)]]],
    ['in a row: the rows before it, then the rest as its cell',
      [...filas.slice(0, 3), `Ana;"612 480 315;Leo`, ...filas.slice(3)].join('\r\n'),
      [
        ['Nombre', 'Teléfono', 'Niño'], ['Familia 0', '600000000', 'Niño 0'], ['Familia 1', '600000001', 'Niño 1'],
        ['Ana', `612 480 315;Leo\r\n${filas.slice(3).join('\r\n')}`],
      ]],
    ['doubled quotes inside it are still one quote', `a;b\n1;"x ""y"" ${resto(1)}`, [['a', 'b'], ['1', `x "y" ${resto(1)}`]]],
  ];
  for (const [nombre, texto, esperado] of casos) assert.deepEqual(leerCSV(texto), esperado, nombre);
});

// ---------------------------------------------------------------- text files

// Windows-1252 bytes of a text: Latin-1 plus the euro sign and the curly
// quotes that spreadsheets put in place of straight ones.
const cp1252 = (t) => Buffer.from(t.replace(/€/g, '\x80').replace(/“/g, '\x93').replace(/”/g, '\x94'), 'latin1');
const BOM16LE = Buffer.from([0xff, 0xfe]);
const BOM16BE = Buffer.from([0xfe, 0xff]);
const utf16be = (t) => Buffer.from(t, 'utf16le').swap16();

test('text files: UTF-8, then Windows-1252; UTF-16 by its byte-order mark', () => {
  const texto = 'Artículo;PVP\r\nPiña “colada”;3,50 €\r\nÑoquis;4 €\r\n';
  const filas = [['Artículo', 'PVP'], ['Piña “colada”', '3,50 €'], ['Ñoquis', '4 €']];
  const casos = [
    ['UTF-8', Buffer.from(texto, 'utf8')],
    ['UTF-8 with its mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(texto, 'utf8')])],
    ['Windows-1252 of a Spanish spreadsheet', cp1252(texto)],
    ['UTF-16 LE, the "Unicode text" of spreadsheets', Buffer.concat([BOM16LE, Buffer.from(texto.replace(/;/g, '\t'), 'utf16le')])],
    ['UTF-16 BE', Buffer.concat([BOM16BE, utf16be(texto)])],
  ];
  for (const [nombre, bytes] of casos) assert.deepEqual(leerCSV(textoDeBytes(bytes)), filas, nombre);
  // A single invalid byte is enough to leave UTF-8.
  assert.equal(textoDeBytes(Buffer.from([0x4e, 0x69, 0xf1, 0x6f])), 'Niño');
  assert.equal(textoDeBytes(new ArrayBuffer(0)), '');
});

test('files: the reader goes by the name, in any letter case; .xls and .ods are refused', async () => {
  for (const [nombre, clase] of [
    ['clientes.xlsx', 'xlsx'], ['CLIENTES.XLSX', 'xlsx'], ['viejo.xls', 'xls'], ['VIEJO.XLS', 'xls'],
    ['calc.ods', 'ods'], ['CALC.ODS', 'ods'],
    ['lista.csv', 'texto'], ['lista.txt', 'texto'], ['xlsx', 'texto'], ['', 'texto'],
  ]) assert.equal(claseArchivo(nombre), clase, nombre);

  await assert.rejects(leerArchivo('VIEJO.XLS', Buffer.from('lo que sea')), { message: AVISO_XLS });
  // An OpenDocument sheet is a ZIP archive: read as text it gave a row per
  // line of binary, every one a failure.
  await assert.rejects(leerArchivo('Clientes.ODS', ods()), { message: AVISO_ODS });
  const { xml, ss } = tabla([['Nombre', 'Teléfono'], ['Ana', '612480315']]);
  assert.deepEqual(await leerArchivo('CLIENTES.XLSX', libro({ hojas: { 1: xml }, ss })), { filas: [['Nombre', 'Teléfono'], ['Ana', '612480315']], fecha1904: false });
  assert.deepEqual(await leerArchivo('clientes.csv', cp1252('Niño;Año\nÍñigo;2019')), { filas: [['Niño', 'Año'], ['Íñigo', '2019']], fecha1904: false });
  // A CSV named .xlsx is not a workbook.
  await assert.rejects(leerArchivo('clientes.xlsx', Buffer.from('Nombre;Tel\nAna;6')), { message: NO_ES_XLSX });
});

// ---------------------------------------------------------------- leerXlsx

const fila = (r, celdas) => `<row r="${r}">${celdas}</row>`;

test('xlsx: anything but a ZIP archive, or a damaged one, is not a workbook', async () => {
  const bueno = libro({ hojas: { 1: hoja(fila(1, '<c r="A1"><v>1</v></c>')) } });
  const roto = Uint8Array.from(bueno);
  // Garbage in the middle of the deflated sheet: the decompressor refuses it.
  const i = Buffer.from(roto).indexOf(Buffer.from('xl/worksheets/sheet1.xml')) + 24;
  roto.fill(0xff, i + 4, i + 40);
  const casos = [
    ['empty', new Uint8Array(0)],
    ['shorter than an end record', new Uint8Array(10)],
    ['CSV text', Buffer.from('Nombre;Teléfono\nAna;612 480 315\n')],
    ['old .xls header', Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Array(600).fill(0)])],
    ['cut in half', bueno.subarray(0, bueno.length >> 1)],
    ['damaged deflate data', roto],
    ['deflate data cut short', zip([{ nombre: 'xl/worksheets/sheet1.xml', comprimido: cortado(hoja(fila(1, '<c r="A1"><v>1</v></c>').repeat(40))) }])],
  ];
  for (const [nombre, bytes] of casos) await assert.rejects(leerXlsx(bytes), { message: NO_ES_XLSX }, nombre);
});

test('xlsx: stored and deflated entries, shared strings, inline strings and values', async () => {
  const ss = compartidas([
    '<t>Nombre</t>', '<t>Teléfono</t>',
    // Rich text: a bold run and a plain run are one text.
    '<r><rPr><b/><sz val="11"/></rPr><t>Ana </t></r><r><t xml:space="preserve">Pérez</t></r>',
    '<t>&amp;lt;b&amp;gt; &lt;b&gt;x&lt;/b&gt; &quot;R&amp;B&quot; &apos;7&apos; &#233;&amp;#233;</t>',
  ]);
  const xml = hoja([
    fila(1, '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>Fecha  </t></is></c><c r="D1" t="inlineStr"><is><r><t>Pun</t></r><r><t>tos</t></r></is></c>'),
    fila(2, '<c r="A2" t="s"><v>2</v></c><c r="B2"><v>612480315</v></c><c r="C2" s="4"><v>46347</v></c><c r="D2" t="b"><v>1</v></c>'),
    fila(3, '<c r="A3" t="s"><v>3</v></c><c r="B3" t="str"><f>B2&amp;""</f><v>612 &amp; 480</v></c><c r="C3" t="s"><v>99</v></c><c r="D3" t="e"><v>#N/A</v></c>'),
  ].join(''));
  const filas = [
    ['Nombre', 'Teléfono', 'Fecha', 'Puntos'],
    ['Ana Pérez', '612480315', '46347', '1'],
    ['&lt;b&gt; <b>x</b> "R&B" \'7\' é&#233;', '612 & 480', '', '#N/A'],
  ];
  for (const metodo of [0, 8]) assert.deepEqual(await leerXlsx(libro({ hojas: { 1: xml }, ss, metodo })), filas, `method ${metodo}`);
  // A date cell reads as its serial number, which the conversion understands.
  assert.equal(fecha(filas[1][2]), '2026-11-21');
  // ArrayBuffer and typed views are both bytes.
  assert.deepEqual(await leerXlsx(libro({ hojas: { 1: xml }, ss }).buffer), filas);
});

test('xlsx: cell positions, empty cells and rows', async () => {
  const casos = [
    ['cells in A and C only', fila(1, '<c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="C1"><v>3</v></c>'), [['a', '', '3']]],
    ['cells without a reference follow the last one', fila(1, '<c r="B1"><v>2</v></c><c><v>3</v></c><c><v>4</v></c>'), [['', '2', '3', '4']]],
    ['AA is the 27th column', fila(1, '<c r="A1"><v>1</v></c><c r="AA1"><v>27</v></c>'), [['1', ...new Array(25).fill(''), '27']]],
    ['a styled empty cell far right adds no columns',
      fila(1, '<c r="A1"><v>1</v></c><c r="B1" s="2"/><c r="XFD1" s="3"/>') + fila(2, '<c r="A2" s="1"><v> </v></c><c r="B2"><v>2</v></c><c r="AMJ2" s="1"></c>'),
      [['1'], ['', '2']]],
    ['empty and blank rows leave no trace', fila(1, '<c r="A1"><v>1</v></c>') + '<row r="2"/>' + fila(3, '<c r="A3" s="1"/>') + fila(7, '<c r="A7"><v>7</v></c>'), [['1'], ['7']]],
    ['single-quoted attributes', "<row r='1'><c r='B1' t='inlineStr'><is><t>b</t></is></c></row>", [['', 'b']]],
  ];
  for (const [nombre, filas, esperado] of casos) {
    assert.deepEqual(await leerXlsx(libro({ hojas: { 1: hoja(filas) } })), esperado, nombre);
  }
  // A reference past the format's last column is a damaged sheet, not an
  // endless row.
  await assert.rejects(leerXlsx(libro({ hojas: { 1: hoja(fila(1, '<c r="ZZZZZZ1"><v>1</v></c>')) } })), { message: NO_ES_XLSX });
});

test('xlsx: a wide sheet is refused at its first row past the columns of a list, and one of too many cells', async () => {
  const celda = (ref, t) => `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`;
  // As the staff's workbook of 153 KB: every row has a cell in column XFD.
  const ancho = Array.from({ length: 20000 }, (_, i) => fila(i + 1, celda(`A${i + 1}`, 'Ana') + celda(`XFD${i + 1}`, 'x'))).join('');
  const bytes = libro({ hojas: { 1: hoja(ancho) } });
  assert.ok(bytes.length < 200_000, `${bytes.length} bytes`);
  await assert.rejects(leerXlsx(bytes), { message: DEMASIADO_GRANDE });
  await assert.rejects(leerArchivo('ancho.xlsx', bytes), { message: DEMASIADO_GRANDE });
  // The last column a list may use is read, one past it is not.
  const ultima = 'IV';
  assert.equal(COLUMNAS_LISTA, 256);
  const filas = await leerXlsx(libro({ hojas: { 1: hoja(fila(1, celda('A1', 'a') + celda(`${ultima}1`, 'z')) + fila(2, celda('B2', 'b'))) } }));
  assert.deepEqual(filas.map((f) => [f.length, f[0], f.at(-1)]), [[256, 'a', 'z'], [2, '', 'b']]);
  await assert.rejects(leerXlsx(libro({ hojas: { 1: hoja(fila(1, celda('IW1', 'x'))) } })), { message: DEMASIADO_GRANDE });
  // Empty cells past it add nothing, and a cell written many times is one cell.
  assert.deepEqual(await leerXlsx(libro({ hojas: { 1: hoja(fila(1, celda('A1', 'a') + '<c r="XFD1" s="1"/>' + celda('B1', 'b').repeat(5000))) } })), [['a', 'b']]);
  // Rows that each reach the last column, up to the cells a sheet may hold:
  // one more row is too big.
  const hasta = (n) => libro({ hojas: { 1: hoja(Array.from({ length: n }, (_, i) => fila(i + 1, `<c r="${ultima}${i + 1}"><v>${i}</v></c>`)).join('')) } });
  const caben = CELDAS_HOJA / COLUMNAS_LISTA;
  assert.equal((await leerXlsx(hasta(caben))).length, caben);
  const demasiadas = hasta(caben + 1);
  assert.ok(demasiadas.length < 200_000, `${demasiadas.length} bytes`);
  await assert.rejects(leerXlsx(demasiadas), { message: DEMASIADO_GRANDE });
});

test('xlsx: the 1904 date system is read from the workbook, and dates come in as the workbook shows them', async () => {
  const filas = [['Nombre', 'Teléfono', 'Niño', 'Fecha nacimiento'], ['Ana', 612480315, 'Leo', 42067]];
  const { xml, ss } = tabla(filas);
  const casos = [
    // workbookPr's attributes, date system, the child's birthday
    [' date1904="1"', true, '2019-03-05'],
    [" date1904='true' defaultThemeVersion=\"124226\"", true, '2019-03-05'],
    [' date1904="0"', false, '2015-03-04'],
    ['', false, '2015-03-04'],
  ];
  for (const [workbookPr, fecha1904, cumple] of casos) {
    const leido = await leerLibro(libro({ hojas: { 1: xml }, ss, workbookPr }));
    assert.equal(leido.fecha1904, fecha1904, workbookPr);
    const [cab, ...datos] = leido.filas;
    const r = convertir('familias', datos, mapear('familias', cab), ctx({}, { fecha1904: leido.fecha1904 }));
    assert.equal(r.nuevos[0].ninos[0].cumple, cumple, workbookPr);
  }
  // Prefixed, as some programs write every element.
  const prefijado = zip([
    { nombre: 'xl/workbook.xml', texto: '<x:workbook xmlns:x="urn:x"><x:workbookPr date1904="1"/><x:sheets/></x:workbook>' },
    { nombre: 'xl/worksheets/sheet1.xml', texto: xml }, { nombre: 'xl/sharedStrings.xml', texto: ss },
  ]);
  assert.equal((await leerLibro(prefijado)).fecha1904, true);
  assert.equal((await leerArchivo('Calc.XLSX', prefijado)).fecha1904, true);
});

test('xlsx: parties whose «Hora» holds the date and time start at the time the workbook shows', async () => {
  const { xml, ss } = tabla([
    ['Fecha', 'Hora', 'Cumpleañero', 'Invitados'],
    [46424.75, 46424.75, 'Hugo', 12], // 06/02/2027 18:00 in both cells
    [46425, 46425.729166666664, 'Noa', 10], // 17:30
    [46426, 0.4375, 'Leo', 8], // a time alone: 10:30
  ]);
  const [cab, ...datos] = await leerXlsx(libro({ hojas: { 1: xml }, ss }));
  const { tipo, mapa } = detectar(cab);
  const r = convertir(tipo, datos, mapa, ctx());
  assert.deepEqual(r.fallos, []);
  assert.deepEqual(r.nuevos.map((f) => [f.dia, f.inicio, f.fin]), [
    ['2027-02-06', '18:00', '20:00'], ['2027-02-07', '17:30', '19:30'], ['2027-02-08', '10:30', '12:30'],
  ]);
});

test('xlsx: workbooks saved by an office suite, in the 1904 and the 1900 date systems, give the same parties', async () => {
  // Saved by LibreOffice Calc 7.4 from the same sheet: a day, a date and time
  // in «Hora», guests of 12 and of 1E+023, and an amount on account of 0,045 €
  // and 1E-007 €, as Calc writes those numbers.
  const dir = new URL('./fixturas/', import.meta.url);
  for (const [archivo, fecha1904, dia] of [['calc-1904.xlsx', true, '44962'], ['calc-1900.xlsx', false, '46424']]) {
    const leido = await leerArchivo(archivo, readFileSync(new URL(archivo, dir)));
    assert.equal(leido.fecha1904, fecha1904, archivo);
    const [cab, ...datos] = leido.filas;
    assert.deepEqual(datos.map((f) => f[0]), [dia, String(Number(dia) + 1)], archivo);
    assert.deepEqual(datos[1].slice(3), ['100000000000000000000000', '0.0000001'], archivo);
    const { tipo, mapa } = detectar(cab);
    const r = convertir(tipo, datos, mapa, ctx({}, { fecha1904 }));
    assert.deepEqual(r.nuevos.map((f) => [f.dia, f.inicio, f.ninos, f.pagado]), [['2027-02-06', '18:00', 12, 5]], archivo);
    assert.deepEqual(r.fallos, [{ fila: 3, motivo: 'Invitados: «100000000000000000000000» no está entre 0 y 200' }], archivo);
  }
});

test('xlsx: numbers stored with an exponent read as their plain figure', async () => {
  const texto = (ref, t) => `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`;
  const numeros = (r, nombre, ...v) => fila(r, texto(`A${r}`, nombre) + v.map((x, i) => `<c r="${'BC'[i]}${r}"${i ? '' : ' t="n"'}><v>${x}</v></c>`).join(''));
  const xml = hoja([
    fila(1, texto('A1', 'Artículo') + texto('B1', 'PVP') + texto('C1', 'Stock')),
    numeros(2, 'Chicle', '4.4999999999999998E-2', '24'), // 0,045 €, as older spreadsheet programs store it
    numeros(3, 'Globo', '2', '1E+23'),
    numeros(4, 'Pajita', '1.5e-7', '-2.5E+1'),
  ].join(''));
  const filas = await leerXlsx(libro({ hojas: { 1: xml } }));
  assert.deepEqual(filas.slice(1).map((f) => f.slice(1)), [['0.045', '24'], ['2', '100000000000000000000000'], ['0.00000015', '-25']]);
  const [cab, ...datos] = filas;
  const r = convertir('productos', datos, mapear('productos', cab), ctx());
  assert.deepEqual(r.nuevos.map((p) => [p.nombre, p.precio, p.stock]), [['Chicle', 5, 24], ['Pajita', 0, -25]]);
  // A text cell keeps what it says: an exponent there is refused like a typed one.
  const [, ...escritas] = await leerXlsx(libro({ hojas: { 1: hoja(fila(1, texto('A1', 'Artículo') + texto('B1', 'PVP')) + fila(2, texto('A2', 'Chicle') + texto('B2', '4.5E-2'))) } }));
  assert.deepEqual(convertir('productos', escritas, { nombre: 0, precio: 1 }, ctx()).fallos, [{ fila: 2, motivo: 'Precio que no se entiende: «4.5E-2»' }]);
  assert.deepEqual(r.fallos, [{ fila: 3, motivo: 'Stock: «100000000000000000000000» no está entre −99.999 y 99.999' }]);
});

test('xlsx: the sheet with the lowest part number, whatever the order in the archive', async () => {
  const una = (t) => hoja(fila(1, `<c r="A1" t="inlineStr"><is><t>${t}</t></is></c>`));
  // sheet10 first in the directory; by text "sheet10" < "sheet2".
  assert.deepEqual(await leerXlsx(libro({ hojas: { 10: una('diez'), 2: una('dos') } })), [['dos']]);
  assert.deepEqual(await leerXlsx(libro({ hojas: {} })), [], 'no worksheet, no rows');
  // Other parts named like a sheet are not sheets.
  const raro = zip([
    { nombre: 'xl/worksheets/_rels/sheet1.xml.rels', texto: '<Relationships/>' },
    { nombre: 'xl/worksheets/sheet3.xml', texto: una('tres') },
    { nombre: 'xl/chartsheets/sheet1.xml', texto: una('gráfico') },
  ]);
  assert.deepEqual(await leerXlsx(raro), [['tres']]);
});

test('xlsx: namespace-prefixed parts, archive comment and local extra fields', async () => {
  const ss = compartidas(['<x:t>Artículo</x:t>', '<x:r><x:t>P</x:t></x:r><x:r><x:t>VP</x:t></x:r>'], 'x:');
  const xml = hoja([
    fila(1, '<x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>'),
    fila(2, '<x:c r="A2" t="inlineStr"><x:is><x:t>Café</x:t></x:is></x:c><x:c r="B2"><x:v>1.4</x:v></x:c>'),
  ].join('').replace(/<row/g, '<x:row').replace(/<\/row>/g, '</x:row>'), 'x:');
  const esperado = [['Artículo', 'PVP'], ['Café', '1.4']];
  assert.deepEqual(await leerXlsx(libro({ hojas: { 1: xml }, ss })), esperado);
  const otro = libro({ hojas: { 1: xml }, ss, comentario: 'Exportado por el programa de antes', extraLocal: Buffer.from([0x55, 0x54, 5, 0, 1, 0, 0, 0, 0]) });
  assert.deepEqual(await leerXlsx(otro), esperado);
});

test('xlsx: numeric character references are the characters they name', async () => {
  // Shared string, inline string and plain value of one row, each holding the reference.
  const celdas = (ref) => fila(1, `<c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>${ref}</t></is></c><c r="C1" t="str"><v>${ref}</v></c>`);
  const casos = [
    ['decimal', 'Tel&#233;fono', 'Teléfono'],
    ['hexadecimal, either case of digits', 'Ni&#xF1;o Ni&#xf1;o', 'Niño Niño'],
    ['leading zeros', 'Luc&#0000237;a', 'Lucía'],
    ['beyond the first plane', 'Tarta &#x1F382; &#127874;', 'Tarta 🎂 🎂'],
    ['an escaped ampersand is not a reference', '&amp;#233; &#38;lt;', '&#233; &lt;'],
    ['a tab inside the text', 'a&#9;b', 'a\tb'],
    // Not characters XML may hold: the file is not sound XML and they stay as written.
    ['NUL, a lone surrogate, past U+10FFFF, a capital X, no digits', 'a&#0;b&#xD800;c&#x110000;d&#X41;e&#;f&#x;', 'a&#0;b&#xD800;c&#x110000;d&#X41;e&#;f&#x;'],
    ['a number too long for any character', '&#99999999999999999999999;', '&#99999999999999999999999;'],
  ];
  for (const [nombre, ref, texto] of casos) {
    const filas = await leerXlsx(libro({ hojas: { 1: hoja(celdas(ref)) }, ss: compartidas([`<t>${ref}</t>`]) }));
    assert.deepEqual(filas, [[texto, texto, texto]], nombre);
  }
});

test('xlsx: a workbook written with character references is recognised and read with its accents', async () => {
  const { xml, ss } = tabla([
    ['Nombre', 'Teléfono', 'Niño/a', 'Fecha nacimiento'],
    ['María Núñez', '612480315', 'Lucía', 45000],
    ['Íñigo Peña', '699111222', 'Martín 🎂', 44000],
  ], { referencias: true });
  assert.match(ss, /Tel&#233;fono/);
  const [cabecera, ...datos] = await leerXlsx(libro({ hojas: { 1: xml }, ss }));
  assert.deepEqual(cabecera, ['Nombre', 'Teléfono', 'Niño/a', 'Fecha nacimiento']);
  const { tipo, mapa } = detectar(cabecera);
  assert.equal(tipo, 'familias');
  assert.deepEqual(mapa, { tutor: 0, tel: 1, nino: 2, nacimiento: 3 });
  const r = convertir(tipo, datos, mapa, { hoy: '2026-12-16', lote: 'imp1', existentes: {} });
  assert.deepEqual(r.nuevos.map((f) => [f.tutor, f.tel, f.ninos.map((n) => n.n)]), [
    ['María Núñez', '612480315', ['Lucía']], ['Íñigo Peña', '699111222', ['Martín 🎂']],
  ]);
});

test('xlsx: elements that never close cost no more than sound ones and read as nothing', async () => {
  const n = 10000;
  const celda = (i) => `<c r="A${i}" t="inlineStr"><is><t>fila ${i}</t></is></c>`;
  const casos = [
    ['rows never closed: the first row is never finished', Array.from({ length: n }, (_, i) => `<row r="${i + 1}">${celda(i + 1)}`).join(''), undefined, []],
    ['rows never closed, cells without references', '<row><c t="inlineStr"><is><t>x</t></is></c>'.repeat(n), undefined, []],
    ['cells never closed: dropped at the end of their row',
      fila(1, celda(1)) + fila(2, '<c r="A2"><v>2</v>'.repeat(n)) + fila(3, celda(3)), undefined, [['fila 1'], ['fila 3']]],
    ['a value never closed is no value', fila(1, `<c r="A1"><v>1${'<v>'.repeat(n)}</c><c r="B1"><v>2</v></c>`), undefined, [['', '2']]],
    ['shared strings never closed are no strings',
      fila(1, '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>3</v></c>'),
      compartidas(['<t>uno</t>']).replace('</sst>', '<si><t>x</t>'.repeat(n) + '</sst>'), [['uno', '', '3']]],
    ['a text element never closed within its item gives nothing',
      fila(1, '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'),
      compartidas(['<t>a' + '<t>'.repeat(n), '<t>b</t>']), [['', 'b']]],
    ['"<" with no ">" after it stays in the text',
      fila(1, '<c r="A1" t="s"><v>0</v></c>'), compartidas([`<t>a${'&lt;<'.repeat(n)}</t>`]), [['a' + '<'.repeat(2 * n)]]],
    ['comments are not read', fila(1, `<!-- <row r="9"><c><v>9</v></c></row> -->${celda(1)}`), undefined, [['fila 1']]],
  ];
  for (const [nombre, filas, ss, esperado] of casos) {
    assert.deepEqual(await leerXlsx(libro({ hojas: { 1: hoja(filas) }, ss })), esperado, nombre);
  }
});

test('xlsx: a sheet deflated into many pieces reads whole', async () => {
  // Varied text, so the sheet stays large once deflated and the decompressor
  // gets it in many pieces.
  const filas = [['Nombre', 'Teléfono', 'Notas']];
  let s = 12345;
  const azar = () => (s = (s * 16807) % 2147483647).toString(36);
  for (let i = 0; i < 6000; i++) filas.push([`Familia ${azar()}`, String(600000000 + i), azar() + azar()]);
  const { xml, ss } = tabla(filas);
  const bytes = libro({ hojas: { 1: xml }, ss });
  assert.ok(bytes.length > 10 * 16 * 1024, `${bytes.length} bytes`);
  assert.deepEqual(await leerXlsx(bytes), filas);
});

test('xlsx: a part declared past the bounds is refused unread; one that inflates past its declared size stops there', async () => {
  const gb = bomba(2 ** 30); // about 1 MB that inflates to 1 GB
  const hojaDe = (comprimido, real) => ({ nombre: 'xl/worksheets/sheet1.xml', comprimido, real });
  const cadenasDe = (comprimido, real) => ({ nombre: 'xl/sharedStrings.xml', comprimido, real });
  const casos = [
    ['1 GB declared: refused before inflating', [hojaDe(gb, 2 ** 30)], DEMASIADO_GRANDE],
    ['declared as 1,000 bytes: the archive is damaged', [hojaDe(gb, 1000)], NO_ES_XLSX],
    ['size left to ZIP64: 4 GB or more', [hojaDe(gb, 0xffffffff)], DEMASIADO_GRANDE],
    ['just past the bound for a part', [hojaDe(bomba(1000), MAX_PARTE + 1)], DEMASIADO_GRANDE],
    ['the shared strings the same', [{ nombre: 'xl/worksheets/sheet1.xml', texto: hoja(fila(1, '<c r="A1" t="s"><v>0</v></c>')) }, cadenasDe(gb, 2 ** 30)], DEMASIADO_GRANDE],
    ['two parts within the bound each but not together',
      [hojaDe(bomba(1000), MAX_PARTE), cadenasDe(bomba(1000), MAX_TOTAL - MAX_PARTE + 1)], DEMASIADO_GRANDE],
    // Declared within the bounds, each inflating to more than it says.
    ['the sheet declared small', [hojaDe(bomba(MAX_PARTE), 2 ** 20)], NO_ES_XLSX],
    ['the shared strings declared small', [hojaDe(bomba(2 ** 20), 2 ** 20), cadenasDe(gb, 2 ** 20)], NO_ES_XLSX],
  ];
  for (const [nombre, entradas, texto] of casos) await assert.rejects(leerXlsx(zip(entradas)), { message: texto }, nombre);
  // Up to the bounds, inflated as declared, it is a workbook: here one of white space, without rows.
  assert.deepEqual(await leerXlsx(zip([hojaDe(bomba(MAX_PARTE), MAX_PARTE)])), []);
  // The message reaches the staff after "No se pudo leer: ".
  await assert.rejects(leerArchivo('clientes.xlsx', zip([hojaDe(gb, 2 ** 30)])), { message: DEMASIADO_GRANDE });
});

// ---------------------------------------------------------------- values

test('fecha: Spanish and ISO dates, serial dates, impossible days refused', () => {
  const casos = [
    ['21/11/2026', '2026-11-21'], ['21-11-26', '2026-11-21'], ['21.11.2026', '2026-11-21'],
    ['2026-11-21', '2026-11-21'], ['2026-11-21 17:30:00', '2026-11-21'], ['2026-1-5', '2026-01-05'],
    ['46347', '2026-11-21'], ['46347.75', '2026-11-21'], [46347, '2026-11-21'], ['  5/3/2019 ', '2019-03-05'],
    ['5/3/51', '1951-03-05'], ['5/3/50', '2050-03-05'], ['21/11/2026 17:00', '2026-11-21'],
    ['29/02/2028', '2028-02-29'], ['60', ''], ['45000', '2023-03-15'],
    ['11/21/2026', ''], // month first
    ['31/02/2026', ''], ['2026-02-31', ''], ['0/3/2026', ''], ['5/0/2026', ''], ['29/02/2026', ''], ['2026-13-01', ''],
    ['mañana', ''], ['', ''], [null, ''], ['4634', ''], ['463470', ''],
  ];
  for (const [v, d] of casos) assert.equal(fecha(v), d, String(v));
  // A workbook in the 1904 date system: the same day is 1,462 less.
  for (const [v, d] of [['42067', '2019-03-05'], ['42067.75', '2019-03-05'], ['45000', '2027-03-16'], ['05/03/2019', '2019-03-05']]) {
    assert.equal(fecha(v, true), d, `1904: ${v}`);
  }
});

test('hora: written times, hours alone and spreadsheet fractions', () => {
  const casos = [
    ['17:00', '17:00'], ['17:00:00', '17:00'], ['17h', '17:00'], ['17', '17:00'], ['17.30', '17:30'],
    ['9h30', '09:30'], ['9:05', '09:05'], ['de 17:30 a 19:30', '17:30'], ['0', '00:00'],
    ['0.75', '18:00'], ['.5', '12:00'], ['0.7083333333', '17:00'], ['0.99999999', '00:00'],
    ['25:00', ''], ['24', ''], ['17:60', ''], ['tarde', ''], ['', ''], [undefined, ''],
    // A date and time: its fraction, whichever the day.
    ['46424.75', '18:00'], ['46424.729166666664', '17:30'], ['42067.375', '09:00'], ['46424.99999999', '00:00'],
    ['06/02/2027 18:00', '18:00'], ['2027-02-06T18:00:00', '18:00'], ['46424', ''],
  ];
  for (const [v, h] of casos) assert.equal(hora(v), h, String(v));
});

test('importe: Spanish and English amounts in cents', () => {
  const casos = [
    ['1.234,56 €', 123456], ['50,00', 5000], ['50.5', 5050], ['50', 5000], ['1,234.50', 123450],
    ['1.234', 123], ['€ 3,5', 350], ['12\u00a0345,00', 1234500], ['-3,00', -300], ['1.005', 101],
    ['0,1', 10], ['2.675', 268], ['100000', 10_000_000],
    ['abc', null], ['', null], ['  € ', null], [null, null], ['0x10', null], ['Infinity', null], ['12,5 euros', null],
    // Written with an exponent or beyond what a party is paid on account.
    ['1.5E+3', null], ['1e9', null], ['99999999999999', null], ['100000,01', null],
  ];
  for (const [v, c] of casos) assert.equal(importe(v), c, String(v));
});

test('telDigitos, masHoras and edadEn', () => {
  for (const [v, d] of [
    ['612 480 315', '612480315'], ['0034 612 480 315', '612480315'], ['+34 612-480-315', '612480315'],
    ['34612480315', '612480315'], ['0034 96 1234', '0034961234'], ['3461248031', '3461248031'], ['', ''], [null, ''],
  ]) assert.equal(telDigitos(v), d, String(v));
  for (const [h, n, r] of [['17:00', 2, '19:00'], ['22:30', 2, '23:30'], ['09:15', 2, '11:15'], ['23:00', 1, '23:00']]) {
    assert.equal(masHoras(h, n), r);
  }
  for (const [nac, hoy, e] of [
    ['2019-11-21', '2026-11-21', 7], ['2019-11-22', '2026-11-21', 6], ['', '2026-11-21', 0],
    ['2027-01-01', '2026-11-21', 0], ['2020-02-29', '2027-02-28', 6], ['2020-02-29', '2027-03-01', 7],
  ]) assert.equal(edadEn(nac, hoy), e, `${nac} → ${hoy}`);
});

// ---------------------------------------------------------------- recognition

test('sinAcentos: the import\'s normalised headers', () => {
  for (const [v, n] of [['Nº Invitados', 'n invitados'], ['% IVA', '% iva'], ['  Teléfono-Móvil: ', 'telefono movil'], ['Niño/a', 'nino a'], [null, '']]) {
    assert.equal(sinAcentos(v), n);
  }
});

test('mapear and detectar: headers of other programs', () => {
  const casos = [
    [['Nombre', 'Teléfono', 'Niño', 'Fecha nacimiento'], 'familias', { tutor: 0, tel: 1, nino: 2, nacimiento: 3 }],
    [['Fecha', 'Hora', 'Descripción', 'Invitados', 'Tarifa', 'A cuenta'], 'fiestas',
      { dia: 0, hora: 1, nino: 2, invitados: 3, tarifa: 4, cuenta: 5 }],
    [['Artículo', 'PVP', '% IVA', 'Familia', 'Stock'], 'productos', { nombre: 0, precio: 1, iva: 2, cat: 3, stock: 4 }],
    // "padre" is in the header, and the tutor chooses before the phone.
    [['Teléfono del padre', 'Niño'], 'familias', { tutor: 0, nino: 1 }],
    [['Teléfono', 'Teléfono', 'Nombre'], 'familias', { tutor: 2, tel: 0 }],
    [['Cliente', 'Móvil', 'E-mail', 'Niño/a', 'F. Nacimiento', 'Intolerancias', 'Saldo puntos', 'Minutos', 'Observaciones'], 'familias',
      { tutor: 0, tel: 1, email: 2, nino: 3, nacimiento: 4, alergia: 5, puntos: 6, bono: 7, notas: 8 }],
    [['Día fiesta', 'Hora inicio', 'Cumpleañero', 'Nº invitados', 'Paquete', 'Señal', 'Madre', 'Tlf', 'Comentario bar', 'Comentarios'], 'fiestas',
      { dia: 0, hora: 1, nino: 2, invitados: 3, tarifa: 4, cuenta: 5, tutor: 6, tel: 7, bar: 8, notas: 9 }],
    // Containment, only for names longer than 3 characters.
    [['Precio de venta', 'Nombre del artículo'], 'productos', { nombre: 1, precio: 0 }],
    [['Tel.', 'Mail'], 'familias', { tel: 0, email: 1 }],
    [['Código', 'Referencia', ''], 'familias', {}],
    [[], 'familias', {}],
  ];
  for (const [cabecera, tipo, mapa] of casos) {
    assert.deepEqual(detectar(cabecera), { tipo, mapa }, cabecera.join(' | '));
  }
  // Each kind's own map, whatever detectar chose.
  assert.deepEqual(mapear('fiestas', ['Nombre', 'Teléfono', 'Niño', 'Fecha nacimiento']), { nino: 0, tel: 1, dia: 3 });
  assert.deepEqual(mapear('desconocido', ['Nombre']), {});
  assert.deepEqual(mapear('constructor', ['Nombre']), {});
});

test('every field of every kind has its label, kinds in order', () => {
  assert.deepEqual(Object.keys(TIPOS), ['familias', 'fiestas', 'productos']);
  for (const campos of Object.values(CAMPOS)) for (const c of Object.keys(campos)) assert.ok(Object.hasOwn(NOMBRES_CAMPO, c), c);
});

// ---------------------------------------------------------------- convertir

const AHORA = Date.UTC(2026, 10, 20, 10);
const HOY = '2026-11-20';
const SALAS = [{ id: 's1', nombre: 'Sala Órbita' }, { id: 's2', nombre: 'Zona Luna' }];
const PAQUETES = [{ id: 'p1', nombre: 'Despegue' }, { id: 'p2', nombre: 'Completo' }, { id: 'p3', nombre: 'Galaxia' }];
const ctx = (existentes = {}, mas = {}) => ({
  hoy: HOY, lote: 'imp1', salas: SALAS, paquetes: PAQUETES,
  existentes: { familias: [], fiestas: [], productos: [], ...existentes }, ...mas,
});

// Rows of a CSV body under its header, converted with the detected map.
function conv(tipo, texto, c = ctx()) {
  const [cabecera, ...filas] = leerCSV(texto);
  return convertir(tipo, filas, mapear(tipo, cabecera), c);
}

test('familias: the new family as it will be stored', () => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  const r = conv('familias', [
    'Nombre;Teléfono;Email;Niño;Nacimiento;Alergias;Puntos;Minutos bono;Notas',
    'Lucía Ferrando;0034 612 480 315;lucia@correo.example;Martina;22/11/2019;Frutos secos;340 pts;120 min;Viene los martes',
  ].join('\n'));
  assert.deepEqual(r, {
    nuevos: [{
      id: 'fimp1-0', tutor: 'Lucía Ferrando', tel: '0034 612 480 315', email: 'lucia@correo.example',
      ninos: [{ n: 'Martina', edad: 6, cumple: '2019-11-22', alergia: 'Frutos secos' }],
      puntos: 340, bonoMin: 120, visitas: 0, ultima: '—', autorizados: [], fotos: false, notas: 'Viene los martes',
      creada: AHORA, importacion: 'imp1',
    }],
    repetidos: 0, pasadas: 0, fallos: [],
  });
});

test('familias: one family per phone or name, children once, the park\'s phones skipped', () => {
  const park = { familias: [{ id: 'f1', tutor: 'Lucía', tel: '612 480 315' }, { id: 'f2', tutor: 'Sin teléfono', tel: '' }] };
  const r = conv('familias', [
    'Tutor;Teléfono;Niño;Fecha de nacimiento;Puntos',
    'Lucía;+34 612480315;Pau;;', // known through its nine digits
    'Lucía;612480315;Nuevo hermano;;', // known: the new child is not added
    'Marta Gil;655 219 740;Íñigo;2020-01-10;muchos',
    'Marta Gil;655219740;Iñigo;;', // same child without accents
    'Otro nombre;655-219-740;Sara;31/02/2021;', // same phone, another tutor: one family
    'Jorge;;Leo;;',
    'JORGE;;Noa;;', // same family by its normalised name
    ';;Huérfano;;',
  ].join('\n'), ctx(park));
  assert.equal(r.repetidos, 2);
  assert.deepEqual(r.fallos, [{ fila: 9, motivo: 'Sin nombre ni teléfono' }]);
  assert.deepEqual(r.nuevos.map((f) => [f.id, f.tutor, f.tel, f.puntos, f.ninos]), [
    ['fimp1-2', 'Marta Gil', '655 219 740', 0, [
      { n: 'Íñigo', edad: 6, cumple: '2020-01-10' },
      // An impossible birth date is left out, never stored.
      { n: 'Sara', edad: 0 },
    ]],
    ['fimp1-5', 'Jorge', '', 0, [{ n: 'Leo', edad: 0 }, { n: 'Noa', edad: 0 }]],
  ]);
});

test('familias: a phone alone makes a nameless family; no child, no children', () => {
  const r = conv('familias', 'Teléfono;Niño\n699 134 562;\n699134562;Daniela');
  assert.deepEqual(r.nuevos.map((f) => [f.tutor, f.ninos.map((n) => n.n)]), [['Sin nombre', ['Daniela']]]);
});

test('fiestas: the new party as it will be stored', () => {
  const r = conv('fiestas', [
    'Fecha;Hora;Cumpleañero;Invitados;Tarifa;A cuenta;Cliente;Teléfono;Bar;Observaciones',
    '21/11/2026;17.30;Hugo;18;completo;50,00 €;Javier Soler;655 219 740;Tarta a las 18:15;Traen velas',
  ].join('\n'));
  assert.deepEqual(r, {
    nuevos: [{
      id: 'cimp1-0', cumple: 'Hugo', edad: 0, cumpleaneros: [{ nombre: 'Hugo', edad: 0 }],
      dia: '2026-11-21', inicio: '17:30', fin: '19:30', sala: 's1', paquete: 'p2', ninos: 18, semi: 0, confirmados: 0,
      familia: null, tutor: 'Javier Soler', tel: '655 219 740', pagado: 5000,
      pagos: [{ en: null, metodo: '', importe: 5000, nota: 'Importado' }],
      bar: 'Tarta a las 18:15', notas: 'Traen velas', alergias: [], origen: 'importado', tarta: 'Por decidir',
      tareas: [], extras: 0, importacion: 'imp1',
    }],
    repetidos: 0, pasadas: 0, fallos: [],
  });
});

test('fiestas: past, repeated, unreadable days; times, guests and packages', () => {
  const park = { fiestas: [{ id: 'c1', dia: '2026-11-28', inicio: '12:00', cumple: 'Álex' }] };
  const r = conv('fiestas', [
    'Fecha;Hora;Descripción;Invitados;Tarifa;A cuenta;Comentarios',
    '19/11/2026;17:00;Ayer;10;;;', // yesterday: past
    '20/11/2026;;Hoy;;;;', // today, no time: 17:00 to 19:00, 10 children
    '20/11/2026;22:30;Tarde;0;Galaxia premium;-20;', // ends 23:30; the package name is contained
    '28/11/2026;12h;alex;-5;;;', // known in the park by name without accents
    '21/11/2026;17:00;Hugo;12;Piscina de bolas;abc;Con piñata', // no package: the first, tariff kept in the notes
    '21/11/2026;17:00;HUGO;12;;;', // the same party again in the file
    '31/02/2026;17:00;Imposible;;;;',
    'pronto;17:00;Sin fecha;;;;',
    '22/11/2026;18:00;;3 niños;;;',
  ].join('\n'), ctx(park));
  assert.equal(r.pasadas, 1);
  assert.equal(r.repetidos, 2);
  assert.deepEqual(r.fallos, [
    { fila: 8, motivo: 'Día que no se entiende: «31/02/2026»' },
    { fila: 9, motivo: 'Día que no se entiende: «pronto»' },
  ]);
  assert.deepEqual(r.nuevos.map((f) => [f.id, f.dia, f.inicio, f.fin, f.cumple, f.ninos, f.paquete, f.pagado, f.pagos.length, f.notas]), [
    ['cimp1-1', '2026-11-20', '17:00', '19:00', 'Hoy', 10, 'p1', 0, 0, ''],
    ['cimp1-2', '2026-11-20', '22:30', '23:30', 'Tarde', 10, 'p3', 0, 0, ''],
    ['cimp1-4', '2026-11-21', '17:00', '19:00', 'Hugo', 12, 'p1', 0, 0, 'Con piñata · Tarifa: Piscina de bolas'],
    ['cimp1-8', '2026-11-22', '18:00', '20:00', 'Sin nombre', 3, 'p1', 0, 0, ''],
  ]);
});

test('fiestas: negative guests are one child; a park without rooms or packages', () => {
  const r = conv('fiestas', 'Fecha;Nombre;Invitados;Tarifa\n2026-12-01;Leo;-5;Completo',
    ctx({}, { salas: [], paquetes: [] }));
  assert.deepEqual(r.nuevos.map((f) => [f.ninos, f.sala, f.paquete, f.tutor, f.notas]), [[1, '', '', 'Sin datos', 'Tarifa: Completo']]);
  // A package whose name has no letters or digits matches no tariff.
  const raro = conv('fiestas', 'Fecha;Tarifa\n2026-12-01;Galaxia', ctx({}, { paquetes: [{ id: 'px', nombre: '—' }, ...PAQUETES] }));
  assert.equal(raro.nuevos[0].paquete, 'p3');
});

test('productos: names once, prices, VAT rates and stock', () => {
  const park = { productos: [{ id: 'pr1', nombre: 'Café con leche' }] };
  const r = conv('productos', [
    'Artículo;PVP;% IVA;Familia;Stock',
    'Agua;1,50 €;21%;Bebidas;24',
    'agua;1,60;10;Bebidas;', // same name
    'CAFÉ CON LECHE;1,70;10;;', // in the park
    'Zumo;2.5;7;;', // no such rate
    'Batido;3;21,00;;doce',
    'Tarta;3;21.0;;-2',
    'Pan;1;0;;',
    'Helado;2;4 %;;',
    'Refresco;2;0,21;;', // a percentage cell of a workbook
    'Agua con gas;2;;;',
    ';2;10;;',
    'Gratis;-1;10;;',
    'Caro;mucho;10;;',
    'Sin precio;;10;;',
  ].join('\n'), ctx(park));
  assert.equal(r.repetidos, 2);
  assert.deepEqual(r.fallos, [
    { fila: 12, motivo: 'Sin nombre' },
    { fila: 13, motivo: 'Precio que no se entiende: «-1»' },
    { fila: 14, motivo: 'Precio que no se entiende: «mucho»' },
    { fila: 15, motivo: 'Precio que no se entiende: «»' },
  ]);
  assert.deepEqual(r.nuevos.map((p) => [p.id, p.nombre, p.cat, p.precio, p.iva, p.stock]), [
    ['primp1-0', 'Agua', 'Bebidas', 150, 21, 24],
    ['primp1-3', 'Zumo', 'Otros', 250, 10, null],
    ['primp1-4', 'Batido', 'Otros', 300, 21, null],
    ['primp1-5', 'Tarta', 'Otros', 300, 21, -2],
    ['primp1-6', 'Pan', 'Otros', 100, 0, null],
    ['primp1-7', 'Helado', 'Otros', 200, 4, null],
    ['primp1-8', 'Refresco', 'Otros', 200, 21, null],
    ['primp1-9', 'Agua con gas', 'Otros', 200, 10, null],
  ]);
  assert.deepEqual(Object.keys(r.nuevos[0]), ['id', 'cat', 'nombre', 'precio', 'iva', 'stock', 'minimo', 'cocina', 'importacion']);
  assert.deepEqual([r.nuevos[0].minimo, r.nuevos[0].cocina, r.nuevos[0].importacion], [0, false, 'imp1']);
});

test('imported numbers: read as the screens read them, within the same bounds, or the row fails with its reason', () => {
  const casos = [
    // kind, header of the field, cell, [field of the record, value] or the failure
    ['productos', 'PVP', '99999999999999', 'Precio: «99999999999999» no está entre 0,00 € y 1000,00 €'],
    ['productos', 'PVP', '1000,01', 'Precio: «1000,01» no está entre 0,00 € y 1000,00 €'],
    ['productos', 'PVP', '1e9', 'Precio que no se entiende: «1e9»'],
    ['productos', 'PVP', '2E3', 'Precio que no se entiende: «2E3»'],
    ['productos', 'PVP', '0x10', 'Precio que no se entiende: «0x10»'],
    ['productos', 'PVP', '-1', 'Precio que no se entiende: «-1»'],
    ['productos', 'PVP', '1.000,00 €', ['precio', 100_000]],
    ['productos', 'PVP', '0.045', ['precio', 5]],
    ['productos', 'Stock', '99999999999999999999999', 'Stock: «99999999999999999999999» no está entre −99.999 y 99.999'],
    ['productos', 'Stock', '100000', 'Stock: «100000» no está entre −99.999 y 99.999'],
    ['productos', 'Stock', '1e23', 'Stock que no se entiende: «1e23»'],
    ['productos', 'Stock', '12,5', 'Stock que no se entiende: «12,5»'],
    ['productos', 'Stock', '1.200', 'Stock que no se entiende: «1.200»'],
    ['productos', 'Stock', '1.000', 'Stock que no se entiende: «1.000»'],
    ['familias', 'Puntos', '2.000', 'Puntos que no se entienden: «2.000»'],
    ['productos', 'Stock', '-99999', ['stock', -99_999]],
    ['productos', 'Stock', '24 uds.', ['stock', 24]],
    ['productos', 'Stock', '24uds', ['stock', 24]],
    ['productos', 'Stock', '24 cajas de 6', 'Stock que no se entiende: «24 cajas de 6»'],
    ['productos', 'Stock', 'doce', ['stock', null]],
    ['familias', 'Puntos', '1e9', 'Puntos que no se entienden: «1e9»'],
    ['familias', 'Puntos', '100001', 'Puntos: «100001» no está entre 0 y 100.000'],
    ['familias', 'Puntos', '-5', 'Puntos: «-5» no está entre 0 y 100.000'],
    ['familias', 'Puntos', '340 pts', ['puntos', 340]],
    ['familias', 'Puntos', 'muchos', ['puntos', 0]],
    ['familias', 'Minutos bono', '99999999999999', 'Minutos de bono: «99999999999999» no está entre 0 y 100.000'],
    ['familias', 'Minutos bono', '1.5E+3', 'Minutos de bono que no se entienden: «1.5E+3»'],
    ['familias', 'Minutos bono', '120 min', ['bonoMin', 120]],
    ['fiestas', 'A cuenta', '1e9', 'Pagado a cuenta que no se entiende: «1e9»'],
    ['fiestas', 'A cuenta', '99999999999999', 'Pagado a cuenta: «99999999999999» no está entre 0,00 € y 100.000,00 €'],
    ['fiestas', 'A cuenta', '12,5 euros', 'Pagado a cuenta que no se entiende: «12,5 euros»'],
    ['fiestas', 'A cuenta', '1.234,56 €', ['pagado', 123_456]],
    ['fiestas', 'A cuenta', '-20', ['pagado', 0]],
    ['fiestas', 'A cuenta', 'nada', ['pagado', 0]],
    ['fiestas', 'Invitados', '1e9', 'Invitados que no se entienden: «1e9»'],
    ['fiestas', 'Invitados', '201', 'Invitados: «201» no está entre 0 y 200'],
    ['fiestas', 'Invitados', '12,5', 'Invitados que no se entienden: «12,5»'],
    ['fiestas', 'Invitados', '3 niños', ['ninos', 3]],
    ['fiestas', 'Invitados', '-5', ['ninos', 1]],
    ['fiestas', 'Invitados', '0', ['ninos', 10]],
  ];
  const base = {
    productos: [['Artículo'], ['Agua'], 'PVP', '1,50'],
    familias: [['Nombre', 'Teléfono'], ['Ana', '612480315']],
    fiestas: [['Fecha', 'Cumpleañero'], ['2026-12-01', 'Leo']],
  };
  for (const [tipo, titulo, celda, esperado] of casos) {
    const [cab, valores, otroTitulo, otraCelda] = base[tipo];
    // The price is always there, so a product row fails only by its own cell.
    const extra = otroTitulo && otroTitulo !== titulo ? [[otroTitulo], [otraCelda]] : [[], []];
    const cabecera = [...cab, ...extra[0], titulo];
    const r = convertir(tipo, [[...valores, ...extra[1], celda]], mapear(tipo, cabecera), ctx());
    const nombre = `${tipo} ${titulo} «${celda}»`;
    if (typeof esperado === 'string') {
      assert.deepEqual([r.nuevos.length, r.fallos], [0, [{ fila: 2, motivo: esperado }]], nombre);
    } else {
      assert.deepEqual(r.fallos, [], nombre);
      assert.equal(r.nuevos[0][esperado[0]], esperado[1], nombre);
    }
  }
});

test('a failed number leaves the row out of what later rows repeat', () => {
  // The first row's stock fails: the second, the same product, is new, not repeated.
  const r = conv('productos', 'Artículo;PVP;Stock\nAgua;1;1e9\nAgua;1;6');
  assert.deepEqual([r.repetidos, r.fallos.length, r.nuevos.map((p) => p.stock)], [0, 1, [6]]);
  const f = conv('fiestas', 'Fecha;Cumpleañero;A cuenta\n2026-12-01;Leo;1e9\n2026-12-01;Leo;20');
  assert.deepEqual([f.repetidos, f.fallos.length, f.nuevos.map((x) => x.pagado)], [0, 1, [2000]]);
});

test('convertir: unmapped fields read empty; unknown kinds and missing lists give nothing', () => {
  // Without tutor and phone columns every family row fails.
  assert.deepEqual(convertir('familias', [['Ana', '612'], ['Leo', '655']], { nino: 0 }, ctx()).fallos,
    [{ fila: 2, motivo: 'Sin nombre ni teléfono' }, { fila: 3, motivo: 'Sin nombre ni teléfono' }]);
  // A column past the row's last cell is empty too.
  assert.equal(convertir('productos', [['Agua']], { nombre: 0, precio: 5 }, ctx()).fallos[0].motivo, 'Precio que no se entiende: «»');
  const nada = { nuevos: [], repetidos: 0, pasadas: 0, fallos: [] };
  assert.deepEqual(convertir('toString', [['a']], {}, ctx()), nada);
  assert.deepEqual(convertir('fiestas', undefined, undefined, undefined), nada);
  assert.equal(convertir('productos', [['Agua', '1']], { nombre: 0, precio: 1 }, { hoy: HOY, lote: 'x' }).nuevos.length, 1);
});

test('a workbook of families from file to new records', async () => {
  const { xml, ss } = tabla([
    ['Nombre', 'Teléfono', 'Niño', 'Fecha nacimiento'],
    ['Ana <b>x</b>', 612480315, 'Leo', 43831],
    ['Ana <b>x</b>', 612480315, 'Sara', ''],
  ]);
  const [cabecera, ...filas] = await leerXlsx(libro({ hojas: { 1: xml }, ss }));
  const { tipo, mapa } = detectar(cabecera);
  const r = convertir(tipo, filas, mapa, ctx());
  assert.equal(tipo, 'familias');
  assert.deepEqual(r.nuevos.map((f) => [f.tutor, f.tel, f.ninos]), [
    ['Ana <b>x</b>', '612480315', [{ n: 'Leo', edad: 6, cumple: '2020-01-01' }, { n: 'Sara', edad: 0 }]],
  ]);
});
