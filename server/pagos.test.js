import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import Stripe from 'stripe';
import { arrancar, leerFeed, FIRMA_PRUEBAS } from './ayuda-pruebas.js';
import { firmar } from './pagos/firma.js';
import { pagosStripe } from './pagos/stripe.js';

const fiesta = { id: 'c1', cumple: 'Leo', pagado: 5000, pagos: [{ en: 1, metodo: 'tarjeta', importe: 5000, nota: 'Señal' }] };

describe('pago local de principio a fin', () => {
  let s;
  let ana;
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta();
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'fiestas', id: 'c1', d: JSON.stringify(fiesta), t: 42 }]);
    const alta = new URL((await s.llamar('conectarStripe', {}, ana.token)).json.result.url);
    await s.pedir('POST', alta.pathname);
  });
  after(() => s.cerrar());

  it('enlace → pagar → webhook → pago online en la fiesta y venta online, que llegan por el feed al otro dispositivo', async () => {
    const feed = leerFeed(`${s.url}/parques/${ana.uid}/cambios`, { token: ana.token });
    await feed.esperar((e) => e.some((x) => x.event === 'aldia'));
    const { url } = (await s.llamar('crearEnlacePago', { fiesta: 'c1', importe: 13000, concepto: 'Fiesta de Leo · Saltos' }, ana.token)).json.result;
    const caja = new URL(url);
    const pagina = await s.pedir('GET', caja.pathname);
    assert.match(pagina.texto, /Fiesta de Leo · Saltos/);
    assert.match(pagina.texto, /130,00 €/);
    const pagado = await s.pedir('POST', `${caja.pathname}/pagar`);
    assert.deepEqual([pagado.status, pagado.location], [303, 'http://ob.prueba/vuelta.html?que=pagado']);

    await feed.esperar(() => feed.cambios().some((e) => e.data.col === 'ventas'));
    const f = JSON.parse((await s.almacen.documento(ana.uid, 'fiestas', 'c1')).d);
    assert.equal(f.pagado, 18000);
    assert.deepEqual(f.pagos.at(-1), { en: f.pagos.at(-1).en, metodo: 'online', importe: 13000 });
    const [venta] = (await s.almacen.consultar(ana.uid, 'ventas')).map((d) => ({ ...JSON.parse(d.d), t: d.t }));
    assert.deepEqual({ ...venta, id: 'x' }, {
      id: 'x', hora: f.pagos.at(-1).en, cajero: 'Pago online', total: 13000, metodo: 'online', modulo: 'Fiestas', quien: 'Enlace de pago Leo', t: f.pagos.at(-1).en,
    });
    const llegados = feed.cambios().map((e) => e.data.col);
    assert.deepEqual(llegados.slice(-2), ['fiestas', 'ventas']);
    assert.equal(JSON.parse(feed.cambios().at(-2).data.d).pagado, 18000);
    await feed.cerrar();

    const otraVez = await s.pedir('POST', `${caja.pathname}/pagar`);
    assert.equal(otraVez.status, 409, 'un enlace se paga una vez');
    assert.equal((await s.almacen.consultar(ana.uid, 'ventas')).length, 1);
  });

  it('no pagar no cambia nada', async () => {
    const antes = await s.almacen.ultimoSeq(ana.uid);
    const { url } = (await s.llamar('crearEnlacePago', { fiesta: 'c1', importe: 1000 }, ana.token)).json.result;
    const r = await s.pedir('POST', `${new URL(url).pathname}/abandonar`);
    assert.equal(r.status, 200);
    assert.equal(await s.almacen.ultimoSeq(ana.uid), antes);
  });

  const evento = (e) => JSON.stringify({ tipo: 'pago', parque: ana.uid, fiesta: 'c1', uso: 'enlace', importe: 700, en: 9, ...e });
  const enviar = (cuerpo, firma) => s.pedir('POST', '/pagos/webhook', { body: cuerpo, cabeceras: { 'content-type': 'application/json', 'ob-firma': firma } });

  it('un webhook con la firma mala, de otra clave o caducada se rechaza y no escribe nada', async () => {
    const antes = await s.almacen.ultimoSeq(ana.uid);
    const cuerpo = evento({ id: 'evt_malo' });
    const ahora = Math.floor(Date.now() / 1000);
    for (const firma of [undefined, 't=1,v1=00', firmar(cuerpo, 'otra-clave'), firmar(cuerpo, FIRMA_PRUEBAS, ahora - 3600), firmar(cuerpo.replace('700', '70000'), FIRMA_PRUEBAS)]) {
      const r = await enviar(cuerpo, firma);
      assert.deepEqual([r.status, r.json.error.message], [400, 'firma']);
    }
    assert.equal(await s.almacen.ultimoSeq(ana.uid), antes);
  });

  it('el mismo evento dos veces se aplica una', async () => {
    const cuerpo = evento({ id: 'evt_doble' });
    const primero = await enviar(cuerpo, firmar(cuerpo, FIRMA_PRUEBAS));
    const segundo = await enviar(cuerpo, firmar(cuerpo, FIRMA_PRUEBAS));
    assert.deepEqual([primero.json.aplicado, segundo.json.aplicado], [true, false]);
    const pagos = JSON.parse((await s.almacen.documento(ana.uid, 'fiestas', 'c1')).d).pagos;
    assert.equal(pagos.filter((p) => p.importe === 700).length, 1);
  });

  it('un evento que nombra otra cuenta de pagos que la del parque no se aplica', async () => {
    const cuerpo = evento({ id: 'evt_ajeno', cuenta: 'acct_de_otro' });
    const r = await enviar(cuerpo, firmar(cuerpo, FIRMA_PRUEBAS));
    assert.deepEqual([r.status, r.json.aplicado], [200, false]);
  });

  it('la señal de una reserva web marca la fiesta pagada y apunta el pago como Reserva web', async () => {
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'fiestas', id: 'w1', d: JSON.stringify({ id: 'w1', cumple: 'Sara', pagado: 0, pagos: [], estadoWeb: 'esperando-pago' }), t: 50 }]);
    const { cuenta } = JSON.parse((await s.almacen.documento(ana.uid, 'privado', 'pagos')).d);
    const { url } = await s.adaptador.crearCobro({ cuenta, parque: ana.uid, fiesta: 'w1', importe: 5000, concepto: 'Señal', exito: 'http://ob.prueba/reservar/?p=x&hecha=w1', cancelado: 'http://ob.prueba/reservar/?p=x&sinpagar=w1' });
    const r = await s.pedir('POST', `${new URL(url).pathname}/pagar`);
    assert.equal(r.location, 'http://ob.prueba/reservar/?p=x&hecha=w1');
    const f = JSON.parse((await s.almacen.documento(ana.uid, 'fiestas', 'w1')).d);
    assert.deepEqual([f.estadoWeb, f.pagado, f.pagos[0].quien, f.pagos[0].nota, f.pagos[0].metodo], ['pagada', 5000, 'Reserva web', 'Señal', 'online']);
  });

  it('el mismo cobro pedido otra vez con su clave es el mismo pago, también después de pagado; sin clave, uno nuevo', async () => {
    const { cuenta } = JSON.parse((await s.almacen.documento(ana.uid, 'privado', 'pagos')).d);
    const datos = { cuenta, parque: ana.uid, fiesta: 'w2', importe: 5000, concepto: 'Señal', exito: 'http://ob.prueba/?hecha=w2', cancelado: '' };
    const [a, b] = await Promise.all([1, 2].map(() => s.adaptador.crearCobro({ ...datos, clave: 'reserva-w2-1' })));
    assert.equal(b.url, a.url);
    assert.equal((await s.pedir('POST', `${new URL(a.url).pathname}/pagar`)).status, 303);
    const luego = await s.adaptador.crearCobro({ ...datos, clave: 'reserva-w2-1' });
    assert.equal(luego.url, a.url);
    assert.equal((await s.pedir('POST', `${new URL(a.url).pathname}/pagar`)).status, 409, 'pedirlo otra vez no lo reabre');
    assert.notEqual((await s.adaptador.crearCobro({ ...datos, clave: 'reserva-w2-2' })).url, a.url);
    assert.notEqual((await s.adaptador.crearCobro(datos)).url, (await s.adaptador.crearCobro(datos)).url);
  });

  it('un pago de una fiesta ya borrada deja la venta (el dinero entró) sin inventar la fiesta', async () => {
    const cuerpo = evento({ id: 'evt_borrada', fiesta: 'c-borrada', importe: 2500 });
    await enviar(cuerpo, firmar(cuerpo, FIRMA_PRUEBAS));
    assert.equal(await s.almacen.documento(ana.uid, 'fiestas', 'c-borrada'), null);
    const ventas = (await s.almacen.consultar(ana.uid, 'ventas')).map((d) => JSON.parse(d.d));
    assert.ok(ventas.some((v) => v.total === 2500 && v.quien === 'Enlace de pago'));
  });
});

