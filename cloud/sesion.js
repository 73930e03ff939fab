// The account of this device: the session kept in the offline cache (it
// survives restarts, so a device offline starts with it), the account-state
// listeners, and signing in, up and out over the backend.
import { errorCon } from './peticiones.js';

export function crearSesion({ cache, json }) {
  let yo = null; // { uid, correo, nombre, token }
  const oyentes = new Set();
  let leida = null;

  const usuarioDe = (s) => (s ? { uid: s.uid, email: s.correo, displayName: s.nombre ?? '' } : null);
  function contar() {
    for (const cb of oyentes) {
      try { cb(usuarioDe(yo)); } catch (e) { console.warn('nube: usuario', e); }
    }
  }

  async function poner(s) {
    const antes = yo?.uid ?? null;
    yo = s;
    try { await cache.ponerSesion(s); } catch { /* kept in memory only */ }
    if ((s?.uid ?? null) !== antes || !s) contar();
  }

  // The session ended on the backend (expired, signed out elsewhere).
  function caducada() {
    if (!yo) return;
    poner(null);
  }

  async function cuenta(ruta, cuerpo) {
    try {
      return await json(ruta, { cuerpo, token: null });
    } catch (e) {
      if (e.red) throw errorCon('auth/network-request-failed');
      throw errorCon(e.message);
    }
  }

  async function conSesion(r) {
    await poner({ uid: r.uid, correo: r.correo, nombre: r.nombre ?? '', token: r.token });
    return usuarioDe(yo);
  }

  async function alCambiarUsuario(cb) {
    oyentes.add(cb);
    leida ??= (async () => {
      let s = null;
      try { s = await cache.sesion(); } catch { /* none */ }
      if (s && typeof s.token === 'string' && typeof s.uid === 'string') {
        yo = s;
        // The park opens next: its documents are read meanwhile.
        Promise.resolve().then(() => cache.precargar?.(s.uid)).catch(() => { /* read at the opening */ });
      }
      // The backend is asked in the background whether the session still holds.
      if (yo) {
        const token = yo.token;
        json('/cuentas/yo', { metodo: 'GET', token }).then((u) => {
          if (yo?.token === token && u && (u.nombre !== yo.nombre || u.correo !== yo.correo)) {
            yo = { ...yo, nombre: u.nombre, correo: u.correo };
            cache.ponerSesion(yo).catch(() => {});
          }
        }, (e) => { if (e.http === 401 && yo?.token === token) caducada(); });
      }
    })();
    await leida;
    try { cb(usuarioDe(yo)); } catch (e) { console.warn('nube: usuario', e); }
    return () => oyentes.delete(cb);
  }

  return {
    token: () => yo?.token ?? null,
    hay: () => !!yo,
    caducada,
    alCambiarUsuario,
    async entrar(correo, clave) { return conSesion(await cuenta('/cuentas/entrar', { correo, clave })); },
    async crearCuenta(correo, clave, nombre) { return conSesion(await cuenta('/cuentas/crear', { correo, clave, nombre })); },
    async recuperar(correo) { await cuenta('/cuentas/recuperar', { correo }); },
    // Forgets the session here first; the backend is told without waiting.
    async salir() {
      const token = yo?.token;
      await poner(null);
      if (token) json('/cuentas/salir', { token }).catch(() => {});
    },
  };
}
