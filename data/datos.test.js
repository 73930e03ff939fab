import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crearParque, copiaEjemplo, generarVentas, conEjemplo, EJEMPLO, parque, productos } from './datos.js';

const HORA = 3600000;
const local = (y, m, d, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const diaDe = (ms) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const esMedianoche = (ms) => { const d = new Date(ms); return d.getHours() === 0 && d.getMinutes() === 0 && d.getSeconds() === 0; };
const TODO = [-Infinity, Infinity];

// Clocks whose month crosses a change of summer time (Madrid: 29 Mar and 25 Oct 2026).
const RELOJES = {
  primavera: local(2026, 4, 10, 11, 30),
  otono: local(2026, 11, 5, 18, 0),
  sinCambio: local(2026, 7, 1, 9, 15),
};

test('the generated month is the same on every call for the same clock', () => {
  for (const ahora of Object.values(RELOJES)) {
    const lista = crearParque(ahora).productos;
    assert.deepEqual(generarVentas(...TODO, ahora, lista), generarVentas(...TODO, ahora, lista));
  }
});

test('the first day follows the seeded draws: 9 or 20 sales, first one about 20:36 by card, an entry', () => {
  for (const ahora of Object.values(RELOJES)) {
    const v = generarVentas(...TODO, ahora, crearParque(ahora).productos);
    const hoy = new Date(ahora);
    const primerDia = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - 30);
    const finde = [0, 6].includes(primerDia.getDay());
    const delDia = v.filter((x) => diaDe(x.hora) === diaDe(primerDia.getTime()) && x.modulo !== 'Fiestas');
    assert.equal(delDia.length, finde ? 20 : 9);
    // Park–Miller from 7: the second draw is 1977326743 / 2147483647.
    assert.equal(v[0].hora, primerDia.getTime() + (16 + 5 * (1977326743 / 2147483647)) * HORA);
    assert.equal(new Date(v[0].hora).getHours(), 20);
    assert.equal(new Date(v[0].hora).getMinutes(), 36);
    assert.equal(v[0].metodo, 'tarjeta');
    assert.equal(v[0].modulo, 'Entradas');
  }
});

test('each of the 30 days is a whole local calendar day, also right after a summer-time change', () => {
  for (const [nombre, ahora] of Object.entries(RELOJES)) {
    const v = generarVentas(...TODO, ahora, crearParque(ahora).productos);
    const hoy = new Date(ahora);
    const esperados = [];
    for (let d = 30; d >= 1; d--) esperados.push(diaDe(new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - d).getTime()));
    assert.deepEqual([...new Set(v.map((x) => diaDe(x.hora)))], esperados, nombre);
    for (const x of v) {
      // 16 to 21 hours after the day's true local midnight (a 24-hour step
      // from today would put every day past a change of time an hour off).
      const d = new Date(x.hora);
      const h = (x.hora - new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime()) / HORA;
      assert.ok(h >= 16 && h <= 21, `${nombre} ${d}`);
    }
    const fiestas = v.filter((x) => x.modulo === 'Fiestas');
    const findes = esperados.filter((d) => [0, 6].includes(new Date(d + 'T12:00').getDay()));
    assert.deepEqual(fiestas.map((x) => diaDe(x.hora)), findes, nombre);
    for (const f of fiestas) {
      assert.ok(esMedianoche(f.hora - 19 * HORA), nombre);
      assert.deepEqual(f, { hora: f.hora, total: 22000, metodo: 'tarjeta', modulo: 'Fiestas', quien: 'Fiesta' });
    }
  }
});

