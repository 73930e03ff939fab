import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar, leerFeed } from '../ayuda-pruebas.js';
import { pagosLocal } from '../pagos/local.js';
import { CADUCA_PAGO, instanteEnZona } from './reservas-web.js';
import { SENAL_MINIMA } from '../../reservar/reservas.js';

const MIN = 60_000;
// 19 Nov 2026, 10:00 in Madrid.
const INICIO = Date.UTC(2026, 10, 19, 9, 0);
const clave = (r) => r.json?.error?.message ?? (r.status === 200 ? 'ok' : r.status);

const CATALOGO = {
  id: 'catalogo',
  salas: [{ id: 's1', nombre: 'Luna', capacidad: 20 }],
  paquetes: [{ id: 'p1', nombre: 'Despegue', precio: 1200 }, { id: 'p2', nombre: 'Mini', fijo: 3000 }],
};
const AJUSTES = { id: 'ajustes', canales: { fiestas: true }, webColor: '#7a5cff', web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 30 } };
const SOLICITUD = {
  cumpleaneros: [{ nombre: 'Lucía', edad: '7' }], dia: '2026-11-21', inicio: '17:00', ninos: 12, paquete: 'p1',
  tutor: 'Marta Ruiz', tel: '600 123 456', email: '', alergias: '', notas: '',
};

let reloj = INICIO;
const ahora = () => reloj;
let n = 0;
const nuevaClave = () => `k${String(++n).padStart(10, '0')}`;

