// The sync core over the backend's adapter, against the real backend on
// loopback. Each "device" is its own instance of the cloud module with its
// own offline cache and its own network switch.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from '../server/ayuda-pruebas.js';
import { crearCliente } from './backend.js';
import { loteMs } from './cola.js';
import { textoError } from './cuentas.js';
import { CONECTAR_MS, SONDA_RAPIDA_DURANTE_MS } from './feed.js';
import { cacheMemoria } from './cache.js';
import { envolverLista, sinEnvolver } from '../data/marcas.js';

let instancias = 0;

function redFalsa() {
  const cbs = new Set();
  return {
    on: true,
    enLinea() { return this.on; },
    alCambio(cb) { cbs.add(cb); },
    poner(v) { this.on = v; for (const cb of cbs) cb(); },
  };
}

// A small park: a configuration document and two record collections.
function tablaDe(st) {
  return [
    { nombre: 'config', leer: () => [{ id: 'parque', ...st.parque }], poner: (docs) => { for (const d of docs) if (d.id === 'parque') { const { id, ...r } = d; Object.assign(st.parque, r); } }, id: (r) => r.id, orden: () => 0 },
    { nombre: 'familias', porRegistro: true, leer: () => st.familias, poner: (l) => { st.familias = l; }, id: (r) => String(r.id), orden: (r) => r.creada ?? 0 },
    { nombre: 'ventas', porRegistro: true, leer: () => st.ventas, poner: (l) => { st.ventas = l; }, id: (r) => String(r.id), orden: (r) => r.hora, desde: () => 0 },
  ];
}

// `perder.n`: how many batches the backend stores whose answer never reaches the device.
async function dispositivo(s, cuenta, { cache = cacheMemoria(), red = redFalsa(), st, perder = { n: 0 } } = {}) {
  const nube = await import(`./nube.js?d=${++instancias}`);
  const pedir = async (u, o) => {
    if (!red.on) throw new TypeError('sin red');
    const r = await fetch(u, o);
    if (perder.n > 0 && String(u).endsWith('/lote')) {
      perder.n--;
      throw new TypeError('respuesta perdida');
    }
    return r;
  };
  const rechazos = [];
  const cliente = crearCliente({ base: s.url, cache, red, pedir, bloqueo: null, canal: null, alRechazo: (op, m) => rechazos.push([op.id, m]) });
  nube.ponerCliente(cliente);
  await cache.ponerSesion({ uid: cuenta.uid, correo: cuenta.correo, nombre: cuenta.nombre, token: cuenta.token });
  const estado = st ?? { parque: { nombre: 'Tu parque' }, familias: [], ventas: [] };
  const estados = [];
  const cambios = [];
  let usuario;
  await nube.alCambiarUsuario((u) => { usuario = u; });
  nube.escuchar(cuenta.uid, tablaDe(estado), (c) => cambios.push(c), (e) => estados.push(e));
  return {
    nube, cliente, cache, red, st: estado, estados, cambios, rechazos, usuario: () => usuario,
    async cargado(ms = 10_000) { await hasta(() => nube.todoCargado(), ms); },
    cerrar() { nube.dejar(); cliente.cerrar(); },
  };
}

async function hasta(f, ms = 10_000) {
  const fin = Date.now() + ms;
  for (;;) {
    if (await f()) return;
    if (Date.now() > fin) throw new Error('no llegó a tiempo: ' + f);
    await new Promise((r) => setTimeout(r, 15));
  }
}


