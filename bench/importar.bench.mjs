// Import of a 10,000-row .xlsx of families (deflated, shared strings, birth
// dates as serial numbers) against the large park's 2,000 families: from the
// file's bytes to the preview's result (reading, kind and columns, conversion
// with duplicates). Run in Node and in Chromium on the served module, whose
// decompression and decoding are the platform's own. Goal: within 1 s.
//
// Then the files that used to hang the page, in Chromium: a 10,000-row sheet
// with an unclosed quote and a sheet whose rows never close (goal: well under
// a second, growing with the file, not its square); a 50 MB CSV beside a plain
// split of the same text (goal: the same order of time); and a 1 MB workbook
// that inflates to 1 GB, with its size declared, declared falsely small, and
// left to ZIP64 (goal: refused within a second); a small wide workbook whose
// every row has a cell in column XFD (goal: refused within a second) and one
// of 15,000 rows that each reach the last column a list may use, IV, near the
// cells a sheet may hold (goal: read within a second).
import { performance } from 'node:perf_hooks';
import { leerXlsx, detectar, convertir, DEMASIADO_GRANDE } from '../import/importar.js';
import { libro, tabla, hoja, zip, bomba } from '../import/xlsx.test-helper.js';
import { parqueGrande, fila, diaDe } from './parque-grande.mjs';
import { abrirNavegador } from '../tools/navegador.mjs';

const FILAS = 10000;
const VUELTAS = 15;

function azar(semilla) {
  let s = semilla;
  return () => { s = (s * 16807) % 2147483647; return s / 2147483647; };
}

// Families as another program exports them: one row per child, so brothers
// and sisters repeat the tutor's phone; some phones are already in the park.
function libroFamilias(park) {
  const r = azar(20261217);
  const nombres = ['Lucía', 'Martín', 'Íñigo', 'Nerea', 'Álex', 'Sofía', 'Hugo', 'Noa', 'Mateo', 'Aitana'];
  const apellidos = ['García', 'Pérez', 'López', 'Núñez', 'Muñoz', 'Ibáñez', 'Ortega', 'Castaño'];
  const filas = [['Nombre cliente', 'Teléfono', 'E-mail', 'Niño/a', 'Fecha nacimiento', 'Alergias', 'Saldo puntos', 'Minutos bono', 'Observaciones']];
  let tel = 600000000;
  for (let i = 0; i < FILAS; i++) {
    if (r() > 0.3) tel++;
    const conocido = r() < 0.05 ? park.familias[Math.floor(r() * park.familias.length)].tel : String(tel);
    const tutor = `${nombres[tel % 10]} ${apellidos[tel % 8]}`;
    filas.push([
      tutor, conocido, `cliente${tel}@correo.example`, nombres[Math.floor(r() * 10)],
      42000 + Math.floor(r() * 4000), r() < 0.1 ? 'Gluten' : '', Math.floor(r() * 500), r() < 0.2 ? 120 : 0,
      r() < 0.1 ? 'Viene con la abuela' : '',
    ]);
  }
  const { xml, ss } = tabla(filas);
  return libro({ hojas: { 1: xml }, ss });
}

