// Builds the backend: the HTTP surface over the storage, mail and payment
// ports it is given. main.js wires the real ones; tests pass their own.
import Fastify from 'fastify';
import rateLimit from '@fastify/rate-limit';
import estaticos from '@fastify/static';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { Fallo } from './fallo.js';
import { crearCuentas } from './cuentas.js';
import { anotarIncidencia } from './incidencias.js';
import { lineaRegistro } from './registro.js';
import { limitesEnAlmacen } from './limites.js';
import { registrarOrigenes } from './origenes.js';
import { registrarCabeceras, politicaDeFichero } from './cabeceras.js';
import * as rutasCuentas from './rutas/cuentas.js';
import * as rutasDocumentos from './rutas/documentos.js';
import * as rutasPagos from './rutas/pagos.js';
import * as rutasAdmin from './rutas/admin.js';
import { FUNCIONES } from './funciones/index.js';
import { cacheDeFichero } from './conservar.js';

function tokenDe(req) {
  const cab = req.headers.authorization;
  if (typeof cab === 'string' && cab.startsWith('Bearer ')) return cab.slice(7).trim();
  // A browser's EventSource cannot send headers: the route of the change feed,
  // and no other, also takes it in the query.
  if (req.routeOptions.config?.tokenEnDireccion === true && typeof req.query?.token === 'string') return req.query.token;
  return null;
}

// Refusals that the framework or a plugin raises for a bad request: the
// caller's fault, answered as such, never an incident.
function deCliente(error) {
  const n = error.statusCode;
  return Number.isInteger(n) && n >= 400 && n < 500;
}

// The pages are served once app/ has been built (its index.html is there).
export const hayPaginas = (carpeta) => !!carpeta && existsSync(path.join(carpeta, 'index.html'));