describe('sincronización con el servidor', () => {
  let s;
  before(async () => { s = await arrancar(); });
  after(() => s.cerrar());

  const leerCol = async (cuenta, col) => (await s.pedir('GET', `/parques/${cuenta.uid}/docs/${col}`, { token: cuenta.token })).json.docs;

  it('una cuenta nueva sube su estado cuando el servidor ha contestado, y otro dispositivo lo ve', async () => {
    const ana = await s.cuenta('Ana');
    const a = await dispositivo(s, ana);
    a.nube.subir();
    assert.equal((await leerCol(ana, 'familias')).length, 0, 'nothing before the backend answered');
    await a.cargado();
    a.st.familias.push({ id: 'f1', nombre: 'García' });
    a.st.ventas.push({ id: 'v1', hora: 1000, total: 500 });
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'ventas')).length === 1);
    assert.equal((await leerCol(ana, 'config'))[0].id, 'parque');

    const b = await dispositivo(s, ana);
    await b.cargado();
    await hasta(() => b.st.ventas.length === 1 && b.st.familias.length === 1);
    // A change on b reaches a and redraws it there (a remote report).
    const antes = a.cambios.length;
    b.st.familias[0] = { ...b.st.familias[0], nombre: 'García López' };
    b.nube.subir();
    await hasta(() => a.st.familias[0]?.nombre === 'García López');
    assert.ok(a.cambios.slice(antes).some((c) => c.remoto), 'a redraws for the remote change');
    a.cerrar();
    b.cerrar();
  });

  it('el mismo registro cambiado en dos dispositivos: gana la última escritura y no se pierde nada más', async () => {
    const ana = await s.cuenta('Ana');
    const a = await dispositivo(s, ana);
    const b = await dispositivo(s, ana);
    await a.cargado();
    await b.cargado();
    a.st.familias.push({ id: 'f1', n: 0 }, { id: 'f2', n: 0 });
    a.nube.subir();
    await hasta(() => b.st.familias.length === 2);
    a.st.familias[0] = { id: 'f1', n: 'a' };
    a.nube.subir();
    b.st.familias[0] = { id: 'f1', n: 'b' };
    b.st.familias.push({ id: 'f3', n: 'b' });
    b.nube.subir();
    await hasta(async () => (await leerCol(ana, 'familias')).length === 3);
    await hasta(() => a.st.familias.length === 3 && JSON.stringify(a.st.familias) === JSON.stringify(b.st.familias));
    const f1 = JSON.parse((await leerCol(ana, 'familias')).find((d) => d.id === 'f1').d);
    assert.equal(f1.n, 'b');
    a.cerrar();
    b.cerrar();
  });

  it('dos dispositivos sin conexión cambian una familia: los saldos suman, cada campo se queda, y un lote cuya respuesta se pierde cuenta una vez', async () => {
    const ana = await s.cuenta('Ana');
    const perder = { n: 0 };
    const a = await dispositivo(s, ana, { perder });
    const b = await dispositivo(s, ana);
    await a.cargado();
    await b.cargado();
    a.st.familias.push({ id: 'f1', tutor: 'Marta', tel: '600', puntos: 0, bonoEntradas: 5, canjes: [] });
    a.nube.subir();
    await hasta(() => b.st.familias.length === 1 && a.estados.at(-1) === 'al-dia');
    a.red.poner(false);
    b.red.poner(false);
    Object.assign(a.st.familias[0], { tel: '699', puntos: 5, bonoEntradas: 4 });
    a.nube.subir();
    Object.assign(b.st.familias[0], { tutor: 'Marta Ruiz', puntos: 5, bonoEntradas: 4 });
    b.st.familias[0].canjes.push({ premio: 'Batido' });
    b.nube.subir();
    perder.n = 1;
    a.red.poner(true);
    await hasta(() => perder.n === 0 && a.estados.at(-1) === 'al-dia');
    b.red.poner(true);
    const esperado = { id: 'f1', tutor: 'Marta Ruiz', tel: '699', puntos: 10, bonoEntradas: 3, canjes: [{ premio: 'Batido' }] };
    await hasta(async () => JSON.parse((await leerCol(ana, 'familias'))[0].d).puntos === 10);
    await hasta(() => a.st.familias[0]?.puntos === 10 && b.st.familias[0]?.puntos === 10 && b.estados.at(-1) === 'al-dia');
    assert.deepEqual(JSON.parse((await leerCol(ana, 'familias'))[0].d), esperado);
    assert.deepEqual([sinEnvolver(a.st.familias[0]), sinEnvolver(b.st.familias[0])], [esperado, esperado]);
    a.cerrar();
    b.cerrar();
  });

  it('sin conexión sigue vendiendo, arranca de nuevo con su cola y al volver lo sube todo sin subir los valores de relleno', async () => {
    const ana = await s.cuenta('Ana');
    const red = redFalsa();
    const cache = cacheMemoria();
    const a = await dispositivo(s, ana, { red, cache });
    await a.cargado();
    a.st.parque.nombre = 'Parque Real';
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'config')).length === 1);

    red.poner(false);
    await hasta(() => a.estados.at(-1) === 'sin-red');
    for (let i = 1; i <= 3; i++) a.st.ventas.push({ id: 'v' + i, hora: i, total: 100 * i });
    a.nube.subir();
    a.cerrar();

    // Restart still offline: the cache answers, with the queued sales.
    const b = await dispositivo(s, ana, { red, cache, st: { parque: { nombre: 'Tu parque' }, familias: [], ventas: [] } });
    await hasta(() => b.st.ventas.length === 3);
    assert.equal(b.st.parque.nombre, 'Parque Real', 'the cache gives the park, not the placeholder');
    b.st.ventas.push({ id: 'v4', hora: 4, total: 400 });
    b.nube.subir();
    assert.equal((await leerCol(ana, 'ventas')).length, 0);

    red.poner(true);
    await hasta(async () => (await leerCol(ana, 'ventas')).length === 4);
    await hasta(() => b.estados.at(-1) === 'al-dia');
    const parque = JSON.parse((await leerCol(ana, 'config'))[0].d);
    assert.equal(parque.nombre, 'Parque Real');
    b.cerrar();
  });

  it('un arranque sin conexión y con la caché vacía no sube nada; lo vendido entonces se guarda al volver', async () => {
    const ana = await s.cuenta('Ana');
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify({ id: 'parque', nombre: 'Parque Real' }), t: 0 },
      { op: 'set', col: 'familias', id: 'f1', d: JSON.stringify({ id: 'f1' }), t: 0 }]);
    const red = redFalsa();
    red.on = false;
    // The placeholder park holds a family that the park does not have.
    const a = await dispositivo(s, ana, { red, st: { parque: { nombre: 'Tu parque' }, familias: [{ id: 'relleno' }], ventas: [] } });
    await new Promise((r) => setTimeout(r, 100));
    assert.equal(a.nube.todoCargado(), false);
    a.st.ventas.push({ id: 'v1', hora: 1, total: 100 });
    a.nube.subir();
    red.poner(true);
    await a.cargado();
    assert.equal(a.st.parque.nombre, 'Parque Real');
    assert.deepEqual(a.st.familias.map((f) => f.id), ['f1'], 'the placeholder family is dropped');
    assert.deepEqual(a.st.ventas.map((v) => v.id), ['v1'], 'the sale made meanwhile is kept');
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'ventas')).length === 1);
    assert.deepEqual((await leerCol(ana, 'familias')).map((d) => d.id), ['f1']);
    assert.equal(JSON.parse((await leerCol(ana, 'config'))[0].d).nombre, 'Parque Real');
    a.cerrar();
  });

  it('un registro borrado en otro dispositivo mientras este estaba sin conexión se quita aquí y no vuelve a subir', async () => {
    const ana = await s.cuenta('Ana');
    const cache = cacheMemoria();
    const a = await dispositivo(s, ana, { cache });
    await a.cargado();
    a.st.familias.push({ id: 'f1', n: 1 }, { id: 'f2', n: 1 });
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'familias')).length === 2);
    await hasta(() => a.estados.at(-1) === 'al-dia');
    a.cerrar();

    const b = await dispositivo(s, ana);
    await b.cargado();
    await hasta(() => b.st.familias.length === 2);
    b.st.familias = b.st.familias.filter((f) => f.id !== 'f1');
    b.nube.subir();
    await hasta(async () => (await leerCol(ana, 'familias')).length === 1);
    b.cerrar();

    // Restart offline: the cache still has f1 ...
    const red = redFalsa();
    red.on = false;
    const c = await dispositivo(s, ana, { cache, red });
    await hasta(() => c.st.familias.length === 2);
    c.nube.subir();
    // ... until the backend answers.
    red.poner(true);
    await hasta(() => c.st.familias.length === 1);
    assert.deepEqual(c.st.familias.map((f) => f.id), ['f2']);
    c.st.familias[0].n = 2;
    c.nube.subir();
    await hasta(async () => JSON.parse((await leerCol(ana, 'familias'))[0].d).n === 2);
    assert.deepEqual((await leerCol(ana, 'familias')).map((d) => d.id), ['f2']);
    c.cerrar();
  });

  it('un documento rechazado se informa y se quita de la cola sin frenar a los demás', async () => {
    const ana = await s.cuenta('Ana');
    const a = await dispositivo(s, ana);
    const fallos = [];
    a.nube.avisos.fallo = (m, d, p) => fallos.push([m, d, p]);
    await a.cargado();
    a.st.familias.push({ id: 'f1' }, { id: 'mal/id' }, { id: 'f2' });
    a.nube.subir();
    await hasta(() => a.rechazos.length === 1);
    await hasta(async () => (await leerCol(ana, 'familias')).length === 2);
    assert.deepEqual(a.rechazos, [['mal/id', 'peticion']]);
    await hasta(() => a.estados.includes('error'));
    // Later writes still go through.
    a.st.ventas.push({ id: 'v1', hora: 1 });
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'ventas')).length === 1);
    a.nube.avisos.fallo = null;
    a.cerrar();
  });

  it('un documento ilegible se salta, se informa y nunca se borra', async () => {
    const ana = await s.cuenta('Ana');
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'familias', id: 'roto', d: '{no es json', t: 0 },
      { op: 'set', col: 'familias', id: 'f1', d: JSON.stringify({ id: 'f1' }), t: 0 }]);
    const a = await dispositivo(s, ana);
    const fallos = [];
    a.nube.avisos.fallo = (m, d, p) => fallos.push([m, d, p]);
    await a.cargado();
    assert.deepEqual(a.st.familias.map((f) => f.id), ['f1']);
    assert.deepEqual(fallos[0], ['Documento de la nube que no se puede leer', 'nube', 'familias/roto']);
    a.st.familias.push({ id: 'f2' });
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'familias')).length === 3);
    assert.ok((await leerCol(ana, 'familias')).some((d) => d.id === 'roto'));
    a.cerrar();
  });

  it('leerVentas lee una vez las ventas entre dos instantes, con los extremos', async () => {
    const ana = await s.cuenta('Ana');
    const a = await dispositivo(s, ana);
    await a.cargado();
    for (const h of [100, 200, 300]) a.st.ventas.push({ id: 'v' + h, hora: h });
    a.nube.subir();
    await hasta(async () => (await leerCol(ana, 'ventas')).length === 3);
    assert.deepEqual((await a.nube.leerVentas(200, 300)).map((v) => v.id).sort(), ['v200', 'v300']);
    a.cerrar();
    assert.deepEqual(await a.nube.leerVentas(0, 1000), [], 'nothing once the sync stopped');
  });

  it('llamar traduce el rechazo del servidor y la cuenta entra, sale y da sus errores', async () => {
    const a = await import(`./nube.js?d=${++instancias}`);
    a.ponerCliente(crearCliente({ base: s.url, cache: cacheMemoria(), red: redFalsa(), bloqueo: null, canal: null }));
    const vistos = [];
    await a.alCambiarUsuario((u) => vistos.push(u?.email ?? null));
    await assert.rejects(a.entrar('nadie@prueba.es', 'secreta1'), (e) => textoError(e) === 'El correo o la contraseña no son correctos.');
    await assert.rejects(a.crearCuenta('mal', 'secreta1'), (e) => textoError(e) === 'Ese correo no parece válido.');
    const u = await a.crearCuenta('  nueva@prueba.es ', 'secreta1', 'Eva');
    assert.deepEqual([u.email, u.displayName], ['nueva@prueba.es', 'Eva']);
    await assert.rejects(a.llamar('crearEnlacePago', { fiesta: 'x', importe: 1, concepto: 'c' }), { message: 'Primero conecta tus cobros online en Ajustes → Cobros online.' });
    await assert.rejects(a.llamar('noExiste', {}), { message: 'No se ha podido. Vuelve a intentarlo.' });
    await a.salir();
    assert.deepEqual(vistos, [null, 'nueva@prueba.es', null]);
    const sinRed = await import(`./nube.js?d=${++instancias}`);
    sinRed.ponerCliente(crearCliente({ base: 'http://127.0.0.1:9', cache: cacheMemoria(), bloqueo: null, canal: null }));
    await assert.rejects(sinRed.llamar('soporteMios', {}), { message: 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.' });
    await assert.rejects(sinRed.entrar('a@b.es', 'x'), (e) => textoError(e) === 'No hay internet. Para entrar la primera vez hace falta conexión.');
  });
});

