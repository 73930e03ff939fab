// JSON requests to the backend, and the error shape the cloud module's
// tables read (`code`, plus `http` for an answer and `red` for no answer).

export function errorCon(code, message = code) {
  const e = new Error(message);
  e.code = code;
  return e;
}

// `token()` gives the session's token at the moment of the request.
export function crearPeticiones({ raiz, pedir, token }) {
  return async function json(ruta, { metodo = 'POST', cuerpo, token: t = token(), cabeceras = {}, senal } = {}) {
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
        signal: senal,
      });
    } catch (e) {
      throw Object.assign(errorCon('red', e?.message ?? 'red'), { red: true, abortado: e?.name === 'AbortError' });
    }
    let datos = null;
    try { datos = await r.json(); } catch { /* not JSON */ }
    if (!r.ok) {
      const e = errorCon(datos?.error?.status ?? 'internal', datos?.error?.message ?? 'interno');
      e.http = r.status;
      throw e;
    }
    return datos;
  };
}