export async function crearApp({ ajustes, almacen, correo, pagos, ahora = Date.now, escribir = console.log, plazoMs }) {
  const app = Fastify({
    logger: false,
    // Open feeds and kept-alive sockets must not hold a shutdown: clients reconnect.
    forceCloseConnections: true,
    // The client is the entry written by the outermost of `proxy` proxies
    // (a bare number would make the framework trust no hop at all, and every
    // caller behind the proxy would share one limit). Only the proxies may
    // reach this process: it listens on loopback behind them.
    trustProxy: ajustes.proxy > 0 ? (_direccion, salto) => salto < ajustes.proxy : false,
    ajv: { customOptions: { allErrors: false, removeAdditional: false, coerceTypes: false } },
  });
  const cuentas = crearCuentas({ almacen, correo, base: ajustes.base, ahora, costeClave: ajustes.costeClave });
  const ctx = { ajustes, almacen, correo, pagos, cuentas, ahora, plazoMs, anotar: ajustes.registro !== false ? escribir : () => {} };

  // The reset page's plain form posts this way.
  app.addContentTypeParser('application/x-www-form-urlencoded', { parseAs: 'string', bodyLimit: 65_536 },
    (_req, cuerpo, hecho) => hecho(null, Object.fromEntries(new URLSearchParams(cuerpo))));
  registrarOrigenes(app, ajustes.origenes ?? []);
  registrarCabeceras(app, { base: ajustes.base });
  app.decorateRequest('llamante', null);
  app.decorateRequest('token', null);
  // Who calls is known before the body is read, so that a route can refuse a
  // caller before it looks at what was sent.
  app.addHook('onRequest', async (req) => {
    req.inicio = performance.now();
    req.token = tokenDe(req);
    req.llamante = req.token ? await cuentas.sesion(req.token) : null;
  });
  if (ajustes.registro !== false) {
    app.addHook('onResponse', async (req, reply) => {
      escribir(lineaRegistro(req, reply, performance.now() - (req.inicio ?? performance.now())));
    });
  }

  app.setErrorHandler(async (error, req, reply) => {
    if (error instanceof Fallo) return reply.code(error.http).send(error.cuerpo);
    if (error.validation || error.code === 'FST_ERR_CTP_INVALID_MEDIA_TYPE' || error.code === 'FST_ERR_CTP_EMPTY_JSON_BODY') {
      return reply.code(deCliente(error) ? error.statusCode : 400).send({ error: { status: 'invalid-argument', message: 'peticion' } });
    }
    if (error.statusCode === 429) {
      const clave = req.url.startsWith('/cuentas/') || req.url.startsWith('/cuenta/') ? 'auth/too-many-requests' : 'demasiados';
      return reply.code(429).send({ error: { status: 'resource-exhausted', message: clave } });
    }
    // A static path that climbs out of app/ is refused by the file server
    // (403): to the caller it simply does not exist.
    if (error.statusCode === 403 || error.statusCode === 404) {
      return reply.code(404).send({ error: { status: 'not-found', message: 'no_encontrado' } });
    }
    if (deCliente(error)) {
      return reply.code(error.statusCode).send({ error: { status: 'invalid-argument', message: 'peticion' } });
    }
    escribir(`${new Date().toISOString()} ERROR ${req.method} ${String(req.url).split('?')[0]} ${error.message}`);
    try {
      await anotarIncidencia(almacen, { mensaje: error.message, donde: `${req.method} ${req.routeOptions?.url ?? ''}`, pila: error.stack },
        { origen: 'servidor', ahora: ahora() });
    } catch { /* the report is a courtesy; the answer below still goes out */ }
    return reply.code(500).send({ error: { status: 'internal', message: 'interno' } });
  });
  app.setNotFoundHandler((req, reply) => reply.code(404).send({ error: { status: 'not-found', message: 'no_encontrado' } }));

  // One process (SQLite) counts in memory; processes sharing PostgreSQL count
  // there together. A database that cannot answer lets the request through:
  // the request itself then fails or not on its own.
  const compartidos = almacen.motor === 'postgres' ? { store: limitesEnAlmacen(almacen, ahora), skipOnError: true } : {};
  await app.register(rateLimit, { global: false, ...compartidos, errorResponseBuilder: (_req, ctxLimite) => Object.assign(new Error('demasiados'), { statusCode: ctxLimite.statusCode }) });

  // What the devices probe while they wait for the backend to come back:
  // answered without touching the database.
  app.get('/vivo', (_req, reply) => reply.code(204).send());

  rutasCuentas.registrar(app, ctx);
  rutasDocumentos.registrar(app, ctx);
  rutasPagos.registrar(app, ctx);
  rutasAdmin.registrar(app, ctx);
  for (const f of FUNCIONES) f.registrar(app, ctx);

  // The same origin hosts the booking page, the return page, the widget and the console.
  if (hayPaginas(ajustes.app)) {
    await app.register(estaticos, {
      root: ajustes.app, index: ['index.html'], redirect: true, cacheControl: false,
      // Nothing whose name starts with a dot (a left `.env`, an editor's
      // folder) is part of the pages: it does not exist for a caller.
      dotfiles: 'ignore',
      setHeaders: (res, fichero, stat) => {
        res.setHeader('cache-control', cacheDeFichero(fichero, res.req?.url, stat));
        const politica = politicaDeFichero(ajustes.app, fichero);
        if (politica) res.setHeader('content-security-policy', politica);
      },
    });
    if (existsSync(path.join(ajustes.app, 'w.js'))) app.get('/w', (_req, reply) => reply.sendFile('w.js'));
  }

  // Ended sessions and finished limit windows are swept hourly; a lookup
  // refuses an ended session anyway, and a finished window starts afresh.
  const barrido = setInterval(() => {
    almacen.borrarCaducadas(ahora()).catch(() => {});
    almacen.borrarLimitesCaducados(ahora()).catch(() => {});
  }, 3_600_000);
  barrido.unref();
  app.addHook('onClose', async () => {
    clearInterval(barrido);
    correo.cerrar?.();
  });
  return app;
}