// ---- the core over a recording port -------------------------------------------

function puertoQueApunta() {
  const lotes = [];
  const oyentes = new Map();
  return {
    lotes,
    oyentes,
    enLinea: () => true,
    escuchar(uid, col, desde, cb) { oyentes.set(col, cb); return () => oyentes.delete(col); },
    escucharServidor() { return () => {}; },
    lote(uid, ops) { lotes.push(ops); return new Promise(() => {}); },
  };
}

describe('el núcleo de la sincronización', () => {
  it('451 registros cambiados van en dos lotes de 450 y 1; 450 en uno', async () => {
    for (const [n, tamanos] of [[451, [450, 1]], [450, [450]], [0, []]]) {
      const nube = await import(`./nube.js?d=${++instancias}`);
      const p = puertoQueApunta();
      nube.ponerCliente(p);
      const st = { familias: Array.from({ length: n }, (_, i) => ({ id: 'f' + i })) };
      nube.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st.familias, poner: () => {}, id: (r) => r.id, orden: () => 0 }], null, () => {});
      p.oyentes.get('familias')({ docs: [], desdeCache: false, pendientes: false });
      nube.subir();
      assert.deepEqual(p.lotes.map((l) => l.length), tamanos, String(n));
      nube.dejar();
    }
  });

  it('un registro quitado del estado se borra; un informe con escrituras propias no redibuja', async () => {
    const nube = await import(`./nube.js?d=${++instancias}`);
    const p = puertoQueApunta();
    nube.ponerCliente(p);
    const st = { l: [] };
    const cambios = [];
    const estados = [];
    nube.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st.l, poner: (l) => { st.l = l; }, id: (r) => r.id, orden: (r) => r.n }], (c) => cambios.push(c.remoto), (e) => estados.push(e));
    const doc = (id, n) => ({ id, d: JSON.stringify({ id, n }), t: n });
    p.oyentes.get('familias')({ docs: [doc('b', 2), doc('a', 1), doc('c', 1)], desdeCache: false, pendientes: false });
    assert.deepEqual(st.l.map((r) => r.id), ['a', 'c', 'b'], 'stable sort by order value');
    st.l = st.l.filter((r) => r.id !== 'c');
    nube.subir();
    assert.deepEqual(p.lotes[0], [{ op: 'delete', col: 'familias', id: 'c' }]);
    assert.equal(estados.at(-1), 'guardando');
    p.oyentes.get('familias')({ docs: [doc('b', 2), doc('a', 1)], desdeCache: false, pendientes: true });
    assert.deepEqual(cambios, [true, false]);
    nube.dejar();
  });

  // A loaded park of two families, over the recording port. `marcados`: the
  // records are put into the list wrapped, as the program's table does.
  async function cargada({ marcados = false } = {}) {
    const nube = await import(`./nube.js?d=${++instancias}`);
    const p = puertoQueApunta();
    nube.ponerCliente(p);
    const st = { l: [] };
    const cambios = [];
    const poner = marcados ? (l) => { st.l = envolverLista(l); } : (l) => { st.l = l; };
    nube.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st.l, poner, id: (r) => r.id, orden: () => 0 }], (c) => cambios.push(c), () => {});
    const docs = [{ id: 'f1', n: 1, ninos: [{ n: 'Pau', edad: 3 }] }, { id: 'f2', n: 1, ninos: [] }].map((r) => ({ id: r.id, d: JSON.stringify(r), t: 0 }));
    const informar = (ds, pendientes = false) => p.oyentes.get('familias')({ docs: ds, desdeCache: false, pendientes });
    informar(docs);
    const texto = (o) => (o.op === 'delete' ? '-' + o.id : o.id + ':' + o.d);
    const subidas = () => { const antes = p.lotes.length; nube.subir(); return p.lotes.slice(antes).flat().map(texto); };
    subidas.lotes = () => p.lotes.length;
    subidas.desde = (n) => p.lotes.slice(n).flat().map(texto);
    return { nube, st, cambios, docs, informar, subidas };
  }

  it('sube solo los registros que cambian, también los cambiados en su sitio', async () => {
    const CASOS = [
      ['nada', () => {}, []],
      ['un campo anidado, en su sitio', (st) => { st.l[0].ninos[0].edad = 4; }, ['f1:{"id":"f1","n":1,"ninos":[{"n":"Pau","edad":4}]}']],
      ['un registro cambiado por otro igual', (st) => { st.l[0] = JSON.parse(JSON.stringify(st.l[0])); }, []],
      ['un registro cambiado por otro distinto', (st) => { st.l[1] = { id: 'f2', n: 2 }; }, ['f2:{"id":"f2","n":2}']],
      ['uno nuevo y uno quitado', (st) => { st.l.splice(0, 1); st.l.push({ id: 'f3' }); }, ['f3:{"id":"f3"}', '-f1']],
    ];
    for (const marcados of [false, true]) {
      for (const [que, cambiar, esperado] of CASOS) {
        const { nube, st, subidas } = await cargada({ marcados });
        // With marks, a first upload compares everything; the change then goes by its mark.
        if (marcados) assert.deepEqual(subidas(), []);
        cambiar(st);
        assert.deepEqual(subidas(), esperado, `${que}${marcados ? ', con marcas' : ''}`);
        assert.deepEqual(subidas(), [], que + ': once only');
        nube.dejar();
      }
    }
  });

  it('un cambio que escapa a la marca no sale en la subida, pero la revisión lo encuentra, lo sube y lo dice', async (t) => {
    const { nube, st, subidas } = await cargada({ marcados: true });
    const dicho = t.mock.method(console, 'error', () => {});
    // Once compared as a whole, the list is followed by its marks alone.
    assert.deepEqual(subidas(), []);
    sinEnvolver(st.l[1]).n = 8;
    assert.deepEqual(subidas(), []);
    const antes = subidas.lotes();
    assert.deepEqual(nube.revisar(), ['familias/f2']);
    assert.deepEqual(subidas.desde(antes), ['f2:{"id":"f2","n":8,"ninos":[]}']);
    assert.match(String(dicho.mock.calls[0].arguments[0]), /sin marca/);
    assert.deepEqual(nube.revisar(), []);
    nube.dejar();
  });

  it('tras el informe que pone la lista la subida sigue las marcas, sin perder lo cambiado ni lo hecho antes de la respuesta', async () => {
    // Changed through its record right after the report, before any upload.
    const { nube, st, subidas } = await cargada({ marcados: true });
    st.l[1].ninos.push({ n: 'Leo', edad: 2 });
    assert.deepEqual(subidas(), ['f2:{"id":"f2","n":1,"ninos":[{"n":"Leo","edad":2}]}']);
    assert.deepEqual(subidas(), []);
    nube.dejar();

    // Made on this device before the backend first answered for the collection:
    // kept beside the documents and uploaded, marked or not.
    for (const marcados of [false, true]) {
      const otra = await import(`./nube.js?d=${++instancias}`);
      const p = puertoQueApunta();
      otra.ponerCliente(p);
      const st2 = { l: [] };
      const poner = marcados ? (l) => { st2.l = envolverLista(l); } : (l) => { st2.l = l; };
      otra.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st2.l, poner, id: (r) => r.id, orden: () => 0 }], () => {}, () => {});
      st2.l.push({ id: 'local', n: 1 });
      p.oyentes.get('familias')({ docs: [{ id: 'f1', d: '{"id":"f1","n":1}', t: 0 }], desdeCache: false, pendientes: false });
      assert.deepEqual(st2.l.map((r) => r.id), ['f1', 'local']);
      otra.subir();
      assert.deepEqual(p.lotes.flat().map((o) => o.id + ':' + o.d), ['local:{"id":"local","n":1}'], `marcados: ${marcados}`);
      otra.dejar();
    }
  });

  it('lo que compara no es el registro del estado: cada cambio en su sitio se sube, también tras uno remoto', async () => {
    const { nube, st, informar, docs, subidas } = await cargada();
    st.l[0].n = 2;
    assert.deepEqual(subidas(), ['f1:{"id":"f1","n":2,"ninos":[{"n":"Pau","edad":3}]}']);
    st.l[0].n = 3;
    assert.deepEqual(subidas(), ['f1:{"id":"f1","n":3,"ninos":[{"n":"Pau","edad":3}]}']);
    // Another device sets f2's n to 5; this one puts it back to 1, what it read at first.
    informar([docs[0], { id: 'f2', d: '{"id":"f2","n":5,"ninos":[]}', t: 0 }, { id: 'f1', d: '{"id":"f1","n":3,"ninos":[{"n":"Pau","edad":3}]}', t: 0 }]);
    assert.equal(st.l.find((r) => r.id === 'f2').n, 5);
    st.l.find((r) => r.id === 'f2').n = 1;
    assert.deepEqual(subidas(), ['f2:{"id":"f2","n":1,"ninos":[]}']);
    nube.dejar();
  });

  it('un informe que no trae nada nuevo deja los registros como están y no redibuja; uno con un cambio solo lee ese', async () => {
    const { nube, st, cambios, informar, docs, subidas } = await cargada();
    const [f1, f2] = st.l;
    informar(docs);
    assert.ok(st.l[0] === f1 && st.l[1] === f2, 'the same records');
    assert.deepEqual(cambios.map((c) => c.cambio), [true, false]);
    // The echo of this device's own upload brings nothing new either.
    f1.n = 7;
    const [subida] = subidas();
    informar([{ id: 'f1', d: subida.slice(3), t: 0 }, docs[1]], true);
    informar([{ id: 'f1', d: subida.slice(3), t: 0 }, docs[1]]);
    assert.ok(st.l.includes(f1) && st.l.includes(f2));
    assert.deepEqual(cambios.slice(2).map((c) => c.cambio), [false, false]);
    // Another device changes f2: f2 is read again, f1 stays the state's record.
    informar([{ id: 'f1', d: subida.slice(3), t: 0 }, { id: 'f2', d: '{"id":"f2","n":9}', t: 0 }]);
    assert.ok(st.l.includes(f1));
    assert.deepEqual(st.l.map((r) => [r.id, r.n]), [['f1', 7], ['f2', 9]]);
    assert.equal(cambios.at(-1).cambio, true);
    // Gone on the backend: gone here, and not uploaded again.
    informar([{ id: 'f2', d: '{"id":"f2","n":9}', t: 0 }]);
    assert.deepEqual(st.l.map((r) => r.id), ['f2']);
    assert.deepEqual(subidas(), []);
    nube.dejar();
  });

  it('los cobros se avisan la primera vez y luego solo cuando cambian', async () => {
    const nube = await import(`./nube.js?d=${++instancias}`);
    let informar;
    nube.ponerCliente({ ...puertoQueApunta(), escucharServidor(uid, cb) { informar = cb; return () => {}; } });
    nube.escuchar('u', [], null, () => {});
    const vistos = [];
    nube.escucharCobros('u', (c) => vistos.push(c));
    const cobros = (datos) => [{ id: 'cobros', datos }];
    for (const docs of [[], [], cobros({ a: 1 }), cobros({ a: 1 }), [{ id: 'otro', datos: {} }], cobros({ a: 2 })]) informar(docs);
    assert.deepEqual(vistos, [null, { a: 1 }, { a: 2 }]);
    nube.dejar();
  });

  it('una escritura sin confirmar 10 s pone «sin-red»; el informe que la confirma vuelve a «al-dia»', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const nube = await import(`./nube.js?d=${++instancias}`);
    const p = puertoQueApunta();
    nube.ponerCliente(p);
    const estados = [];
    const st = { l: [{ id: 'a' }] };
    nube.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st.l, poner: (l) => { st.l = l; }, id: (r) => r.id, orden: () => 0 }], null, (e) => estados.push(e));
    p.oyentes.get('familias')({ docs: [], desdeCache: true, respondida: true, pendientes: false });
    st.l.push({ id: 'b' });
    p.oyentes.get('familias')({ docs: [], desdeCache: true, respondida: true, pendientes: true });
    t.mock.timers.tick(9999);
    assert.equal(estados.at(-1), 'guardando');
    t.mock.timers.tick(1);
    assert.equal(estados.at(-1), 'sin-red');
    p.oyentes.get('familias')({ docs: [{ id: 'a', d: '{"id":"a"}', t: 0 }], desdeCache: false, pendientes: false });
    assert.equal(estados.at(-1), 'al-dia');
    nube.dejar();
  });

  it('atascada, la insignia sigue en «sin-red» con informes sin noticias; solo lo que llega del servidor la devuelve', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const nube = await import(`./nube.js?d=${++instancias}`);
    const p = puertoQueApunta();
    nube.ponerCliente(p);
    const estados = [];
    const st = { l: [{ id: 'a' }] };
    nube.escuchar('u', [{ nombre: 'familias', porRegistro: true, leer: () => st.l, poner: (l) => { st.l = l; }, id: (r) => r.id, orden: () => 0 }], null, (e) => estados.push(e));
    const informar = (pendientes, desdeCache = false) => p.oyentes.get('familias')({ docs: [{ id: 'a', d: '{"id":"a"}', t: 0 }], desdeCache, respondida: true, pendientes });
    informar(false);
    assert.equal(estados.at(-1), 'al-dia');
    informar(true);
    t.mock.timers.tick(6000);
    // A report without news halfway does not give the write ten more seconds.
    informar(true);
    t.mock.timers.tick(4000);
    assert.equal(estados.at(-1), 'sin-red');
    // Later reports, still without news, for a minute: never back to «guardando».
    for (let i = 0; i < 6; i++) {
      informar(true);
      nube.estado();
      t.mock.timers.tick(10_000);
      assert.equal(estados.at(-1), 'sin-red', `a los ${20 + 10 * i} s`);
    }
    assert.ok(!estados.slice(estados.indexOf('sin-red')).includes('guardando'), estados.join(' '));
    // The write confirmed: in sync.
    informar(false);
    assert.equal(estados.at(-1), 'al-dia');
    nube.dejar();
  });
});

