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
    let url;
    try { url = new URL(a.href); } catch { return; }
    // The page keeps every click whose address the desktop does not take,
    // such as its own routes opened with Ctrl held.
    if (!FUERA.has(url.protocol)) return;
    e.preventDefault();
    window.escritorio.abrirEnlace(url.href).catch(() => {});
  });
})();
