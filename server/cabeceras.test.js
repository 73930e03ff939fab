// Every page the backend serves, with the headers it must carry: a policy
// that fits the page and says who may frame it, nosniff and no referrer.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { arrancar, leerFeed } from './ayuda-pruebas.js';

// "a b; c d" → { a: 'b', c: 'd' }
function directivas(politica) {
  const m = {};
  for (const parte of String(politica ?? '').split(';')) {
    const [nombre, ...fuentes] = parte.trim().split(/\s+/);
    if (nombre) m[nombre] = fuentes.join(' ');
  }
  return m;
}

const PAGINA = { 'default-src': "'self'", 'script-src': "'self'", 'connect-src': "'self'", 'object-src': "'none'", 'base-uri': "'none'" };
// The backend's own forms: no script at all, forms post here (or to the
// public address the payment pages send people back to).
const FORMULARIO = { 'default-src': "'none'", 'script-src': undefined, 'connect-src': undefined, 'form-action': "'self' http://ob.prueba", 'frame-ancestors': "'none'" };

describe('cabeceras de seguridad de lo servido', () => {
  let s;
  let app;
  const rutas = {};
  before(async () => {
    app = mkdtempSync(path.join(tmpdir(), 'ob-cabeceras-'));
    for (const f of ['index.html', 'vuelta.html', 'reservar/index.html', 'creador/index.html', 'scripts/app.js', 'reservar/reservar.css', 'w.js']) {
      mkdirSync(path.dirname(path.join(app, f)), { recursive: true });
      writeFileSync(path.join(app, f), f.endsWith('.html') ? `<title>${f}</title>` : '/* */');
    }
    s = await arrancar({ env: { OB_APP: app } });
    const a = await s.cuenta('Ana');
    const pago = await s.adaptador.crearCobro({ parque: a.uid, cuenta: 'acct_x', fiesta: 'f1', importe: 5000, concepto: 'Señal' });
    const alta = await s.adaptador.crearCuenta({ parque: a.uid });
    Object.assign(rutas, { pago: new URL(pago.url).pathname, alta: `/pago-local/alta/${alta.cuenta}`, a });
  });
  after(async () => {
    await s.cerrar();
    rmSync(app, { recursive: true, force: true });
  });

  // [what, method, path (or a function of the fixtures), body, expected directives]
  const CASOS = [
    ['la página principal', 'GET', '/', null, { ...PAGINA, 'frame-ancestors': "'none'" }],
    ['la página principal por su nombre', 'GET', '/index.html', null, { ...PAGINA, 'frame-ancestors': "'none'" }],
    ['la página de reservas (se enmarca en las webs de los parques)', 'GET', '/reservar/?p=abc', null, { ...PAGINA, 'frame-ancestors': undefined }],
    ['la página de vuelta del pago', 'GET', '/vuelta.html?que=pagado', null, { ...PAGINA, 'frame-ancestors': "'none'" }],
    ['la consola (la enmarca /admin)', 'GET', '/creador/', null, { ...PAGINA, 'frame-ancestors': "'self'" }],
    ['el panel /admin', 'GET', '/admin', null, { ...PAGINA, 'frame-ancestors': "'none'" }],
    ['el formulario de contraseña nueva', 'GET', '/cuenta/clave?codigo=abc', null, FORMULARIO],
    ['su respuesta a un código que no vale', 'POST', '/cuenta/clave', 'codigo=abc&clave=secreta9', FORMULARIO],
    ['el cobro de prueba', 'GET', () => rutas.pago, null, FORMULARIO],
    ['un cobro de prueba que no existe', 'GET', '/pago-local/cs_local_nohay', null, FORMULARIO],
    ['el alta de cobros de prueba', 'GET', () => rutas.alta, null, FORMULARIO],
  ];

  for (const [que, metodo, ruta, cuerpo, esperado] of CASOS) {
    it(`${que}: su política, nosniff y sin referer`, async () => {
      const r = await fetch(s.url + (typeof ruta === 'function' ? ruta() : ruta), {
        method: metodo,
        body: cuerpo ?? undefined,
        headers: cuerpo ? { 'content-type': 'application/x-www-form-urlencoded' } : {},
      });
      assert.match(r.headers.get('content-type'), /^text\/html/);
      const d = directivas(r.headers.get('content-security-policy'));
      for (const [directiva, valor] of Object.entries(esperado)) assert.equal(d[directiva], valor, `${directiva}: ${r.headers.get('content-security-policy')}`);
      assert.equal(r.headers.get('x-content-type-options'), 'nosniff');
      assert.equal(r.headers.get('referrer-policy'), 'no-referrer');
    });
  }

  it('lo que no es página lleva nosniff y no lleva política; el feed también', async () => {
    for (const ruta of ['/scripts/app.js', '/reservar/reservar.css', '/w', '/cuentas/yo', '/no-existe.js']) {
      const r = await fetch(s.url + ruta);
      assert.equal(r.headers.get('x-content-type-options'), 'nosniff', ruta);
      assert.equal(r.headers.get('content-security-policy'), null, ruta);
    }
    const control = new AbortController();
    const r = await fetch(`${s.url}/parques/${rutas.a.uid}/cambios`, { headers: { authorization: `Bearer ${rutas.a.token}` }, signal: control.signal });
    assert.deepEqual([r.status, r.headers.get('x-content-type-options'), r.headers.get('referrer-policy')], [200, 'nosniff', 'no-referrer']);
    control.abort();
    // Still a working feed.
    const f = leerFeed(`${s.url}/parques/${rutas.a.uid}/cambios`, { token: rutas.a.token });
    await f.esperar((e) => e.some((x) => x.event === 'aldia'));
    await f.cerrar();
  });
});
