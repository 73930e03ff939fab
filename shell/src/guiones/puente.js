// window.escritorio: the page's way to the desktop shell. Every call carries the
// key drawn at this start; a refused call rejects with the shell's text.
(() => {
  const clave = '@CLAVE@';
  const canal = window.webkit?.messageHandlers?.escritorio;
  if (!canal || window.top !== window) return;
  // Only plain data crosses: what the channel cannot carry would leave the call unanswered.
  const copia = (d) => JSON.parse(JSON.stringify(d ?? null) ?? 'null');
  const llamar = (orden, datos) =>
    new Promise((hecho) => hecho(canal.postMessage({ clave, orden, datos: copia(datos) })))
      .catch((e) => { throw (typeof e === 'string' ? e : e?.message ?? String(e)); });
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