test('sale records: entries and café sales carry one VAT entry that adds up, parties none', () => {
  const ahora = RELOJES.sinCambio;
  const lista = crearParque(ahora).productos;
  const v = generarVentas(...TODO, ahora, lista);
  const cafe = lista.filter((p) => p.cat !== 'Tienda');
  assert.equal(cafe.length, 13);
  for (const x of v) {
    assert.equal('id' in x || 'cajero' in x, false);
    assert.ok(['tarjeta', 'efectivo', 'bizum'].includes(x.metodo));
    if (x.modulo === 'Fiestas') { assert.equal('iva' in x || 'lineas' in x, false); continue; }
    assert.deepEqual(Object.keys(x), ['hora', 'total', 'metodo', 'modulo', 'quien', 'iva', 'lineas']);
    assert.equal(x.iva.length, 1);
    assert.equal(x.iva[0].base + x.iva[0].cuota, x.total);
    assert.equal(x.lineas.length, 1);
    assert.equal(x.lineas[0].t, x.total);
    if (x.modulo === 'Entradas') {
      const finde = [0, 6].includes(new Date(x.hora).getDay());
      assert.deepEqual(x.iva, [finde ? { iva: 21, base: 868, cuota: 182 } : { iva: 21, base: 744, cuota: 156 }]);
      assert.deepEqual(x.lineas, [{ n: 'Estancia', c: 1, t: finde ? 1050 : 900, iva: 21 }]);
    } else {
      assert.equal(x.quien, 'Barra');
      const p = cafe.find((q) => q.nombre === x.lineas[0].n);
      assert.ok(p, x.lineas[0].n);
      assert.ok([1, 2].includes(x.lineas[0].c));
      assert.deepEqual(x.lineas[0], { n: p.nombre, c: x.lineas[0].c, t: p.precio * x.lineas[0].c, iva: 10, cat: p.cat });
    }
  }
  const metodos = new Set(v.map((x) => x.metodo));
  assert.deepEqual([...metodos].sort(), ['bizum', 'efectivo', 'tarjeta']);
});

test('only sales inside the range come back; none before 30 days ago or today', () => {
  const ahora = RELOJES.primavera;
  const lista = crearParque(ahora).productos;
  const todo = generarVentas(...TODO, ahora, lista);
  const hoy = local(2026, 4, 10);
  assert.deepEqual(generarVentas(hoy, ahora, ahora, lista), []);
  assert.deepEqual(generarVentas(0, local(2026, 3, 11) - 1, ahora, lista), []);
  const desde = local(2026, 4, 4);
  const hasta = local(2026, 4, 5) + 19 * HORA;
  const parte = generarVentas(desde, hasta, ahora, lista);
  assert.deepEqual(parte, todo.filter((x) => x.hora >= desde && x.hora <= hasta));
  assert.ok(parte.some((x) => x.hora === hasta), 'the upper bound is inclusive');
});

test('a product added to the list changes the history', () => {
  const ahora = RELOJES.sinCambio;
  const lista = crearParque(ahora).productos;
  const antes = generarVentas(...TODO, ahora, lista);
  lista.push({ id: 'pr99', cat: 'Bebidas', nombre: 'Horchata', precio: 280, iva: 10, stock: null, minimo: 0, cocina: false });
  assert.notDeepEqual(generarVentas(...TODO, ahora, lista), antes);
});

test('without café products the month has no café sales and everything else unchanged', () => {
  const ahora = RELOJES.otono;
  const normal = generarVentas(...TODO, ahora, crearParque(ahora).productos);
  const tienda = crearParque(ahora).productos.filter((p) => p.cat === 'Tienda');
  for (const lista of [[], tienda]) {
    const v = generarVentas(...TODO, ahora, lista);
    assert.equal(v.filter((x) => x.modulo === 'Cafetería').length, 0);
    assert.deepEqual(v, normal.filter((x) => x.modulo !== 'Cafetería'));
  }
});

test('a café product with no VAT rate is sold at 10 %', () => {
  const ahora = RELOJES.sinCambio;
  const v = generarVentas(...TODO, ahora, [{ cat: 'Bebidas', nombre: 'Agua', precio: 150, iva: 0 }]);
  const cafe = v.filter((x) => x.modulo === 'Cafetería');
  assert.ok(cafe.length > 0);
  for (const x of cafe) {
    assert.equal(x.lineas[0].iva, 10);
    assert.equal(x.iva[0].iva, 10);
  }
});

