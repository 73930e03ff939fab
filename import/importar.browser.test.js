// The readers lean on the platform's decompression and text decoding: the
// served importar.js must read the same workbooks and text files in Chromium
// as in Node.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerXlsx, leerCSV, textoDeBytes, NO_ES_XLSX, DEMASIADO_GRANDE } from './importar.js';
import { libro, hoja, tabla, zip, cortado, bomba, compartidas } from './xlsx.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('workbooks and code pages read the same in Chromium as in Node', async () => {
  const { xml, ss } = tabla([['Artículo', 'PVP', '% IVA'], ['Café con leche', 1.7, 0.1], ['Piña <fresca>', 2.5, 0.21]]);
  const conReferencias = tabla([['Teléfono', 'Niño'], ['612480315', 'Lucía 🎂']], { referencias: true });
  const prefijado = hoja('<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>a</x:t></x:is></x:c><x:c r="C1"><x:v>3</x:v></x:c></x:row>', 'x:');
  const libros = [
    libro({ hojas: { 1: xml }, ss, metodo: 8 }),
    libro({ hojas: { 1: xml }, ss, metodo: 0 }),
    libro({ hojas: { 10: hoja(''), 2: prefijado } }),
    new TextEncoder().encode('Nombre;Teléfono\nAna;612'),
    // Cut short: the decompressor must fail, not hand back part of the sheet.
    zip([{ nombre: 'xl/worksheets/sheet1.xml', comprimido: cortado(hoja('<row><c><v>1</v></c></row>'.repeat(40))) }]),
    // Accents written as character references.
    libro({ hojas: { 1: conReferencias.xml }, ss: conReferencias.ss }),
    // Elements that never close.
    libro({ hojas: { 1: hoja('<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + '<row><c r="A2"><v>2</v>'.repeat(5000)) }, ss: compartidas(['<t>uno</t>']).replace('</sst>', '<si><t>x'.repeat(5000) + '</sst>') }),
    // Text in column XFD, and numbers stored with an exponent.
    libro({ hojas: { 1: hoja('<row r="1"><c r="A1"><v>1</v></c><c r="XFD1" t="inlineStr"><is><t>x</t></is></c></row>') } }),
    libro({ hojas: { 1: hoja('<row r="1"><c r="A1"><v>4.4999999999999998E-2</v></c><c r="B1"><v>1E+23</v></c><c r="C1"><v>1.5E-7</v></c></row>') } }),
  ];
  const abierta = ['"Nombre;Teléfono'];
  for (let i = 0; i < 10000; i++) abierta.push(`Familia ${i};6${String(i).padStart(8, '0')}`);
  const textos = [
    Buffer.from(abierta.join('\r\n')),
    Buffer.from('Nombre;Bar\r\nLeo;Zumo “sin azúcar” 2,50 €\r\n'.replace(/€/g, '\x80').replace(/“/g, '\x93').replace(/”/g, '\x94'), 'latin1'),
    Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('Nombre\tNiño\nAna\tÍñigo\n', 'utf16le')]),
  ];

  const enNode = {
    libros: await Promise.all(libros.map((b) => leerXlsx(b).catch((e) => e.message))),
    textos: textos.map((b) => leerCSV(textoDeBytes(b))),
  };
  assert.deepEqual(enNode.libros[2], [['a', '', '3']]);
  assert.equal(enNode.libros[3], NO_ES_XLSX);
  assert.equal(enNode.libros[4], NO_ES_XLSX);
  assert.deepEqual(enNode.libros[5], [['Teléfono', 'Niño'], ['612480315', 'Lucía 🎂']]);
  assert.deepEqual(enNode.libros[6], [['uno']]);
  assert.equal(enNode.libros[7], DEMASIADO_GRANDE);
  assert.deepEqual(enNode.libros[8], [['0.045', '100000000000000000000000', '0.00000015']]);
  assert.deepEqual(enNode.textos[0], [[abierta.join('\r\n').slice(1)]]);
  assert.deepEqual(enNode.textos[1][1], ['Leo', 'Zumo “sin azúcar” 2,50 €']);

  const page = await n.pagina();
  await page.goto(n.url + '/scripts/importar.js');
  const enNavegador = await page.evaluate(async ({ xlsx, csv }) => {
    const m = await import('/scripts/importar.js');
    const bytes = (l) => Uint8Array.from(l);
    return {
      libros: await Promise.all(xlsx.map((b) => m.leerXlsx(bytes(b)).catch((e) => e.message))),
      textos: csv.map((b) => m.leerCSV(m.textoDeBytes(bytes(b)))),
    };
  }, { xlsx: libros.map((b) => [...b]), csv: textos.map((b) => [...b]) });
  assert.deepEqual(enNavegador, enNode);
  assert.deepEqual(page.errores, []);
});

test('a workbook that inflates to a gigabyte is refused in Chromium, as declared or as inflated', async () => {
  const gb = bomba(2 ** 30);
  const casos = [
    [2 ** 30, DEMASIADO_GRANDE],
    [1000, NO_ES_XLSX],
    [0xffffffff, DEMASIADO_GRANDE],
  ];
  const libros = casos.map(([real]) => Buffer.from(zip([{ nombre: 'xl/worksheets/sheet1.xml', comprimido: gb, real }])).toString('base64'));
  const page = await n.pagina();
  await page.goto(n.url + '/scripts/importar.js');
  const textos = await page.evaluate(async (en64) => {
    const m = await import('/scripts/importar.js');
    const fuera = [];
    for (const b64 of en64) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      fuera.push(await m.leerXlsx(bytes).then(() => 'leído', (e) => e.message));
    }
    return fuera;
  }, libros);
  assert.deepEqual(textos, casos.map(([, texto]) => texto));
  assert.deepEqual(page.errores, []);
});
