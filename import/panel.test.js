import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, poner, panel, textoPanel, aviso, panelAbierto } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js');
const { D, E } = await import('../data/estado.js');
const { ACCIONES, gancho } = await import('../frame/registro.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { leerCSV, AVISO_ODS, DEMASIADO_GRANDE } = await import('./importar.js');
const { libro, tabla, hoja, ods } = await import('./xlsx.test-helper.js');
const {
  importEnCurso, prepararImportar, guardarImportar, deshacerImportar, elegirTipo, elegirColumna, leerArchivoImportar, SIN_DATOS, huellaImportado,
} = await import('./panel.js');
const { vAjustes } = await import('../settings/ajustes.js');

const accion = (n, d = {}) => ACCIONES.get(n)(d, null);
const ids = (l) => l.map((x) => x.id);

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: new Date('2026-12-16T17:00:00+01:00') });
  reiniciarPagina('#/ajustes');
  reiniciarEstado();
});
afterEach(() => mock.timers.reset());

test('the settings card opens the empty panel and the paste with a header alone is refused', () => {
  gancho('abrirImportar')();
  assert.ok(panelAbierto());
  assert.match(textoPanel(), /Suelta aquí el archivo/);
  assert.match(panel(), /id="imp-archivo"[^>]*accept=".xlsx,.csv,.txt"/);
  poner('#imp-texto', { value: 'Tutor;Teléfono\n' });
  assert.deepEqual(accion('imp-pegado'), { error: SIN_DATOS });
  assert.equal(importEnCurso(), null);
});

test('a pasted sheet of 10,000 rows with an unclosed quote in its header answers that there is no data', () => {
  const filas = ['"Nombre;Teléfono;Niño'];
  for (let i = 0; i < 10000; i++) filas.push(`Familia ${i};6${String(i).padStart(8, '0')};Niño ${i}`);
  gancho('abrirImportar')();
  poner('#imp-texto', { value: filas.join('\n') });
  assert.deepEqual(accion('imp-pegado'), { error: SIN_DATOS });
  assert.equal(importEnCurso(), null);
});

// A party of the park, as the state holds it.
const fiestaDelParque = (id, cumple, dia, inicio) => ({
  id, cumple, edad: 6, cumpleaneros: [{ nombre: cumple, edad: 6 }], dia, inicio, fin: '19:00', sala: 's1', paquete: 'p1',
  ninos: 12, semi: 0, confirmados: 0, familia: null, tutor: 'Ana', tel: '', pagado: 0, pagos: [], bar: '', notas: '',
  alergias: [], origen: 'teléfono', tarta: 'Por decidir', tareas: [], extras: 0,
});
const ddmmaaaa = (dia) => dia.split('-').reverse().join('/');

