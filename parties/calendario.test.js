import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { cargarParque, fiesta, panel, vista } from './pantalla.test-helper.js';

const { E, V, CAT } = await cargarParque();
const { ACCIONES } = await import('../frame/acciones.js');
const { vFiestas, abrirFiesta, totalFiesta, textoInvitacion } = await import('./calendario.js');

const accion = (nombre, datos) => ACCIONES.get(nombre)(datos);
const { HOSTIL } = await import('../rules/fixtura.test-helper.js');

beforeEach(async () => {
  mock.timers.enable({ apis: ['Date'], now: new Date(2026, 11, 16, 10, 0) });
  await cargarParque({
    fiestas: [
      fiesta(),
      fiesta({ id: 'c2', cumpleaneros: [{ nombre: 'Leo', edad: 4 }], cumple: 'Leo', inicio: '11:00', fin: '13:00', sala: 's2', pagado: 18000, pagos: undefined }),
      fiesta({ id: 'c3', dia: '2026-12-23', cumpleaneros: [{ nombre: 'Ana', edad: 7 }, { nombre: 'Eva', edad: 5 }], cumple: 'Ana y Eva', origen: 'web', pagado: 5000, pagos: undefined }),
      fiesta({ id: 'c4', dia: '2027-01-20', cumpleaneros: [{ nombre: 'Pau', edad: 3 }], cumple: 'Pau', sala: 'borrada', paquete: 'borrado', extras: 700 }),
    ],
  });
});
afterEach(() => mock.timers.reset());

test('the day view: strip of 14 days from today, cards by start time, upcoming parties', () => {
  const h = vFiestas();
  assert.match(h, /4 cumpleaños apuntados · 547,00 € reservados/);
  const dias = [...h.matchAll(/data-accion="dia" data-d="([\d-]+)"/g)].map((m) => m[1]);
  assert.equal(dias.length, 14);
  assert.deepEqual([dias[0], dias[13]], ['2026-12-16', '2026-12-29']);
  assert.match(h, /data-d="2026-12-16" aria-pressed="true"/);
  assert.ok(h.indexOf('Leo, 4 años') < h.indexOf('Lucía, 6 años'), 'by start time');
  assert.match(h, /Sala Órbita · Órbita · Tarde/);
  assert.match(h, /Zona Luna · Órbita · Mañana/);
  assert.match(h, /Pendiente<\/small><b class="num espera">180,00 €/);
  assert.match(h, /<b class="bien">Nada<\/b>/);
  assert.match(h, /Próximas fiestas/);
  assert.ok(h.indexOf('Ana (7) y Eva (5)') < h.indexOf('Pau, 3 años'));
  assert.match(h, /Faltan 130,00 €/);
  assert.match(h, /Sala borrada/);
});

test('a room colour reaches the style only as a plain hex colour', () => {
  for (const [color, esperado] of [
    ['#7fd1a1', '#7fd1a1'],
    ['red;background-image:url(https://x.example/a)', '#888'],
    ['#fff;position:fixed', '#888'],
    ['var(--c)', '#888'],
  ]) {
    CAT.salas[0].color = color;
    const h = vFiestas();
    assert.match(h, new RegExp(`style="--c:${esperado};`), color);
    assert.doesNotMatch(h, /background-image|position:fixed|var\(--c\)/, color);
  }
});

test('moving by weeks leaves no strip day pressed; an empty day offers to book one', () => {
  accion('dia', { d: '2027-02-01' });
  const h = vFiestas();
  assert.doesNotMatch(h, /data-accion="dia" data-d="[\d-]+" aria-pressed="true"/);
  assert.match(h, /Ese día no hay fiestas todavía\./);
  assert.doesNotMatch(h, /Próximas fiestas/);
});

