// The tariff editor's rules: reading a typed field and checking that a change
// keeps the steps in order. No page, no state: the screen passes the tariff.
import { redondear } from '../rules/tarifas.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';

// Fields kept in cents; the others are whole minutes.
export const DINERO = new Set(['precio', 'extraPrecio', 'minimo', 'maximo']);
const DE_TRAMO = new Set(['hasta', 'precio']);
const DE_TARIFA = new Set(['extraCada', 'extraPrecio', 'cortesia', 'minimo', 'maximo']);

export const TRAMOS_EN_ORDEN = 'Cada tramo tiene que llegar a más minutos que el anterior';

// The typed text as the stored value; null when it is empty (left as it
// was); { error } when it is no plain number or out of the field's bounds.
// Minutes are rounded to whole ones; an extra block is at least 1 minute.
export function leerCampoTarifa(campo, texto) {
  const r = leerCifra(texto, DINERO.has(campo) ? CAMPOS.precioTarifa : CAMPOS.minutos);
  if (r.vacio) return null;
  if (r.error) return { error: r.error };
  return campo === 'extraCada' ? Math.max(1, r.valor) : r.valor;
}

// Which field of a tariff a field names: { campo, i } with i the step's
// index (null for a field of the tariff itself), or null when it names none.
export function campoDe(tarifa, campo, tramo) {
  if (tramo === undefined || tramo === null || tramo === '') {
    return DE_TARIFA.has(campo) ? { campo, i: null } : null;
  }
  const i = Number(tramo);
  if (!DE_TRAMO.has(campo) || !Number.isInteger(i) || i < 0 || i >= (tarifa?.tramos?.length ?? 0)) return null;
  return { campo, i };
}

// Puts the value into the tariff in place, or refuses it with { error } when
// the steps would no longer end at ascending minutes (a step ending before the
// one above it is never reached, and the extra time would count from too early).
export function ponerCampoTarifa(tarifa, donde, valor) {
  if (!donde) return null;
  if (donde.i === null) {
    tarifa[donde.campo] = valor;
    return tarifa;
  }
  if (donde.campo === 'hasta') {
    const t = tarifa.tramos;
    const antes = donde.i > 0 ? t[donde.i - 1].hasta : -Infinity;
    const despues = donde.i < t.length - 1 ? t[donde.i + 1].hasta : Infinity;
    if (!(valor > antes && valor < despues)) return { error: TRAMOS_EN_ORDEN };
  }
  tarifa.tramos[donde.i][donde.campo] = valor;
  return tarifa;
}

// A copy to try a value on without touching the park's tariff.
export function copiaTarifa(tarifa) {
  return { ...tarifa, tramos: (tarifa.tramos ?? []).map((t) => ({ ...t })) };
}

// Amount in euros for a field: two decimals, decimal comma, no sign.
export function importeCampo(cent) {
  const n = Number(cent);
  if (!Number.isFinite(n)) return '';
  return (redondear(n) / 100).toFixed(2).replace('.', ',');
}
