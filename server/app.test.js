import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { arrancar, leerFeed } from './ayuda-pruebas.js';
import { leerAjustes } from './ajustes.js';

describe('ajustes del entorno', () => {
  it('valores por defecto: local, correo guardado, loopback', () => {
    const a = leerAjustes({});
    assert.deepEqual([a.puerto, a.host, a.base, a.pagos, a.correo, a.almacen], [8787, '127.0.0.1', 'http://127.0.0.1:8787', 'local', 'guardado', 'sqlite']);
    assert.match(a.firmaLocal, /^[0-9a-f]{64}$/);
  });
  const malos = [
    [{ OB_PUERTO: 'ochenta' }, /OB_PUERTO/],
    [{ OB_PUERTO: '70000' }, /OB_PUERTO/],
    [{ OB_BASE: 'ftp://x' }, /OB_BASE/],
    [{ OB_PAGOS: 'paypal' }, /OB_PAGOS/],
    [{ OB_PAGOS: 'stripe', OB_STRIPE_CLAVE: 'sk' }, /OB_STRIPE_WEBHOOK/],
    [{ OB_CORREO: 'smtp' }, /OB_SMTP_URL/],
    [{ OB_COSTE_CLAVE: '3000' }, /potencia de dos/],
    [{ OB_ALMACEN: 'postgres' }, /OB_BD/],
    [{ OB_BD: 'mysql://x/y' }, /OB_BD tiene que ser una dirección postgres/],
    [{ OB_ALMACEN: 'oracle' }, /OB_ALMACEN/],
    [{ OB_PROXY: 'true' }, /OB_PROXY/],
    [{ OB_PROXY: '-1' }, /OB_PROXY/],
  ];
  for (const [env, texto] of malos) {
    it(`rechaza ${JSON.stringify(env)}`, () => assert.throws(() => leerAjustes(env), texto));
  }
  it('una dirección postgres:// en OB_BD elige PostgreSQL, y la línea de arranque no enseña su contraseña', async () => {
    const { dondeDatos } = await import('./almacen/index.js');
    const a = leerAjustes({ OB_BD: 'postgres://ob:Secreto-9@db.interna:5433/parques' });
    assert.deepEqual([a.almacen, a.bd], ['postgres', 'postgres://ob:Secreto-9@db.interna:5433/parques']);
    assert.equal(dondeDatos(a), 'PostgreSQL db.interna:5433/parques');
  });
  it('la base pública sin barra final', () => {
    assert.equal(leerAjustes({ OB_BASE: 'https://parques.example/' }).base, 'https://parques.example');
  });
});

