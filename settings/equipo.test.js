import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, poner, aviso, vista } from '../frame/pagina.test-helper.js';
import { HOSTIL } from '../rules/fixtura.test-helper.js';

await import('../frame/areas.test-helper.js'); // the areas registered, as the page has them
const { D, E, ponerUsuario } = await import('../data/estado.js');
const { ACCIONES, gancho } = await import('../frame/registro.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { huellaPin, comprobarPin } = await import('../rules/negocio.js');
const {
  rechazoNuevo, rechazoQuitar, idNuevo, equipoBorrar, teclaTurno, elegirTurno, estadoPin, tarjetaEquipo,
} = await import('./equipo.js');

// This device's storage, as the page has it.
const guardado = new Map();
globalThis.localStorage = {
  getItem: (k) => (guardado.has(k) ? guardado.get(k) : null),
  setItem: (k, v) => guardado.set(k, String(v)),
  removeItem: (k) => guardado.delete(k),
};
const CLAVE = 'ostrel-brin:turno:ejemplo';
// The address as the browser rewrites it, without a new history entry.
globalThis.history = { state: null, replaceState: (_s, _t, url) => { location.hash = url; } };

let capa;
beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: new Date('2026-12-16T17:00:00+01:00') });
  reiniciarPagina('#/ajustes');
  reiniciarEstado();
  guardado.clear();
  capa = poner('#turno', { hidden: true });
  for (const s of ['#bt-parque', '#lat-nombre', '#lat-persona', '#lat-detalle']) poner(s);
});
afterEach(() => mock.timers.reset());

function anadir(nombre, papel, pin) {
  poner('#eq-nombre', { value: nombre });
  poner('#eq-papel', { value: papel });
  poner('#eq-pin', { value: pin });
  return ACCIONES.get('equipo-nuevo')({});
}

const marta = { id: 'e1', nombre: 'Marta', papel: 'duena', pin: 'x' };
const ivan = { id: 'e2', nombre: 'Iván', papel: 'caja', pin: 'y' };
const luis = { id: 'e3', nombre: 'Luis', papel: 'cocina', pin: 'z' };

test('adding: the checks in their order', () => {
  const CASOS = [
    // [staff, name, role, PIN, refusal or null]
    [[], '', 'caja', '12', 'Falta el nombre'],
    [[], 'Ana', 'caja', '12', 'El PIN tiene que ser de 4 cifras'],
    [[], 'Ana', 'caja', '12345', 'El PIN tiene que ser de 4 cifras'],
    [[], 'Ana', 'caja', '12 4', 'El PIN tiene que ser de 4 cifras'],
    [[], 'Ana', 'caja', '٠١٢٣', 'El PIN tiene que ser de 4 cifras'],
    [[], 'Ana', 'caja', '0123', 'El primero tiene que ser «Dueña o encargado» (para poder entrar en Ajustes)'],
    [[], 'Ana', 'duena', '0123', null],
    [[marta], 'Ana', 'caja', '0123', null],
    [[marta], 'Marta', 'duena', 'xxxx', 'El PIN tiene que ser de 4 cifras'],
  ];
  for (const [equipo, nombre, papel, pin, error] of CASOS) {
    assert.equal(rechazoNuevo(equipo, nombre, papel, pin)?.error ?? null, error, `${nombre}/${papel}/${pin}`);
  }
});

test('removing: one owner stays while anybody stays', () => {
  const CASOS = [
    // [staff, removed, refused]
    [[marta, ivan], 'e1', true],
    [[marta, ivan, luis], 'e1', true],
    [[marta, ivan], 'e2', false],
    [[marta, { ...ivan, papel: 'duena' }], 'e1', false],
    [[marta], 'e1', false], // the last one may go: the account acts as the owner again
    [[marta, ivan], 'e9', false], // not in the list: nothing to refuse
  ];
  for (const [equipo, id, rehusado] of CASOS) {
    const r = rechazoQuitar(equipo, id);
    assert.equal(r?.error ?? null, rehusado ? 'Tiene que quedar alguien con papel «Dueña o encargado»' : null, `${equipo.length}/${id}`);
  }
  assert.equal(idNuevo([{ id: 'e' + (1000).toString(36) }], 1000), 'e' + (1001).toString(36));
});