// A park with its public data and, when asked, online payments ready.
async function parque(s, { ajustes = AJUSTES, cobros = true } = {}) {
  const a = await s.cuenta('Saltos');
  const docs = [{ id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla' }, ajustes, CATALOGO];
  await s.escribir(a.uid, a.token, docs.map((d) => ({ op: 'set', col: 'config', id: d.id, d: JSON.stringify(d), t: 0 })));
  if (cobros) {
    const alta = new URL((await s.llamar('conectarStripe', {}, a.token)).json.result.url);
    await s.pedir('POST', alta.pathname);
  }
  return a;
}

// The local payment adapter, recording every charge it is asked for; the
// next `fallos` checkouts fail as a provider that cannot be reached would.
const cobrosPedidos = [];
let fallos = 0;
const pagosApuntados = ({ almacen, ajustes, ahora: horaServidor }) => {
  const local = pagosLocal({ almacen, base: ajustes.base, secreto: ajustes.firmaLocal, ahora: horaServidor });
  return {
    ...local,
    async crearCobro(datos) {
      cobrosPedidos.push({ importe: datos.importe, abierto: datos.caduca - horaServidor() });
      if (fallos > 0) { fallos -= 1; throw new Error('el proveedor no contesta'); }
      return local.crearCobro(datos);
    },
  };
};

const reservar = (s, p, cambio = {}) => s.llamar('webReservar', { p, clave: nuevaClave(), ...SOLICITUD, ...cambio });
const fiestas = async (s, p) => (await s.almacen.consultar(p, 'fiestas')).map((d) => JSON.parse(d.d));

describe('reservas web en el servidor', () => {
  let s;
  before(async () => { s = await arrancar({ ahora, pagos: pagosApuntados }); });
  after(() => s.cerrar());
  beforeEach(() => { reloj = INICIO; fallos = 0; cobrosPedidos.length = 0; });

  it('webDatos: los datos públicos del parque, sus huecos, y los parques que no existen o están cerrados', async () => {
    const a = await parque(s);
    const d = (await s.llamar('webDatos', { p: a.uid, ninos: 12 })).json.result;
    assert.deepEqual([d.nombre, d.ciudad, d.color, d.abierto, d.pagoOnline, d.desde, d.hasta], ['Saltos', 'Sevilla', '#7a5cff', true, true, '2026-11-21', '2026-12-19']);
    assert.deepEqual(d.libres['2026-11-21'], ['11:00', '17:00']);
    assert.equal(Object.keys(d.libres).length, 29);
    assert.deepEqual(d.paquetes, CATALOGO.paquetes);
    assert.deepEqual((await s.llamar('webDatos', { p: a.uid, ninos: 25 })).json.result.libres['2026-11-21'], [], 'no caben en la sala');

    assert.deepEqual(clave(await s.llamar('webDatos', { p: 'no-hay-tal', ninos: 1 })), 'no_existe');
    assert.deepEqual(clave(await s.llamar('webDatos', { ninos: 1 })), 'peticion');

    const cerrado = await parque(s, { ajustes: { ...AJUSTES, canales: { fiestas: false }, webColor: 'red;background:url(x)' } });
    assert.deepEqual((await s.llamar('webDatos', { p: cerrado.uid })).json.result, { nombre: 'Saltos', ciudad: 'Sevilla', color: '#ff5b3d', abierto: false });
    const r = await reservar(s, cerrado.uid);
    assert.deepEqual([r.status, clave(r)], [400, 'cerrado']);
  });

  it('la fecha del parque decide qué es hoy, no la del servidor', async () => {
    const a = await parque(s, { ajustes: { ...AJUSTES, web: { ...AJUSTES.web, antelacion: 0 } } });
    reloj = Date.UTC(2026, 10, 19, 23, 30); // 20 Nov, 00:30 in Madrid
    const d = (await s.llamar('webDatos', { p: a.uid })).json.result;
    assert.equal(d.desde, '2026-11-20');
    assert.equal(clave(await reservar(s, a.uid, { dia: '2026-11-19' })), 'dia_fuera');
    reloj = Date.UTC(2026, 10, 20, 11, 0); // 12:00 in Madrid: this morning's slot has begun
    assert.deepEqual((await s.llamar('webDatos', { p: a.uid })).json.result.libres['2026-11-20'], ['17:00']);
    assert.equal(clave(await reservar(s, a.uid, { dia: '2026-11-20', inicio: '11:00' })), 'hora');
  });

  it('una reserva con señal: fiesta web con su número, sala y hora guardada, y un pago que caduca antes', async () => {
    const a = await parque(s);
    const r = await reservar(s, a.uid, { cumpleaneros: [{ nombre: ' Lucía ', edad: '7' }, { nombre: 'Leo', edad: 5 }] });
    assert.equal(r.status, 200);
    const { numero, id, dia, inicio, cumple, pagada, pago, senal } = r.json.result;
    assert.match(id, /^w[0-9a-z]{19}$/);
    assert.equal(numero, `W-261121-${id.slice(1, 5).toUpperCase()}`);
    assert.deepEqual([dia, inicio, cumple, pagada, senal], ['2026-11-21', '17:00', 'Lucía y Leo', false, 5000]);
    assert.match(pago, /^http:\/\/ob\.prueba\/pago-local\/cs_local_/);
    const [f] = await fiestas(s, a.uid);
    assert.deepEqual([f.id, f.sala, f.origen, f.estadoWeb, f.creada, f.nueva], [id, 's1', 'web', 'esperando-pago', INICIO, true]);
    const doc = await s.almacen.documento(a.uid, 'fiestas', id);
    assert.equal(doc.t, instanteEnZona('2026-11-21', '17:00', 'Europe/Madrid'));
    assert.equal(doc.t, Date.UTC(2026, 10, 21, 16, 0));

    reloj = INICIO + CADUCA_PAGO + 1;
    assert.equal((await s.pedir('POST', `${new URL(pago).pathname}/pagar`)).status, 410, 'el pago cierra antes que la hora guardada');
  });

  it('sin cobros online la reserva queda hecha sin pago ni estado de señal', async () => {
    const a = await parque(s, { cobros: false });
    const r = (await reservar(s, a.uid)).json.result;
    assert.equal(r.pago, undefined);
    assert.equal((await fiestas(s, a.uid))[0].estadoWeb, undefined);
  });

  it('una señal bajo el mínimo del proveedor de pagos no se pide por internet: la reserva entra sin pago', async () => {
    const casos = [
      // [deposit set, package, online payment asked]
      [30, 'p1', false],
      [5000, 'p1', true],
      [50, 'p1', true],
    ];
    for (const [senal, paquete, online] of casos) {
      const a = await parque(s, { ajustes: { ...AJUSTES, web: { ...AJUSTES.web, senal } } });
      assert.equal((await s.llamar('webDatos', { p: a.uid })).json.result.pagoOnline, true);
      const r = (await reservar(s, a.uid, { paquete })).json.result;
      assert.equal(typeof r.pago === 'string', online, String(senal));
      assert.equal(r.senal, online ? senal : undefined, String(senal));
      const [f] = await fiestas(s, a.uid);
      assert.equal(f.estadoWeb, online ? 'esperando-pago' : undefined, String(senal));
    }
  });

  it('20 familias a la vez por la misma hora y la única sala: una reserva, 19 «ocupado»', async () => {
    const a = await parque(s);
    const rs = await Promise.all(Array.from({ length: 20 }, () => reservar(s, a.uid)));
    const claves = rs.map(clave).sort();
    assert.deepEqual(claves, [...Array(19).fill('ocupado'), 'ok']);
    assert.ok(rs.filter((r) => r.status !== 200).every((r) => r.status === 409));
    const guardadas = await fiestas(s, a.uid);
    assert.equal(guardadas.length, 1);
    assert.equal(guardadas[0].id, rs.find((r) => r.status === 200).json.result.id);
    assert.deepEqual((await s.llamar('webDatos', { p: a.uid })).json.result.libres['2026-11-21'], ['11:00']);
  });

  it('la misma clave repetida responde con la primera reserva, aunque la segunda pida otro día', async () => {
    const a = await parque(s);
    const k = nuevaClave();
    const pedir = (cambio) => s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD, ...cambio });
    const [r1, r2] = await Promise.all([pedir({}), pedir({ dia: '2026-11-25', inicio: '11:00' })]);
    const r3 = await pedir({ dia: '2026-11-28' });
    assert.deepEqual(r2.json.result, r1.json.result, 'a la vez');
    assert.deepEqual(r3.json.result, r1.json.result, 'después');
    assert.deepEqual([r3.json.result.dia, r3.json.result.inicio], ['2026-11-21', '17:00']);
    assert.equal((await fiestas(s, a.uid)).length, 1);
  });

  it('una reserva sin pagar suelta su sala a los 45 minutos; la misma clave después no quita la sala a otro', async () => {
    const a = await parque(s);
    const k = nuevaClave();
    const primera = (await s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD })).json.result;

    reloj = INICIO + 45 * MIN;
    assert.equal(clave(await reservar(s, a.uid)), 'ocupado', 'a los 45 minutos aún la guarda');
    assert.deepEqual((await s.llamar('webDatos', { p: a.uid })).json.result.libres['2026-11-21'], ['11:00']);

    reloj = INICIO + 46 * MIN;
    assert.deepEqual((await s.llamar('webDatos', { p: a.uid })).json.result.libres['2026-11-21'], ['11:00', '17:00']);
    const otra = await reservar(s, a.uid, { tutor: 'Otra familia' });
    assert.equal(otra.status, 200);
    const lista = await fiestas(s, a.uid);
    assert.equal(lista.length, 2, 'la caducada sigue en la lista del parque');
    assert.equal(lista.find((f) => f.id === primera.id).estadoWeb, 'esperando-pago');

    const tarde = await s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD });
    assert.equal(clave(tarde), 'ocupado');
  });

  it('con el pago cerrado y la sala libre, la misma clave vuelve a guardar la hora con un pago nuevo', async () => {
    const a = await parque(s);
    const k = nuevaClave();
    const pedir = () => s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD });
    const r1 = (await pedir()).json.result;
    reloj = INICIO + CADUCA_PAGO + MIN;
    const r2 = (await pedir()).json.result;
    assert.equal(r2.id, r1.id);
    assert.notEqual(r2.pago, r1.pago);
    const [f] = await fiestas(s, a.uid);
    assert.equal(f.creada, reloj);
    assert.equal((await s.pedir('GET', new URL(r2.pago).pathname)).status, 200);
  });

  it('la misma clave otra vez cobra la señal guardada con la reserva, nunca 0, aunque el parque haya bajado la suya', async () => {
    const casos = [
      // [case, first checkout fails, key stored before deposits were kept with it, minutes later, deposit now, deposit answered]
      ['el primer pago falló; señal ahora 0', true, false, 1, 0, 5000],
      ['el primer pago falló; señal ahora bajo el mínimo', true, false, 1, 30, 5000],
      ['el primer pago falló hace rato; señal ahora 0', true, false, 12, 0, 5000],
      ['el pago cerró; señal ahora 0', false, false, 41, 0, 5000],
      ['clave antigua sin señal guardada, primer pago fallido; señal ahora 0', true, true, 1, 0, undefined],
      ['clave antigua sin señal guardada, primer pago fallido; señal ahora 20 €', true, true, 1, 2000, 2000],
    ];
    for (const [caso, falla, antigua, minutos, senalAhora, esperada] of casos) {
      reloj = INICIO;
      cobrosPedidos.length = 0;
      fallos = falla ? 1 : 0;
      const a = await parque(s);
      const k = nuevaClave();
      const pedir = () => s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD });
      const r1 = await pedir();
      assert.equal(r1.status, falla ? 500 : 200, caso);
      const [f] = await fiestas(s, a.uid);
      if (antigua) await s.almacen.escribir(a.uid, [{ col: 'privado', id: `reserva-${k}`, d: JSON.stringify({ id: f.id }), t: 0 }]);
      const ajustes = { ...AJUSTES, web: { ...AJUSTES.web, senal: senalAhora } };
      await s.escribir(a.uid, a.token, [{ op: 'set', col: 'config', id: 'ajustes', d: JSON.stringify(ajustes), t: 0 }]);

      reloj = INICIO + minutos * MIN;
      const r2 = await pedir();
      assert.equal(r2.status, 200, caso);
      assert.deepEqual([r2.json.result.id, r2.json.result.senal], [f.id, esperada], caso);
      assert.equal(typeof r2.json.result.pago === 'string', esperada !== undefined, caso);
      assert.ok(cobrosPedidos.every((x) => x.importe >= SENAL_MINIMA), `${caso}: ${JSON.stringify(cobrosPedidos)}`);
      // The provider takes no checkout that closes sooner than 30 minutes ahead.
      assert.ok(cobrosPedidos.every((x) => x.abierto >= 30 * MIN && x.abierto <= CADUCA_PAGO), `${caso}: ${JSON.stringify(cobrosPedidos)}`);
      const [despues] = await fiestas(s, a.uid);
      assert.equal(despues.estadoWeb, esperada ? 'esperando-pago' : undefined, caso);
      if (esperada) assert.equal((await s.pedir('GET', new URL(r2.json.result.pago).pathname)).status, 200, caso);
      else {
        reloj += 46 * MIN;
        assert.deepEqual((await s.llamar('webDatos', { p: a.uid })).json.result.libres['2026-11-21'], ['11:00'],
          `${caso}: sin nada que cobrar guarda su sala como una reserva sin señal`);
      }
    }
  });

  it('un pago que falló antes de apuntarse se vuelve a pedir igual: la misma clave da un solo pago', async () => {
    const a = await parque(s);
    const k = nuevaClave();
    const pedir = () => s.llamar('webReservar', { p: a.uid, clave: k, ...SOLICITUD });
    fallos = 1;
    assert.equal((await pedir()).status, 500);
    const [r2, r3] = [(await pedir()).json.result, (await pedir()).json.result];
    assert.equal(r3.pago, r2.pago);
    assert.deepEqual(cobrosPedidos.map((x) => x.importe), [5000, 5000], 'el segundo intento pide el mismo pago; el tercero lo encuentra apuntado');
    assert.equal((await s.almacen.registros('pago-local', { parque: a.uid })).length, 1);
  });

  it('pagar la señal: la fiesta pasa a pagada con su pago online y su venta, por el feed, y webEstado lo dice', async () => {
    const a = await parque(s);
    const feed = leerFeed(`${s.url}/parques/${a.uid}/cambios`, { token: a.token });
    await feed.esperar((e) => e.some((x) => x.event === 'aldia'));
    const k = nuevaClave();
    const r = (await reservar(s, a.uid, { clave: k })).json.result;
    assert.deepEqual((await s.llamar('webEstado', { p: a.uid, id: r.id })).json.result,
      { numero: r.numero, dia: '2026-11-21', inicio: '17:00', cumple: 'Lucía', pagada: false });

    const pagado = await s.pedir('POST', `${new URL(r.pago).pathname}/pagar`);
    assert.deepEqual([pagado.status, pagado.location], [303, `http://ob.prueba/reservar/?p=${a.uid}&hecha=${r.id}`]);
    await feed.esperar(() => feed.cambios().some((e) => e.data.col === 'ventas'));
    const llegada = feed.cambios().filter((e) => e.data.col === 'fiestas').map((e) => JSON.parse(e.data.d));
    assert.equal(llegada[0].id, r.id);
    assert.deepEqual([llegada.at(-1).estadoWeb, llegada.at(-1).pagado], ['pagada', 5000]);
    assert.deepEqual(llegada.at(-1).pagos.map((p) => [p.metodo, p.importe, p.nota]), [['online', 5000, 'Señal']]);
    assert.ok(feed.cambios().every((e) => e.data.col !== 'privado'), 'lo privado no sale');
    await feed.cerrar();
    assert.equal((await s.llamar('webEstado', { p: a.uid, id: r.id })).json.result.pagada, true);
    const otra = await reservar(s, a.uid, { clave: k });
    assert.deepEqual([otra.json.result.id, otra.json.result.pagada, otra.json.result.pago], [r.id, true, undefined]);
  });

  it('webEstado solo responde por reservas web', async () => {
    const a = await parque(s, { cobros: false });
    await s.escribir(a.uid, a.token, [{ op: 'set', col: 'fiestas', id: 'c1', d: JSON.stringify({ id: 'c1', cumple: 'Leo', dia: '2026-11-30' }), t: 1 }]);
    await s.escribir(a.uid, a.token, [{ op: 'set', col: 'fiestas', id: 'wfalsa', d: JSON.stringify({ id: 'wfalsa', origen: 'mostrador' }), t: 1 }]);
    for (const id of ['c1', 'wfalsa', 'wnoexiste']) assert.equal(clave(await s.llamar('webEstado', { p: a.uid, id })), 'no_existe', id);
  });

  it('las comprobaciones de la solicitud llegan con su clave', async () => {
    const a = await parque(s);
    const casos = [
      [{ cumpleaneros: [] }, 'falta_nombre'],
      [{ dia: '2026-02-30' }, 'dia'],
      [{ inicio: '18:00' }, 'hora'],
      [{ tel: '600 12 345' }, 'telefono'],
      [{ email: 'marta.correo.es' }, 'correo'],
      [{ clave: 'corta' }, 'peticion'],
      [{ clave: '../../x/aaaaaaa' }, 'peticion'],
    ];
    for (const [cambio, k] of casos) assert.equal(clave(await reservar(s, a.uid, cambio)), k, k);
    assert.equal((await fiestas(s, a.uid)).length, 0);
  });
});

describe('reservas web: límite por dirección', () => {
  it('pasado el límite de reservas por minuto responde «demasiados»', async () => {
    const s = await arrancar({ env: { OB_LIMITE_RESERVAR: '2' }, ahora });
    try {
      const a = await parque(s, { cobros: false });
      const claves = [];
      for (let i = 0; i < 3; i++) claves.push(clave(await reservar(s, a.uid, { inicio: i === 0 ? '11:00' : '17:00' })));
      assert.deepEqual(claves, ['ok', 'ok', 'demasiados']);
      assert.equal(clave(await s.llamar('webDatos', { p: a.uid })), 'ok', 'los datos tienen su propio límite');
    } finally {
      await s.cerrar();
    }
  });
});