test('the week view: Monday first, colours by payment state, web outline, free days', () => {
  accion('vista-fiestas', { v: 'semana' });
  accion('dia', { d: '2026-12-23' });
  const h = vFiestas();
  assert.match(h, /data-d="2026-12-14" aria-label="Semana anterior"/);
  assert.match(h, /data-d="2026-12-28" aria-label="Semana siguiente"/);
  assert.match(h, /21 de diciembre – 27 de diciembre/);
  assert.match(h, /class="sem-fiesta est-senal web"[^>]*data-id="c3"/);
  assert.match(h, /Señal pagada · web/);
  assert.equal((h.match(/Libre/g) || []).length, 6);
  accion('dia', { d: '2026-12-16' });
  const h2 = vFiestas();
  assert.match(h2, /est-sin-senal"[^>]*data-id="c1"/);
  assert.match(h2, /est-pagada"[^>]*data-id="c2"/);
  accion('dia-semana', { d: '2026-12-17' });
  assert.equal(V.vistaFiestas, 'dia');
  assert.equal(V.diaFiestas, '2026-12-17');
});

test('one child, one year and one birthday are said in the singular', () => {
  E.fiestas = [fiesta({ id: 'uno', ninos: 1, edad: 1, cumpleaneros: [{ nombre: 'Lucía', edad: 1 }] }),
    fiesta({ id: 'otra', dia: '2026-12-17', ninos: 1 })];
  E.fiestas.splice(1);
  E.fiestas.push(fiesta({ id: 'luego', dia: '2026-12-18', ninos: 1 }));
  const h = vFiestas();
  assert.match(h, /2 cumpleaños apuntados/);
  assert.match(h, / · 1 niño<\/small>/);
  assert.doesNotMatch(h, /1 niños/);
  E.fiestas.splice(1);
  assert.match(vFiestas(), /1 cumpleaños apuntado · /);
  accion('vista-fiestas', { v: 'semana' });
  assert.match(vFiestas(), /<span>1 niño<\/span>/);
  assert.match(textoInvitacion(E.fiestas[0], { nombre: 'P' }), /^🎉 ¡Lucía cumple 1 año y/);
});

test('confirmed guests stay between 0 and the children', () => {
  const f = E.fiestas[0];
  for (const [d, esperado] of [[-1, 2], [-1, 1], [-1, 0], [-1, 0]]) {
    accion('confirmados', { id: 'c1', d: String(d) });
    assert.equal(f.confirmados, esperado);
  }
  f.confirmados = 11;
  accion('confirmados', { id: 'c1', d: '1' });
  accion('confirmados', { id: 'c1', d: '1' });
  assert.equal(f.confirmados, 12);
  assert.match(panel(), /12 de 12 confirman/);
});

test('the party panel: tasks toggle, older payments, deleted package, paid party', () => {
  accion('tarea', { id: 'c1', i: '0' });
  assert.deepEqual(E.fiestas[0].tareas[0], ['Enviar invitaciones', true]);
  assert.match(panel(), /class="tarea hecha"[^>]*data-i="0"/);
  accion('tarea', { id: 'c1', i: '9' }); // no such task
  abrirFiesta('c2');
  assert.match(panel(), /Pagado antes/);
  assert.match(panel(), /Todo pagado/);
  assert.doesNotMatch(panel(), /Apuntar un pago a cuenta|Enlace de pago/);
  abrirFiesta('c4');
  assert.match(panel(), /Paquete borrado · 0,00 €/);
  assert.equal(totalFiesta(E.fiestas[3]), 700);
  assert.match(panel(), /Extras de cafetería<\/span><b>7,00 €/);
  const antes = panel();
  abrirFiesta('nadie');
  assert.equal(panel(), antes);
});

test('an overpaid party owes nothing and shows 0', () => {
  E.fiestas[0].pagado = 20000;
  E.fiestas[0].pagos = [{ en: null, metodo: '', importe: 20000, nota: 'Importado' }];
  abrirFiesta('c1');
  assert.match(panel(), /Pendiente<\/span><b class="grande bien">0,00 €/);
  assert.match(panel(), /Importado/);
});

test('opening a new web booking clears its flag', () => {
  E.fiestas[2].nueva = true;
  assert.match(vFiestas().replace(/[\s\S]*Próximas/, ''), /Web/);
  accion('dia', { d: '2026-12-23' });
  assert.match(vFiestas(), /pill-acento">Nueva/);
  abrirFiesta('c3');
  assert.equal(E.fiestas[2].nueva, false);
  assert.doesNotMatch(vista(), /pill-acento">Nueva/);
});

test('the invitation: four lines, one or several children, address or city', () => {
  const parque = { nombre: 'Planeta Brinco', direccion: 'Calle Mayor 3', ciudad: 'Teruel' };
  assert.equal(textoInvitacion(E.fiestas[0], parque),
    '🎉 ¡Lucía cumple 6 años y lo celebramos en Planeta Brinco!\n'
    + '📅 miércoles, 16 de diciembre, de 17:00 a 19:00\n'
    + '📍 Calle Mayor 3\n'
    + 'Confirma tu asistencia y dinos si tiene alguna alergia. ¡Te esperamos!');
  const lineas = textoInvitacion(E.fiestas[2], { nombre: 'P', ciudad: 'Teruel' }).split('\n');
  assert.equal(lineas[0], '🎉 ¡Ana y Eva cumplen años y lo celebramos en P!');
  assert.equal(lineas[2], '📍 Teruel');
  assert.equal(textoInvitacion(fiesta({ edad: 0 }), { nombre: 'P' }).split('\n')[2], '📍 P');
  assert.match(textoInvitacion(fiesta({ edad: 0 }), { nombre: 'P' }), /^🎉 ¡Lucía cumple años y/);
});

test('text from a web booking is escaped in the view and the panel', () => {
  Object.assign(E.fiestas[0], {
    cumpleaneros: [{ nombre: HOSTIL, edad: 5 }], cumple: HOSTIL, origen: 'web', numero: HOSTIL,
    email: HOSTIL, notas: HOSTIL, bar: HOSTIL, alergias: [HOSTIL], tutor: HOSTIL, id: 'c1" onclick="x',
    tareas: [[HOSTIL, false]],
  });
  for (const h of [vFiestas(), (abrirFiesta('c1" onclick="x'), panel())]) {
    assert.doesNotMatch(h, /<img/);
    assert.doesNotMatch(h, /" onclick="/);
  }
  assert.match(panel(), /Reserva web/);
});
