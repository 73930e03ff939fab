// window.escritorio: the page's way to the desktop shell. Each call crosses as
// text to the shell's own script world, which adds this start's key and sends
// it on; a refused call rejects with the shell's text.
(() => {
  if (window.top !== window) return;
  const pendientes = new Map();
  let ultima = 0;
  addEventListener('ostrel:respuesta', (e) => {
    let r;
    try { r = JSON.parse(e.detail); } catch { return; }
    const pendiente = pendientes.get(r?.id);
    if (!pendiente) return;
    pendientes.delete(r.id);
    if (r.ok) pendiente.hecho(r.valor ?? null);
    else pendiente.fallo(String(r.error));
  });
  // Only plain data crosses: what cannot be copied fails here instead of
  // leaving the call unanswered.
  const llamar = (orden, datos) =>
    new Promise((hecho, fallo) => {
      const id = ++ultima;
      const detail = JSON.stringify({ id, orden, datos: JSON.parse(JSON.stringify(datos ?? null) ?? 'null') });
      pendientes.set(id, { hecho, fallo });
      dispatchEvent(new CustomEvent('ostrel:llamada', { detail }));
    }).catch((e) => { throw (typeof e === 'string' ? e : e?.message ?? String(e)); });
  Object.defineProperty(window, 'escritorio', {
    value: Object.freeze({
      version: () => llamar('version'),
      minimizar: () => llamar('minimizar'),
      alternarMaximizar: () => llamar('alternarMaximizar'),
      cerrar: () => llamar('cerrar'),
      arrastrar: () => llamar('arrastrar'),
      abrirEnlace: (url) => llamar('abrirEnlace', String(url)),
      invocar: (nombre, datos) => llamar(String(nombre), datos),
    }),
  });
})();
