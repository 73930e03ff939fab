// The wristband card of a child inside. Its clock, price and bar are marked
// (data-reloj, data-precio, data-barra) for the one-second clock to fill.
import { esc, iniciales, colorFamilia, hhmm, I } from '../frame/util.js';
import { tarifaHoy, estadoPulsera } from './estancias.js';
import { familia, ninoDe } from '../data/consultas.js';
import { contar } from '../rules/cifras.js';

// The family's colour square with the initials of a name.
export const avatar = (famId, nombre) => `<span class="avatar" style="--c:${esc(colorFamilia(famId))}">${esc(iniciales(nombre))}</span>`;

// Each stay's last card markup, with what it was made from. The entries
// screen compares its 150 cards on every action drawn in place, and making
// their markup again (escaping, the entry time's format) was most of that.
const hechas = new WeakMap();

// One wristband card; `i` is its place in the list (staggered entrance), and
// data-k its key among the cards drawn again in place.
// Clock and price are left empty: the one-second clock fills them in place.
export function tarjetaPulsera(p, i = 0, t = tarifaHoy()) {
  const fam = familia(p.familia);
  const nino = ninoDe(p);
  const estado = estadoPulsera(p, t);
  const consumo = Array.isArray(p.consumo) ? p.consumo.length : 0;
  const firma = [p.pulsera, p.nino, p.familia, p.entrada, consumo, fam ? String(fam.tutor || '') : '\u0000',
    nino.edad, nino.alergia, estado, i, colorFamilia(p.familia)].map(String).join('\u0001');
  const hecha = hechas.get(p);
  if (hecha?.firma === firma) return hecha.html;
  const num = esc(p.pulsera);
  const edad = nino.edad ? `${contar(Number(nino.edad) || 0, 'año', 'años')} · ` : '';
  const tutor = fam ? esc(String(fam.tutor || '').split(' ')[0]) : '';
  let pie = '';
  if (nino.alergia) pie = `<span class="pu-alergia">${I.alerta} ${esc(nino.alergia)}</span>`;
  else if (consumo) pie = `<span class="pu-consumo">${consumo} consumo${consumo > 1 ? 's' : ''}</span>`;
  const html = `<button type="button" class="pulsera estado-${estado}" data-pulsera="${num}" data-k="${num}" data-accion="salida" data-p="${num}" style="--i:${i}">
  <div class="pu-cabeza">
    ${avatar(p.familia, p.nino)}
    <span class="pu-quien"><b class="pu-nombre">${esc(p.nino)}</b><small>${edad}${tutor}</small></span>
    <span class="pu-num num">${num}</span>
  </div>
  <div class="pu-vivo"><span class="pu-reloj num" data-reloj="${num}"></span><span class="pu-precio num" data-precio="${num}"></span></div>
  <div class="pu-barra" data-barra="${num}"><i></i></div>
  <div class="pu-pie"><span>Entró ${esc(hhmm(p.entrada))}</span>${pie}</div>
</button>`;
  if (p && typeof p === 'object') hechas.set(p, { firma, html });
  return html;
}