test('the demo park: times relative to the load, days as local calendar days', () => {
  // One week later crosses the change to summer time.
  const ahora = local(2026, 3, 25, 23, 30);
  const p = crearParque(ahora);
  assert.deepEqual(p.parque, { nombre: 'Rora Vadora', ciudad: 'Valencia', aforo: 60 });
  assert.deepEqual(p.dentro.map((x) => [x.pulsera, x.familia, (ahora - x.entrada) / 60000]), [
    [14, 'f1', 112], [15, 'f1', 112], [21, 'f3', 58], [22, 'f3', 58], [27, 'f4', 31],
    [30, 'f5', 126], [33, 'f7', 9], [36, 'f8', 74], [37, 'f8', 74], [41, 'f2', 2],
  ]);
  for (const x of p.dentro) {
    const f = p.familias.find((y) => y.id === x.familia);
    assert.ok(f.ninos.some((n) => n.n === x.nino));
  }
  assert.deepEqual(p.fiestas.map((f) => [f.id, f.dia]), [
    ['c1', '2026-03-25'], ['c2', '2026-03-25'], ['c3', '2026-03-25'], ['c4', '2026-04-01'], ['c5', '2026-04-07'],
  ]);
  assert.deepEqual(p.fiestas[0].pagos, [{ en: ahora - 2 * 86400000, metodo: 'online', importe: 5000, quien: 'Reserva web', nota: 'Señal' }]);
  assert.equal(p.fiestas.some((f) => 'extras' in f), false);
  assert.deepEqual([p.campamentos[0].inicio, p.campamentos[0].fin], ['2026-03-23', '2026-04-05']);
  assert.deepEqual([p.campamentos[1].inicio, p.campamentos[1].fin], ['2026-12-22', '2027-01-02']);
  for (const k of p.campamentos) {
    for (const i of k.inscritos) assert.equal(i.pagado, i.pagos.reduce((s, x) => s + x.importe, 0));
  }
  assert.equal(p.productos.length, 16);
  assert.deepEqual(p.productos.map((x) => x.id), Array.from({ length: 16 }, (_, i) => 'pr' + (i + 1)));
  assert.deepEqual(p.productos.filter((x) => x.cocina).map((x) => x.cat), Array(6).fill('Comida'));
  const bajos = p.productos.filter((x) => x.stock !== null && x.stock < x.minimo).map((x) => x.nombre);
  assert.deepEqual(bajos, ['Refresco', 'Globo de helio']);
  assert.equal(p.productos.filter((x) => x.stock !== null).length, 6);
});

test('the demo copy adds extras, the holder and the demo mark, and stays apart from the live records', () => {
  assert.equal(EJEMPLO.parque.ejemplo, true);
  assert.equal(typeof EJEMPLO.parque.persona, 'string');
  assert.ok(EJEMPLO.parque.persona.length > 0);
  assert.deepEqual(EJEMPLO.ventas, []);
  assert.ok(EJEMPLO.fiestas.every((f) => f.extras === 0));
  assert.deepEqual(Object.keys(EJEMPLO.catalogo), ['salas', 'paquetes', 'mesas', 'premios', 'proveedores']);
  assert.equal(EJEMPLO.catalogo.mesas, 8);
  assert.equal('ejemplo' in parque, false, 'the live park is not marked until a mode applies the copy');
  const nombre = productos[0].nombre;
  productos[0].nombre = 'Cambiado';
  assert.equal(EJEMPLO.productos[0].nombre, nombre);
  productos[0].nombre = nombre;
  const c = copiaEjemplo(crearParque(0));
  assert.notEqual(c.catalogo.salas, EJEMPLO.catalogo.salas);
});

test('conEjemplo: demo mode only, never a cloud park seeded with the demo data', () => {
  const casos = [
    [null, undefined, false],
    ['nube', undefined, false],
    ['nube', true, false],
    ['ejemplo', undefined, true],
    ['ejemplo', true, true],
    [undefined, true, false],
  ];
  for (const [modo, marca, esperado] of casos) {
    if (marca === undefined) delete parque.ejemplo; else parque.ejemplo = marca;
    assert.equal(conEjemplo(modo), esperado, `${modo} ${marca}`);
  }
  delete parque.ejemplo;
});

test('historialVentas reads the live product list, which the state replaces in place', async () => {
  const { historialVentas } = await import('./datos.js');
  const ahora = RELOJES.sinCambio;
  const antes = historialVentas(-Infinity, Infinity, ahora);
  assert.deepEqual(antes, generarVentas(...TODO, ahora, productos));
  const guardados = productos.splice(0, productos.length);
  try {
    productos.push(...guardados.filter((p) => p.cat === 'Tienda'));
    const sinCafe = historialVentas(-Infinity, Infinity, ahora);
    assert.deepEqual(sinCafe, antes.filter((x) => x.modulo !== 'Cafetería'));
  } finally {
    productos.splice(0, productos.length, ...guardados);
  }
});
