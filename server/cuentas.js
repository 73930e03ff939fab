// Accounts of the parks (and the maker): e-mail and password, scrypt with a
// salt per account, sessions as random tokens of which only a hash is kept.
// Refusals carry the account error codes the page already maps to texts.
import { randomBytes, randomInt, scrypt, createHash, timingSafeEqual } from 'node:crypto';
import { promisify } from 'node:util';
import { fallo } from './fallo.js';

const derivar = promisify(scrypt);

export const SESION_MS = 30 * 86_400_000;      // a session unused this long ends
const REFRESCO_MS = 3_600_000;                 // a used session is pushed back at most hourly
const RESET_MS = 3_600_000;                    // a reset link is valid one hour
export const INTENTOS = 5;                     // failed sign-ins per address…
export const VENTANA_INTENTOS_MS = 15 * 60_000; // …within this window lock it
const CORREO = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;
const LETRAS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

// What is stored of a session token or a reset code: never the secret itself.
export const hashSecreto = (texto) => createHash('sha256').update(texto).digest('hex');

// A park's identifier travels in addresses (?p=): letters and digits only.
export function nuevoUid() {
  let s = '';
  for (let i = 0; i < 28; i++) s += LETRAS[randomInt(LETRAS.length)];
  return s;
}

// Stored as "scrypt$N$hex", so a change of the cost setting keeps older
// passwords valid.
async function derivarClave(clave, sal, N) {
  return `scrypt$${N}$${(await derivar(clave, sal, 64, { N, r: 8, p: 1 })).toString('hex')}`;
}

function costeDe(hash) {
  const n = Number(String(hash).split('$')[1]);
  return Number.isInteger(n) && n >= 2 && n <= 65536 && (n & (n - 1)) === 0 ? n : null;
}

function igual(a, b) {
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}

function limpiarCorreo(correo) {
  const c = String(correo ?? '').trim().toLowerCase();
  if (!c || c.length > 254 || !CORREO.test(c)) throw fallo('auth/invalid-email');
  return c;
}

function revisarClave(clave) {
  if (typeof clave !== 'string' || clave.length === 0) throw fallo('auth/missing-password');
  if (clave.length < 6) throw fallo('auth/weak-password');
}

const publica = (c) => ({ uid: c.uid, correo: c.correo, nombre: c.nombre, papel: c.papel });

