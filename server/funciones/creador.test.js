import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { arrancar } from '../ayuda-pruebas.js';
import { altaCreador } from '../creador.js';
import { abrirSqlite } from '../almacen/sqlite.js';

const clave = (r) => r.json?.error?.message ?? (r.status === 200 ? 'ok' : r.status);
const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

describe('creador: quién entra', () => {
  let s;
  let parque;
  let maker;
  before(async () => {
    s = await arrancar();
    parque = await s.cuenta('Parque Uno');
    await altaCreador({ almacen: s.almacen, ajustes: s.ajustes, correo: 'yo@ostrel.prueba', clave: 'muy-secreta' });
    maker = (await s.pedir('POST', '/cuentas/entrar', { body: { correo: 'yo@ostrel.prueba', clave: 'muy-secreta' } })).json;
  });
  after(() => s.cerrar());

  it('sin token sin_sesion; con token de parque, inventado o cerrado sin_permiso; el del creador entra', async () => {
    const otro = await s.cuenta('Parque Dos');
    await s.pedir('POST', '/cuentas/salir', { token: otro.token });
    const casos = [
      [undefined, 401, 'sin_sesion'],
      [parque.token, 403, 'sin_permiso'],
      ['x'.repeat(43), 403, 'sin_permiso'],
      [otro.token, 403, 'sin_permiso'],
      [maker.token, 200, 'ok'],
    ];
    for (const [token, status, k] of casos) {
      const r = await s.pedir('POST', '/fn/creador', { token, body: { accion: 'resumen' } });
      assert.deepEqual([r.status, clave(r)], [status, k], String(token));
      // Who calls is answered before what was sent is looked at.
      if (status !== 200) {
        for (const body of [{}, { accion: 'borrarTodo' }, '{"accion":']) {
          const mal = await s.pedir('POST', '/fn/creador', { token, body, cabeceras: { 'content-type': 'application/json' } });
          assert.deepEqual([mal.status, clave(mal)], [status, k], `${token} ${JSON.stringify(body)}`);
        }
      }
    }
    assert.equal(maker.papel, 'creador');
  });

  it('una acción desconocida, sin accion o con un id que no existe responde con su clave', async () => {
    const casos = [
      [{ accion: 'borrarTodo' }, 400, 'peticion'],
      [{}, 400, 'peticion'],
      [{ accion: 'leido' }, 400, 'peticion'],
      [{ accion: 'cerrar', id: 'no-hay' }, 404, 'no_existe'],
      [{ accion: 'resolver', huella: 'no-hay' }, 404, 'no_existe'],
    ];
    for (const [body, status, k] of casos) {
      const r = await s.pedir('POST', '/fn/creador', { token: maker.token, body });
      assert.deepEqual([r.status, clave(r)], [status, k], JSON.stringify(body));
    }
  });

  it('/admin se sirve con su script aparte y no se deja enmarcar', async () => {
    const html = await s.pedir('GET', '/admin');
    assert.equal(html.status, 200);
    assert.match(html.texto, /<script type="module" src="\/admin\/admin.js"><\/script>/);
    assert.doesNotMatch(html.texto.replace(/<script[^>]*src=[^>]*><\/script>/g, ''), /<script/);
    const js = await s.pedir('GET', '/admin/admin.js');
    assert.equal(js.status, 200);
    assert.match(js.texto, /os-creador-token/);
    const r = await fetch(`${s.url}/admin`);
    assert.match(r.headers.get('content-security-policy'), /frame-ancestors 'none'/);
  });

  it('la cuenta de creador no sirve para escribir en un parque', async () => {
    const r = await s.escribir(parque.uid, maker.token, [{ op: 'set', col: 'fiestas', id: 'f1', d: '{}', t: 0 }]);
    assert.equal(r.status, 403);
  });
});