test('parties go to the park\'s party list, are compared with it, and undo takes exactly the batch from it', () => {
  // The park's parties; the demo park's own list is something else and stays untouched.
  E.fiestas = [fiestaDelParque('c-lua', 'Lúa', '2026-12-20', '17:00'), fiestaDelParque('c-otra', 'Otra', '2026-12-22', '12:00')];
  const demo = structuredClone(D.fiestas);
  const martina = D.fiestas.find((f) => f.cumple === 'Martina');
  assert.ok(martina && martina.dia > '2026-12-16', 'a demo party still to come');
  const texto = 'Fecha;Hora;Cumpleañero;Invitados\n'
    + '20/12/2026;17:00;Lua;12\n' // the park's own: already there
    + `${ddmmaaaa(martina.dia)};${martina.inicio};Martina;20\n` // only in the demo park: new here
    + '21/12/2026;18:00;Brais;8\n27/12/2026;17:30;Noa;15\n';
  poner('#imp-texto', { value: texto });
  accion('imp-pegado');
  assert.equal(importEnCurso().tipo, 'fiestas');
  assert.match(textoPanel(), /3 fiestas nuevas 1 ya estaba 0 ya pasadas/);
  accion('imp-guardar');
  assert.equal(importEnCurso(), null);
  assert.match(aviso(), /^3 fiestas importadas\. Si algo no cuadra/);
  const lote = E.importaciones.at(-1);
  assert.deepEqual({ tipo: lote.tipo, n: lote.n, archivo: lote.archivo, en: lote.en }, { tipo: 'fiestas', n: 3, archivo: 'pegado', en: Date.now() });
  assert.match(lote.id, /^imp\d+$/);
  const nuevas = E.fiestas.filter((f) => f.importacion === lote.id);
  assert.deepEqual(nuevas.map((f) => f.cumple), ['Martina', 'Brais', 'Noa']);
  for (const f of nuevas) assert.ok(f.id.startsWith('c' + lote.id + '-'));
  assert.deepEqual(ids(E.fiestas), ['c-lua', 'c-otra', ...ids(nuevas)]);
  assert.deepEqual(D.fiestas, demo);
  // The card offers the undo today.
  assert.match(vAjustes(), new RegExp(`data-accion="imp-deshacer" data-id="${lote.id}"`));

  // Pasting the same list again finds them all: they are the park's now.
  mock.timers.tick(1000);
  poner('#imp-texto', { value: texto });
  accion('imp-pegado');
  assert.match(textoPanel(), /0 fiestas nuevas 4 ya estaban/);
  gancho('abrirImportar')();

  // A later batch, which the undo must leave alone.
  prepararImportar(leerCSV('Fecha;Hora;Cumpleañero\n30/12/2026;11:00;Iria\n'));
  guardarImportar();
  const otro = E.importaciones.at(-1);
  assert.notEqual(otro.id, lote.id);

  // One party takes a payment after the import; another comes back from
  // storage with its keys in another order, unchanged.
  const pagada = nuevas.find((f) => f.cumple === 'Brais');
  pagada.pagos.push({ en: Date.now(), metodo: 'tarjeta', importe: 5000, nota: '' });
  pagada.pagado += 5000;
  const i = E.fiestas.indexOf(nuevas.find((f) => f.cumple === 'Noa'));
  E.fiestas[i] = Object.fromEntries(Object.entries(E.fiestas[i]).reverse());

  accion('imp-deshacer', { id: lote.id });
  assert.deepEqual(ids(E.fiestas), ['c-lua', 'c-otra', pagada.id, ...ids(E.fiestas.filter((f) => f.importacion === otro.id))]);
  assert.equal(E.fiestas.filter((f) => f.importacion === otro.id).length, 1);
  assert.equal(lote.deshecha, true);
  assert.equal(otro.deshecha, undefined);
  assert.deepEqual(D.fiestas, demo);
  assert.match(aviso(), /^Importación deshecha\. Se queda 1 que se cambió después$/);
  assert.doesNotMatch(vAjustes(), new RegExp(`data-id="${lote.id}"`));
  assert.match(vAjustes(), new RegExp(`data-accion="imp-deshacer" data-id="${otro.id}"`));

  const despues = ids(E.fiestas);
  assert.equal(deshacerImportar(lote.id), null);
  assert.equal(deshacerImportar('imp-no-existe'), null);
  assert.deepEqual(ids(E.fiestas), despues);
});

test('families and products go to the park data\'s own lists, changed in place', () => {
  const familias = D.familias;
  const productos = D.productos;
  const [antesF, antesP] = [ids(D.familias), ids(D.productos)];
  prepararImportar(leerCSV('Artículo;PVP\nZumo de pera;2,50\n'), 'p.csv');
  guardarImportar();
  mock.timers.tick(1000);
  prepararImportar(leerCSV('Tutor,Teléfono\nAna Pérez,600111222\n'), 'f.csv');
  guardarImportar();
  const [lp, lf] = E.importaciones.slice(-2);
  assert.deepEqual(D.productos.map((p) => p.nombre).slice(-1), ['Zumo de pera']);
  assert.deepEqual(D.familias.map((f) => f.tutor).slice(-1), ['Ana Pérez']);
  deshacerImportar(lp.id);
  deshacerImportar(lf.id);
  assert.equal(D.familias, familias);
  assert.equal(D.productos, productos);
  assert.deepEqual([ids(D.familias), ids(D.productos)], [antesF, antesP]);
});

test('an untouched batch of families goes whole with the plain toast', () => {
  const antes = ids(D.familias);
  prepararImportar(leerCSV('Tutor,Teléfono,Niño\nAna Pérez,600111222,Leo\nLuis Gil,600333444,Mar\n'), 'clientes.csv');
  guardarImportar();
  const lote = E.importaciones.at(-1);
  assert.equal(D.familias.length, antes.length + 2);
  assert.deepEqual(deshacerImportar(lote.id), { quitados: 2, guardados: 0 });
  assert.equal(aviso(), 'Importación deshecha');
  assert.deepEqual(ids(D.familias), antes);
});

