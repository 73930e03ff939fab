// The payment return page: thanks and says what comes next. A family that
// paid a party's payment link has no program to go back to.
export const TEXTOS = new Map([
  ['stripe', { titulo: 'Cobros online', texto: 'Vuelve a Ostrel Brincamo: en Ajustes → Cobros online verás si Stripe ya ha terminado de revisar tus datos.', volver: true }],
  ['pagado', { titulo: '¡Pago recibido!', texto: 'Gracias. El parque ya lo tiene apuntado en vuestra fiesta.', volver: false }],
]);

// { titulo, texto, volver } for `que`, or null to keep the page as written.
export const textosVuelta = (que) => TEXTOS.get(que) ?? null;

if (typeof document !== 'undefined') {
  const t = textosVuelta(new URLSearchParams(location.search).get('que'));
  if (t) {
    document.getElementById('titulo').textContent = t.titulo;
    document.getElementById('texto').textContent = t.texto;
    if (!t.volver) document.getElementById('volver')?.remove();
  }
}