describe('creador: soporte, errores y parques', () => {
  let s;
  let ana;
  let maker;
  const creador = (body) => s.pedir('POST', '/fn/creador', { token: maker.token, body });
  before(async () => {
    s = await arrancar();
    ana = await s.cuenta('Ana');
    await s.escribir(ana.uid, ana.token, [{ op: 'set', col: 'config', id: 'parque', d: JSON.stringify({ nombre: 'Saltitos', ciudad: 'Soria', ejemplo: true }), t: 0 }]);
    await altaCreador({ almacen: s.almacen, ajustes: s.ajustes, correo: 'yo@ostrel.prueba', clave: 'muy-secreta' });
    maker = (await s.pedir('POST', '/cuentas/entrar', { body: { correo: 'yo@ostrel.prueba', clave: 'muy-secreta' } })).json;
  });
  after(() => s.cerrar());

  it('un parque escribe, el creador contesta y al parque se le enciende la ayuda', async () => {
    assert.equal(clave(await s.llamar('soporteEnviar', { asunto: 'No imprime', mensaje: 'La impresora no saca tickets', parque: 'Saltitos' }, ana.token)), 'ok');
    let r = (await creador({ accion: 'resumen' })).json;
    assert.equal(r.salud.soporteSinLeer, 1);
    const hilo = r.soporte[0];
    assert.deepEqual([hilo.asunto, hilo.estado, hilo.noLeidoOstrel, hilo.uid], ['No imprime', 'abierto', true, ana.uid]);

    assert.equal(clave(await creador({ accion: 'leido', id: hilo.id })), 'ok');
    assert.equal(clave(await creador({ accion: 'responder', id: hilo.id, texto: '   ' })), 'mensaje');
    assert.equal(clave(await creador({ accion: 'responder', id: hilo.id, texto: '  Prueba a reiniciarla \n' })), 'ok');

    const mios = (await s.llamar('soporteMios', {}, ana.token)).json.result.consultas;
    assert.equal(mios[0].noLeido, true, 'el parque ve la respuesta sin leer');
    assert.equal(mios[0].estado, 'respondido');
    assert.deepEqual(mios[0].mensajes.at(-1).de, 'ostrel');
    assert.equal(mios[0].mensajes.at(-1).texto, 'Prueba a reiniciarla');

    r = (await creador({ accion: 'resumen' })).json;
    assert.equal(r.salud.soporteSinLeer, 0);
    assert.equal(clave(await creador({ accion: 'cerrar', id: hilo.id })), 'ok');
    assert.equal((await creador({ accion: 'resumen' })).json.soporte[0].estado, 'cerrado');
    assert.equal(clave(await creador({ accion: 'reabrir', id: hilo.id })), 'ok');
    assert.equal((await creador({ accion: 'resumen' })).json.soporte[0].estado, 'abierto');

    // The park answers again: the thread is unread for the maker once more.
    await s.llamar('soporteEnviar', { id: hilo.id, mensaje: 'Ya va, gracias' }, ana.token);
    assert.equal((await creador({ accion: 'resumen' })).json.salud.soporteSinLeer, 1);
  });

  it('un hilo escrito sin cuenta no admite respuesta en el programa', async () => {
    await s.llamar('soporteEnviar', { asunto: 'No entro', mensaje: 'Olvidé la clave', correo: 'pepa@prueba.es' });
    const hilo = (await creador({ accion: 'resumen' })).json.soporte.find((h) => h.asunto === 'No entro');
    assert.equal(hilo.uid, undefined);
    assert.equal(clave(await creador({ accion: 'responder', id: hilo.id, texto: 'Hola' })), 'sin_cuenta');
    assert.equal((await creador({ accion: 'resumen' })).json.soporte.find((h) => h.id === hilo.id).mensajes.length, 1);
  });

  it('los errores se resuelven y se reabren; si vuelve a pasar uno resuelto, vuelve abierto y lo dice', async () => {
    await s.llamar('reportarError', { mensaje: 'x is undefined', donde: 'caja' }, ana.token);
    let r = (await creador({ accion: 'resumen' })).json;
    const g = r.incidencias[0];
    assert.deepEqual([g.veces, g.estado, g.uids], [1, 'abierta', [ana.uid]]);
    assert.ok(r.salud.errores24h >= 1);
    assert.equal(clave(await creador({ accion: 'resolver', huella: g.huella })), 'ok');
    assert.equal((await creador({ accion: 'resumen' })).json.incidencias[0].estado, 'resuelta');
    await s.llamar('reportarError', { mensaje: 'x is undefined', donde: 'caja' }, ana.token);
    r = (await creador({ accion: 'resumen' })).json;
    assert.deepEqual([r.incidencias[0].estado, r.incidencias[0].reabierta, r.incidencias[0].veces], ['abierta', true, 2]);
    assert.equal(clave(await creador({ accion: 'resolver', huella: g.huella })), 'ok');
    assert.equal(clave(await creador({ accion: 'abrir', huella: g.huella })), 'ok');
    assert.equal((await creador({ accion: 'resumen' })).json.incidencias[0].estado, 'abierta');
  });

  it('la lista de parques y la salud: solo cuentas de parque, con sus datos y sus cobros', async () => {
    await s.llamar('conectarStripe', {}, ana.token);
    const r = (await creador({ accion: 'resumen' })).json;
    assert.equal(r.parques.length, 1, 'la cuenta del creador no es un parque');
    const p = r.parques[0];
    assert.deepEqual([p.nombre, p.ciudad, p.ejemplo, p.correo, p.cobros], ['Saltitos', 'Soria', true, ana.correo, { conectado: true, listo: false }]);
    assert.equal(typeof p.creado, 'number');
    assert.equal(r.salud.stripe, true);
    assert.equal(r.salud.ultimoWebhook, null);
    assert.equal(typeof r.generado, 'number');
  });
});

describe('creador: la orden de alta', () => {
  it('crea la cuenta con la contraseña de la entrada estándar, y no repite correos', () => {
    const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-alta-'));
    try {
      const env = { ...process.env, OB_DATOS: carpeta, OB_COSTE_CLAVE: '1024' };
      const orden = (input, ...args) => spawnSync(process.execPath, ['server/creador.js', ...args], { cwd: raiz, env, input, encoding: 'utf8' });
      let r = orden('una-clave-larga\n', 'alta', 'Yo@Ostrel.Prueba');
      assert.equal(r.status, 0, r.stderr);
      assert.doesNotMatch(r.stdout + r.stderr, /una-clave-larga/);
      r = orden('otra-clave\n', 'alta', 'yo@ostrel.prueba');
      assert.equal(r.status, 1);
      assert.match(r.stderr, /ya hay una cuenta con ese correo/);
      assert.equal(orden('', 'alta', 'otro@ostrel.prueba').status, 1, 'sin contraseña no hay cuenta');
      assert.equal(orden('x', 'alta').status, 2);
      const almacen = abrirSqlite(carpeta);
      return almacen.cuentas().then(async (cs) => {
        assert.deepEqual(cs.map((c) => [c.correo, c.papel]), [['yo@ostrel.prueba', 'creador']]);
        await almacen.cerrar();
      });
    } finally {
      setTimeout(() => rmSync(carpeta, { recursive: true, force: true }), 0);
    }
  });
});
