import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, poner, aviso, textoVista, vista } from '../frame/pagina.test-helper.js';
import '../frame/areas.test-helper.js';
import { reiniciarEstado } from '../data/estado.test-helper.js';

const { E, ponerModo, ponerUsuario } = await import('../data/estado.js');
const { ACCIONES, CHAPAS, GANCHOS, VISTAS, AL_CAMBIAR } = await import('../frame/registro.js');
const { correr } = await import('../frame/acciones.js');
const { editarWeb, nuevasWeb, urlReservas, codigoWeb } = await import('./web.js');

// Each beep makes one oscillator.
let pitidos = 0;
globalThis.AudioContext = class {
  constructor() { this.state = 'running'; this.currentTime = 0; this.destination = {}; }
  createOscillator() { pitidos++; return { frequency: {}, connect: (g) => g, start() {}, stop() {} }; }
  createGain() { return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect: () => ({}) }; }
};

const web = (id, extra = {}) => ({ id, origen: 'web', nueva: true, cumple: `Niño ${id}`, dia: '2026-11-21', inicio: '17:00', ...extra });
const avisarReservas = GANCHOS.get('avisarReservas');
const accion = (nombre, datos = {}) => ACCIONES.get(nombre)(datos);

beforeEach(() => {
  reiniciarEstado();
  reiniciarPagina('#/web');
  pitidos = 0;
});

test('the first list after entering announces nothing; the badge counts what is unseen', () => {
  E.fiestas = [];
  const lista = [web('w1'), web('w2'), web('w3')];
  avisarReservas(lista);
  E.fiestas = lista;
  assert.equal(aviso(), '');
  assert.equal(pitidos, 0);
  assert.equal(CHAPAS.get('fiestas')(), 3);
  assert.equal(nuevasWeb(), 3);
});

test('a new web booking: one toast and one beep, once per page load', () => {
  E.fiestas = [{ id: 'c1', cumple: 'Leo', dia: '2026-11-20' }];
  const llega = [...E.fiestas, web('w9', { cumple: 'Lucía' })];
  avisarReservas(llega);
  assert.equal(aviso(), 'Nueva reserva web: Lucía · 21 nov a las 17:00');
  assert.equal(pitidos, 1);
  E.fiestas = llega;
  avisarReservas([E.fiestas[0], { ...llega[1], estadoWeb: 'pagada' }]);
  E.fiestas = [E.fiestas[0]];
  avisarReservas(llega); // gone and back: still announced already
  assert.equal(pitidos, 1);

  const dos = [...llega, web('wa', { cumple: 'Ana' }), web('wb', { cumple: 'Bruno', dia: '2026-12-02', inicio: '11:00' }),
    web('wc', { nueva: false }), { id: 'c2', nueva: true }];
  E.fiestas = llega;
  avisarReservas(dos);
  assert.equal(pitidos, 3);
  assert.equal(aviso(), 'Nueva reserva web: Bruno · 2 dic a las 11:00');
});

test('editing the settings: deposit, lead time, horizon and slots', () => {
  const casos = [
    // [data-web, typed text, what E.web holds after it]
    ['senal', '12,5', { senal: 1250 }],
    ['senal', '1.000', { senal: 100 }],
    ['senal', '1000,00', { senal: 100000 }],
    ['senal', '0', { senal: 0 }],
    ['antelacion', '60', { antelacion: 60 }],
    ['antelacion', ' 3 ', { antelacion: 3 }],
    ['hasta', '7', { hasta: 7 }],
    ['hasta', '365', { hasta: 365 }],
    ['franja:0:0', '18:00', { franjas: [['17:00', '19:00'], ['18:00', '13:00']] }],
    ['franja:1:1', '', { franjas: [['17:00', '19:00'], ['18:00', '13:00']] }],
    ['franja:1:1', '20:00', { franjas: [['17:00', '19:00'], ['18:00', '20:00']] }],
    ['franja:7:0', '10:00', { franjas: [['17:00', '19:00'], ['18:00', '20:00']] }],
  ];
  for (const [clave, texto, esperado] of casos) {
    editarWeb(poner('#campo', { dataset: { web: clave }, value: texto }));
    for (const [k, v] of Object.entries(esperado)) assert.deepEqual(E.web[k], v, `${clave} «${texto}»`);
  }
});

