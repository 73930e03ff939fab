// The settings' calls to the cloud backend: one place that refuses in demo
// mode before anything is sent, shows the server's answer text and reports
// the connection failures.
import { modo } from '../data/estado.js';
import { avisar } from '../frame/util.js';
import { errores } from '../frame/registro.js';
import { llamar as llamarNube } from '../parties/llamar.js';

export const SOLO_NUBE = 'Esto funciona con la cuenta del parque (no en el modo ejemplo)';

// The call itself; tests and the cloud start put theirs in its place.
export const puerto = { llamar: llamarNube };

// Calls `nombre` with `datos`; `hecho` gets the answer. Never throws: the
// failure reaches the staff as a toast.
export async function servidor(nombre, datos, hecho, mensaje) {
  if (modo !== 'nube') { avisar(SOLO_NUBE); return; }
  if (mensaje) avisar(mensaje);
  let r;
  try {
    r = await puerto.llamar(nombre, datos ?? {});
  } catch (err) {
    const texto = String(err?.message ?? err ?? '') || 'No se ha podido. Vuelve a intentarlo.';
    avisar(texto);
    if (texto.startsWith('No se ha podido')) {
      try { errores.informar?.(new Error(texto), 'servidor ' + nombre); } catch { /* the report must not fail */ }
    }
    return;
  }
  await hecho?.(r);
}
