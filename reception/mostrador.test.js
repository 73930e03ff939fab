import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, aviso, textoPanel, panelAbierto } from '../frame/pagina.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, D, V } = await import('../data/estado.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { ejecutar } = await import('../frame/acciones.js');
const { vMostrador, proximaFiesta, ordenMostrador } = await import('./mostrador.js');
const { cargar, AHORA, HOY, HOSTIL, texto } = await import('./fixtura.test-helper.js');

const a = (h, m = 0) => new Date(2026, 11, 16, h, m);
const fiesta = (id, inicio, extra = {}) => ({
  id, cumple: id, edad: 5, dia: HOY, inicio, fin: '20:00', sala: 's1', paquete: 'p1', ninos: 10, pagado: 0, ...extra,
});

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: AHORA }); // Wednesday 17:00
  reiniciarPagina('#/mostrador');
  reiniciarEstado();
  cargar();
  E.campamentos = [];
});
afterEach(() => mock.timers.reset());

test('the party button names the next party to arrive; finished ones do not count', () => {
  E.fiestas = [
    fiesta('Tarde', '19:00'), fiesta('Manana', '11:00'), fiesta('Merienda', '17:00'),
    fiesta('Hecha', '10:00', { terminada: true }), fiesta('Otro dia', '18:00', { dia: '2026-12-17' }),
  ];
  const casos = [[17, 0, 'Merienda'], [17, 30, 'Tarde'], [19, 0, 'Tarde'], [19, 30, 'Manana'], [9, 0, 'Manana']];
  for (const [h, m, esperada] of casos) assert.equal(proximaFiesta(a(h, m)).id, esperada, `${h}:${m}`);
  mock.timers.setTime(a(17, 30).getTime());
  assert.match(texto(vMostrador()), /Llega una fiesta 3 hoy · Tarde a las 19:00 Cafetería/);
  E.fiestas = [fiesta('Hecha', '10:00', { terminada: true })];
  assert.match(texto(vMostrador()), /Llega una fiesta Ninguna hoy/);
});

test('"Llega una fiesta" opens the one party at once; with two, today on the parties screen', () => {
  E.fiestas = [fiesta('uno', '18:00', { cumple: 'Nora' }), fiesta('hecha', '11:00', { terminada: true })];
  ejecutar('mo-fiesta');
  assert.ok(panelAbierto());
  assert.match(textoPanel(), /^Nora/);
  assert.equal(location.hash, '#/mostrador');

  reiniciarPagina('#/mostrador');
  E.fiestas.push(fiesta('dos', '19:00'));
  Object.assign(V, { diaFiestas: '2026-12-20', fiestasTab: 'campamentos', vistaFiestas: 'semana' });
  ejecutar('mo-fiesta');
  assert.equal(panelAbierto(), false);
  assert.equal(location.hash, '#/fiestas');
  assert.deepEqual([V.diaFiestas, V.fiestasTab, V.vistaFiestas], [HOY, 'cumples', 'dia']);
});

test('children inside: overtime first, then about to step up, each by entry time', () => {
  // Weekday tariff: courtesy 5, steps at 60 and 120.
  cargar({ dentro: [[1, 'f2', 'Leo', 10], [2, 'f2', 'Ana', 62], [3, 'f1', 'Pau', 130], [4, 'f3', 'Eva', 40], [5, 'f1', 'Martina', 200], [6, 'f3', 'Hugo', 61]] });
  assert.deepEqual(ordenMostrador().map(({ p, estado }) => `${p.pulsera}:${estado}`), ['5:mal', '3:mal', '2:espera', '6:espera', '4:bien', '1:bien']);
  const h = vMostrador();
  assert.match(h, /class="mo-nino estado-mal" data-accion="salida" data-p="5"/);
  assert.match(texto(h), /Martina 5 Frutos secos/);
  assert.match(h, /data-reloj="5"><\/span><small data-precio="5"><\/small>/);
  assert.match(texto(h), /^Recepción Miércoles, 16 de diciembre · tarifa tarde de diario/);
  assert.match(texto(h), /6 dentro de 60/);
});

test('an empty park: the toast alone, the empty list, and no capacity shows a dash', () => {
  D.parque.aforo = 0;
  const t = texto(vMostrador());
  assert.match(t, /0 dentro de —/);
  assert.match(t, /Dentro ahora toca para cobrar la salida No hay nadie dentro\./);
  ejecutar('mo-salida');
  assert.equal(aviso(), 'No hay nadie dentro');
  delete D.parque.aforo;
  assert.match(texto(vMostrador()), /0 dentro de —/);
  cargar({ dentro: [[1, 'f2', 'Leo', 10]] });
  ejecutar('mo-salida');
  assert.equal(aviso(), 'Pasa la pulsera por el lector o toca al niño');
});

test('today\'s camps show their roll call; it opens that camp\'s roll call for today over the desk', () => {
  E.campamentos = [
    {
      id: 'k1', nombre: HOSTIL, inicio: '2026-12-14', fin: '2026-12-20', dias: [1, 2, 3, 4, 5], precio: 4500, plazas: 10,
      inscritos: [
        { id: 'i1', nino: 'Eva', asistencia: { [HOY]: true } },
        { id: 'i2', nino: 'Leo', asistencia: {} },
        { id: 'i3', nino: 'Ada', baja: true, asistencia: { [HOY]: true } },
      ],
    },
    { id: 'k2', nombre: 'Fin de semana', inicio: '2026-12-14', fin: '2026-12-20', dias: [6, 7], inscritos: [] },
  ];
  const h = vMostrador();
  assert.match(h, /data-accion="mo-lista" data-id="k1">&lt;img[^<]*<b>1\/2<\/b> Pasar lista/);
  assert.doesNotMatch(h, /k2|<img src=x/);
  V.diaLista = '2026-12-15';
  const ruta = location.hash;
  ejecutar('mo-lista', { id: 'k1' });
  assert.equal(location.hash, ruta, 'the desk stays');
  assert.equal(V.diaLista, HOY);
  assert.equal(panelAbierto(), true);
  assert.match(textoPanel(), /^Lista · &lt;img src=x[^]* · 1 de 2 /);
  assert.match(textoPanel(), /18 V ✓ Eva Debe 45,00 € Leo Debe 45,00 € Volver$/);
  E.campamentos[0].id = 'otro';
  ejecutar('mo-lista', { id: 'k1' });
  assert.equal(aviso(), 'Ese campamento ya no existe.');
  E.campamentos = [];
  assert.doesNotMatch(vMostrador(), /mo-lista/);
});