test('headers, samples, file names and failure reasons are shown as text', () => {
  const filas = [['<b>x</b>', 'Fecha', HOSTIL], [HOSTIL, '31/02/2026<i>', '1'], ['<b>y</b>', HOSTIL, '2']];
  prepararImportar(filas, '<img src=x onerror=alert(1)>.csv');
  elegirTipo('fiestas');
  const h = panel();
  assert.doesNotMatch(h, /<b>x<\/b>|<b>y<\/b>|<img|<i>/);
  assert.match(h, /&lt;b&gt;x&lt;\/b&gt;/);
  assert.match(h, /&lt;img src=x onerror=alert\(1\)&gt;\.csv · 2 filas/);
  assert.match(h, /Fila 2: Día que no se entiende: «31\/02\/2026&lt;i&gt;»/);
});

test('kind and column choices: remapping, a new batch identifier, "—" empties the field', () => {
  prepararImportar(leerCSV('Tutor,Teléfono\nAna,600111222\nLuis,600333444\n'), 'a.csv');
  const imp = importEnCurso();
  assert.equal(imp.tipo, 'familias');
  assert.match(textoPanel(), /2 familias nuevas/);
  const lote = imp.lote;
  mock.timers.tick(5);
  elegirColumna('tutor', '');
  elegirColumna('tel', '');
  assert.equal(imp.lote, lote, 'the identifier stays while the columns change');
  assert.match(textoPanel(), /0 familias nuevas 0 ya estaban 2 con fallos Fila 2: Sin nombre ni teléfono/);
  assert.match(panel(), /data-accion="imp-guardar" disabled>Importar 0</);
  elegirColumna('tel', '99'); // no such column: left unmapped
  assert.equal(Object.hasOwn(imp.mapa, 'tel'), false);
  elegirTipo('fiestas');
  assert.notEqual(imp.lote, lote);
  assert.match(textoPanel(), /ya pasadas/);
  elegirTipo('__proto__');
  assert.equal(imp.tipo, 'fiestas');
});

test('seven new and eight failures: six shown and one more, five shown and three more', () => {
  const filas = [['Artículo', 'Precio']];
  for (let i = 0; i < 7; i++) filas.push([`Zumo ${i}`, '2,50']);
  for (let i = 0; i < 8; i++) filas.push([`Malo ${i}`, 'gratis']);
  prepararImportar(filas);
  const t = textoPanel();
  assert.match(t, /7 productos nuevos/);
  assert.match(t, /Zumo 5 Otros · 2,50 €/);
  assert.doesNotMatch(t, /Zumo 6 /);
  assert.match(t, /y 1 más/);
  assert.match(t, /y 3 más/);
  assert.match(t, /Importar 7/);
});

test('counts in plain Spanish: one and many, agreeing with the kind', () => {
  const casos = [
    // kind, rows (header first), the panel's header, counters, the toast after importing
    ['familias', [['Tutor', 'Teléfono'], ['Ana', '600111222']], '1 fila', '1 familia nueva 0 ya estaban', /^1 familia importada\./],
    ['familias', [['Tutor', 'Teléfono'], ['Eva', '600555666'], ['Luis', '600333444']], '2 filas', '2 familias nuevas', /^2 familias importadas\./],
    ['fiestas', [['Fecha', 'Cumpleañero'], ['20/12/2026', 'Lúa'], ['01/12/2026', 'Leo']], '2 filas', '1 fiesta nueva 0 ya estaban 1 ya pasada', /^1 fiesta importada\./],
    ['fiestas', [['Fecha', 'Cumpleañero'], ['22/12/2026', 'Iker'], ['21/12/2026', 'Noa']], '2 filas', '2 fiestas nuevas', /^2 fiestas importadas\./],
    ['productos', [['Artículo', 'PVP'], ['Chuche ácida', '1'], ['chuche acida', '1']], '2 filas', '1 producto nuevo 1 ya estaba', /^1 producto importado\./],
    ['productos', [['Artículo', 'PVP'], ['Gofre', '1'], ['Zumo de pera', '2']], '2 filas', '2 productos nuevos', /^2 productos importados\./],
  ];
  for (const [tipo, filas, cabecera, cuentas, avisado] of casos) {
    prepararImportar(filas, 'lista.csv');
    assert.equal(importEnCurso().tipo, tipo);
    const t = textoPanel();
    assert.ok(t.includes('lista.csv · ' + cabecera), `${tipo}: ${t}`);
    assert.ok(t.includes(cuentas), `${tipo}: ${t}`);
    guardarImportar();
    assert.match(aviso(), avisado);
  }
  // A party's guests in its line: one child, many children.
  prepararImportar([['Fecha', 'Cumpleañero', 'Invitados'], ['23/12/2026', 'Ona', '1'], ['24/12/2026', 'Pau', '12']], 'lista.csv');
  const t = textoPanel();
  assert.match(t, /Ona · 1 niño · /, t);
  assert.match(t, /Pau · 12 niños · /, t);
});

