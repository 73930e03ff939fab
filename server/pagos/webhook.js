// Applies the payment provider's events (and the local stand-in's) to the
// park's documents. Each event is recorded in the same transaction as its
// writes, so an event delivered twice changes nothing the second time.
import { opsPagoOnline, leerPrivado, opCobros } from '../documentos.js';
import { COL_SERVIDOR } from '../acceso.js';

export async function aplicarEvento({ almacen, ahora = Date.now }, ev) {
  await almacen.ponerRegistro('webhook', 'ultimo', { en: ahora(), valor: { tipo: ev.nombre ?? ev.tipo } });
  if (ev.tipo !== 'pago' && ev.tipo !== 'cuenta') return { aplicado: false };
  if (typeof ev.parque !== 'string' || !ev.parque) return { aplicado: false };
  // The event must come from the account this park connected: metadata alone
  // could be set by any connected account.
  const { cuenta } = await leerPrivado(almacen, ev.parque);
  if (!cuenta || (ev.cuenta && ev.cuenta !== cuenta)) return { aplicado: false };
  const evento = { tipo: 'evento', id: ev.id, valor: { tipo: ev.tipo } };

  if (ev.tipo === 'pago') {
    if (!Number.isInteger(ev.importe) || ev.importe <= 0 || typeof ev.fiesta !== 'string') return { aplicado: false };
    const en = Number.isFinite(ev.en) ? ev.en : ahora();
    const r = await almacen.escribir(ev.parque, opsPagoOnline({ fiesta: ev.fiesta, importe: ev.importe, en, uso: ev.uso }), { ahora: ahora(), evento });
    return { aplicado: !r.repetido, repetido: r.repetido };
  }
  const r = await almacen.escribir(ev.parque, [{
    col: COL_SERVIDOR,
    id: 'cobros',
    cambiar: () => opCobros({ conectado: true, listo: ev.listo === true }),
  }], { ahora: ahora(), evento });
  return { aplicado: !r.repetido, repetido: r.repetido };
}
