// Node tests of the camp screens: the park of the party screens, fresh state,
// and camps dated around the day of the page load.
import { cargarParque } from './pantalla.test-helper.js';

export { poner, panel, vista, aviso } from './pantalla.test-helper.js';
export { textoPanel, textoVista } from '../frame/pagina.test-helper.js';

const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { diaLocal } = await import('../rules/tarifas.js');
const { hoyISO } = await import('../frame/util.js');

export { hoyISO };

// The day n days from the page's today.
export function dia(n) {
  const [y, m, d] = hoyISO.split('-').map(Number);
  return diaLocal(new Date(y, m - 1, d + n, 12));
}

// Fresh state, the small park, the demo families and these camps.
export async function cargarCamps(campamentos = []) {
  reiniciarEstado();
  const s = await cargarParque();
  s.E.campamentos = campamentos;
  return s;
}

// A camp every day of this week and the next (so today is an activity day),
// 90,00 €, 20 places.
export function camp(extra = {}) {
  return {
    id: 'k1', nombre: 'Campamento de Navidad', tipo: 'campamento', inicio: dia(-3), fin: dia(10),
    dias: [1, 2, 3, 4, 5, 6, 7], horario: '9:00 – 14:00', precio: 9000, plazas: 20, inscritos: [], ...extra,
  };
}

// An enrolee; `pagado` given alone becomes one earlier cash payment.
export function inscrito(id, nino, extra = {}) {
  const pagado = extra.pagado ?? 0;
  return {
    id, nino, edad: 6, tutor: 'Tutor de ' + nino, tel: '600 000 000', alergia: '', familia: null,
    pagado, pagos: pagado ? [{ en: 1, metodo: 'efectivo', importe: pagado, quien: 'Rosa' }] : [], asistencia: {}, ...extra,
  };
}