test('the first member takes the shift here; a second one does not; names and PINs may repeat', async () => {
  assert.deepEqual(await anadir('', 'duena', '1234'), { error: 'Falta el nombre', foco: '#eq-nombre' });
  assert.equal(E.equipo.length, 0);
  assert.equal(await anadir('Marta', 'duena', '1234'), undefined);
  const [m] = E.equipo;
  assert.match(m.pin, /^pbkdf2-sha256\$\d+\$[\w-]{22}\$[\w-]{43}$/);
  assert.equal((await comprobarPin('1234', m.id, m.pin)).ok, true);
  assert.equal((await comprobarPin('1235', m.id, m.pin)).ok, false);
  assert.doesNotMatch(JSON.stringify(E.equipo), /1234/);
  assert.equal(E.turno, m.id);
  assert.equal(guardado.get(CLAVE), m.id);
  assert.equal(aviso(), 'Marta ya está en el equipo');
  assert.equal(document.querySelector('#lat-persona').textContent, 'Turno de Marta');

  mock.timers.tick(5);
  assert.equal(await anadir('Marta', 'caja', '1234'), undefined);
  assert.equal(E.equipo.length, 2);
  assert.notEqual(E.equipo[1].id, m.id);
  // Same PIN, own salt: two fingerprints with nothing in common.
  assert.notEqual(E.equipo[1].pin.split('$')[2], m.pin.split('$')[2]);
  assert.equal(E.turno, m.id);
  assert.match(vista(), /Marta <span class="pill pill-bien">en turno<\/span>/);
  assert.match(vista(), /Quitar a Marta/);
});

test('a scripted PIN flow: wrong, a correction, right; the kitchen goes to its section', async () => {
  E.equipo = [
    { id: 'e1', nombre: 'Marta', papel: 'duena', pin: huellaPin('1234', 'e1') },
    { id: 'e3', nombre: 'Luis', papel: 'cocina', pin: huellaPin('5678', 'e3') },
  ];
  E.turno = 'e1';
  guardado.set(CLAVE, 'e1');
  location.hash = '#/hoy';
  ACCIONES.get('cambiar-turno')({});
  assert.equal(E.turno, null);
  assert.equal(guardado.has(CLAVE), false);
  assert.equal(capa.hidden, false);
  assert.match(capa.innerHTML, /¿Quién está en la caja\?/);
  assert.match(capa.innerHTML, /Toca tu nombre y escribe tu PIN\./);
  assert.equal(document.querySelector('#lat-persona').textContent, 'Sesión abierta');

  // Keys before anybody is chosen do nothing.
  teclaTurno('5');
  assert.equal(estadoPin().pinEscrito, '');

  ACCIONES.get('turno-elegir')({ id: 'e3' });
  assert.match(capa.innerHTML, /data-id="e3" aria-pressed="true"/);
  assert.match(capa.innerHTML, /data-accion="pin" data-k="←"/);
  for (const k of ['5', '6', '7', '9']) await teclaTurno(k);
  assert.deepEqual(estadoPin(), { turnoElegido: 'e3', pinEscrito: '', pinAviso: 'PIN incorrecto' });
  assert.match(capa.innerHTML, /PIN incorrecto/);
  assert.equal(E.turno, null);

  teclaTurno('5');
  assert.equal(estadoPin().pinAviso, '', 'a key clears the message');
  for (const k of ['6', '8']) ACCIONES.get('pin')({ k });
  assert.equal((capa.innerHTML.match(/class="lleno"/g) || []).length, 3);
  teclaTurno('Backspace');
  teclaTurno('Enter');
  teclaTurno('a');
  assert.equal(estadoPin().pinEscrito, '56');
  for (const k of ['7', '8']) await teclaTurno(k);

  assert.equal(E.turno, 'e3');
  // The fingerprint of the first form was written again in today's.
  const luisGuardado = E.equipo.find((m) => m.id === 'e3');
  assert.match(luisGuardado.pin, /^pbkdf2-sha256\$/);
  assert.equal((await comprobarPin('5678', 'e3', luisGuardado.pin)).ok, true);
  assert.equal(guardado.has('ostrel-brin:pin-fallos'), false, 'an accepted PIN clears the wrong ones');
  assert.equal(guardado.get(CLAVE), 'e3');
  assert.equal(capa.hidden, true);
  assert.deepEqual(estadoPin(), { turnoElegido: null, pinEscrito: '', pinAviso: '' });
  assert.equal(location.hash, '#/cocina');
  assert.equal(aviso(), 'Turno de Luis');
  assert.equal(document.querySelector('#lat-persona').textContent, 'Turno de Luis');
  assert.equal(document.querySelector('#lat-detalle').textContent, 'Cocina · cambiar de turno');
});