export default async function () {
  const park = parqueGrande();
  const xlsx = libroFamilias(park);
  const contexto = {
    hoy: diaDe(), lote: 'imp1', salas: park.catalogo.salas, paquetes: park.catalogo.paquetes,
    existentes: { familias: park.familias, fiestas: park.fiestas, productos: park.productos },
  };

  const previa = async () => {
    const [cabecera, ...filas] = await leerXlsx(xlsx);
    const { tipo, mapa } = detectar(cabecera);
    return convertir(tipo, filas, mapa, contexto);
  };
  const comprobar = (r) => {
    if (r.nuevos.length < 1000 || r.repetidos === 0) throw new Error(`resultado inesperado: ${r.nuevos.length} nuevas, ${r.repetidos} repetidas`);
  };
  comprobar(await previa());
  const enNode = { leer: [], todo: [] };
  for (let i = 0; i < VUELTAS; i++) {
    const t0 = performance.now();
    await leerXlsx(xlsx);
    enNode.leer.push(performance.now() - t0);
    const t1 = performance.now();
    comprobar(await previa());
    enNode.todo.push(performance.now() - t1);
  }

  const nav = await abrirNavegador();
  try {
    const page = await nav.pagina();
    await page.goto(nav.url + '/scripts/importar.js');
    const enChromium = await page.evaluate(async ({ b64, ctx, vueltas }) => {
      const m = await import('/scripts/importar.js');
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const vista = async () => {
        const [cabecera, ...filas] = await m.leerXlsx(bytes);
        const { tipo, mapa } = m.detectar(cabecera);
        return m.convertir(tipo, filas, mapa, ctx);
      };
      const nuevas = (await vista()).nuevos.length;
      const r = { leer: [], todo: [], nuevas };
      for (let i = 0; i < vueltas; i++) {
        const t0 = performance.now();
        await m.leerXlsx(bytes);
        r.leer.push(performance.now() - t0);
        const t1 = performance.now();
        await vista();
        r.todo.push(performance.now() - t1);
      }
      return r;
    }, { b64: Buffer.from(xlsx).toString('base64'), ctx: contexto, vueltas: VUELTAS });
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    if (enChromium.nuevas < 1000) throw new Error(`Chromium: ${enChromium.nuevas} nuevas`);
    const kb = Math.round(xlsx.length / 1024);
    const gb = bomba(2 ** 30);
    const bombas64 = [['tamaño declarado', 2 ** 30], ['tamaño falso (1.000 bytes)', 1000], ['tamaño en ZIP64', 0xffffffff]]
      .map(([nombre, real]) => [nombre, Buffer.from(zip([{ nombre: 'xl/worksheets/sheet1.xml', comprimido: gb, real }])).toString('base64')]);
    const abiertas64 = Buffer.from(libro({ hojas: { 1: hoja('<row><c t="inlineStr"><is><t>x</t></is></c>'.repeat(FILAS)) } })).toString('base64');
    const anchas = (col, n) => libro({ hojas: { 1: hoja(Array.from({ length: n }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}" t="inlineStr"><is><t>Familia ${i}</t></is></c><c r="${col}${i + 1}"><v>${i}</v></c></row>`).join('')) } });
    const libroXfd = anchas('XFD', 20000);
    const libroIv = anchas('IV', 15000);
    const kbXfd = Math.round(libroXfd.length / 1024);
    const kbIv = Math.round(libroIv.length / 1024);
    const duros = await page.evaluate(async ({ bombas, abiertas, filas, xfd, iv }) => {
      const m = await import('/scripts/importar.js');
      const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const medir = async (n, f) => {
        const ms = [];
        let r;
        for (let i = 0; i < n; i++) { const t0 = performance.now(); r = await f(); ms.push(performance.now() - t0); }
        return { ms, r };
      };
      const sheet = ['"Nombre;Teléfono;Niño'];
      for (let i = 0; i < filas; i++) sheet.push(`Familia ${i};6${String(i).padStart(8, '0')};Niño ${i}`);
      const comilla = await medir(10, () => m.leerCSV(sheet.join('\n')));
      const grande = Array.from({ length: 508755 }, (_, i) => `Familia Pérez ${i};6${String(i).padStart(8, '0')};Lucía;21/11/2019;nada;120;30;Viene con la abuela los martes`).join('\n');
      const csv = await medir(3, () => m.leerCSV(grande));
      const partir = await medir(3, () => grande.split('\n').map((l) => l.split(';').map((c) => c.trim())));
      const sinCerrar = await medir(10, () => m.leerXlsx(bytes(abiertas)));
      const enXfd = bytes(xfd);
      const enIv = bytes(iv);
      const ancha = await medir(10, () => m.leerXlsx(enXfd).then(() => 'leído', (e) => e.message));
      const hastaIv = await medir(10, () => m.leerXlsx(enIv));
      const fuera = {
        comilla: comilla.ms, filasComilla: comilla.r.length, csv: csv.ms, filasCsv: csv.r.length, mb: grande.length / 2 ** 20,
        partir: partir.ms, sinCerrar: sinCerrar.ms, filasSinCerrar: sinCerrar.r.length, bombas: [],
        ancha: ancha.ms, respuestaAncha: ancha.r, hastaIv: hastaIv.ms, filasIv: hastaIv.r.length, anchoIv: hastaIv.r[0].length,
      };
      for (const [nombre, b64] of bombas) {
        const b = bytes(b64);
        fuera.bombas.push([nombre, (await medir(3, () => m.leerXlsx(b).then(() => 'leído', (e) => e.message))).ms]);
      }
      return fuera;
    }, {
      bombas: bombas64, abiertas: abiertas64, filas: FILAS, xfd: Buffer.from(libroXfd).toString('base64'), iv: Buffer.from(libroIv).toString('base64'),
    });
    if (duros.filasComilla !== 1 || duros.filasCsv !== 508755 || duros.filasSinCerrar !== 0) throw new Error(JSON.stringify(duros));
    if (duros.respuestaAncha !== DEMASIADO_GRANDE || duros.filasIv !== 15000 || duros.anchoIv !== 256) {
      throw new Error(`anchas: ${duros.respuestaAncha}, ${duros.filasIv} filas de ${duros.anchoIv}`);
    }
    return [
      fila(`Node: leer el .xlsx (${FILAS} filas, ${kb} KB)`, enNode.leer),
      fila('Node: .xlsx → vista previa (leer, detectar, convertir)', enNode.todo),
      fila(`Chromium: leer el .xlsx (${FILAS} filas, ${kb} KB)`, enChromium.leer),
      fila('Chromium: .xlsx → vista previa (leer, detectar, convertir)', enChromium.todo),
      fila(`Chromium: CSV de ${FILAS} filas con una comilla sin cerrar`, duros.comilla),
      fila(`Chromium: .xlsx de ${FILAS} filas que no se cierran`, duros.sinCerrar),
      fila(`Chromium: CSV de ${Math.round(duros.mb)} MB (508.755 filas)`, duros.csv),
      fila(`Chromium: el mismo texto partido con split`, duros.partir),
      ...duros.bombas.map(([nombre, ms]) => fila(`Chromium: .xlsx de 1 MB que se infla a 1 GB, ${nombre}`, ms)),
      fila(`Chromium: .xlsx de ${kbXfd} KB con una celda en XFD en cada fila (rechazado)`, duros.ancha),
      fila(`Chromium: .xlsx de ${kbIv} KB, 15.000 filas con una celda en IV`, duros.hastaIv),
    ];
  } finally {
    await nav.cerrar();
  }
}
