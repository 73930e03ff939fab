// One-time queries of a collection and the backend's callable functions.
import { errorCon } from './peticiones.js';

export function crearLlamadas(json) {
  return {
    async consultar(parque, col, desde, hasta) {
      const q = new URLSearchParams({ desde: String(desde), hasta: String(hasta) });
      const r = await json(`/parques/${encodeURIComponent(parque)}/docs/${encodeURIComponent(col)}?${q}`, { metodo: 'GET' });
      return Array.isArray(r?.docs) ? r.docs : [];
    },
    async llamar(nombre, data, plazo) {
      try {
        const r = await json('/fn/' + encodeURIComponent(nombre), { cuerpo: { data: data ?? {} }, plazo });
        return r?.result;
      } catch (e) {
        if (e.abortado) throw errorCon('functions/deadline-exceeded', 'tiempo');
        if (e.red) throw errorCon('functions/unavailable', 'red');
        throw errorCon('functions/' + e.code, e.message);
      }
    },
  };
}
