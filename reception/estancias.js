// The live figures of a stay under today's tariff and the wristband numbers,
// without the page: the checkout, the entry desk and the clock share them.
//
// A `Pulsera` is { pulsera, familia, nino, entrada, consumo, avisoWa }: one
// child inside, kept in E.dentro from its entry to the checkout that charges it.
import { tarifaParaFecha, minutosHastaSiguienteTramo, precioEstancia, euros } from '../rules/tarifas.js';
import { E, D } from '../data/estado.js';
import { reloj } from '../frame/util.js';

// Read at every call, so a screen open across midnight switches tariff.
export function tarifaHoy() {
  return tarifaParaFecha(new Date(), D.tarifas);
}

// Minutes since entry, fractional.
export function minutosDe(p) {
  return (Date.now() - p.entrada) / 60000;
}

// End of the last price step plus the courtesy: past it the stay is in extra time.
export function limiteTarifa(t) {
  const tramos = t.tramos || [];
  const ult = tramos.length ? tramos[tramos.length - 1].hasta : 0;
  return ult + (t.cortesia || 0);
}

// 'mal' past the limit (fractional minutes), 'espera' with 6 or fewer minutes
// to the next price, 'bien' otherwise. The tariff can be passed once per tick.
export function estadoPulsera(p, t = tarifaHoy(), m = minutosDe(p)) {
  if (m > limiteTarifa(t)) return 'mal';
  return minutosHastaSiguienteTramo(m, t) <= 6 ? 'espera' : 'bien';
}

// The figures every screen shows for one stay at this moment: the elapsed
// clock, the price with its countdown or "tiempo extra", and the bar's fill.
export function figuras(p, t = tarifaHoy(), m = minutosDe(p)) {
  const estado = estadoPulsera(p, t, m);
  const limite = limiteTarifa(t);
  const cola = estado === 'mal' ? 'tiempo extra' : `sube en ${minutosHastaSiguienteTramo(m, t)} min`;
  return {
    estado,
    reloj: reloj(m),
    textoPrecio: `${euros(precioEstancia(m, t))} · ${cola}`,
    v: limite > 0 ? Math.min(1, Math.max(0, m / limite)) : 1,
  };
}

// The `cuantos` lowest numbers from 1 up that nobody inside wears, ascending;
// what an entry of that many children gives, and what its form previews.
export function numerosLibres(cuantos, dentro = E.dentro) {
  const usados = new Set(dentro.map((p) => Number(p.pulsera)));
  const fuera = [];
  for (let n = 1; fuera.length < cuantos; n++) if (!usados.has(n)) fuera.push(n);
  return fuera;
}

// Lowest number from 1 up that no child inside wears; freed numbers come back.
export function siguientePulsera() {
  return numerosLibres(1)[0];
}

// Children inside by entry time, earliest first. The list is nearly always
// in that order already (entries are added as they come), and sorting it
// read every stay through its change marks a dozen times on each drawing.
export function porEntrada(lista = E.dentro) {
  const l = [...lista];
  let antes = -Infinity;
  for (const p of l) {
    if (!(p.entrada >= antes)) return l.sort((a, b) => a.entrada - b.entrada);
    antes = p.entrada;
  }
  return l;
}

// A child of this family already wears a wristband.
export function estaDentro(famId, nombre, dentro = E.dentro) {
  return dentro.some((p) => p.familia === famId && p.nino === nombre);
}
