// The readers lean on the platform's decompression and text decoding: the
// served importar.js must read the same workbooks and text files in Chromium
// as in Node.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { leerXlsx, leerCSV, textoDeBytes, NO_ES_XLSX } from './importar.js';
import { libro, hoja, tabla, zip, cortado } from './xlsx.test-helper.js';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('workbooks and code pages read the same in Chromium as in Node', async () => {
  const { xml, ss } = tabla([['Artículo', 'PVP', '% IVA'], ['Café con leche', 1.7, 0.1], ['Piña <fresca>', 2.5, 0.21]]);
  const prefijado = hoja('<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>a</x:t></x:is></x:c><x:c r="C1"><x:v>3</x:v></x:c></x:row>', 'x:');
  const libros = [
    libro({ hojas: { 1: xml }, ss, metodo: 8 }),
    libro({ hojas: { 1: xml }, ss, metodo: 0 }),
    libro({ hojas: { 10: hoja(''), 2: prefijado } }),
    new TextEncoder().encode('Nombre;Teléfono\nAna;612'),
    // Cut short: the decompressor must fail, not hand back part of the sheet.
    zip([{ nombre: 'xl/worksheets/sheet1.xml', comprimido: cortado(hoja('<row><c><v>1</v></c></row>'.repeat(40))) }]),
  ];
  const textos = [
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
  assert.deepEqual(enNode.textos[0][1], ['Leo', 'Zumo “sin azúcar” 2,50 €']);

  const page = await n.pagina();
  await page.goto(n.url + '/scripts/importar.js');
  const enNavegador = await page.evaluate(async ({ libros, textos }) => {
    const m = await import('/scripts/importar.js');
    const bytes = (l) => Uint8Array.from(l);
    return {
      libros: await Promise.all(libros.map((b) => m.leerXlsx(bytes(b)).catch((e) => e.message))),
      textos: textos.map((b) => m.leerCSV(m.textoDeBytes(bytes(b)))),
    };
  }, { libros: libros.map((b) => [...b]), textos: textos.map((b) => [...b]) });
  assert.deepEqual(enNavegador, enNode);
  assert.deepEqual(page.errores, []);
});
