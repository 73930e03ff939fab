// Test harness: a whole backend on a loopback port with its data in a
// temporary folder, a small JSON client and a change-feed reader.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import http from 'node:http';
import net from 'node:net';
import { leerAjustes } from './ajustes.js';
import { abrirAlmacen } from './almacen/index.js';
import { correoGuardado } from './correo/guardado.js';
import { pagosLocal } from './pagos/local.js';
import { crearApp } from './app.js';

export const FIRMA_PRUEBAS = 'secreto-de-pruebas';

function puertoLibre() {
  return new Promise((resolve) => {
    const srv = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// A park's own website on another origin than the backend's ("localhost":
// the browser keeps pages off the loopback address unless they are on it
// themselves), serving whatever page the test puts in `pagina`.
export async function sitioAjeno(pagina = '') {
  const sitio = { pagina };
  const srv = http.createServer((_req, res) => res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(sitio.pagina));
  await new Promise((r) => { srv.listen(0, 'localhost', r); });
  sitio.url = `http://localhost:${srv.address().port}`;
  sitio.cerrar = () => new Promise((r) => { srv.close(r); });
  return sitio;
}

// The backend on a port known before it starts, so pages it serves (and
// links it writes) carry its real origin.
export async function arrancarConOrigen(env = {}) {
  const puerto = await puertoLibre();
  return arrancar({ env: { OB_PUERTO: String(puerto), OB_BASE: `http://127.0.0.1:${puerto}`, ...env } });
}

export async function arrancar({ env = {}, pagos, ahora = Date.now, plazoMs, lineas } = {}) {
  const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-servidor-'));
  const ajustes = leerAjustes({
    OB_PUERTO: '0', OB_DATOS: carpeta, OB_APP: path.join(carpeta, 'sin-app'), OB_BASE: 'http://ob.prueba',
    OB_FIRMA_LOCAL: FIRMA_PRUEBAS, OB_COSTE_CLAVE: '1024', OB_LIMITE_ENTRAR: '10000', OB_LIMITE_PUBLICO: '10000', OB_LIMITE_RESERVAR: '10000',
    OB_REGISTRO: lineas ? '1' : '0', ...env,
  });
  const almacen = await abrirAlmacen(ajustes);
  const correo = correoGuardado({ almacen, ahora });
  const adaptador = pagos ? pagos({ almacen, ajustes, ahora }) : pagosLocal({ almacen, base: ajustes.base, secreto: ajustes.firmaLocal, ahora });
  const app = await crearApp({ ajustes, almacen, correo, pagos: adaptador, ahora, plazoMs, escribir: (l) => lineas?.push(l) });
  await app.listen({ port: ajustes.puerto, host: '127.0.0.1' });
  const url = `http://127.0.0.1:${app.server.address().port}`;

  async function pedir(metodo, ruta, { token, body, cabeceras = {}, redirect = 'manual' } = {}) {
    const r = await fetch(url + ruta, {
      method: metodo,
      redirect,
      headers: {
        ...(body !== undefined && typeof body !== 'string' ? { 'content-type': 'application/json' } : {}),
        ...(token ? { authorization: `Bearer ${token}` } : {}),
        ...cabeceras,
      },
      body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
    });
    const texto = await r.text();
    let json = null;
    try { json = JSON.parse(texto); } catch { /* a page, not JSON */ }
    return { status: r.status, json, texto, location: r.headers.get('location') };
  }

  let n = 0;
  return {
    app, almacen, ajustes, url, pedir, adaptador,
    llamar: (nombre, data, token) => pedir('POST', `/fn/${nombre}`, { token, body: { data } }),
    async cuenta(nombre = 'Ana') {
      const r = await pedir('POST', '/cuentas/crear', { body: { correo: `c${++n}.${Date.now()}@prueba.es`, clave: 'secreta1', nombre } });
      return r.json;
    },
    escribir: (uid, token, ops) => pedir('POST', `/parques/${uid}/lote`, { token, body: { ops } }),
    async cerrar() {
      const t0 = performance.now();
      await app.close();
      if (process.env.CRONO) console.error('close', performance.now() - t0);
      await almacen.cerrar();
      rmSync(carpeta, { recursive: true, force: true });
    },
  };
}

// Reads a park's change feed; `esperar(f)` resolves when f(eventos) holds.
export function leerFeed(url, { token, tokenEnDireccion, desde, ventanas, cabeceras = {} } = {}) {
  const eventos = [];
  const control = new AbortController();
  let avisar = () => {};
  const q = new URLSearchParams();
  if (desde !== undefined) q.set('desde', String(desde));
  if (ventanas) q.set('ventanas', ventanas);
  if (tokenEnDireccion) q.set('token', tokenEnDireccion);
  const listo = fetch(`${url}?${q}`, { headers: { ...(token ? { authorization: `Bearer ${token}` } : {}), ...cabeceras }, signal: control.signal })
    .then(async (r) => {
      if (r.status !== 200) {
        eventos.push({ event: 'http', data: r.status });
        avisar();
        return;
      }
      const dec = new TextDecoder();
      let resto = '';
      try {
        for await (const trozo of r.body) {
          resto += dec.decode(trozo, { stream: true });
          let i;
          while ((i = resto.indexOf('\n\n')) >= 0) {
            const bloque = resto.slice(0, i);
            resto = resto.slice(i + 2);
            const ev = {};
            for (const linea of bloque.split('\n')) {
              const j = linea.indexOf(': ');
              if (linea.startsWith(':') || j < 0) continue;
              ev[linea.slice(0, j)] = linea.slice(j + 2);
            }
            if (ev.data) {
              eventos.push({ event: ev.event, id: Number(ev.id), data: JSON.parse(ev.data) });
              avisar();
            }
          }
        }
      } catch { /* aborted */ }
    }, () => {});
  return {
    eventos,
    cambios: () => eventos.filter((e) => e.event === 'cambio'),
    esperar(f, ms = 3000) {
      return new Promise((resolve, reject) => {
        const fin = setTimeout(() => reject(new Error(`el feed no llegó: ${JSON.stringify(eventos)}`)), ms);
        const mirar = () => {
          if (f(eventos)) { clearTimeout(fin); avisar = () => {}; resolve(eventos); }
        };
        avisar = mirar;
        mirar();
      });
    },
    async cerrar() {
      control.abort();
      await listo;
    },
  };
}
