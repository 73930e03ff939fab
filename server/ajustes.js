// The backend's settings, read once from the environment at start.
// Secrets (payment keys, webhook secrets, the mail server's and the
// database's addresses with their passwords) live only here and are never logged.
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { fileURLToPath } from 'node:url';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const PAGOS = ['local', 'stripe'];
const CORREOS = ['guardado', 'smtp'];
const ALMACENES = ['sqlite', 'postgres'];

function entero(texto, nombre, min, max) {
  const n = Number(texto);
  if (!Number.isInteger(n) || n < min || n > max) {
    throw new Error(`${nombre} tiene que ser un número entero de ${min} a ${max}`);
  }
  return n;
}

function uno(valor, nombre, lista) {
  if (!lista.includes(valor)) throw new Error(`${nombre} tiene que ser ${lista.join(' o ')}`);
  return valor;
}

function zonaValida(zona) {
  try {
    new Intl.DateTimeFormat('es-ES', { timeZone: zona });
  } catch {
    throw new Error('OB_ZONA tiene que ser una zona horaria como Europe/Madrid');
  }
  return zona;
}

// env → settings; throws with a Spanish text naming the variable at fault.
export function leerAjustes(env = process.env) {
  const puerto = entero(env.OB_PUERTO ?? '8787', 'OB_PUERTO', 0, 65535);
  const host = env.OB_HOST || '127.0.0.1';
  // The public address: its own setting behind a proxy, else the
  // installation's origin that the pages were built with, else this host.
  const base = (env.OB_BASE || env.OB_NUBE || `http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${puerto}`).replace(/\/+$/, '');
  let url;
  try { url = new URL(base); } catch { throw new Error('OB_BASE no es una dirección válida'); }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('OB_BASE tiene que empezar por http:// o https://');

  const ajustes = {
    puerto,
    host,
    base,
    datos: path.resolve(env.OB_DATOS || path.join(raiz, 'server', 'datos')),
    app: path.resolve(env.OB_APP || path.join(raiz, 'app')),
    // A PostgreSQL address (with its password) in OB_BD chooses that engine.
    almacen: uno(env.OB_ALMACEN || (env.OB_BD ? 'postgres' : 'sqlite'), 'OB_ALMACEN', ALMACENES),
    bd: env.OB_BD || '',
    pagos: uno(env.OB_PAGOS || 'local', 'OB_PAGOS', PAGOS),
    correo: uno(env.OB_CORREO || 'guardado', 'OB_CORREO', CORREOS),
    // Without a set secret the local payment stand-in signs with a fresh one
    // per start: it both signs and checks its own events.
    firmaLocal: env.OB_FIRMA_LOCAL || randomBytes(32).toString('hex'),
    stripeClave: env.OB_STRIPE_CLAVE || '',
    stripeWebhook: env.OB_STRIPE_WEBHOOK || '',
    smtpUrl: env.OB_SMTP_URL || '',
    correoDe: env.OB_CORREO_DE || 'Ostrel Brincamo <no-responder@localhost>',
    // Requests per minute and address on the sign-in and public endpoints.
    limiteEntrar: entero(env.OB_LIMITE_ENTRAR ?? '30', 'OB_LIMITE_ENTRAR', 1, 1e6),
    limitePublico: entero(env.OB_LIMITE_PUBLICO ?? '120', 'OB_LIMITE_PUBLICO', 1, 1e6),
    // Bookings per minute and address on the public booking page.
    limiteReservar: entero(env.OB_LIMITE_RESERVAR ?? '20', 'OB_LIMITE_RESERVAR', 1, 1e6),
    // The parks' time zone: it decides "today" and "now" for web bookings.
    zona: zonaValida(env.OB_ZONA || 'Europe/Madrid'),
    registro: env.OB_REGISTRO !== '0',
    // Origins of pages not served from here that may call the backend: the
    // desktop program's own scheme by default.
    origenes: (env.OB_ORIGENES ?? 'ostrel://brin').split(',').map((o) => o.trim()).filter(Boolean),
    // Behind reverse proxies, how many of them stand between the clients and
    // this process: the client's address is the X-Forwarded-For entry that the
    // outermost of them wrote, counted from the right. Entries further left
    // are the client's own words and never choose the address that the rate
    // limits count by. 0: no proxy, the socket's address.
    proxy: entero(env.OB_PROXY || '0', 'OB_PROXY', 0, 10),
    // scrypt's cost (a power of two); lowered only to keep tests quick.
    costeClave: entero(env.OB_COSTE_CLAVE ?? '16384', 'OB_COSTE_CLAVE', 1024, 65536),
  };
  if ((ajustes.costeClave & (ajustes.costeClave - 1)) !== 0) throw new Error('OB_COSTE_CLAVE tiene que ser una potencia de dos');
  if (ajustes.pagos === 'stripe' && (!ajustes.stripeClave || !ajustes.stripeWebhook)) {
    throw new Error('Con OB_PAGOS=stripe hacen falta OB_STRIPE_CLAVE y OB_STRIPE_WEBHOOK');
  }
  if (ajustes.almacen === 'postgres') {
    let u = null;
    try { u = new URL(ajustes.bd); } catch { /* said below */ }
    if (!u || (u.protocol !== 'postgres:' && u.protocol !== 'postgresql:')) {
      throw new Error('Con PostgreSQL, OB_BD tiene que ser una dirección postgres://usuario:contraseña@servidor:puerto/base');
    }
  }
  if (ajustes.correo === 'smtp' && !ajustes.smtpUrl) {
    throw new Error('Con OB_CORREO=smtp hace falta OB_SMTP_URL');
  }
  return ajustes;
}
