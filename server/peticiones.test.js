// Bad requests from outside, sent as they come over the wire, to the backend
// on each storage engine: every one gets a 4xx, nothing outside app/ is
// served, no incident is filed and no ERROR line is written.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { arrancar, leerFeed } from './ayuda-pruebas.js';
import { arrancarPostgres } from './almacen/pg-pruebas.js';
import { altaCreador } from './creador.js';

const cluster = await arrancarPostgres();
after(() => cluster.parar?.());

// The path goes out byte for byte: fetch would resolve dot segments first.
function crudo(url, ruta, { metodo = 'GET', cabeceras = {}, cuerpo } = {}) {
  const { port } = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method: metodo, path: ruta, headers: cabeceras }, (res) => {
      let texto = '';
      res.setEncoding('utf8');
      res.on('data', (t) => { texto += t; });
      res.on('end', () => resolve({ status: res.statusCode, texto }));
    });
    req.on('error', reject);
    req.end(cuerpo);
  });
}

const SECRETO = 'NO-DEBE-SALIR-7f3a';
const TRAVESIAS = [
  '/../secreto.txt',
  '/%2e%2e/secreto.txt',
  '/%2E%2E/%2E%2E/etc/passwd',
  '/.%2e/secreto.txt',
  '/..%2fsecreto.txt',
  '/reservar/..%2f..%2fsecreto.txt',
  '/reservar/%2e%2e/%2e%2e/secreto.txt',
  '/%252e%252e/secreto.txt',
  '/%252e%252e%252fsecreto.txt',
  '/..\\secreto.txt',
  '/..%5csecreto.txt',
  '/reservar/..%5c..%5csecreto.txt',
  '/index.html%00',
  '/%00../secreto.txt',
  '/..%00/secreto.txt',
  '/%',
  '/%zz/index.html',
];

const MOTORES = [['SQLite', async () => ({})], ['PostgreSQL', async () => (cluster.motivo ? null : { OB_BD: await cluster.nuevaBase() })]];

