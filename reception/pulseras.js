// Wristband cards of the children inside and the figures the one-second
// clock writes into them in place (data-reloj, data-precio, data-barra).
import { precioEstancia, minutosHastaSiguienteTramo, euros } from '../rules/tarifas.js';
import { esc, iniciales, colorFamilia, familia, ninoDe, hhmm, I, reloj } from '../frame/util.js';
import { tarifaHoy, minutosDe, estadoPulsera, limiteTarifa } from './estancias.js';

export {
  tarifaHoy, minutosDe, estadoPulsera, limiteTarifa, numerosLibres, siguientePulsera, porEntrada, estaDentro,
} from './estancias.js';

// The figures every screen shows for one stay at this moment.
export function figuras(p, t = tarifaHoy(), m = minutosDe(p)) {
  const estado = estadoPulsera(p, t, m);
  const limite = limiteTarifa(t);
  const precio = precioEstancia(m, t);
  const cola = estado === 'mal' ? 'tiempo extra' : `sube en ${minutosHastaSiguienteTramo(m, t)} min`;
  return {
    m,
    estado,
    reloj: reloj(m),
    precio,
    textoPrecio: `${euros(precio)} · ${cola}`,
    v: limite > 0 ? Math.min(1, Math.max(0, m / limite)) : 1,
  };
}

// One wristband card; `i` is its place in the list (staggered entrance).
// Clock and price are left empty: the one-second clock fills them in place.
export function tarjetaPulsera(p, i = 0, t = tarifaHoy()) {
  const fam = familia(p.familia);
  const nino = ninoDe(p) || { n: p.nino };
  const estado = estadoPulsera(p, t);
  const num = esc(p.pulsera);
  const edad = nino.edad ? `${esc(nino.edad)} años · ` : '';
  const tutor = fam ? esc(String(fam.tutor || '').split(' ')[0]) : '';
  const consumo = Array.isArray(p.consumo) ? p.consumo.length : 0;
  let pie = '';
  if (nino.alergia) pie = `<span class="pu-alergia">${I.alerta || ''} ${esc(nino.alergia)}</span>`;
  else if (consumo) pie = `<span class="pu-consumo">${consumo} consumo${consumo > 1 ? 's' : ''}</span>`;
  return `<button type="button" class="pulsera estado-${estado}" data-pulsera="${num}" data-accion="salida" data-p="${num}" style="--i:${i}">
  <div class="pu-cabeza">
    <span class="avatar" style="--c:${esc(colorFamilia(p.familia))};background:${esc(colorFamilia(p.familia))}">${esc(iniciales(p.nino))}</span>
    <span class="pu-quien"><b class="pu-nombre">${esc(p.nino)}</b><small>${edad}${tutor}</small></span>
    <span class="pu-num num">${num}</span>
  </div>
  <div class="pu-vivo"><span class="pu-reloj num" data-reloj="${num}"></span><span class="pu-precio num" data-precio="${num}"></span></div>
  <div class="pu-barra" data-barra="${num}"><i></i></div>
  <div class="pu-pie"><span>Entró ${esc(hhmm(p.entrada))}</span>${pie}</div>
</button>`;
}
