import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, aviso } from '../frame/pagina.test-helper.js';

await import('../frame/areas.test-helper.js');
const { E, D, ponerModo } = await import('../data/estado.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { ejecutar } = await import('../frame/acciones.js');
const { vHoy, saludo, ventasPorHora, fiestasConPago, reservasWeb } = await import('./hoy.js');
const { cargar, AHORA, HOSTIL, MIN, texto } = await import('./fixtura.test-helper.js');

const abiertas = [];
globalThis.open = (url) => { abiertas.push(url); return null; };

const en = (d, h, m = 0) => new Date(2026, 11, d, h, m).getTime();
const fiesta = (id, dia, extra = {}) => ({
  id, cumple: 'Gael', edad: 4, dia, inicio: '17:00', fin: '19:00', sala: 's1', paquete: 'p1', ninos: 10, pagado: 12000, ...extra,
});

function reloj(ms) {
  mock.timers.reset();
  mock.timers.enable({ apis: ['Date'], now: ms });
}

beforeEach(() => {
  reloj(AHORA); // Wednesday 16 December 2026, 17:00
  reiniciarPagina('#/hoy');
  reiniciarEstado();
  cargar();
  D.parque.ejemplo = false;
  abiertas.length = 0;
});
afterEach(() => mock.timers.reset());

test('the greeting follows the hour; the name on shift comes in emphasis', () => {
  const casos = [[9, 0, 'Buenos días'], [13, 59, 'Buenos días'], [14, 0, 'Buenas tardes'], [20, 59, 'Buenas tardes'], [21, 0, 'Buenas noches'], [23, 59, 'Buenas noches'], [0, 30, 'Buenos días']];
  for (const [h, m, esperado] of casos) assert.equal(saludo(new Date(2026, 11, 16, h, m)), esperado, `${h}:${m}`);
  D.parque.persona = HOSTIL;
  const h = vHoy();
  assert.match(h, /<h1>Buenas tardes, <em>&lt;img/);
  assert.doesNotMatch(h, /<img src=x/);
  assert.match(texto(h), /miércoles, 16 de diciembre · Rora Vadora/);
});

test('sales by hour: from 10 h or the earliest sale to the current hour, hours without sales at 0', () => {
  E.ventas.push({ hora: en(16, 8, 30), total: 700 }, { hora: en(16, 12, 10), total: 300 }, { hora: en(16, 12, 50), total: 200 });
  assert.deepEqual(ventasPorHora(new Date(AHORA)), [
    ['8', 700], ['9', 0], ['10', 0], ['11', 0], ['12', 500], ['13', 0], ['14', 0], ['15', 0], ['16', 0], ['17', 0],
  ]);
  // Yesterday's sales are not today's.
  E.ventas = [{ hora: en(15, 8, 0), total: 900 }];
  reloj(en(16, 9));
  assert.deepEqual(ventasPorHora(new Date(en(16, 9))), [['10', 0]]);
  // Demo mode: the sample hours under the real sales; the highest bar is highlighted.
  ponerModo('ejemplo');
  reloj(AHORA);
  E.ventas = [{ hora: en(16, 17, 5), total: 100 }];
  const horas = ventasPorHora(new Date(AHORA));
  assert.deepEqual(horas.find(([h]) => h === '17'), ['17', 24500]);
  assert.deepEqual(horas.map(([h]) => h), ['10', '11', '12', '13', '14', '15', '16', '17', '18']);
  const h = vHoy();
  assert.equal((h.match(/class="pico"/g) || []).length, 1);
  assert.match(h, /<div class="pico" title="245,00 €"><i style="--h:100.00;--n:7"><\/i><span>17h<\/span>/);
});

test('party payment notices: tomorrow and the day after by calendar day, with money due', () => {
  // The night before summer time starts: 24-hour steps would land on the wrong day.
  const noche = new Date(2026, 2, 28, 23, 30).getTime();
  reloj(noche);
  E.fiestas = [
    fiesta('hoy', '2026-03-28', { pagado: 0 }),
    fiesta('a', '2026-03-29', { pagado: 7000 }),
    fiesta('b', '2026-03-30', { pagado: 7000, cumple: HOSTIL, cumpleaneros: [{ nombre: HOSTIL, edad: 5 }] }),
    fiesta('c', '2026-03-31', { pagado: 0 }),
    fiesta('pagada', '2026-03-29'),
    fiesta('anulada', '2026-03-30', { pagado: 0, cancelada: true }),
  ];
  assert.deepEqual(fiestasConPago(new Date(noche)).map((x) => [x.fiesta.id, x.cuando, x.falta]),
    [['a', 'mañana', 5000], ['b', 'pasado mañana', 5000]]);
  const h = vHoy();
  assert.match(texto(h), /Fiesta de Gael mañana: faltan 50,00 € Mándale el enlace de pago o recuérdaselo por WhatsApp\. Enlace de pago Ver/);
  assert.match(texto(h), /pasado mañana: faltan 50,00 €/);
  assert.match(h, /data-accion="pedir-pago" data-id="a"/);
  assert.doesNotMatch(h, /<img src=x/);
  E.ajustes.recordatorio = false;
  assert.doesNotMatch(vHoy(), /Fiesta de .* mañana/);
});

test('price notice: the earliest urgent child, how many more, and the WhatsApp it sends', () => {
  // Weekday tariff: courtesy 5, steps at 60 and 120.
  cargar({ dentro: [[3, 'f1', 'Pau', 130], [1, 'f2', 'Leo', 150], [4, 'f3', 'Eva', 61], [5, 'f3', 'Hugo', 20]] });
  E.ajustes.wa5 = false;
  assert.doesNotMatch(texto(vHoy()), /tiempo extra|sube de precio/);
  E.ajustes.wa5 = true;
  let t = texto(vHoy());
  assert.match(t, /Leo \(#1\) lleva 2 h 30 min: ya está en tiempo extra Y 2 más terminando\. Avísale a Ángel con un toque: se abre WhatsApp con el mensaje escrito\. Avisar a Ángel Ver todos/);
  assert.match(vHoy(), /<div class="alerta mal aviso-precio">/);

  ejecutar('avisar-wa', { p: '1' });
  assert.equal(decodeURIComponent(abiertas[0].split('?text=')[1]),
    'Hola Ángel, Leo lleva 2 h 30 min en Rora Vadora (11,50 €). Ya está en tiempo extra. ¡Os esperamos!');
  assert.match(abiertas[0], /^https:\/\/wa\.me\/34699111222\?/);

  // Only one child about to step up.
  cargar({ dentro: [[4, 'f3', 'Eva', 61], [5, 'f3', 'Hugo', 20]] });
  t = texto(vHoy());
  assert.match(t, /Eva \(#4\) sube de precio en 4 min Avísale a Marta/);
  assert.doesNotMatch(t, /más terminando/);
  ejecutar('avisar-wa', { p: '4' });
  assert.match(decodeURIComponent(abiertas[1]), /Eva lleva 1 h 1 min en Rora Vadora \(5,50 €\)\. En 4 min sube al siguiente tramo\. ¡Os esperamos!$/);

  // The child left: nothing is sent. Its family's record gone: no one to write to.
  ejecutar('avisar-wa', { p: '9' });
  assert.equal(abiertas.length, 2);
  cargar({ dentro: [[7, 'borrada', 'Iris', 200]] });
  const h = vHoy();
  assert.match(texto(h), /Iris \(#7\) lleva 3 h 20 min: ya está en tiempo extra/);
  assert.doesNotMatch(h, /avisar-wa|Avísale/);
  ejecutar('avisar-wa', { p: '7' });
  assert.equal(abiertas.length, 2);
  assert.match(aviso(), /no hay a quién avisar/);
});

test('figure cards: capacity, till with and without sample figures, parties of today, web bookings', () => {
  const casos = [
    // [inside, capacity, ring text, rest]
    [61, 60, '102 %', '61 /60 niños -1 plazas libres · aforo seguro'],
    [15, 60, '25 %', '15 /60 niños 45 plazas libres · aforo seguro'],
    [59, 60, '98 %', '59 /60 niños 1 plaza libre · aforo seguro'],
  ];
  for (const [n, aforo, anillo, resto] of casos) {
    E.dentro = Array.from({ length: n }, (_, i) => ({ pulsera: i + 1, familia: 'f1', nino: 'Pau', entrada: AHORA - MIN, consumo: [] }));
    D.parque.aforo = aforo;
    const t = texto(vHoy());
    assert.match(t, new RegExp(`Dentro ahora ${anillo} ${resto}`));
  }
  E.dentro = [];

  // A cloud park seeded with the demo data: its own sales only, never the sample money.
  E.ventas.push({ hora: AHORA - 10 * MIN, total: 1250, metodo: 'tarjeta' }, { hora: AHORA - 5 * MIN, total: 300, metodo: 'efectivo' });
  E.fiestas = [
    fiesta('c3', '2026-12-16', { inicio: '11:00', fin: '13:00', terminada: true, ninos: 10 }),
    fiesta('c1', '2026-12-16', { cumple: 'Hugo', inicio: '17:00', ninos: 18 }),
    fiesta('c2', '2026-12-16', { cumple: 'Olivia', inicio: '17:30', ninos: 14 }),
    fiesta('w', '2026-12-20', { origen: 'web', nueva: true }),
    fiesta('t', '2026-12-21', { origen: 'teléfono', nueva: false }),
  ];
  ponerModo('nube');
  D.parque.ejemplo = true;
  let t = texto(vHoy());
  assert.match(t, /Caja de hoy 15 ,50 € 2 tickets hoy/);
  assert.match(t, /Fiestas hoy Ver → 3 32 invitados por llegar Próxima: Hugo a las 17:00/);
  assert.match(t, /Reservas desde tu web 1 este mes sin coger el teléfono/);
  assert.equal(reservasWeb(), 1);

  ponerModo('ejemplo');
  t = texto(vHoy());
  assert.match(t, /Caja de hoy 1300 ,00 € ▲ 18 % que el sábado pasado/);
  assert.match(t, /Reservas desde tu web 13 este mes ▲ 4 más que octubre · sin coger el teléfono/);

  E.fiestas = [];
  assert.match(texto(vHoy()), /Fiestas hoy Ver → 0 0 invitados por llegar Próxima: — a las —/);
});

test('rooms timeline: blocks placed on 10–21 h, past the end when they run late; a removed room has no row', () => {
  reloj(en(16, 23));
  E.fiestas = [
    fiesta('tarde', '2026-12-16', { inicio: '20:00', fin: '22:00', sala: 's2', cumple: 'Leo', edad: 6, ninos: 12 }),
    fiesta('hecha', '2026-12-16', { inicio: '11:00', fin: '13:00', terminada: true, cumpleaneros: [{ nombre: 'Gael', edad: 4 }, { nombre: 'Eva', edad: 7 }] }),
    fiesta('fantasma', '2026-12-16', { sala: 'borrada', cumple: 'Nadie' }),
    fiesta('manana', '2026-12-17', { cumple: 'Mañanero' }),
  ];
  const h = vHoy();
  assert.match(h, /<span>10:00<\/span>.*<span>20:00<\/span><\/div>/);
  assert.equal((h.match(/<span>\d+:00<\/span>/g) || []).length, 11);
  assert.match(h, /class="lt-bloque" data-accion="fiesta" data-id="tarde" style="--x:90\.909%;--w:18\.182%;--c:#9fb3ff">Leo · 6 años<small>20:00–22:00 · 12 niños<\/small>/);
  assert.match(h, /class="lt-bloque terminada" data-accion="fiesta" data-id="hecha" style="--x:9\.091%;--w:18\.182%;[^"]*">Gael y Eva · 4 años/);
  assert.doesNotMatch(h, /Nadie|Mañanero/);
  // One year, one child.
  E.fiestas = [fiesta('bebe', '2026-12-16', { inicio: '12:00', fin: '14:00', cumple: 'Noa', edad: 1, ninos: 1 })];
  assert.match(vHoy(), />Noa · 1 año<small>12:00–14:00 · 1 niño<\/small>/);
  // After 21:00 the now line is held at the end.
  assert.match(h, /class="lt-ahora" style="--x:100\.000%"/);
});

test('children inside and the coming birthdays', () => {
  cargar({ dentro: [[3, 'f1', 'Pau', 30], [1, 'f2', 'Leo', 90]] });
  let h = vHoy();
  assert.match(texto(h), /En sala ahora Entradas → L Leo #1 P Pau #3/);
  assert.match(h, /data-precio="1"/);
  assert.match(h, /data-reloj="3"/);
  // Martina (f1) turns 7 on the 20th of December: 4 days from today.
  assert.match(texto(h), /Cumpleaños de tus familias Familias → 20 Martina cumple 7 Lucía Ferrando · en 4 días Ofrecer fiesta/);
  assert.match(h, /data-accion="ofrecer" data-f="f1" data-n="Martina"/);
  // Tomorrow is one day away.
  reloj(en(19, 12));
  assert.match(texto(vHoy()), /Martina cumple 7 Lucía Ferrando · en 1 día Ofrecer fiesta/);
  reloj(AHORA);
  D.familias.length = 0;
  h = vHoy();
  assert.match(texto(h), /Cuando apuntes familias, aquí verás sus cumpleaños para ofrecerles la fiesta\./);
});
