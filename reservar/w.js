// The embed widget, a classic script (no exports: it runs from a plain
// <script> element on any website). A park pastes
//   <script src="https://…/w" data-parque="…" async></script>
// into its own website, and this puts its booking page in that place, kept as
// tall as the page inside. The pages are published where this script is.
// Wrapped so that two embed codes on one page (the script runs twice) leave
// nothing behind in the page's globals.
(() => {
  const MINIMO = 600;

  function altoDe(datos) {
    const n = Number(datos?.alto);
    return `${Math.max(MINIMO, Number.isFinite(n) ? n : 0)}px`;
  }

  // Only the booking pages of the origin that published this script may size
  // the frame; any other page's message, or another kind of message, is ignored.
  function mensajeValido(e, origen) {
    const d = e?.data;
    return e?.origin === origen && d !== null && typeof d === 'object' && d.tipo === 'ostrel-reservas-altura';
  }

  function montar() {
    const script = document.currentScript;
    if (!script) return;
    const parque = script.getAttribute('data-parque');
    if (!parque) return;
    const origen = new URL(script.src, location.href).origin;
    const marco = document.createElement('iframe');
    marco.src = `${origen}/reservar/?p=${encodeURIComponent(parque)}`;
    marco.title = 'Reserva tu fiesta';
    marco.loading = 'lazy';
    marco.allow = 'payment';
    marco.style.cssText = 'width:100%;min-height:720px;border:0;border-radius:18px;display:block';
    script.parentNode.insertBefore(marco, script);
    addEventListener('message', (e) => {
      if (mensajeValido(e, origen)) marco.style.height = altoDe(e.data);
    });
  }

  montar();
})();