describe('errores anotados', () => {
  it('el ruido del navegador no se guarda ni se informa', async () => {
    const { nuevoAnotador } = await import('./errores.js');
    const casos = [
      ['ResizeObserver loop limit exceeded', 'app.js:1:1', true],
      ['resizeobserver LOOP completed with undelivered notifications', '', true],
      ['Fallo', 'chrome-extension://abc/x.js:1:1', true],
      ['Script error', '', true],
      ['Script error.', '', true],
      ['Script error: algo', '', false],
      ['Cannot read properties of undefined', 'app.js:10:5', false],
      ['Error de la extensión', 'promesa', false],
      ['', 'app.js:1:1', true],
    ];
    for (const [m, d, ruido] of casos) {
      const enviados = [];
      const a = nuevoAnotador({ enviar: (x) => enviados.push(x) });
      a.anotar(m, d);
      assert.equal(a.errores.length === 0 && enviados.length === 0, ruido, `${m} | ${d}`);
    }
  });

  it('cada error se informa una vez por carga y como mucho 16 distintos; el anillo guarda los 20 últimos', async () => {
    const { nuevoAnotador } = await import('./errores.js');
    const enviados = [];
    const a = nuevoAnotador({ enviar: (x) => enviados.push(x), contexto: () => ({ version: '1.1.1', plataforma: 'Web · ordenador', ruta: '#/' + 'x'.repeat(60) }) });
    for (let i = 0; i < 50; i++) a.anotar('Se repite', 'app.js:1:2', 'pila');
    assert.equal(a.errores.length, 20);
    assert.equal(enviados.length, 1);
    assert.deepEqual(Object.keys(enviados[0]), ['mensaje', 'donde', 'pila', 'version', 'plataforma', 'ruta']);
    assert.equal(enviados[0].ruta.length, 40);
    const tabla = [[15, 16], [16, 16], [30, 16]];
    for (const [distintos, informados] of tabla) {
      const fuera = [];
      const b = nuevoAnotador({ enviar: (x) => fuera.push(x) });
      for (let i = 0; i <= distintos; i++) b.anotar('Error ' + i, 'nube');
      assert.equal(fuera.length, informados, `${distintos + 1} distintos`);
    }
    const largo = nuevoAnotador({ enviar: (x) => enviados.push(x) });
    largo.anotar('x'.repeat(400), 'a', 'p'.repeat(2000));
    assert.deepEqual([largo.errores[0].mensaje.length, enviados.at(-1).pila.length], [300, 1500]);
  });

  it('los textos de un fallo de llamada, en su orden', async () => {
    const { textoServidor } = await import('./nube.js');
    const casos = [
      [{ code: 'functions/invalid-argument', message: 'importe' }, 'El importe tiene que estar entre 1 € y 10.000 €.'],
      [{ code: 'functions/internal', message: 'correo' }, 'Pon tu correo para que podamos contestarte.'],
      [{ code: 'functions/not-found', message: 'no_existe' }, 'Esa fiesta ya no existe.'],
      [{ code: 'functions/not-found', message: 'no_existe_consulta' }, 'Esa conversación ya no existe.'],
      [{ code: 'functions/unavailable', message: 'red' }, 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.'],
      [{ code: 'functions/internal', message: 'interno' }, 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.'],
      [{ code: 'functions/not-found', message: 'no_encontrado' }, 'No se ha podido. Vuelve a intentarlo.'],
      [{ code: 'functions/invalid-argument', message: 'constructor' }, 'No se ha podido. Vuelve a intentarlo.'],
      [null, 'No se ha podido. Vuelve a intentarlo.'],
    ];
    for (const [e, texto] of casos) assert.equal(textoServidor(e), texto, JSON.stringify(e));
  });
});

describe('el cliente del servidor', () => {
  it('la cola sale en cuanto el feed vuelve a abrirse, sin esperar a que pase su propia espera', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const llamadas = [];
    let lotesBien = false;
    let feed = null;
    // A backend that keeps the feed open but fails every write until told.
    const pedir = async (url, o = {}) => {
      if (url.includes('/cambios')) {
        llamadas.push('feed');
        const cuerpo = new ReadableStream({
          start(c) {
            feed = c;
            c.enqueue(new TextEncoder().encode('id: 1\nevent: aldia\ndata: {"seq":1}\n\n'));
          },
        });
        o.signal?.addEventListener('abort', () => { try { feed.error(new Error('cortado')); } catch { /* closed */ } });
        return new Response(cuerpo, { status: 200 });
      }
      if (url.includes('/lote')) {
        llamadas.push('lote');
        return lotesBien ? Response.json({ seq: 2, actualizado: 1 }) : new Response('{}', { status: 503 });
      }
      throw new TypeError('sin red');
    };
    const cache = cacheMemoria();
    await cache.ponerSesion({ uid: 'u', correo: 'a@b.es', nombre: '', token: 'x' });
    const cliente = crearCliente({ base: 'http://127.0.0.1:9', cache, red: redFalsa(), pedir, bloqueo: null, canal: null });
    await cliente.alCambiarUsuario(() => {});
    const informes = [];
    cliente.escuchar('u', 'ventas', null, (inf) => informes.push(inf));
    let confirmada = false;
    cliente.lote('u', [{ op: 'set', col: 'ventas', id: 'v1', d: '{"id":"v1"}', t: 1 }]).then(() => { confirmada = true; });
    const posar = async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r)); };
    await posar();
    // Three refused sends: the queue now waits 4 s before the next.
    t.mock.timers.tick(1000);
    await posar();
    t.mock.timers.tick(2000);
    await posar();
    assert.deepEqual(llamadas, ['feed', 'lote', 'lote', 'lote']);
    assert.equal(informes.at(-1).pendientes, true);

    // The feed is cut and opens again about 1 s later; the backend takes writes again.
    lotesBien = true;
    feed.close();
    await posar();
    assert.equal(informes.at(-1).desdeCache, true, 'not live while the feed is cut');
    t.mock.timers.tick(1250);
    await posar();
    assert.deepEqual(llamadas, ['feed', 'lote', 'lote', 'lote', 'feed', 'lote']);
    assert.ok(confirmada, 'confirmed without waiting out the back-off');
    assert.deepEqual([informes.at(-1).pendientes, informes.at(-1).desdeCache], [false, false]);
    cliente.cerrar();
  });

  // A backend whose feed is live and whose writes answer as `lote` says.
  async function clienteCon(t, { lote, cambios, vivo = async () => new Response(null, { status: 204 }), apis = ['setTimeout'] }) {
    t.mock.timers.enable({ apis });
    const llamadas = [];
    const feedVivo = (o) => {
      const cuerpo = new ReadableStream({
        start(c) {
          c.enqueue(new TextEncoder().encode('id: 1\nevent: aldia\ndata: {"seq":1}\n\n'));
          o.signal?.addEventListener('abort', () => { try { c.error(new Error('cortado')); } catch { /* closed */ } });
        },
      });
      return new Response(cuerpo, { status: 200 });
    };
    const pedir = async (url, o = {}) => {
      const que = url.includes('/cambios') ? 'feed' : url.includes('/lote') ? 'lote' : url.endsWith('/vivo') ? 'vivo' : 'otra';
      if (que !== 'otra') llamadas.push(que === 'lote' ? 'lote:' + JSON.parse(o.body).ops.map((x) => x.id).join('+') : que);
      if (que === 'feed') return (cambios ?? feedVivo)(o, feedVivo);
      if (que === 'lote') return lote(o);
      if (que === 'vivo') return vivo(o);
      throw new TypeError('sin red');
    };
    const cache = cacheMemoria();
    await cache.ponerSesion({ uid: 'u', correo: 'a@b.es', nombre: '', token: 'x' });
    const red = redFalsa();
    const cliente = crearCliente({ base: 'http://127.0.0.1:9', cache, red, pedir, bloqueo: null, canal: null });
    await cliente.alCambiarUsuario(() => {});
    const informes = [];
    cliente.escuchar('u', 'ventas', null, (inf) => informes.push(inf));
    const posar = async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r)); };
    await posar();
    return { cliente, llamadas, informes, posar, red };
  }
  // A request that is never answered, as a half-dead connection leaves it.
  const sinRespuesta = (o) => new Promise((_bien, mal) => {
    o.signal?.addEventListener('abort', () => mal(new DOMException('cortada', 'AbortError')));
  });
  const venta = (id) => [{ op: 'set', col: 'ventas', id, d: `{"id":"${id}"}`, t: 1 }];

  it('una escritura que nunca contesta se deja a su plazo y sale de nuevo, con las ventas que vinieron detrás', async (t) => {
    let n = 0;
    const { cliente, llamadas, informes, posar } = await clienteCon(t, {
      lote: (o) => (++n === 1 ? sinRespuesta(o) : Response.json({ seq: 2, actualizado: 1 })),
    });
    const confirmadas = [];
    cliente.lote('u', venta('v1')).then(() => confirmadas.push('v1'));
    await posar();
    cliente.lote('u', venta('v2')).then(() => confirmadas.push('v2'));
    await posar();
    assert.deepEqual(llamadas, ['feed', 'lote:v1'], 'v2 waits behind the write on its way');
    t.mock.timers.tick(loteMs(venta('v1')) - 1);
    await posar();
    assert.deepEqual(llamadas, ['feed', 'lote:v1']);
    t.mock.timers.tick(1);
    await posar();
    t.mock.timers.tick(1000);
    await posar();
    assert.deepEqual(llamadas, ['feed', 'lote:v1', 'lote:v1+v2']);
    assert.deepEqual(confirmadas, ['v1', 'v2']);
    assert.equal(informes.at(-1).pendientes, false);
    cliente.cerrar();
  });

  it('una escritura colgada se corta al quedarse sin red y sale de nuevo en cuanto vuelve, sin esperar su plazo', async (t) => {
    let n = 0;
    const { cliente, llamadas, posar, red } = await clienteCon(t, {
      lote: (o) => (++n === 1 ? sinRespuesta(o) : Response.json({ seq: 2, actualizado: 1 })),
    });
    let confirmada = false;
    cliente.lote('u', venta('v1')).then(() => { confirmada = true; });
    await posar();
    red.poner(false);
    await posar();
    assert.equal(confirmada, false);
    red.poner(true);
    await posar();
    assert.deepEqual(llamadas.filter((l) => l.startsWith('lote')), ['lote:v1', 'lote:v1']);
    assert.equal(confirmada, true);
    cliente.cerrar();
  });

  it('un feed cuya apertura no contesta se deja a su plazo; con el servidor respondiendo se abre otra vez', async (t) => {
    let n = 0;
    const { cliente, llamadas, informes, posar } = await clienteCon(t, {
      lote: () => Response.json({ seq: 2, actualizado: 1 }),
      cambios: (o, vivo) => (++n === 1 ? sinRespuesta(o) : vivo(o)),
    });
    assert.equal(informes.length ? informes.at(-1).desdeCache : true, true);
    t.mock.timers.tick(CONECTAR_MS - 1);
    await posar();
    assert.deepEqual(llamadas, ['feed']);
    t.mock.timers.tick(1);
    await posar();
    assert.equal(cliente.sinServidor(), true);
    // The probe within 2.5 s, the feed right after it.
    t.mock.timers.tick(2500);
    await posar();
    assert.deepEqual(llamadas, ['feed', 'vivo', 'feed']);
    assert.equal(informes.at(-1).desdeCache, false, 'live');
    assert.equal(cliente.sinServidor(), false);
    cliente.cerrar();
  });

  it('con el servidor caído solo pregunta la sonda, cada 2 s y cada 10 s pasados cinco minutos; vuelve en cuanto contesta', async (t) => {
    let arriba = true;
    let corte = null;
    const caido = () => Promise.reject(new TypeError('rechazada'));
    const { cliente, llamadas, informes, posar } = await clienteCon(t, {
      apis: ['setTimeout', 'Date'],
      lote: () => Response.json({ seq: 2, actualizado: 1 }),
      cambios: (o) => {
        if (!arriba) return caido();
        const cuerpo = new ReadableStream({
          start(c) {
            corte = c;
            c.enqueue(new TextEncoder().encode('id: 1\nevent: aldia\ndata: {"seq":1}\n\n'));
            o.signal?.addEventListener('abort', () => { try { c.error(new Error('cortado')); } catch { /* closed */ } });
          },
        });
        return new Response(cuerpo, { status: 200 });
      },
      vivo: () => (arriba ? new Response(null, { status: 204 }) : caido()),
    });
    const pasar = async (ms) => {
      for (let hecho = 0; hecho < ms; hecho += 250) { t.mock.timers.tick(250); await posar(); }
    };
    const caer = async () => {
      arriba = false;
      llamadas.length = 0;
      corte.close();
      await posar();
      assert.equal(informes.at(-1).desdeCache, true, 'not live once cut');
    };
    assert.equal(informes.at(-1).desdeCache, false);

    // The backend stops: one feed about a second after the cut finds nobody,
    // then only the probe asks, about every two seconds.
    await caer();
    await pasar(1250);
    assert.deepEqual(llamadas, ['feed']);
    await pasar(60_000);
    const sondas = llamadas.filter((l) => l === 'vivo').length;
    assert.ok(sondas >= 24 && sondas <= 40, `${sondas} sondas en un minuto`);
    assert.deepEqual(llamadas.filter((l) => l !== 'vivo'), ['feed'], 'no feed while nobody answers');
    // Back: the feed is live again within one probe's wait.
    arriba = true;
    llamadas.length = 0;
    await pasar(2500);
    assert.deepEqual(llamadas, ['vivo', 'feed']);
    assert.equal(informes.at(-1).desdeCache, false);

    // A long outage: past five minutes the probe asks every ten seconds.
    await caer();
    await pasar(SONDA_RAPIDA_DURANTE_MS + 15_000);
    llamadas.length = 0;
    await pasar(60_000);
    const lentas = llamadas.filter((l) => l === 'vivo').length;
    assert.ok(lentas >= 4 && lentas <= 8, `${lentas} sondas en un minuto, pasados cinco`);
    arriba = true;
    llamadas.length = 0;
    await pasar(12_500);
    assert.deepEqual(llamadas, ['vivo', 'feed']);
    assert.equal(informes.at(-1).desdeCache, false);
    cliente.cerrar();
  });

  it('un feed que se queda callado más que dos latidos se da por muerto y se abre de nuevo', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    let abiertos = 0;
    const pedir = async (url, o = {}) => {
      if (!url.includes('/cambios')) throw new TypeError('sin red');
      abiertos++;
      const cuerpo = new ReadableStream({
        start(c) {
          c.enqueue(new TextEncoder().encode('id: 1\nevent: aldia\ndata: {"seq":1}\n\n'));
          o.signal?.addEventListener('abort', () => { try { c.error(new Error('cortado')); } catch { /* closed */ } });
        },
      });
      return new Response(cuerpo, { status: 200 });
    };
    const cache = cacheMemoria();
    await cache.ponerSesion({ uid: 'u', correo: 'a@b.es', nombre: '', token: 'x' });
    const cliente = crearCliente({ base: 'http://127.0.0.1:9', cache, red: redFalsa(), pedir, bloqueo: null, canal: null });
    await cliente.alCambiarUsuario(() => {});
    const informes = [];
    cliente.escuchar('u', 'ventas', null, (inf) => informes.push(inf.desdeCache));
    const posar = async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r)); };
    await posar();
    assert.deepEqual([abiertos, informes.at(-1)], [1, false]);
    t.mock.timers.tick(44_999);
    await posar();
    assert.deepEqual([abiertos, informes.at(-1)], [1, false], 'a quiet feed within the heartbeats is live');
    t.mock.timers.tick(1);
    await posar();
    assert.equal(informes.at(-1), true, 'no longer live');
    t.mock.timers.tick(1250);
    await posar();
    assert.deepEqual([abiertos, informes.at(-1)], [2, false]);
    cliente.cerrar();
  });
});