describe('adaptador stripe: eventos firmados', () => {
  const secreto = 'whsec_prueba';
  const cliente = new Stripe('sk_test_sin_red');
  const stripe = pagosStripe({ secretoWebhook: secreto, cliente });
  const cuerpo = (tipo, objeto, extra = {}) => JSON.stringify({ id: 'evt_1', object: 'event', type: tipo, created: 1_700_000_000, account: 'acct_1', data: { object: objeto }, ...extra });
  const firma = (c, clave = secreto) => cliente.webhooks.generateTestHeaderString({ payload: c, secret: clave });

  const casos = [
    ['pago de enlace completado', cuerpo('checkout.session.completed', { payment_status: 'paid', amount_total: 4500, metadata: { parque: 'p1', fiesta: 'c1', uso: 'enlace' } }),
      { id: 'evt_1', tipo: 'pago', nombre: 'checkout.session.completed', parque: 'p1', fiesta: 'c1', cuenta: 'acct_1', uso: 'enlace', importe: 4500, en: 1_700_000_000_000 }],
    ['señal pagada más tarde', cuerpo('checkout.session.async_payment_succeeded', { payment_status: 'paid', amount_total: 5000, metadata: { parque: 'p1', fiesta: 'w1', uso: 'senal' } }),
      { id: 'evt_1', tipo: 'pago', nombre: 'checkout.session.async_payment_succeeded', parque: 'p1', fiesta: 'w1', cuenta: 'acct_1', uso: 'senal', importe: 5000, en: 1_700_000_000_000 }],
    ['sesión completada sin pagar todavía', cuerpo('checkout.session.completed', { payment_status: 'unpaid', amount_total: 5000, metadata: { parque: 'p1', fiesta: 'w1' } }),
      { id: 'evt_1', tipo: 'otro', nombre: 'checkout.session.completed' }],
    ['cuenta que ya cobra', cuerpo('account.updated', { id: 'acct_1', charges_enabled: true, metadata: { parque: 'p1' } }),
      { id: 'evt_1', tipo: 'cuenta', nombre: 'account.updated', parque: 'p1', cuenta: 'acct_1', listo: true }],
    ['otro evento', cuerpo('payout.paid', {}), { id: 'evt_1', tipo: 'otro', nombre: 'payout.paid' }],
  ];
  for (const [nombre, c, esperado] of casos) {
    it(nombre, () => assert.deepEqual(stripe.leerEvento(Buffer.from(c), { 'stripe-signature': firma(c) }), esperado));
  }

  it('la clave de un cobro va al proveedor como clave de idempotencia, en la cuenta del parque', async () => {
    const pedidos = [];
    const falso = { checkout: { sessions: { create: async (_sesion, opciones) => { pedidos.push(opciones); return { id: 'cs_1', url: 'https://checkout.stripe.com/c/cs_1' }; } } } };
    const conFalso = pagosStripe({ secretoWebhook: secreto, cliente: falso });
    const datos = { cuenta: 'acct_1', parque: 'p1', fiesta: 'w1', importe: 5000, concepto: 'Señal', exito: 'x', cancelado: 'y' };
    await conFalso.crearCobro({ ...datos, clave: 'reserva-w1-1' });
    await conFalso.crearCobro(datos);
    assert.deepEqual(pedidos, [{ stripeAccount: 'acct_1', idempotencyKey: 'reserva-w1-1' }, { stripeAccount: 'acct_1' }]);
  });

  it('sin firma, con otra clave o con el cuerpo cambiado: firma', () => {
    const c = casos[0][1];
    const envios = [
      [c, {}],
      [c, { 'stripe-signature': firma(c, 'whsec_otra') }],
      [c.replace('4500', '450000'), { 'stripe-signature': firma(c) }],
    ];
    for (const [cuerpoEnviado, cab] of envios) {
      assert.throws(() => stripe.leerEvento(Buffer.from(cuerpoEnviado), cab), (e) => e.clave === 'firma');
    }
  });
});