test('a deposit, lead time or horizon that is no plain number or out of bounds is refused and told; the settings stay', () => {
  const casos = [
    ['senal', '1500', 'Señal: escribe un importe entre 0,00 € y 1000,00 €'],
    ['senal', '-3', 'Señal: escribe un importe entre 0,00 € y 1000,00 €'],
    ['senal', 'mucho', 'Señal: escribe solo cifras y la coma, como 12,50'],
    ['senal', '1e3', 'Señal: escribe solo cifras y la coma, como 12,50'],
    ['antelacion', 'letras', 'Con días de antelación: escribe solo cifras, como 12'],
    ['antelacion', '75', 'Con días de antelación: escribe un número entre 0 y 60'],
    ['antelacion', '1e9', 'Con días de antelación: escribe solo cifras, como 12'],
    ['antelacion', ' 3 días', 'Con días de antelación: escribe solo cifras, como 12'],
    ['hasta', '3', 'Hasta días vista: escribe un número entre 7 y 365'],
    ['hasta', '99999999999999999999999', 'Hasta días vista: escribe un número entre 7 y 365'],
    ['hasta', '', 'Hasta días vista: escribe un número'],
  ];
  for (const [clave, texto, error] of casos) {
    const antes = JSON.stringify(E.web);
    const el = poner('#campo', { dataset: { web: clave }, value: texto, hasAttribute: (a) => a === 'data-web' });
    correr(() => AL_CAMBIAR.find(([si]) => si(el))[1](el, {}), 'cambiar');
    assert.equal(aviso(), error, `${clave} «${texto}»`);
    assert.equal(JSON.stringify(E.web), antes, `${clave} «${texto}»: the settings stay`);
  }
});

test('another slot, removing one, the channel and the colour', () => {
  const casos = [
    // [slots before, the slot added]
    [[['11:00', '13:00'], ['17:00', '19:00']], ['19:00', '21:00']],
    [[['20:30', '22:30']], ['22:30', '23:30']],
    [[['21:00', '23:00']], ['23:00', '23:00']],
    [[], ['17:00', '19:00']],
  ];
  for (const [antes, nueva] of casos) {
    E.web.franjas = antes.map((f) => [...f]);
    accion('web-franja');
    assert.deepEqual(E.web.franjas.at(-1), nueva);
  }
  E.web.franjas = [['11:00', '13:00']];
  accion('web-quitar-franja', { i: '0' });
  assert.equal(E.web.franjas.length, 1, 'the last slot stays');
  assert.match(vista(), /data-accion="web-quitar-franja" data-i="0"[^>]*disabled/);

  accion('canal', { c: 'fiestas' });
  assert.equal(E.canales.fiestas, false);
  assert.match(textoVista(), /Cerradas: tu página dice que ahora no se reserva por internet\./);
  accion('canal', { c: '__proto__' });
  assert.equal(Object.getPrototypeOf(E.canales), Object.prototype);
  accion('web-color', { c: '#7a5cff' });
  assert.equal(E.webColor, '#7a5cff');
  accion('web-color', { c: 'red;}' });
  assert.equal(E.webColor, '#7a5cff');
});

test('the view: demo identifier, the payments alert only in cloud mode, the two figures', () => {
  globalThis.location.protocol = 'http:';
  globalThis.location.origin = 'http://127.0.0.1:8787';
  const hoy = new Date();
  const mes = (n) => {
    const d = new Date(hoy.getFullYear(), hoy.getMonth() + n, 10, 12);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-10`;
  };
  E.fiestas = [
    web('w1', { dia: mes(1), nueva: false, pagos: [{ metodo: 'online', importe: 5000 }] }),
    web('w2', { dia: mes(-1), nueva: false, pagos: [{ metodo: 'online', importe: 2500 }, { metodo: 'tarjeta', importe: 9000 }] }),
    { id: 'c1', dia: mes(0), pagos: [{ metodo: 'online', importe: 1000 }] },
  ];
  ponerModo('ejemplo');
  let t = VISTAS.get('web')();
  assert.match(t, /src="reservar\/\?p=ejemplo"/);
  assert.equal(urlReservas(), 'http://127.0.0.1:8787/reservar/?p=ejemplo');
  assert.equal(codigoWeb(), '<script src="http://127.0.0.1:8787/w" data-parque="ejemplo" async></script>');
  assert.doesNotMatch(t, /La señal aún no se cobra online/);
  assert.match(t.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' '), /Reservas web desde este mes 1 .*Cobrado online 85,00 €/);

  ponerModo('nube');
  ponerUsuario({ uid: 'parque-9', email: 'a@b.es' });
  t = VISTAS.get('web')();
  assert.match(t, /La señal aún no se cobra online/);
  assert.match(t, /src="reservar\/\?p=parque-9"/);
  E.cobros = { conectado: true, listo: true };
  assert.doesNotMatch(VISTAS.get('web')(), /La señal aún no se cobra online/);
  assert.match(VISTAS.get('web')(), /&lt;script src=&quot;http:\/\/127\.0\.0\.1:8787\/w&quot; data-parque=&quot;parque-9&quot; async&gt;&lt;\/script&gt;/);
});
