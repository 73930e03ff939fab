// Accounts: the screen text of a failed sign-in, sign-up or reset, and the
// account calls over a client port. The port is handed in as a getter: the
// cloud module owns it (cloud/nube.js), and each of its instances talks
// through its own.
import { NO_SE_HA_PODIDO } from '../rules/conexion.js';

export const ERRORES = {
  'auth/invalid-credential': 'El correo o la contraseña no son correctos.',
  'auth/wrong-password': 'El correo o la contraseña no son correctos.',
  'auth/user-not-found': 'No hay ninguna cuenta con ese correo.',
  'auth/email-already-in-use': 'Ya hay una cuenta con ese correo. Entra con ella.',
  'auth/weak-password': 'La contraseña tiene que tener al menos 6 caracteres.',
  'auth/invalid-email': 'Ese correo no parece válido.',
  'auth/missing-password': 'Falta la contraseña.',
  'auth/network-request-failed': 'No hay internet. Para entrar la primera vez hace falta conexión.',
  'auth/too-many-requests': 'Demasiados intentos. Espera unos minutos y vuelve a probar.',
};

export function textoError(e) {
  const code = e?.code;
  return typeof code === 'string' && Object.hasOwn(ERRORES, code) ? ERRORES[code] : NO_SE_HA_PODIDO;
}

const correoDe = (correo) => String(correo ?? '').trim();

export function cuentasDe(cliente) {
  return {
    alCambiarUsuario: (cb) => cliente().alCambiarUsuario(cb),
    entrar: (correo, clave) => cliente().entrar(correoDe(correo), clave),
    recuperar: (correo) => cliente().recuperar(correoDe(correo)),
    salir: () => cliente().salir(),
    crearCuenta: (correo, clave, nombre) => cliente().crearCuenta(correoDe(correo), clave, nombre || ''),
  };
}
