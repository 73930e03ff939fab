import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { D } from '../data/estado.js';
import { ACCIONES } from '../frame/acciones.js';
import { hoyISO } from '../frame/util.js';
import { abrirSalida } from './salida.js';
import { cargar, AHORA, HOSTIL, texto, panelFalso } from './fixtura.test-helper.js';

// Day vouchers are keyed by the page's day, fixed when it loaded.
let panel;

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA });
  panel = panelFalso();
});
afterEach(() => {
  mock.timers.reset();
  delete globalThis.document;
});

const zumo = { nombre: 'Zumo', precio: 250, iva: 10, cantidad: 2 };
const accion = (nombre, datos = {}) => ACCIONES.get(nombre)(datos);
const visto = () => texto(panel.innerHTML);

test('the panel of a child alone: header, lines, café on its wristband, tariff, points and total', () => {
  cargar({ dentro: [[1, 'f1', 'Martina', 70, [zumo]], [2, 'f3', 'Eva', 10]] });
  abrirSalida(1);
  assert.equal(visto(), 'Salida de Martina Lucía Ferrando · 612 480 315 · 10 puntos'
    + ' Martina · 1 h 10 min 9,00 € Zumo · pulsera #1 5,00 € Tarifa Tarde de diario · 5 min de cortesía'
    + ' Gana 14 puntos con esta visita. Total 14,00 € Efectivo Tarjeta Bizum Mixto Cobrar 14,00 €');
  assert.match(panel.innerHTML, /data-m="tarjeta" aria-pressed="true"/);
});

test('what covered each stay, and the voucher switch with the balances before and after', () => {
  const CASOS = [
    // [caso, family changes, inside, expected text fragments]
    ['day voucher for two children', {}, [[3, 'f2', 'Ana', 90], [4, 'f2', 'Leo', 30]],
      ['Salen juntos Ana #3 1 h 30 min Leo #4 30 min', 'Ana · 1 h 30 min Bono de días 0,00 €',
        'Usar su bono Tiene 2 días · le quedará nada', 'Gana 0 puntos', 'Dar salida (pagado con bono)']],
    ['minutes voucher paying part', {}, [[5, 'f3', 'Eva', 150]],
      ['Eva · 2 h 30 min 120 min de bono 5,50 €', 'Tiene 120 min · le quedará nada', 'Cobrar 5,50 €']],
    ['entry voucher', {}, [[7, 'f4', 'Nora', 20]],
      ['Nora · 20 min 1 entrada de bono 0,00 €', 'Tiene 3 entradas · le quedará 2 entradas']],
    ['only today\'s day already paid', { f2: { bonoDias: 0, diasUsados: [`${hoyISO}:Ana`] } }, [[3, 'f2', 'Ana', 30]],
      ['Ana · 30 min Bono de días 0,00 €', 'Usar su bono Tiene el día de hoy ya pagado Gana']],
  ];
  for (const [caso, cambios, dentro, trozos] of CASOS) {
    cargar({ dentro });
    for (const [id, c] of Object.entries(cambios)) Object.assign(D.familias.find((f) => f.id === id), c);
    abrirSalida(dentro[0][0]);
    for (const t of trozos) assert.ok(visto().includes(t), `${caso}: ${t}\n${visto()}`);
  }
});

test('the voucher switch off prices every stay and announces no balance after', () => {
  cargar({ dentro: [[3, 'f2', 'Ana', 90], [4, 'f2', 'Leo', 30]] });
  abrirSalida(4);
  accion('toggle-bono');
  assert.ok(visto().includes('Ana · 1 h 30 min 9,00 € Leo · 30 min 5,50 €'), visto());
  assert.ok(visto().includes('Usar su bono Tiene 2 días Gana 14 puntos'), visto());
  assert.match(panel.innerHTML, /data-accion="toggle-bono" aria-pressed="false"/);
});

test('unticking siblings: the one left charges alone; with nobody, no charge button', () => {
  cargar({ dentro: [[1, 'f1', 'Martina', 70], [2, 'f1', 'Pau', 30], [5, 'f3', 'Eva', 10]] });
  abrirSalida(2);
  assert.equal((panel.innerHTML.match(/data-accion="toggle-salida" data-p="\d" aria-pressed="true"/g) || []).length, 2);
  accion('toggle-salida', { p: '1' });
  assert.ok(visto().includes('Total 5,50 €'), visto());
  accion('toggle-salida', { p: '5' }); // another family's child is never added
  assert.ok(visto().includes('Total 5,50 €'), visto());
  accion('toggle-salida', { p: '2' });
  assert.ok(visto().endsWith('Gana 0 puntos con esta visita. Total 0,00 € Elige quién sale.'), visto());
  assert.doesNotMatch(panel.innerHTML, /data-cobrar/);
});

test('a wristband nobody wears opens nothing; a family gone still shows its child', () => {
  cargar({ dentro: [[1, 'fX', 'Tomás', 30]] });
  panel.innerHTML = '';
  abrirSalida(9);
  assert.equal(panel.innerHTML, '');
  abrirSalida(1);
  assert.ok(visto().startsWith('Salida de Tomás Sin ficha de familia Tomás · 30 min 5,50 €'), visto());
});

test('hostile names in the checkout panel stay text', () => {
  cargar({ dentro: [[1, 'f1', HOSTIL, 30, [{ ...zumo, nombre: HOSTIL }]], [2, 'f1', 'Pau', 30]] });
  Object.assign(D.familias[0], { tutor: HOSTIL, tel: HOSTIL });
  D.tarifas.laborable.nombre = HOSTIL;
  abrirSalida(1);
  assert.doesNotMatch(panel.innerHTML, /<img/);
  assert.doesNotMatch(panel.innerHTML, /onerror="/);
});
