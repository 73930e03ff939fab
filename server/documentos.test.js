import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from './ayuda-pruebas.js';
import { fusionarFiesta } from './documentos.js';

const set = (col, id, d, t = 0) => ({ op: 'set', col, id, d: JSON.stringify(d), t });

describe('documentos del parque por HTTP', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta('Ana');
  });
  after(() => s.cerrar());

  it('un lote de 500 se guarda entero; uno de 501 o con una operación mala no guarda nada', async () => {
    const quinientas = Array.from({ length: 500 }, (_, i) => set('familias', `f${i}`, { id: `f${i}` }, i));
    const r = await s.escribir(ana.uid, ana.token, quinientas);
    assert.equal(r.status, 200);
    assert.equal(r.json.seq, 500);
    const antes = await s.almacen.ultimoSeq(ana.uid);
    const malos = [
      [...quinientas, set('familias', 'f500', {})],
      [...quinientas.slice(0, 499), { op: 'set', col: 'familias', id: 'sin-d' }],
      [...quinientas.slice(0, 499), set('familias', 'a/b', {})],
      [...quinientas.slice(0, 499), set('familias', 'a\u0000b', {})],
      [...quinientas.slice(0, 499), { op: 'set', col: 'familias', id: 'nul', d: '{"n":"a\u0000"}' }],
      [...quinientas.slice(0, 499), { op: 'mover', col: 'familias', id: 'x' }],
      [],
    ];
    for (const ops of malos) {
      const m = await s.escribir(ana.uid, ana.token, ops);
      assert.deepEqual([m.status, m.json.error.message], [400, 'peticion']);
    }
    const ajena = await s.escribir(ana.uid, ana.token, [...quinientas.slice(0, 499), set('servidor', 'cobros', { listo: true })]);
    assert.deepEqual([ajena.status, ajena.json.error.message], [403, 'sin_permiso']);
    assert.equal(await s.almacen.ultimoSeq(ana.uid), antes);
  });

  it('consulta una vez por el número de orden t, con los límites incluidos', async () => {
    await s.escribir(ana.uid, ana.token, [set('ventas', 'v1', { id: 'v1' }, 1000), set('ventas', 'v2', { id: 'v2' }, 2000), set('ventas', 'v3', { id: 'v3' }, 3000)]);
    const r = await s.pedir('GET', `/parques/${ana.uid}/docs/ventas?desde=1000&hasta=2000`, { token: ana.token });
    assert.deepEqual(r.json.docs.map((d) => [d.id, d.d, d.t]), [['v1', '{"id":"v1"}', 1000], ['v2', '{"id":"v2"}', 2000]]);
    assert.ok(r.json.docs.every((d) => Number.isInteger(d.actualizado)));
    const mala = await s.pedir('GET', `/parques/${ana.uid}/docs/ventas?desde=ayer`, { token: ana.token });
    assert.equal(mala.status, 400);
  });

  it('una fiesta escrita entera por la página conserva el pago online que añadió el servidor mientras tanto', async () => {
    const fiesta = { id: 'c1', cumple: 'Leo', pagado: 5000, pagos: [{ en: 1, metodo: 'efectivo', importe: 5000 }], estadoWeb: 'esperando-pago' };
    await s.escribir(ana.uid, ana.token, [set('fiestas', 'c1', fiesta, 77)]);
    // The backend adds an online payment…
    const online = { en: 2, metodo: 'online', importe: 3000 };
    await s.almacen.escribir(ana.uid, [{ col: 'fiestas', id: 'c1', d: JSON.stringify({ ...fiesta, pagado: 8000, pagos: [...fiesta.pagos, online], estadoWeb: 'pagada' }), t: 77 }]);
    // …and a device that had not seen it saves the party with another change.
    await s.escribir(ana.uid, ana.token, [set('fiestas', 'c1', { ...fiesta, tarta: 'Chocolate' }, 77)]);
    const f = JSON.parse((await s.almacen.documento(ana.uid, 'fiestas', 'c1')).d);
    assert.equal(f.tarta, 'Chocolate');
    assert.deepEqual(f.pagos, [...fiesta.pagos, online]);
    assert.equal(f.pagado, 8000);
    assert.equal(f.estadoWeb, 'pagada');
  });
});

