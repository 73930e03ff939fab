// The one way to the desktop shell. It runs in a script world of its own, in
// the top frame only: the pages cannot enter that world, so they never see this
// start's key or the channel, and no frame inside a page can reach the shell.
// The channel's send is taken now, before any page script has run.
(() => {
  const clave = '@CLAVE@';
  const canal = window.webkit?.messageHandlers?.escritorio;
  if (!canal || window.top !== window) return;
  const enviar = canal.postMessage.bind(canal);
  const texto = (e) => (typeof e === 'string' ? e : e?.message ?? String(e));
  const responder = (id, respuesta) =>
    dispatchEvent(new CustomEvent('ostrel:respuesta', { detail: JSON.stringify({ id, ...respuesta }) }));
  addEventListener('ostrel:llamada', (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch { return; }
    if (typeof m?.id !== 'number' || typeof m.orden !== 'string') return;
    new Promise((hecho) => hecho(enviar({ clave, orden: m.orden, datos: m.datos ?? null })))
      .then((valor) => responder(m.id, { ok: true, valor: valor ?? null }),
        (error) => responder(m.id, { ok: false, error: texto(error) }));
  });
})();
