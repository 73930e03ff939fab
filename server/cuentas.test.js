import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from './ayuda-pruebas.js';
import { INTENTOS, VENTANA_INTENTOS_MS, SESION_MS } from './cuentas.js';

describe('cuentas', () => {
  const reloj = { t: Date.parse('2026-06-15T10:00:00Z') };
  let s;
  before(async () => { s = await arrancar({ ahora: () => reloj.t }); });
  after(() => s.cerrar());

  const crear = (body) => s.pedir('POST', '/cuentas/crear', { body });
  const entrar = (correo, clave) => s.pedir('POST', '/cuentas/entrar', { body: { correo, clave } });
  const clave = (r) => r.json?.error?.message;

  it('crea la cuenta con el nombre como persona y entra con ella; el uid es el parque', async () => {
    const r = await crear({ correo: '  Nuria@Saltos.es ', clave: 'secreta1', nombre: ' Nuria ' });
    assert.equal(r.status, 200);
    assert.match(r.json.uid, /^[A-Za-z0-9]{28}$/);
    assert.deepEqual([r.json.correo, r.json.nombre], ['nuria@saltos.es', 'Nuria']);
    const e = await entrar('nuria@saltos.es', 'secreta1');
    assert.equal(e.json.uid, r.json.uid);
    assert.notEqual(e.json.token, r.json.token);
    const yo = await s.pedir('GET', '/cuentas/yo', { token: e.json.token });
    assert.deepEqual(yo.json, { uid: r.json.uid, correo: 'nuria@saltos.es', nombre: 'Nuria' });
  });

  it('rechaza con los códigos de error de la pantalla de entrada', async () => {
    await crear({ correo: 'ya@esta.es', clave: 'secreta1' });
    const casos = [
      [crear, { correo: 'YA@esta.es', clave: 'otra123' }, 409, 'auth/email-already-in-use'],
      [crear, { correo: 'no-es-correo', clave: 'secreta1' }, 400, 'auth/invalid-email'],
      [crear, { clave: 'secreta1' }, 400, 'auth/invalid-email'],
      [crear, { correo: 'a@b.es', clave: '12345' }, 400, 'auth/weak-password'],
      [crear, { correo: 'a@b.es' }, 400, 'auth/missing-password'],
      [crear, { correo: 'a@b.es', clave: 123456 }, 400, 'peticion'],
      [(b) => s.pedir('POST', '/cuentas/entrar', { body: b }), { correo: 'ya@esta.es', clave: 'mala123' }, 401, 'auth/invalid-credential'],
      [(b) => s.pedir('POST', '/cuentas/entrar', { body: b }), { correo: 'nadie@esta.es', clave: 'secreta1' }, 401, 'auth/invalid-credential'],
      [(b) => s.pedir('POST', '/cuentas/entrar', { body: b }), { correo: 'ya@esta.es', clave: '' }, 400, 'auth/missing-password'],
    ];
    for (const [fn, body, status, esperado] of casos) {
      const r = await fn(body);
      assert.deepEqual([r.status, clave(r)], [status, esperado], JSON.stringify(body));
    }
    const basura = await s.pedir('POST', '/cuentas/entrar', { body: '{no es json', cabeceras: { 'content-type': 'application/json' } });
    assert.deepEqual([basura.status, clave(basura)], [400, 'peticion']);
  });

  it('tras varios fallos seguidos bloquea el correo un rato, también con la contraseña buena', async () => {
    await crear({ correo: 'bloq@esta.es', clave: 'secreta1' });
    for (let i = 0; i < INTENTOS; i++) assert.equal(clave(await entrar('bloq@esta.es', 'mala123')), 'auth/invalid-credential');
    const r = await entrar('bloq@esta.es', 'secreta1');
    assert.deepEqual([r.status, clave(r)], [429, 'auth/too-many-requests']);
    reloj.t += VENTANA_INTENTOS_MS;
    assert.equal((await entrar('bloq@esta.es', 'secreta1')).status, 200);
  });

  it('la sesión caduca si no se usa, se alarga al usarla y se cierra al salir', async () => {
    const { token } = (await crear({ correo: 'ses@esta.es', clave: 'secreta1' })).json;
    reloj.t += SESION_MS - 60_000;
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token })).status, 200);
    reloj.t += SESION_MS - 60_000;
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token })).status, 200, 'usada: sigue viva');
    reloj.t += SESION_MS + 1;
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token })).status, 401, 'sin usar: caducada');
    const otra = (await entrar('ses@esta.es', 'secreta1')).json.token;
    assert.equal((await s.pedir('POST', '/cuentas/salir', { token: otra })).status, 200);
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token: otra })).status, 401);
  });

  it('recupera la contraseña por correo: el enlace sirve una vez, la clave vieja deja de valer y se cierran las sesiones', async () => {
    const { token } = (await crear({ correo: 'olvido@esta.es', clave: 'vieja12', nombre: 'Luis' })).json;
    assert.equal((await s.pedir('POST', '/cuentas/recuperar', { body: { correo: 'nadie@esta.es' } })).status, 200);
    assert.equal((await s.pedir('POST', '/cuentas/recuperar', { body: { correo: ' Olvido@esta.es' } })).status, 200);
    const buzon = await s.almacen.registros('correo');
    assert.equal(buzon.length, 1, 'solo a la cuenta que existe');
    const { para, texto } = buzon[0].valor;
    assert.equal(para, 'olvido@esta.es');
    const codigo = new URL(texto.match(/https?:\/\/\S+/)[0]).searchParams.get('codigo');
    const pagina = await s.pedir('GET', `/cuenta/clave?codigo=${codigo}`);
    assert.match(pagina.texto, /Contraseña nueva/);
    assert.equal(clave(await s.pedir('POST', '/cuentas/nueva-clave', { body: { codigo, clave: '123' } })), 'auth/weak-password');
    const form = await s.pedir('POST', '/cuenta/clave', { body: `codigo=${codigo}&clave=nueva123`, cabeceras: { 'content-type': 'application/x-www-form-urlencoded' } });
    assert.equal(form.status, 200);
    assert.match(form.texto, /ya puedes entrar/);
    assert.equal(clave(await s.pedir('POST', '/cuentas/nueva-clave', { body: { codigo, clave: 'otra123' } })), 'auth/invalid-action-code');
    assert.equal(clave(await entrar('olvido@esta.es', 'vieja12')), 'auth/invalid-credential');
    assert.equal((await entrar('olvido@esta.es', 'nueva123')).status, 200);
    assert.equal((await s.pedir('GET', '/cuentas/yo', { token })).status, 401);
  });

  it('un enlace de recuperación caduca a la hora', async () => {
    await crear({ correo: 'tarde@esta.es', clave: 'vieja12' });
    await s.pedir('POST', '/cuentas/recuperar', { body: { correo: 'tarde@esta.es' } });
    const [ultimo] = (await s.almacen.registros('correo')).filter((c) => c.valor.para === 'tarde@esta.es');
    const codigo = new URL(ultimo.valor.texto.match(/https?:\/\/\S+/)[0]).searchParams.get('codigo');
    reloj.t += 3_600_001;
    assert.equal(clave(await s.pedir('POST', '/cuentas/nueva-clave', { body: { codigo, clave: 'nueva123' } })), 'auth/invalid-action-code');
  });
});

describe('límite de peticiones al entrar', () => {
  it('demasiadas peticiones desde una dirección reciben auth/too-many-requests', async () => {
    const s = await arrancar({ env: { OB_LIMITE_ENTRAR: '3' } });
    try {
      const codigos = [];
      for (let i = 0; i < 5; i++) {
        const r = await s.pedir('POST', '/cuentas/entrar', { body: { correo: 'x@y.es', clave: 'secreta1' } });
        codigos.push(r.json.error.message);
      }
      assert.deepEqual(codigos.slice(3), ['auth/too-many-requests', 'auth/too-many-requests']);
    } finally {
      await s.cerrar();
    }
  });
});