// Wrong PINs across members with the clock in the test's hands. Steps:
// ['mal', id] a wrong PIN, ['bien', id, taken] the right one (the shift, when
// taken, ends again), ['ver', id] the member's pad shows (as it does every
// second while it counts down), ['reloj', ms] the clock moved (back when
// negative). Then what the pad says for each member.
test('wrong PINs: counted per member, cleared only by that member\'s PIN, the wait never frozen by a clock set back', async () => {
  const PIN = { e1: '1234', e2: '5678', e3: '9999' };
  const MAL = { e1: '0000', e2: '0001', e3: '0002' };
  const CASOS = [
    ['four on the owner, an own PIN, one more on the owner: the owner waits',
      [...Array(4).fill(['mal', 'e1']), ['bien', 'e2', true], ['mal', 'e1']],
      { e1: '0:30', e2: '', e3: '' }],
    ['the same round again and again is never free',
      [...Array(4).fill(['mal', 'e1']), ['bien', 'e2', true], ['mal', 'e1'], ['reloj', 30000],
        ['mal', 'e1'], ['bien', 'e3', true], ['reloj', 60000], ['mal', 'e1']],
      { e1: '2:00', e2: '', e3: '' }],
    ['while the owner waits, her right PIN is not even tried; another member is not held up',
      [...Array(5).fill(['mal', 'e1']), ['bien', 'e1', false], ['mal', 'e2'], ['bien', 'e2', true]],
      { e1: '0:30', e2: '', e3: '' }],
    ['the owner\'s right PIN clears the owner\'s count only',
      [...Array(5).fill(['mal', 'e1']), ...Array(5).fill(['mal', 'e2']), ['reloj', 30000], ['bien', 'e1', true], ['mal', 'e2']],
      { e1: '', e2: '1:00', e3: '' }],
    ['a clock set back an hour after «1:00»: the wait runs its minute from then',
      [...Array(5).fill(['mal', 'e2']), ['reloj', 30000], ['mal', 'e2'], ['reloj', -3600000], ['ver', 'e2'], ['reloj', 20000]],
      { e1: '', e2: '0:40', e3: '' }],
    ['… and then the right PIN goes in',
      [...Array(5).fill(['mal', 'e2']), ['reloj', 30000], ['mal', 'e2'], ['reloj', -3600000], ['ver', 'e2'], ['reloj', 60000], ['bien', 'e2', true]],
      { e1: '', e2: '', e3: '' }],
    ['a clock set back twice still gives no more than the count',
      [...Array(5).fill(['mal', 'e3']), ['reloj', -600000], ['ver', 'e3'], ['reloj', 10000], ['reloj', -600000]],
      { e1: '', e2: '', e3: '0:30' }],
    ['a clock set forward ends the wait; the count stays',
      [...Array(5).fill(['mal', 'e3']), ['reloj', 3600000], ['mal', 'e3']],
      { e1: '', e2: '', e3: '1:00' }],
  ];
  const T0 = new Date('2026-12-16T17:00:00+01:00').getTime();
  for (const [nombre, pasos, esperado] of CASOS) {
    guardado.clear();
    mock.timers.setTime(T0);
    E.turno = null;
    E.equipo = ['e1', 'e2', 'e3'].map((id, i) => ({ id, nombre: id, papel: ['duena', 'caja', 'cocina'][i], pin: huellaPin(PIN[id], id) }));
    for (const [que, id, tomado] of pasos) {
      if (que === 'reloj') { mock.timers.setTime(Date.now() + id); continue; }
      elegirTurno(id);
      if (que === 'ver') continue;
      for (const k of (que === 'mal' ? MAL : PIN)[id]) await teclaTurno(k);
      if (que === 'bien') {
        assert.equal(E.turno, tomado ? id : null, `${nombre}: ${id}`);
        if (tomado) gancho('cambiarTurno')();
      } else {
        assert.equal(estadoPin().pinAviso, 'PIN incorrecto', `${nombre}: tried`);
      }
    }
    const dice = {};
    for (const id of Object.keys(esperado)) {
      elegirTurno(id);
      dice[id] = /Vuelve a probar en (\d+:\d\d)/.exec(capa.innerHTML)?.[1] ?? '';
    }
    assert.deepEqual(dice, esperado, nombre);
  }
  // A stored end past what its count gives, written by hand, is cut back and kept so.
  guardado.set('ostrel-brin:pin-fallos', JSON.stringify({ e1: { n: 5, hasta: Date.now() + 86400000 } }));
  elegirTurno('e1');
  assert.match(capa.innerHTML, /Vuelve a probar en 0:30/);
  assert.equal(JSON.parse(guardado.get('ostrel-brin:pin-fallos')).e1.hasta, Date.now() + 30000);
  elegirTurno(null);
});

