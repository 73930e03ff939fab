import { test } from 'node:test';
import assert from 'node:assert/strict';
import { esOrigenAdmin, leerRespuesta, toca, hace, enlaceCorreo, esc, tokenViejo } from './reglas.js';
import { crearApi, FalloApi } from './api.js';

const ORIGENES = ['https://brin.ejemplo.es', 'http://127.0.0.1:8787'];

test('solo los orígenes de administración, enteros, pueden dar el token', () => {
  const casos = [
    ['https://brin.ejemplo.es', true],
    ['http://127.0.0.1:8787', true],
    ['http://brin.ejemplo.es', false],
    ['https://www.brin.ejemplo.es', false],
    ['https://brin.ejemplo.es.malo.com', false],
    ['https://brin.ejemplo.es:444', false],
    ['https://brin.ejemplo.es/', false],
    ['http://127.0.0.1:8788', false],
    ['http://localhost:8787', false],
    ['null', false],
    ['', false],
    [undefined, false],
  ];
  for (const [origen, si] of casos) assert.equal(esOrigenAdmin(origen, ORIGENES), si, String(origen));
});

test('la respuesta del servidor: un 2xx ilegible es un fallo; los rechazos dan su clave o HTTP y el código', () => {
  const casos = [
    [200, '{"generado":1}', { ok: true, datos: { generado: 1 } }],
    [200, '', { ok: false, error: 'respuesta ilegible' }],
    [200, '<html>', { ok: false, error: 'respuesta ilegible' }],
    [200, 'null', { ok: false, error: 'respuesta ilegible' }],
    [401, '{"error":{"status":"unauthenticated","message":"sin_sesion"}}', { ok: false, error: 'sin_sesion' }],
    [403, '{"error":{"status":"permission-denied","message":"sin_permiso"}}', { ok: false, error: 'sin_permiso' }],
    [403, '{"error":"sin_permiso"}', { ok: false, error: 'sin_permiso' }],
    [403, '', { ok: false, error: 'HTTP 403' }],
    [500, '{"algo":1}', { ok: false, error: 'HTTP 500' }],
    [502, '<html>Bad gateway</html>', { ok: false, error: 'HTTP 502' }],
  ];
  for (const [status, texto, esperado] of casos) assert.deepEqual(leerRespuesta(status, texto), esperado, `${status} ${texto}`);
});

test('api: sin token falla sin llamar; con token viejo pide otro y la llamada sale con el viejo', async () => {
  const llamadas = [];
  let pedidos = 0;
  const estado = { token: null, llegada: 0 };
  const api = crearApi({
    direccion: 'http://x/fn/creador', estado, pedirToken: () => { pedidos++; }, ahora: () => 41 * 60_000,
    pedir: async (url, op) => { llamadas.push([url, op]); return { status: 403, text: async () => '' }; },
  });
  await assert.rejects(api('resumen'), (e) => e instanceof FalloApi && e.message === 'sin_sesion');
  assert.equal(llamadas.length, 0);
  estado.token = 'viejo';
  await assert.rejects(api('cerrar', { id: 'h1' }), (e) => e.message === 'HTTP 403');
  assert.equal(pedidos, 1);
  assert.equal(llamadas[0][1].headers.authorization, 'Bearer viejo');
  assert.deepEqual(JSON.parse(llamadas[0][1].body), { accion: 'cerrar', id: 'h1' });
  estado.llegada = 40 * 60_000;
  await assert.rejects(api('resumen'));
  assert.equal(pedidos, 1, 'un token reciente no pide otro');
  assert.equal(tokenViejo(0, 40 * 60_000), false);
});

test('api: una red caída es un fallo con texto', async () => {
  const api = crearApi({ direccion: 'x', estado: { token: 't', llegada: 0 }, ahora: () => 0, pedir: async () => { throw new TypeError('Failed to fetch'); } });
  await assert.rejects(api('resumen'), (e) => e.message === 'sin conexión');
});

test('el refresco de cada minuto: solo visible, con token y sin respuesta a medias', () => {
  const casos = [
    [{ visible: true, token: 't', respuesta: '' }, true],
    [{ visible: true, token: 't', respuesta: '   \n' }, true],
    [{ visible: true, token: 't', respuesta: undefined }, true],
    [{ visible: false, token: 't', respuesta: '' }, false],
    [{ visible: true, token: null, respuesta: '' }, false],
    [{ visible: true, token: 't', respuesta: 'Hola, ' }, false],
  ];
  for (const [e, si] of casos) assert.equal(toca(e), si, JSON.stringify(e));
});

test('hace: minutos, horas y días redondeados', () => {
  const t = 1_700_000_000_000;
  const m = 60_000;
  const casos = [[null, '—'], [t, 'ahora'], [t - 35 * m, 'hace 35 min'], [t - 90 * m, 'hace 2 h'], [t - 36 * 60 * m, 'hace 2 d'], [t - 59 * m, 'hace 59 min']];
  for (const [x, texto] of casos) assert.equal(hace(x, t), texto);
});

test('el enlace de correo codifica la dirección y el asunto; el escape deja inerte el marcado', () => {
  assert.equal(enlaceCorreo('a@b.es?bcc=x@y.es&body=hola', 'Mi "caja"'),
    'mailto:a%40b.es%3Fbcc%3Dx%40y.es%26body%3Dhola?subject=Ostrel%20Brincamo%20%C2%B7%20Mi%20%22caja%22');
  assert.equal(esc('<img src=x onerror="a(\'b\')">`'), '&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&#96;');
});
