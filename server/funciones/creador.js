// The maker's endpoint for the operator console: one POST with an `accion`
// over the support threads, the grouped error reports and the park accounts.
// Only a maker's bearer token opens it; any other token is `sin_permiso`.
import { fallo, Fallo } from '../fallo.js';
import { puede } from '../acceso.js';
import { erroresRecientes } from '../incidencias.js';
import { leerCobros } from '../documentos.js';

const MENSAJES_HILO = 200;          // the same cap a park's replies meet
const HILOS = 500;                  // newest threads the console lists
const PLAZO_STRIPE_MS = 8_000;      // the health card must not hang on the provider
const ACCIONES = ['resumen', 'leido', 'responder', 'cerrar', 'reabrir', 'resolver', 'abrir'];

const leerJson = (texto) => {
  try { return JSON.parse(texto); } catch { return null; }
};

async function llaveFunciona(pagos) {
  if (typeof pagos?.comprobar !== 'function') return false;
  let reloj;
  try {
    return await Promise.race([
      Promise.resolve(pagos.comprobar()).then((ok) => ok === true, () => false),
      new Promise((r) => { reloj = setTimeout(() => r(false), PLAZO_STRIPE_MS); }),
    ]);
  } finally {
    clearTimeout(reloj);
  }
}

async function parques(almacen) {
  const fuera = [];
  for (const c of await almacen.cuentas()) {
    if (c.papel !== 'parque') continue;
    const doc = await almacen.documento(c.uid, 'config', 'parque');
    const p = (doc && leerJson(doc.d)) || {};
    const cobros = await leerCobros(almacen, c.uid);
    fuera.push({
      uid: c.uid,
      nombre: typeof p.nombre === 'string' ? p.nombre : (c.nombre ?? ''),
      ciudad: typeof p.ciudad === 'string' ? p.ciudad : '',
      ejemplo: p.ejemplo === true,
      correo: c.correo, creado: c.creado, activo: c.activo,
      cobros: cobros ? { conectado: cobros.conectado === true, listo: cobros.listo === true } : null,
    });
  }
  return fuera.sort((a, b) => b.creado - a.creado);
}

export async function resumen({ almacen, pagos, ahora }) {
  const t = ahora();
  const soporte = (await almacen.registros('consulta', { limite: HILOS })).map((r) => r.valor)
    .sort((a, b) => (b.actualizado ?? 0) - (a.actualizado ?? 0));
  const incidencias = (await almacen.registros('incidencia')).map((r) => r.valor)
    .sort((a, b) => (b.ultima ?? 0) - (a.ultima ?? 0));
  const webhook = await almacen.registro('webhook', 'ultimo');
  return {
    generado: t,
    salud: {
      stripe: await llaveFunciona(pagos),
      ultimoWebhook: webhook?.en ?? null,
      ultimoWebhookTipo: webhook?.valor?.tipo ?? '',
      ...(await erroresRecientes(almacen, t)),
      soporteSinLeer: soporte.filter((h) => h.noLeidoOstrel === true).length,
    },
    soporte,
    incidencias,
    parques: await parques(almacen),
  };
}

// Changes a thread or a group that must exist; `fn` returns the new value.
async function cambiar(almacen, tipo, id, t, fn) {
  if (typeof id !== 'string' || !id) throw fallo('peticion');
  let existe = false;
  await almacen.cambiarRegistro(tipo, id, (r) => {
    if (!r) return undefined;
    existe = true;
    const valor = fn(r.valor);
    return valor ? { en: t, valor } : undefined;
  });
  if (!existe) throw fallo('no_existe', 'not-found');
}

export async function hacer(ctx, { accion, id, texto, huella }) {
  const { almacen, ahora } = ctx;
  const t = ahora();
  switch (accion) {
    case 'resumen':
      return resumen(ctx);
    case 'leido':
      await cambiar(almacen, 'consulta', id, t, (v) => ({ ...v, noLeidoOstrel: false }));
      break;
    case 'responder': {
      const mensaje = String(texto ?? '').trim().slice(0, 4000);
      if (!mensaje) throw fallo('mensaje');
      let problema = null;
      await cambiar(almacen, 'consulta', id, t, (v) => {
        // A thread written without an account has nowhere to show a reply.
        if (!v.uid) { problema = fallo('sin_cuenta', 'failed-precondition'); return null; }
        if ((v.mensajes ?? []).length >= MENSAJES_HILO) { problema = fallo('demasiados', 'resource-exhausted'); return null; }
        return {
          ...v, estado: 'respondido', noLeido: true, noLeidoOstrel: false, actualizado: t,
          mensajes: [...(v.mensajes ?? []), { de: 'ostrel', en: t, texto: mensaje }],
        };
      });
      if (problema) throw problema;
      break;
    }
    case 'cerrar':
      await cambiar(almacen, 'consulta', id, t, (v) => ({ ...v, estado: 'cerrado', noLeidoOstrel: false, actualizado: t }));
      break;
    case 'reabrir':
      await cambiar(almacen, 'consulta', id, t, (v) => ({ ...v, estado: 'abierto', actualizado: t }));
      break;
    case 'resolver':
      await cambiar(almacen, 'incidencia', huella, t, (v) => ({ ...v, estado: 'resuelta', reabierta: false }));
      break;
    case 'abrir':
      await cambiar(almacen, 'incidencia', huella, t, (v) => ({ ...v, estado: 'abierta' }));
      break;
    default:
      throw fallo('peticion');
  }
  return { ok: true };
}

export function registrar(app, ctx) {
  app.post('/fn/creador', {
    // No token at all is "sign in"; a token that is not a maker's (a park's,
    // an ended one) is refused alike, so the console tells the maker where to
    // open it. Both before the body is read.
    onRequest: async (req) => {
      if (!req.token) throw fallo('sin_sesion', 'unauthenticated');
      if (!puede(req.llamante, 'creador')) throw fallo('sin_permiso', 'permission-denied');
    },
    schema: {
      body: {
        type: 'object',
        required: ['accion'],
        properties: {
          accion: { type: 'string', enum: ACCIONES },
          id: { type: 'string', maxLength: 100 },
          texto: { type: 'string', maxLength: 20000 },
          huella: { type: 'string', maxLength: 100 },
        },
      },
    },
  }, async (req, reply) => {
    try {
      return await hacer(ctx, req.body);
    } catch (e) {
      if (e instanceof Fallo) return reply.code(e.http).send(e.cuerpo);
      throw e;
    }
  });
}
