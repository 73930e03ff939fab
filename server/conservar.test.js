// Which files of app/ the browser may keep without asking again: only one
// asked for by the hash of the very bytes sent, so an address kept for good
// can never stand for other bytes (a stale script after an update).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, utimesSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { arrancar } from './ayuda-pruebas.js';
import { huellaContenido, PARA_SIEMPRE, PREGUNTAR } from './conservar.js';

describe('lo que el navegador guarda de app/', () => {
  let s;
  let app;
  const GUION = 'export const a = 1;\n';
  before(async () => {
    app = mkdtempSync(path.join(tmpdir(), 'ob-conservar-'));
    mkdirSync(path.join(app, 'scripts'));
    writeFileSync(path.join(app, 'index.html'), '<title>principal</title>');
    writeFileSync(path.join(app, 'scripts', 'a.js'), GUION);
    writeFileSync(path.join(app, 'scripts', 'b.js'), GUION);
    s = await arrancar({ env: { OB_APP: app } });
  });
  after(async () => {
    await s.cerrar();
    rmSync(app, { recursive: true, force: true });
  });

  const cache = async (ruta) => {
    const r = await fetch(s.url + ruta);
    assert.equal(r.status, 200, ruta);
    await r.arrayBuffer();
    return r.headers.get('cache-control');
  };

  it('por la huella de lo que se envía, para siempre; si no, se pregunta cada vez', async () => {
    const h = huellaContenido(GUION);
    const CASOS = [
      ['la página', '/', PREGUNTAR],
      ['la página con una huella', `/index.html?v=${h}`, PREGUNTAR],
      ['un guion sin huella', '/scripts/a.js', PREGUNTAR],
      ['un guion por su huella', `/scripts/a.js?v=${h}`, PARA_SIEMPRE],
      ['la huella entre otros parámetros', `/scripts/a.js?x=1&v=${h}`, PARA_SIEMPRE],
      ['la huella de otros bytes', `/scripts/a.js?v=${huellaContenido('otra cosa')}`, PREGUNTAR],
      ['una huella mal escrita', `/scripts/a.js?v=${h.toUpperCase()}`, PREGUNTAR],
      ['una huella a medias', `/scripts/a.js?v=${h.slice(0, 8)}`, PREGUNTAR],
    ];
    for (const [que, ruta, esperado] of CASOS) assert.equal(await cache(ruta), esperado, que);
  });

  it('un fichero que cambia en el disco deja de valer por la huella de antes', async () => {
    const antes = huellaContenido(GUION);
    assert.equal(await cache(`/scripts/b.js?v=${antes}`), PARA_SIEMPRE);
    const nuevo = 'export const a = 2;\n';
    writeFileSync(path.join(app, 'scripts', 'b.js'), nuevo);
    // The same size; a later time, as a deploy leaves it.
    const luego = new Date(Date.now() + 5000);
    utimesSync(path.join(app, 'scripts', 'b.js'), luego, luego);
    assert.equal(await cache(`/scripts/b.js?v=${antes}`), PREGUNTAR);
    assert.equal(await cache(`/scripts/b.js?v=${huellaContenido(nuevo)}`), PARA_SIEMPRE);
  });
});
