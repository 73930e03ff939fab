import { test, mock, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

// The page's day is fixed when the state loads, so the clock is set first.
const AHORA = new Date(2026, 2, 29, 18, 30).getTime(); // the day summer time starts
mock.timers.enable({ apis: ['Date'], now: AHORA });
const { D, E, CAT, V: Vista, clon, ponerModo, diaPagina, bloquearCobro } = await import('./estado.js');
const { EJEMPLO } = await import('./datos.js');
const A = await import('./almacen.js');
const { CLAVE, MODO, RESPALDO, TICKET } = await import('./local.js');
const { copiaLocal, cargar } = await import('./lectura.js');
const V = await import('./ventas.js');

class Almacen {
  constructor() { this.m = new Map(); this.escrituras = 0; }
  getItem(k) { return this.m.has(k) ? this.m.get(k) : null; }
  setItem(k, v) { this.escrituras++; this.m.set(k, String(v)); }
  removeItem(k) { this.m.delete(k); }
}
const Roto = {
  getItem() { throw new Error('SecurityError'); },
  setItem() { throw new Error('QuotaExceededError'); },
  removeItem() { throw new Error('SecurityError'); },
};
function ponerAlmacen(a) {
  Object.defineProperty(globalThis, 'localStorage', { value: a, configurable: true, writable: true });
}
function almacenQueNoSeDeja() {
  Object.defineProperty(globalThis, 'localStorage', { get() { throw new Error('SecurityError'); }, configurable: true });
}
let almacen;
let entradas;
beforeEach(() => {
  almacen = new Almacen();
  ponerAlmacen(almacen);
  entradas = 0;
  A.ganchos.entrarApp = () => { entradas++; };
  A.ganchos.subir = () => {};
  ponerModo(null);
  E.ajustes = { wa5: true, recordatorio: true, imprimirAuto: false, imprimirEntrada: false };
  E.fondo = 15000;
});

const instantanea = () => JSON.parse(JSON.stringify(copiaLocal()));

test('the demo starts from the untouched demo park and enters the program', async () => {
  D.familias.length = 0;
  await A.iniciarEjemplo();
  assert.equal(almacen.getItem(MODO), 'ejemplo');
  assert.equal(entradas, 1);
  assert.deepEqual(E.dentro, EJEMPLO.dentro);
  assert.notEqual(E.dentro, EJEMPLO.dentro, 'a copy, never the demo copy itself');
  assert.deepEqual(D.familias, EJEMPLO.familias);
  assert.deepEqual(D.parque, EJEMPLO.parque);
  assert.deepEqual(E.ventas, []);
  assert.ok(E.fiestas.every((f) => f.extras === 0));
});

test('a day kept by an older program under the snapshot key loads back whole', async () => {
  await A.iniciarEjemplo();
  // Node has no IndexedDB, so the device cannot keep sales; here only the
  // snapshot's reading is tested.
  bloquearCobro(null);
  E.dentro = E.dentro.slice(2);
  V.nuevaVenta({ total: 1400, metodo: 'efectivo', modulo: 'Entradas', quien: 'Martina y Pau', familia: 'f1',
    lineas: [{ nombre: 'Estancia', precio: 1400, iva: 21, cantidad: 1 }] });
  D.familias[0].puntos += 14;
  E.ticket = [{ nombre: 'Agua', base: 'Agua', precio: 150, iva: 10, cantidad: 1 }];
  E.ajustes.imprimirAuto = true;
  E.fondo = 20000;
  CAT.mesas = 11;
  D.tarifas.finde.minimo = 700;
  E.cierres = [{ id: 'z1' }];
  E.equipo = [{ id: 'e1', nombre: 'Marta', papel: 'duena', pin: 'abc' }];
  V.siguienteTicket(); V.siguienteTicket();
  almacen.setItem(CLAVE, JSON.stringify(copiaLocal()));
  const guardado = instantanea();
  assert.deepEqual(Object.keys(guardado), [
    'dia', 'numTicket', 'dentro', 'fiestas', 'ventas', 'ticket', 'ajustes', 'canales', 'webColor', 'familias',
    'tarifas', 'productos', 'catalogo', 'cuentas', 'comandas', 'cierres', 'equipo', 'fondo', 'campamentos',
  ]);

  // A reload: the demo park again, then the snapshot over it.
  V.ponerNumTicket(2381);
  E.fondo = 15000;
  E.ajustes = { wa5: true, recordatorio: true, imprimirAuto: false, imprimirEntrada: false };
  await A.iniciarEjemplo();
  assert.deepEqual(instantanea(), guardado);
  assert.equal(V.numTicket, guardado.numTicket);
  assert.equal(CAT.salas, D.salas, 'the catalogue lists are still the park data\'s lists');
  assert.equal(almacen.getItem(CLAVE), JSON.stringify(guardado), 'never written over');
});

test('a snapshot of another day is ignored and never written over', async () => {
  await A.iniciarEjemplo();
  const viejo = { ...instantanea(), dia: '2026-03-28', ventas: [{ id: 'v', hora: 1, total: 1 }], dentro: [] };
  almacen.setItem(CLAVE, JSON.stringify(viejo));
  await A.iniciarEjemplo();
  assert.deepEqual(E.ventas, []);
  assert.deepEqual(E.dentro, EJEMPLO.dentro);
  await A.guardarYa();
  assert.equal(JSON.parse(almacen.getItem(CLAVE)).dia, '2026-03-28');
  assert.equal(almacen.getItem(RESPALDO), null, 'not damaged, only old');
});

test('a snapshot lacking members, or holding them in the wrong shape, is completed with defaults', async () => {
  const casos = [
    { dia: diaPagina },
    { dia: diaPagina, dentro: null, fiestas: 'x', ventas: {}, ticket: 3, ajustes: [], canales: 'no', webColor: 5,
      familias: null, tarifas: 'x', productos: {}, catalogo: 'x', cuentas: {}, comandas: 1, cierres: null,
      equipo: 'e', fondo: 'mucho', campamentos: null, numTicket: '9' },
  ];
  for (const c of casos) {
    await A.iniciarEjemplo();
    const base = instantanea();
    E.ticket = [{ nombre: 'Agua', precio: 150, iva: 10, cantidad: 1 }];
    E.cuentas = [{ id: 'm1' }];
    E.comandas = [{ id: 'k' }];
    E.cierres = [{ id: 'z' }];
    E.equipo = [{ id: 'e1' }];
    almacen.setItem(CLAVE, JSON.stringify(c));
    assert.equal(cargar(), true);
    const tras = instantanea();
    for (const k of ['ticket', 'cuentas', 'comandas', 'cierres', 'equipo']) assert.deepEqual(tras[k], [], k);
    for (const k of ['dentro', 'fiestas', 'ventas', 'ajustes', 'canales', 'webColor', 'familias', 'tarifas',
      'productos', 'catalogo', 'fondo', 'campamentos', 'numTicket']) {
      assert.deepEqual(tras[k], base[k], k);
    }
  }
});

test('stored switches and channels are laid over the current ones', async () => {
  await A.iniciarEjemplo();
  E.ajustes.imprimirEntrada = true;
  almacen.setItem(CLAVE, JSON.stringify({ dia: diaPagina, ajustes: { wa5: false }, canales: {}, fondo: 0, numTicket: 0 }));
  V.ponerNumTicket(2390);
  cargar();
  assert.deepEqual(E.ajustes, { wa5: false, recordatorio: true, imprimirAuto: false, imprimirEntrada: true });
  assert.deepEqual(E.canales, { fiestas: true });
  assert.equal(E.fondo, 0);
  assert.equal(V.numTicket, 2390, 'a stored 0 leaves the counter');
});

test('unreadable snapshots are ignored', async () => {
  for (const texto of ['{no es json', 'null', '42', '[]', JSON.stringify({ dia: null })]) {
    await A.iniciarEjemplo();
    const base = instantanea();
    almacen.setItem(CLAVE, texto);
    assert.equal(cargar(), false, texto);
    assert.deepEqual(instantanea(), base);
  }
});

test('storage that throws never stops the program; with nowhere to keep a sale, none is taken', async () => {
  for (const romper of [() => ponerAlmacen(Roto), almacenQueNoSeDeja, () => ponerAlmacen(undefined)]) {
    romper();
    await A.iniciarEjemplo();
    assert.equal(entradas > 0, true);
    assert.equal(A.estadoAlmacen, 'fallo');
    const antes = E.ventas.length;
    assert.throws(() => V.nuevaVenta({ total: 150, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra' }),
      (e) => e.rehusado === true && /^No se puede guardar en este equipo/.test(e.message));
    assert.equal(E.ventas.length, antes);
    assert.equal(await A.guardarYa(), false);
    ponerModo('nube');
    await A.guardarYa();
    assert.doesNotThrow(() => cargar());
    ponerModo('ejemplo');
    entradas = 0;
  }
});

test('saving: nothing without a mode; in cloud mode only the sync and the open ticket', () => {
  A.guardarYa();
  assert.equal(almacen.escrituras, 0);
  let subidas = 0;
  A.ganchos.subir = () => { subidas++; };
  ponerModo('nube');
  E.ticket = [{ nombre: 'Café', base: 'Café', precio: 140, iva: 10, cantidad: 2 }];
  A.guardarYa();
  assert.equal(subidas, 1);
  assert.deepEqual([...almacen.m.keys()], [TICKET]);
  assert.deepEqual(JSON.parse(almacen.getItem(TICKET)), E.ticket);
});

test('ponerConjunto loads a data set and leaves settings, shift and screen state alone', async () => {
  await A.iniciarEjemplo();
  E.web.senal = 1234;
  E.pedidos = [{ id: 'pd1' }];
  E.importaciones = [{ id: 'imp1' }];
  E.turno = 'e1';
  Vista.filtro = 'dentro';
  E.ticket = [{ nombre: 'Agua' }];
  const familias = D.familias;
  A.ponerConjunto({ dentro: [], fiestas: [], familias: [], tarifas: { finde: clon(EJEMPLO.tarifas.finde) },
    parque: { nombre: 'Parque nuevo', ciudad: '' } });
  assert.deepEqual(D.parque, { nombre: 'Parque nuevo', ciudad: '' });
  assert.equal(D.familias, familias);
  assert.deepEqual(D.familias, []);
  assert.deepEqual(E.ticket, []);
  assert.deepEqual(D.productos, EJEMPLO.productos, 'the demo products when the set has none');
  assert.deepEqual(D.salas, EJEMPLO.catalogo.salas);
  assert.deepEqual([E.web.senal, E.pedidos, E.importaciones, E.turno, Vista.filtro],
    [1234, [{ id: 'pd1' }], [{ id: 'imp1' }], 'e1', 'dentro']);
  E.turno = null;
  Vista.filtro = 'todos';
});

test('a data set without families leaves none behind', async () => {
  await A.iniciarEjemplo();
  assert.ok(D.familias.length > 0);
  const familias = D.familias;
  A.ponerConjunto({ dentro: [], fiestas: [], tarifas: clon(EJEMPLO.tarifas), parque: { nombre: 'Parque nuevo' } });
  assert.equal(D.familias, familias, 'the same list');
  assert.deepEqual(D.familias, []);
  // Nor any other list of the park.
  for (const n of ['dentro', 'fiestas', 'ventas', 'campamentos', 'cuentas', 'comandas', 'cierres', 'equipo', 'ticket']) {
    assert.deepEqual(E[n], [], n);
  }
});

test('the demo reset drops the day and then writes nothing before the reload', async () => {
  await A.iniciarEjemplo();
  bloquearCobro(null);
  almacen.setItem(CLAVE, JSON.stringify(copiaLocal()));
  let recargas = 0;
  Object.defineProperty(globalThis, 'location', { value: { reload() { recargas++; } }, configurable: true });
  assert.equal(A.borrarDia(), true);
  assert.equal(recargas, 1);
  assert.equal(almacen.getItem(CLAVE), null);
  assert.equal(await A.guardarYa(), true);
  assert.equal(almacen.getItem(CLAVE), null);
  assert.equal(almacen.getItem(MODO), 'ejemplo');
});