export function crearCuentas({ almacen, correo: buzon, base, ahora = Date.now, costeClave = 16384 }) {
  async function abrirSesion(cuenta) {
    const token = randomBytes(32).toString('base64url');
    const t = ahora();
    const caduca = t + SESION_MS;
    await almacen.crearSesion({ hash: hashSecreto(token), uid: cuenta.uid, caduca, tocada: t });
    return { ...publica(cuenta), token, caduca };
  }

  async function intentosFallidos(correo) {
    const r = await almacen.registro('intentos', correo);
    if (!r || ahora() - r.valor.desde >= VENTANA_INTENTOS_MS) return 0;
    return r.valor.n;
  }

  async function anotarFallo(correo) {
    const t = ahora();
    await almacen.cambiarRegistro('intentos', correo, (r) => {
      const vigente = r && t - r.valor.desde < VENTANA_INTENTOS_MS;
      return { en: t, valor: vigente ? { n: r.valor.n + 1, desde: r.valor.desde } : { n: 1, desde: t } };
    });
  }

  return {
    async crear({ correo, clave, nombre, papel = 'parque' }) {
      const c = limpiarCorreo(correo);
      revisarClave(clave);
      const sal = randomBytes(16).toString('hex');
      const t = ahora();
      const cuenta = {
        uid: nuevoUid(), correo: c, nombre: String(nombre ?? '').trim().slice(0, 80),
        sal, hash: await derivarClave(clave, sal, costeClave), papel, creado: t, activo: t,
      };
      if (!(await almacen.crearCuenta(cuenta))) throw fallo('auth/email-already-in-use', 'already-exists');
      return abrirSesion(cuenta);
    },

    async entrar({ correo, clave }) {
      const c = limpiarCorreo(correo);
      if (typeof clave !== 'string' || clave.length === 0) throw fallo('auth/missing-password');
      if ((await intentosFallidos(c)) >= INTENTOS) throw fallo('auth/too-many-requests', 'resource-exhausted');
      const cuenta = await almacen.cuentaPorCorreo(c);
      // An unknown address costs the same work and gives the same answer as a
      // wrong password, so the answer does not tell which accounts exist.
      const coste = (cuenta && costeDe(cuenta.hash)) || costeClave;
      const hash = await derivarClave(clave, cuenta?.sal ?? 'sin-cuenta', coste);
      if (!cuenta || !igual(hash, cuenta.hash)) {
        await anotarFallo(c);
        throw fallo('auth/invalid-credential', 'unauthenticated');
      }
      await almacen.borrarRegistro('intentos', c);
      await almacen.cambiarCuenta(cuenta.uid, { activo: ahora() });
      return abrirSesion(cuenta);
    },

    // token → the signed-in account, or null; a used session is extended.
    async sesion(token) {
      if (typeof token !== 'string' || token.length < 20 || token.length > 200) return null;
      const hash = hashSecreto(token);
      const s = await almacen.sesion(hash);
      const t = ahora();
      if (!s) return null;
      if (s.caduca <= t) {
        await almacen.borrarSesion(hash);
        return null;
      }
      const cuenta = await almacen.cuenta(s.uid);
      if (!cuenta) return null;
      if (t - s.tocada >= REFRESCO_MS) {
        await almacen.tocarSesion(hash, t + SESION_MS, t);
        await almacen.cambiarCuenta(cuenta.uid, { activo: t });
      }
      return publica(cuenta);
    },

    async salir(token) {
      if (typeof token === 'string') await almacen.borrarSesion(hashSecreto(token));
    },

    // Always answers the same whether the address has an account or not.
    async recuperar({ correo }) {
      const c = limpiarCorreo(correo);
      const cuenta = await almacen.cuentaPorCorreo(c);
      if (!cuenta) return;
      const codigo = randomBytes(32).toString('base64url');
      await almacen.ponerRegistro('reset', hashSecreto(codigo), { parque: cuenta.uid, en: ahora(), valor: { uid: cuenta.uid, caduca: ahora() + RESET_MS } });
      const enlace = `${base}/cuenta/clave?codigo=${codigo}`;
      await buzon.enviar({
        para: cuenta.correo,
        asunto: 'Ostrel Brincamo · contraseña nueva',
        texto: `Hola${cuenta.nombre ? ` ${cuenta.nombre}` : ''}:\n\n`
          + `Para poner una contraseña nueva en Ostrel Brincamo abre este enlace (vale una hora):\n${enlace}\n\n`
          + 'Si no lo has pedido tú, no hagas nada: tu contraseña sigue igual.\n',
      });
    },

    // A reset code is used once; every open session of the account ends.
    async nuevaClave({ codigo, clave }) {
      if (typeof codigo !== 'string' || !codigo) throw fallo('auth/invalid-action-code');
      revisarClave(clave);
      const id = hashSecreto(codigo);
      const r = await almacen.registro('reset', id);
      if (!r || r.valor.caduca <= ahora()) {
        if (r) await almacen.borrarRegistro('reset', id);
        throw fallo('auth/invalid-action-code');
      }
      const cuenta = await almacen.cuenta(r.valor.uid);
      await almacen.borrarRegistro('reset', id);
      if (!cuenta) throw fallo('auth/invalid-action-code');
      const sal = randomBytes(16).toString('hex');
      await almacen.cambiarClave(cuenta.uid, { sal, hash: await derivarClave(clave, sal, costeClave) });
      await almacen.borrarRegistro('intentos', cuenta.correo);
    },
  };
}