for (const [motor, entorno] of MOTORES) {
  describe(`peticiones malas (${motor})`, () => {
    let s;
    let carpeta;
    let A;
    let B;
    let maker;
    const lineas = [];
    before(async (t) => {
      const env = await entorno();
      if (!env) return;
      carpeta = mkdtempSync(path.join(tmpdir(), 'ob-malas-'));
      const app = path.join(carpeta, 'app');
      mkdirSync(path.join(app, 'reservar'), { recursive: true });
      writeFileSync(path.join(app, 'index.html'), '<title>principal</title>');
      writeFileSync(path.join(app, 'reservar', 'index.html'), '<title>reservar</title>');
      writeFileSync(path.join(carpeta, 'secreto.txt'), SECRETO);
      // What a careless copy leaves inside the served folder.
      writeFileSync(path.join(app, '.env'), SECRETO);
      mkdirSync(path.join(app, '.oculto'));
      writeFileSync(path.join(app, '.oculto', 'x'), SECRETO);
      writeFileSync(path.join(app, 'reservar', '.env'), SECRETO);
      s = await arrancar({ env: { ...env, OB_APP: app }, lineas });
      A = await s.cuenta('A');
      B = await s.cuenta('B');
      await altaCreador({ almacen: s.almacen, ajustes: s.ajustes, correo: `yo.${Date.now()}@ostrel.prueba`, clave: 'muy-secreta' });
      maker = (await s.pedir('POST', '/cuentas/entrar', { body: { correo: (await s.almacen.cuentas()).find((c) => c.papel === 'creador').correo, clave: 'muy-secreta' } })).json;
      await s.escribir(A.uid, A.token, [{ op: 'set', col: 'ventas', id: 'v1', d: '{"id":"v1"}', t: 1 }]);
      t.diagnostic?.(motor);
    });
    after(async () => {
      await s?.cerrar();
      if (carpeta) rmSync(carpeta, { recursive: true, force: true });
    });
    const sinMotor = () => !s;

    it('un camino que sale de app/: 404 o 400, sin servir nada', async (t) => {
      if (sinMotor()) return t.skip(cluster.motivo);
      const visto = [];
      for (const ruta of TRAVESIAS) {
        const r = await crudo(s.url, ruta);
        visto.push([ruta, r.status]);
        assert.ok(r.status === 404 || r.status === 400, `${ruta} → ${r.status}`);
        assert.ok(!r.texto.includes(SECRETO), `${ruta} sirvió el secreto`);
        assert.ok(!r.texto.includes('root:'), `${ruta} sirvió /etc/passwd`);
      }
      // The tree itself is still served.
      assert.match((await crudo(s.url, '/reservar/')).texto, /reservar/);
      t.diagnostic(JSON.stringify(visto));
    });

    it('un fichero o carpeta con punto dentro de app/ no existe: 404', async (t) => {
      if (sinMotor()) return t.skip(cluster.motivo);
      for (const ruta of ['/.env', '/%2eenv', '/%2Eenv', '/.oculto/x', '/%2eoculto/x', '/.oculto/', '/reservar/.env', '/reservar/%2eenv', '/x/../.env', '/reservar/..%2f.env']) {
        const r = await crudo(s.url, ruta);
        assert.equal(r.status, 404, `${ruta} → ${r.status}`);
        assert.ok(!r.texto.includes(SECRETO), `${ruta} sirvió el fichero`);
      }
      assert.equal((await crudo(s.url, '/')).status, 200);
    });

    // Route → [anonymous, basura, A, B, maker], for a complete body and for
    // broken ones: who calls is answered first, the body only then.
    const INCOMPLETOS = [undefined, {}, [], '{"data":'];
    const LLAMADAS = {
      soporteMios: { ruta: '/fn/soporteMios', bien: { data: {} }, esperado: [401, 401, 200, 200, 403] },
      estadoStripe: { ruta: '/fn/estadoStripe', bien: { data: {} }, esperado: [401, 401, 200, 200, 403] },
      crearEnlacePago: { ruta: '/fn/crearEnlacePago', bien: { data: { fiesta: 'f1', importe: 500 } }, esperado: [401, 401, 400, 400, 403] },
      creador: { ruta: '/fn/creador', bien: { accion: 'resumen' }, esperado: [401, 403, 403, 403, 200] },
      'lote de A': { ruta: () => `/parques/${A.uid}/lote`, bien: { ops: [{ op: 'set', col: 'fiestas', id: 'x', d: '{}' }] }, esperado: [401, 401, 200, 403, 403] },
    };

    it('quién llama va antes que lo que manda: 401 sin cuenta, 403 la cuenta que no es, y luego el cuerpo', async (t) => {
      if (sinMotor()) return t.skip(cluster.motivo);
      const tokens = [null, 'x'.repeat(43), A.token, B.token, maker.token];
      for (const [nombre, { ruta, bien, esperado }] of Object.entries(LLAMADAS)) {
        const camino = typeof ruta === 'function' ? ruta() : ruta;
        for (const [i, token] of tokens.entries()) {
          const cab = { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) };
          const r = await crudo(s.url, camino, { metodo: 'POST', cabeceras: cab, cuerpo: JSON.stringify(bien) });
          // crearEnlacePago answers its own refusal (no online payments) once the caller is good.
          assert.equal(r.status, esperado[i], `${nombre} con cuerpo completo, llamante ${i}: ${r.texto}`);
          for (const cuerpo of INCOMPLETOS) {
            const m = await crudo(s.url, camino, { metodo: 'POST', cabeceras: cab, cuerpo: typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo ?? '') });
            const debido = esperado[i] === 401 || esperado[i] === 403 ? esperado[i] : 400;
            assert.equal(m.status, debido, `${nombre} con ${JSON.stringify(cuerpo)}, llamante ${i}: ${m.texto}`);
            if (debido === 400) assert.equal(JSON.parse(m.texto).error.message, 'peticion');
          }
        }
      }
    });

    it('el token en la dirección solo vale en el feed de cambios; en lo demás, 401', async (t) => {
      if (sinMotor()) return t.skip(cluster.motivo);
      const q = (extra = '') => `?token=${encodeURIComponent(A.token)}${extra}`;
      const casos = [
        ['GET', `/parques/${A.uid}/docs/ventas${q('&x=/cambios')}`, 401],
        ['GET', `/parques/${A.uid}/docs/ventas${q()}`, 401],
        ['GET', `/parques/${A.uid}/docs/ventas${q('&c=%2Fcambios')}`, 401],
        ['GET', `/cuentas/yo${q('&/cambios')}`, 401],
        ['POST', `/fn/soporteMios${q('&/cambios')}`, 401],
        ['POST', `/parques/${A.uid}/lote${q('&/cambios')}`, 401],
        ['POST', `/fn/creador?token=${encodeURIComponent(maker.token)}&/cambios`, 401],
      ];
      for (const [metodo, ruta, esperado] of casos) {
        const cuerpo = metodo === 'POST' ? JSON.stringify(ruta.includes('lote') ? { ops: [{ op: 'set', col: 'ventas', id: 'q', d: '{}' }] } : ruta.includes('creador') ? { accion: 'resumen' } : { data: {} }) : undefined;
        const r = await crudo(s.url, ruta, { metodo, cuerpo, cabeceras: cuerpo ? { 'content-type': 'application/json' } : {} });
        assert.equal(r.status, esperado, `${metodo} ${ruta.replace(A.token, 'T')}: ${r.texto}`);
      }
      assert.equal(await s.almacen.documento(A.uid, 'ventas', 'q'), null);
      // The same token in a header opens the same read; in the feed's address, the feed.
      const r = await crudo(s.url, `/parques/${A.uid}/docs/ventas`, { cabeceras: { authorization: `Bearer ${A.token}` } });
      assert.deepEqual([r.status, JSON.parse(r.texto).docs.map((d) => d.id)], [200, ['v1']]);
      const f = leerFeed(`${s.url}/parques/${A.uid}/cambios`, { tokenEnDireccion: A.token });
      await f.esperar((e) => e.some((x) => x.event === 'aldia'), 10_000);
      assert.deepEqual(f.cambios().map((c) => `${c.data.col}/${c.data.id}`).sort(), ['fiestas/x', 'ventas/v1']);
      await f.cerrar();
      const ajeno = leerFeed(`${s.url}/parques/${A.uid}/cambios`, { tokenEnDireccion: B.token });
      await ajeno.esperar((e) => e.length > 0, 10_000);
      assert.deepEqual(ajeno.eventos, [{ event: 'http', data: 403 }]);
      await ajeno.cerrar();
    });

    it('ninguna de ellas dejó incidencia ni línea de ERROR', async (t) => {
      if (sinMotor()) return t.skip(cluster.motivo);
      assert.deepEqual(await s.almacen.registros('incidencia'), []);
      assert.deepEqual(lineas.filter((l) => / ERROR /.test(l)), []);
      assert.ok(lineas.some((l) => l.includes(' 404 ')), 'el registro sí anotó las peticiones');
    });
  });
}
