// Links meant for outside (target "_blank", or Ctrl or Shift held) leave through
// the shell to the desktop's handler, never inside the window.
(() => {
  if (!window.escritorio || window.top !== window) return;
  const FUERA = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest('a') : null;
    if (!a || !a.hasAttribute('href')) return;
    const destino = a.getAttribute('target') || document.querySelector('base[target]')?.getAttribute('target');
    if (destino !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    e.preventDefault();
    let url;
    try { url = new URL(a.href); } catch { return; }
    if (FUERA.has(url.protocol)) window.escritorio.abrirEnlace(url.href).catch(() => {});
  });
})();
