// What the backend client takes from the browser, each behind a small port
// that tests replace: the network switch, the park's Web Lock (one tab of
// the origin writes) and the broadcast channel between the tabs.

export function redDelNavegador() {
  return {
    enLinea: () => globalThis.navigator?.onLine !== false,
    alCambio(cb) {
      globalThis.addEventListener?.('online', cb);
      globalThis.addEventListener?.('offline', cb);
    },
  };
}

// Runs `alTener` while this tab holds the lock; the function returned lets it go.
export function bloqueoDelNavegador() {
  const locks = globalThis.navigator?.locks;
  if (!locks) return null;
  return (nombre, alTener) => {
    let soltar;
    const suelta = new Promise((r) => { soltar = r; });
    const control = new AbortController();
    locks.request(nombre, { signal: control.signal }, () => { alTener(); return suelta; }).catch(() => {});
    return () => { control.abort(); soltar(); };
  };
}

export function canalDelNavegador(nombre) {
  if (typeof globalThis.BroadcastChannel !== 'function') return null;
  const c = new globalThis.BroadcastChannel(nombre);
  return {
    enviar: (m) => { try { c.postMessage(m); } catch { /* closed */ } },
    alMensaje: (cb) => { c.onmessage = (e) => cb(e.data); },
    cerrar: () => c.close(),
  };
}
