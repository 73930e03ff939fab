// Calls to the cloud backend's server functions, the one way for every
// screen: through the service the cloud part registers (without it every
// call reads as a lost connection). `servidor` adds what a button of the
// staff needs: a refusal in demo mode before anything is sent, the answer's
// text as a toast, and a report of connection failures.
import { modo } from '../data/estado.js';
import { SIN_CONEXION, NO_SE_HA_PODIDO } from '../rules/conexion.js';
import { avisar } from './util.js';
import { errores, gancho } from './registro.js';

export const SOLO_NUBE = 'Esto funciona con la cuenta del parque (no en el modo ejemplo)';

export async function llamar(nombre, datos = {}) {
  const f = gancho('llamar');
  if (!f) throw new Error(SIN_CONEXION);
  return f(nombre, datos);
}

// Calls `nombre` with `datos`; `hecho` gets the answer. Never throws: the
// failure reaches the staff as a toast.
export async function servidor(nombre, datos, hecho, mensaje) {
  if (modo !== 'nube') { avisar(SOLO_NUBE); return; }
  if (mensaje) avisar(mensaje);
  let r;
  try {
    r = await llamar(nombre, datos ?? {});
  } catch (err) {
    const texto = String(err?.message ?? err ?? '') || NO_SE_HA_PODIDO;
    avisar(texto);
    if (texto.startsWith('No se ha podido')) {
      try { errores.informar?.(new Error(texto), 'servidor ' + nombre); } catch { /* the report must not fail */ }
    }
    return;
  }
  await hecho?.(r);
}