test('the shift key is per account; the frame reaches the shift through its services', async () => {
  ponerUsuario({ uid: 'u7', email: 'a@b.es' });
  await anadir('Rosa', 'duena', '1111');
  assert.equal(guardado.get('ostrel-brin:turno:u7'), E.turno);
  assert.equal(guardado.has(CLAVE), false);
  for (const n of ['teclaTurno', 'cambiarTurno', 'pedirTurno', 'empezarGuia']) assert.equal(typeof gancho(n), 'function', n);
  gancho('cambiarTurno')();
  assert.equal(guardado.has('ostrel-brin:turno:u7'), false);
  assert.equal(capa.hidden, false);
});

test('without staff the shift block sends the owner to the staff card', () => {
  location.hash = '#/hoy';
  gancho('cambiarTurno')();
  assert.equal(location.hash, '#/ajustes');
  assert.equal(aviso(), 'Apunta a tu equipo en Ajustes → Equipo');
  gancho('pedirTurno')();
  assert.equal(capa.hidden, true);
});

test('removing the member on shift ends the shift here; the last one back to the owner', () => {
  E.equipo = [{ ...marta }, { ...ivan }, { ...luis, papel: 'duena' }];
  E.turno = 'e2';
  guardado.set(CLAVE, 'e2');
  assert.deepEqual(equipoBorrar('e2'), undefined);
  assert.equal(E.turno, null);
  assert.equal(guardado.has(CLAVE), false);
  assert.equal(capa.hidden, false, 'the next person is asked for a PIN');

  E.turno = 'e1';
  assert.equal(equipoBorrar('e3'), undefined);
  assert.equal(E.turno, 'e1', 'removing somebody else keeps the shift');
  assert.deepEqual(ACCIONES.get('equipo-borrar')({ id: 'nadie' }), undefined);
  assert.equal(E.equipo.length, 1);
  equipoBorrar('e1');
  assert.deepEqual(E.equipo, []);
  assert.equal(E.turno, null);
  assert.equal(capa.hidden, true);
  assert.equal(document.querySelector('#lat-persona').textContent, 'Turno de Marta');
});

test('the staff card escapes names and shows the form and its notes', () => {
  const sin = (h) => h.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  assert.match(sin(tarjetaEquipo()), /Ahora el programa lo usa todo el mundo con la cuenta del parque\./);
  assert.doesNotMatch(tarjetaEquipo(), /Cambiar de turno/);
  E.equipo = [{ id: 'e1', nombre: HOSTIL, papel: 'duena', pin: 'x' }, { id: 'e2', nombre: '', papel: 'monitor', pin: 'y' }];
  const h = tarjetaEquipo();
  assert.doesNotMatch(h, /<img src=x/);
  assert.match(h, /<span class="avatar">\?<\/span>/);
  assert.match(sin(h), /Monitor/);
  assert.match(sin(h), /Nombre Papel Dueña o encargado Caja Monitor Cocina PIN Añadir al equipo Cambiar de turno El primero que apuntes/);
  elegirTurno('e1');
  D.parque.nombre = HOSTIL;
  E.turno = null;
  gancho('pedirTurno')();
  assert.doesNotMatch(capa.innerHTML, /<img src=x/);
});
