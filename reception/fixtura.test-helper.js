// A small park for reception tests: the demo weekday and weekend tariffs and a
// handful of families, loaded into the live state in place.
import { D, E } from '../data/estado.js';

import { TARIFAS, HOSTIL } from '../rules/fixtura.test-helper.js';

export { TARIFAS, HOSTIL };

// Wednesday 16 December 2026, 17:00 local time: weekday tariff.
export const AHORA = new Date(2026, 11, 16, 17, 0, 0).getTime();
export const HOY = '2026-12-16';
export const MIN = 60000;

// The visible text of some markup, icons left out, spaces collapsed.
export const texto = (html) => html.replace(/<svg[\s\S]*?<\/svg>/g, '').replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();


export function familias() {
  return [
    { id: 'f1', tutor: 'Lucía Ferrando', tel: '612 480 315', puntos: 10, bonoMin: 0, visitas: 3, ultima: 'hace 3 días',
      ninos: [{ n: 'Martina', edad: 6, alergia: 'Frutos secos', cumple: '2020-12-20' }, { n: 'Pau', edad: 3 }],
      autorizados: ['Amparo (abuela)'], fotos: false },
    { id: 'f2', tutor: 'Ángel Núñez', tel: '699 111 222', puntos: 0, bonoDias: 2, bonoMin: 0, visitas: 0, ultima: '—',
      ninos: [{ n: 'Ana', edad: 5 }, { n: 'Leo', edad: 7 }, { n: 'Sofía', edad: 2 }], autorizados: [], fotos: true },
    { id: 'f3', tutor: 'Marta Ríos', tel: '600123456', puntos: 5, bonoMin: 120, visitas: 1, ultima: 'hoy',
      ninos: [{ n: 'Eva', edad: 4 }, { n: 'Hugo', edad: 8 }], autorizados: [], fotos: false },
    { id: 'f4', tutor: 'Pedro Gil', tel: '', puntos: 0, bonoEntradas: 3, bonoMin: 0, visitas: 2, ultima: 'ayer',
      ninos: [{ n: 'Nora', edad: 0 }], autorizados: [], fotos: false },
  ];
}

// Loads the fixture; `dentro` lists [pulsera, familia, nino, minutos inside, consumo?].
export function cargar({ fams = familias(), dentro = [] } = {}) {
  D.tarifas.laborable = structuredClone(TARIFAS.laborable);
  D.tarifas.finde = structuredClone(TARIFAS.finde);
  D.familias.length = 0;
  D.familias.push(...fams);
  E.dentro = dentro.map(([pulsera, familia, nino, min, consumo = []]) => ({
    pulsera, familia, nino, entrada: Date.now() - min * MIN, consumo, avisoWa: true,
  }));
  E.ventas = [];
  E.equipo = [];
  E.turno = null;
  return D.familias;
}

// A page with only the side panel, which the checkout and the family panel
// draw into; `delete globalThis.document` takes it away.
export function panelFalso() {
  const panel = { innerHTML: '', classList: { add() {}, remove() {} } };
  globalThis.document = { querySelector: (sel) => (sel === '#panel' ? panel : null) };
  return panel;
}
