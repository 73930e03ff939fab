// JSON requests to the backend, and the error shape the cloud module's
// tables read (`code`, plus `http` for an answer and `red` for no answer).

export function errorCon(code, message = code) {
  const e = new Error(message);
  e.code = code;
  return e;
}

// No request waits for ever: a connection half dead, or a proxy that stopped
// forwarding, would otherwise hold its caller (and the write queue behind it)
// until the page is reloaded. Past the limit it fails as a request without
// answer, and its caller retries as for a network failure.
export const PETICION_MS = 20_000;

// `token()` gives the session's token at the moment of the request.
export function crearPeticiones({ raiz, pedir, token }) {
  return async function json(ruta, { metodo = 'POST', cuerpo, token: t = token(), cabeceras = {}, senal, plazo = PETICION_MS } = {}) {
    const control = new AbortController();
    const reloj = setTimeout(() => control.abort(), plazo);
    const cortar = () => control.abort();
    if (senal?.aborted) control.abort();
    else senal?.addEventListener?.('abort', cortar);
    try {
      let r;
      try {
        r = await pedir(raiz + ruta, {
          method: metodo,
          headers: {
            ...(cuerpo !== undefined ? { 'content-type': 'application/json' } : {}),
            ...(t ? { authorization: 'Bearer ' + t } : {}),
            ...cabeceras,
          },
          body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
          signal: control.signal,
        });
      } catch (e) {
        throw Object.assign(errorCon('red', e?.message ?? 'red'), { red: true, abortado: control.signal.aborted || e?.name === 'AbortError' });
      }
      let datos = null;
      // The body is under the same limit: headers alone are not an answer.
      try { datos = await r.json(); } catch {
        if (control.signal.aborted) throw Object.assign(errorCon('red', 'tiempo'), { red: true, abortado: true });
      }
      if (!r.ok) {
        const e = errorCon(datos?.error?.status ?? 'internal', datos?.error?.message ?? 'interno');
        e.http = r.status;
        throw e;
      }
      return datos;
    } finally {
      clearTimeout(reloj);
      senal?.removeEventListener?.('abort', cortar);
    }
  };
}
