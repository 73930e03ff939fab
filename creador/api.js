// The one call of the console: a POST of an action to the maker's endpoint
// with the token the host page handed over.
import { leerRespuesta, tokenViejo } from './reglas.js';

export class FalloApi extends Error {}

// estado: { token, llegada }; pedirToken asks the host for a fresh one.
export function crearApi({ direccion, estado, pedirToken = () => {}, pedir = (...a) => fetch(...a), ahora = Date.now }) {
  return async function api(accion, extra = {}) {
    if (!estado.token) throw new FalloApi('sin_sesion');
    // An old token still goes out; the new one serves the next call.
    if (tokenViejo(estado.llegada, ahora())) pedirToken();
    let r;
    let texto;
    try {
      r = await pedir(direccion, {
        method: 'POST',
        headers: { 'content-type': 'application/json', authorization: `Bearer ${estado.token}` },
        body: JSON.stringify({ accion, ...extra }),
      });
      texto = await r.text();
    } catch {
      throw new FalloApi('sin conexión');
    }
    const leido = leerRespuesta(r.status, texto);
    if (!leido.ok) throw new FalloApi(leido.error);
    return leido.datos;
  };
}