describe('servidor', () => {
  it('una línea por petición, sin contraseñas, tokens ni códigos', async () => {
    const lineas = [];
    const s = await arrancar({ lineas });
    try {
      const c = await s.pedir('POST', '/cuentas/crear', { body: { correo: 'log@x.es', clave: 'Clave-Secreta-1' } });
      const { token, uid } = c.json;
      await s.pedir('GET', '/cuentas/yo', { token });
      await s.pedir('GET', '/cuenta/clave?codigo=codigo-secreto-123');
      const f = leerFeed(`${s.url}/parques/${uid}/cambios`, { tokenEnDireccion: token });
      await f.esperar((e) => e.length > 0);
      await f.cerrar();
      // The server logs the feed when it notices the close: wait for it, not for a fixed time.
      const delFeed = () => lineas.some((l) => l.includes(`GET /parques/${uid}/cambios 200`));
      for (let i = 0; i < 200 && !delFeed(); i++) await new Promise((r) => setTimeout(r, 25));
      assert.ok(lineas.length >= 3);
      assert.match(lineas[0], /^\S+Z POST \/cuentas\/crear 200 [\d.]+ms$/);
      assert.equal(lineas.filter((l) => l.includes(`GET /parques/${uid}/cambios 200`)).length, 1, 'el feed también deja su línea al cerrarse');
      const todo = lineas.join('\n');
      for (const secreto of ['Clave-Secreta-1', token, 'codigo-secreto-123', 'log@x.es']) assert.ok(!todo.includes(secreto), secreto);
    } finally {
      await s.cerrar();
    }
  });

  it('un fallo inesperado responde internal sin detalles y queda como error del servidor para la consola', async () => {
    const s = await arrancar({ pagos: () => ({ estadoCuenta() { throw new Error('se cayó el proveedor con sk_live_123'); }, rutas() {}, leerEvento() {} }) });
    try {
      const p = await s.cuenta();
      await s.almacen.escribir(p.uid, [{ col: 'privado', id: 'pagos', d: '{"cuenta":"acct_1"}', t: 0 }]);
      const r = await s.llamar('estadoStripe', {}, p.token);
      assert.deepEqual([r.status, r.json], [500, { error: { status: 'internal', message: 'interno' } }]);
      const [g] = await s.almacen.registros('incidencia');
      assert.deepEqual([g.valor.origen, g.valor.donde], ['servidor', 'POST /fn/estadoStripe']);
    } finally {
      await s.cerrar();
    }
  });

  it('deja llamar desde las páginas del programa de escritorio y de nadie más', async () => {
    const s = await arrancar({ env: { OB_ORIGENES: 'ostrel://brin' } });
    try {
      const previa = (origen) => fetch(`${s.url}/fn/soporteMios`, { method: 'OPTIONS', headers: { origin: origen, 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization, content-type' } });
      const buena = await previa('ostrel://brin');
      assert.equal(buena.status, 204);
      assert.equal(buena.headers.get('access-control-allow-origin'), 'ostrel://brin');
      assert.match(buena.headers.get('access-control-allow-headers'), /authorization/);
      const mala = await previa('https://malo.example');
      assert.equal(mala.headers.get('access-control-allow-origin'), null);
      const r = await fetch(`${s.url}/cuentas/yo`, { headers: { origin: 'ostrel://brin' } });
      assert.deepEqual([r.status, r.headers.get('access-control-allow-origin'), r.headers.get('access-control-allow-credentials')], [401, 'ostrel://brin', null]);
      const p = await s.cuenta();
      const control = new AbortController();
      const feed = await fetch(`${s.url}/parques/${p.uid}/cambios`, { headers: { origin: 'ostrel://brin', authorization: `Bearer ${p.token}` }, signal: control.signal });
      assert.deepEqual([feed.status, feed.headers.get('access-control-allow-origin')], [200, 'ostrel://brin']);
      control.abort();
    } finally {
      await s.cerrar();
    }
  });

  it('sirve app/ en el mismo origen: carpetas por su index.html y el widget en /w', async () => {
    const app = mkdtempSync(path.join(tmpdir(), 'ob-app-'));
    mkdirSync(path.join(app, 'reservar'));
    writeFileSync(path.join(app, 'index.html'), '<title>principal</title>');
    writeFileSync(path.join(app, 'reservar', 'index.html'), '<title>reservar</title>');
    writeFileSync(path.join(app, 'w.js'), 'widget()');
    const s = await arrancar({ env: { OB_APP: app } });
    try {
      assert.match((await s.pedir('GET', '/')).texto, /principal/);
      assert.match((await s.pedir('GET', '/reservar/?p=abc')).texto, /reservar/);
      const sinBarra = await s.pedir('GET', '/reservar?p=abc');
      assert.deepEqual([sinBarra.status, sinBarra.location], [301, '/reservar/?p=abc']);
      const w = await fetch(`${s.url}/w`);
      assert.deepEqual([w.status, await w.text()], [200, 'widget()']);
      assert.match(w.headers.get('content-type'), /javascript/);
      assert.equal((await s.pedir('GET', '/../package.json')).status, 404);
      assert.equal((await s.pedir('GET', '/no-existe.js')).status, 404);
    } finally {
      await s.cerrar();
      rmSync(app, { recursive: true, force: true });
    }
  });

  // Rows as the README's nginx sends them: the client's own header, if any,
  // with the address nginx saw appended. Only that last entry is the caller.
  it('detrás del proxy (OB_PROXY=1) cuenta por la dirección que escribe el proxy, no por la que escribe el cliente', async () => {
    const s = await arrancar({ env: { OB_PROXY: '1', OB_LIMITE_ENTRAR: '5' } });
    try {
      const entrar = (xff, i) => s.pedir('POST', '/cuentas/entrar', { body: { correo: `nadie${i}@x.es`, clave: 'mala123' }, cabeceras: { 'x-forwarded-for': xff } });
      const vistos = [];
      // One caller who forges a new address on every try.
      for (let i = 0; i < 8; i++) vistos.push((await entrar(`10.9.${i}.1, 198.51.100.${i}, 203.0.113.7`, i)).status);
      assert.deepEqual(vistos, [401, 401, 401, 401, 401, 429, 429, 429]);
      // Another caller behind the same proxy keeps its own limit.
      assert.equal((await entrar('203.0.113.7, 203.0.113.8', 99)).status, 401);
      // A request that skipped the proxy names nobody but itself.
      const sinCabecera = await s.pedir('POST', '/cuentas/entrar', { body: { correo: 'otro@x.es', clave: 'mala123' } });
      assert.equal(sinCabecera.status, 401);
    } finally {
      await s.cerrar();
    }
  });

  it('con un balanceador y nginx (OB_PROXY=2) el cliente es la entrada que escribió el de fuera', async () => {
    const s = await arrancar({ env: { OB_PROXY: '2', OB_LIMITE_ENTRAR: '3' } });
    try {
      // The client's own words, the balancer's entry (the client), nginx's (the balancer).
      const entrar = (xff, i) => s.pedir('POST', '/cuentas/entrar', { body: { correo: `n${i}@x.es`, clave: 'mala123' }, cabeceras: { 'x-forwarded-for': xff } });
      const vistos = [];
      for (let i = 0; i < 5; i++) vistos.push((await entrar(`198.51.100.${i}, 203.0.113.7, 10.0.0.2`, i)).status);
      assert.deepEqual(vistos, [401, 401, 401, 429, 429]);
      assert.equal((await entrar('203.0.113.8, 10.0.0.2', 9)).status, 401, 'another client through the same balancer');
    } finally {
      await s.cerrar();
    }
  });

  it('sin OB_PROXY la cabecera X-Forwarded-For no cuenta: todas las filas son del mismo llamante', async () => {
    const s = await arrancar({ env: { OB_LIMITE_ENTRAR: '3' } });
    try {
      const vistos = [];
      for (let i = 0; i < 5; i++) {
        vistos.push((await s.pedir('POST', '/cuentas/entrar', { body: { correo: `n${i}@x.es`, clave: 'mala123' }, cabeceras: { 'x-forwarded-for': `198.51.100.${i}` } })).status);
      }
      assert.deepEqual(vistos, [401, 401, 401, 429, 429]);
    } finally {
      await s.cerrar();
    }
  });

  it('al arrancar sin páginas construidas lo dice; con ellas, no', async () => {
    const main = fileURLToPath(new URL('./main.js', import.meta.url));
    const datos = mkdtempSync(path.join(tmpdir(), 'ob-arranque-'));
    const app = path.join(datos, 'app');
    const arrancarMain = (OB_APP) => new Promise((resolve, reject) => {
      const hijo = spawn(process.execPath, [main], {
        env: { ...process.env, OB_PUERTO: '0', OB_DATOS: datos, OB_APP, OB_REGISTRO: '0', OB_COSTE_CLAVE: '1024' },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      let salida = '';
      let errores = '';
      const plazo = setTimeout(() => { hijo.kill('SIGKILL'); reject(new Error(`no arrancó: ${salida} ${errores}`)); }, 30_000);
      hijo.stderr.on('data', (b) => { errores += b; });
      hijo.stdout.on('data', (b) => {
        salida += b;
        if (!salida.includes('Servidor de Ostrel Brincamo en')) return;
        clearTimeout(plazo);
        hijo.once('exit', () => resolve({ salida, errores }));
        hijo.kill('SIGTERM');
      });
    });
    try {
      const sin = await arrancarMain(app);
      assert.match(sin.errores, /no hay páginas que servir en .*app \(falta index\.html\)/);
      assert.match(sin.errores, /npm run build/);
      mkdirSync(app);
      writeFileSync(path.join(app, 'index.html'), '<title>principal</title>');
      const con = await arrancarMain(app);
      assert.equal(con.errores, '');
    } finally {
      rmSync(datos, { recursive: true, force: true });
    }
  });
});