describe('cambios de registros por HTTP', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta('Ana');
  });
  after(() => s.cerrar());

  const leer = async (col, id) => JSON.parse((await s.almacen.documento(ana.uid, col, id)).d);

  // Many requests at once, each its own connection: the sums all count once.
  it('cambios a la vez desde muchas peticiones sobre un saldo suman exactamente, con cada lote repetido', async () => {
    const casos = [
      // [field, start, change, requests]
      ['bonoEntradas', 5, -1, 8],
      ['puntos', 0, 7, 25],
      ['bonoMin', 120, -30, 6],
    ];
    for (const [campo, inicio, paso, veces] of casos) {
      const id = `h-${campo}`;
      const base = { id, tel: '600', [campo]: inicio };
      await s.escribir(ana.uid, ana.token, [set('familias', id, base)]);
      const op = (i) => ({ ...set('familias', id, { ...base, [campo]: inicio + paso }), cambios: { [campo]: { s: paso } }, marca: `${campo}-${i}` });
      const rs = await Promise.all(Array.from({ length: veces * 2 }, (_, i) => s.escribir(ana.uid, ana.token, [op(i % veces)])));
      assert.ok(rs.every((r) => r.status === 200));
      assert.equal((await leer('familias', id))[campo], inicio + paso * veces, campo);
    }
  });

  it('un registro que ya no está se escribe entero; una salida cerrada ya en otra caja se dice una vez', async () => {
    const r = await s.escribir(ana.uid, ana.token, [{ ...set('familias', 'nueva', { id: 'nueva', puntos: 3 }), cambios: { puntos: { s: 3 } }, marca: 'n1' }]);
    assert.equal(r.status, 200);
    assert.deepEqual(await leer('familias', 'nueva'), { id: 'nueva', puntos: 3 });
    await s.escribir(ana.uid, ana.token, [set('dentro', '12', { pulsera: 12, nino: 'Leo' })]);
    const cerrar = (marca) => s.escribir(ana.uid, ana.token, [{ op: 'delete', col: 'dentro', id: '12', marca, d: '{"pulsera":12,"nino":"Leo"}' }]);
    assert.equal((await cerrar('a')).json.cerrados, undefined, 'the first closing');
    assert.equal((await cerrar('a')).json.cerrados, undefined, 'the same closing sent again');
    assert.deepEqual((await cerrar('b')).json.cerrados, [{ col: 'dentro', id: '12' }], 'closed by another till');
    const sinMarca = await s.escribir(ana.uid, ana.token, [{ op: 'delete', col: 'familias', id: 'nada' }]);
    assert.equal(sinMarca.json.cerrados, undefined);
  });
});

describe('fusionarFiesta', () => {
  const txt = (x) => JSON.stringify(x);
  const online = (en, importe) => ({ en, metodo: 'online', importe });
  const casos = [
    ['sin pagos online guardados: el texto entrante tal cual',
      { pagos: [{ en: 1, metodo: 'efectivo', importe: 10 }], pagado: 10 }, { pagos: [], pagado: 0 }, null],
    ['el entrante ya trae el pago online: tal cual',
      { pagos: [online(5, 300)], pagado: 300 }, { pagos: [online(5, 300)], pagado: 300, notas: 'x' }, null],
    ['falta el pago online: se añade en su sitio por la hora y pagado es la suma',
      { pagos: [online(5, 300)], pagado: 300 }, { pagos: [{ en: 1, metodo: 'bizum', importe: 100 }, { en: 9, metodo: 'efectivo', importe: 50 }], pagado: 150 },
      { pagos: [{ en: 1, metodo: 'bizum', importe: 100 }, online(5, 300), { en: 9, metodo: 'efectivo', importe: 50 }], pagado: 450 }],
    ['registro antiguo con solo pagado: el pago implícito se vuelve real',
      { pagos: [online(5, 300)], pagado: 300 }, { pagado: 2000 },
      { pagado: 2300, pagos: [{ en: null, metodo: '', importe: 2000, nota: 'Pagado antes' }, online(5, 300)] }],
    ['un segundo pago online del mismo importe a otra hora también se conserva',
      { pagos: [online(5, 300), online(6, 300)], pagado: 600 }, { pagos: [online(5, 300)], pagado: 300 },
      { pagos: [online(5, 300), online(6, 300)], pagado: 600 }],
    ['el estado web y el número de reserva los pone el servidor',
      { estadoWeb: 'pagada', numero: 'W-1', creada: 4 }, { estadoWeb: 'esperando-pago', numero: 'W-1', creada: 4, nueva: false },
      { estadoWeb: 'pagada', numero: 'W-1', creada: 4, nueva: false }],
  ];
  for (const [nombre, guardada, entrante, esperada] of casos) {
    it(nombre, () => {
      const r = fusionarFiesta(txt(guardada), txt(entrante));
      if (esperada === null) assert.equal(r, txt(entrante));
      else assert.deepEqual(JSON.parse(r), esperada);
    });
  }
  it('un texto que no es JSON se guarda como llega', () => {
    assert.equal(fusionarFiesta('{"pagos":[]}', 'no es json'), 'no es json');
    assert.equal(fusionarFiesta('roto', '{"a":1}'), '{"a":1}');
  });
});