test('a workbook: its 1904 dates, a header with empty cells, one too wide', async () => {
  const archivo = (name, bytes) => ({ name, arrayBuffer: async () => Uint8Array.from(bytes).buffer });
  const { xml, ss } = tabla([['Fecha', 'Cumpleañero'], [45000, 'Lúa']]);
  // 45000 in the 1904 system is 16 March 2027 (2023-03-15 counted from 1900).
  await leerArchivoImportar(archivo('Calc.xlsx', libro({ hojas: { 1: xml }, ss, workbookPr: ' date1904="1"' })));
  assert.equal(importEnCurso().tipo, 'fiestas');
  assert.match(textoPanel(), /2027-03-16 17:00 Lúa/);
  await leerArchivoImportar(archivo('Excel.xlsx', libro({ hojas: { 1: xml }, ss })));
  assert.match(textoPanel(), /0 fiestas nuevas 0 ya estaban 1 ya pasada/);
  // Empty header cells are columns offered by their position.
  const celda = (ref, t) => `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`;
  const huecos = hoja(`<row r="1">${celda('B1', 'Teléfono')}${celda('D1', 'Niño')}</row><row r="2">${celda('A2', 'Ana')}${celda('B2', '600111222')}${celda('D2', 'Leo')}</row>`);
  await leerArchivoImportar(archivo('huecos.xlsx', libro({ hojas: { 1: huecos } })));
  assert.deepEqual([...panel().matchAll(/<select data-imp-campo="tutor">(.*?)<\/select>/g)][0][1].match(/>[^<]+</g),
    ['>—<', '>Columna 1<', '>Teléfono<', '>Columna 3<', '>Niño<']);
  assert.match(textoPanel(), /1 familia nueva/);
  const ancho = hoja(`<row r="1">${celda('A1', 'Nombre')}${celda('XFD1', 'x')}</row><row r="2">${celda('A2', 'Ana')}</row>`);
  assert.deepEqual(await leerArchivoImportar(archivo('ancho.xlsx', libro({ hojas: { 1: ancho } }))), { error: 'No se pudo leer: ' + DEMASIADO_GRANDE });
});

test('a file: .xls and .ods refused with their text unread, unreadable bytes with the reason', async () => {
  const archivo = (name, bytes) => ({ name, arrayBuffer: async () => new Uint8Array(bytes).buffer });
  const sinLeer = (name) => ({ name, arrayBuffer: async () => assert.fail(`${name} was read`) });
  assert.match((await leerArchivoImportar(archivo('viejo.xls', [1, 2]))).error, /formato antiguo/);
  const antes = importEnCurso();
  assert.deepEqual(await leerArchivoImportar(sinLeer('Clientes.ods')), { error: AVISO_ODS });
  assert.deepEqual(await gancho('soltarArchivo')(sinLeer('CLIENTES.ODS')), { error: AVISO_ODS });
  assert.equal(importEnCurso(), antes, 'the import under way stays');
  // Named .xlsx, an OpenDocument sheet is an archive without a worksheet: no data.
  assert.deepEqual(await leerArchivoImportar(archivo('clientes.xlsx', ods())), { error: SIN_DATOS });
  assert.deepEqual(await leerArchivoImportar(archivo('libro.xlsx', [1, 2, 3])), { error: 'No se pudo leer: No es un archivo de Excel (.xlsx)' });
  const r = await gancho('soltarArchivo')(archivo('p.csv', [...Buffer.from('Artículo;Precio\nAgua;1\n')]));
  assert.equal(r.tipo, 'productos');
});

// Each import keeps its records' marks (`huellas`), and undo compares them
// later: the form written by earlier versions must still come out the same.
test('an imported record\'s mark: keys in any order, the form already stored', () => {
  const x = { tel: '600111222', nombre: 'Íñigo', hijos: [{ n: 'Noa' }] };
  assert.equal(huellaImportado(x), '1970rxy.1m');
  assert.equal(huellaImportado({ hijos: [{ n: 'Noa' }], nombre: 'Íñigo', tel: '600111222' }), '1970rxy.1m');
  assert.notEqual(huellaImportado({ ...x, tel: '600111223' }), '1970rxy.1m');
});
