// Node tests of the party screens: the shared stand-in page, set on the
// parties route, and a small park with its parties.
import { reiniciarPagina } from '../frame/pagina.test-helper.js';

export { reiniciarPagina, poner, panel, vista, aviso, panelAbierto } from '../frame/pagina.test-helper.js';

reiniciarPagina('#/fiestas');

// A small park: two rooms, a plain package and a group of two, no staff.
export async function cargarParque({ fiestas = [] } = {}) {
  await import('../frame/areas.test-helper.js'); // the areas registered, as the page has them
  const { E, D, CAT, V } = await import('../data/estado.js');
  const llenar = (lista, nuevos) => { lista.length = 0; lista.push(...nuevos); };
  llenar(CAT.salas, [
    { id: 's1', nombre: 'Sala Órbita', color: '#ff5b3d', capacidad: 25 },
    { id: 's2', nombre: 'Zona Luna', color: '#7fd1a1', capacidad: 12 },
  ]);
  llenar(CAT.paquetes, [
    { id: 'p1', nombre: 'Órbita', precio: 1500, incluye: '2 h · merienda' },
    { id: 'p4', nombre: 'Mínimo 10 niños', precio: 0, fijo: 11000, hasta: 10, grupo: 'cumple', incluye: 'hasta 10' },
    { id: 'p5', nombre: 'Estándar', precio: 1090, desde: 11, grupo: 'cumple', semi: 500, incluye: 'desde 11' },
  ]);
  D.parque.nombre = 'Planeta Brinco';
  D.parque.direccion = 'Calle Mayor 3, Teruel';
  D.parque.persona = 'Rosa';
  E.fiestas = fiestas;
  E.ventas = [];
  E.equipo = [];
  E.turno = null;
  V.diaFiestas = '2026-12-16';
  V.vistaFiestas = 'dia';
  V.fiestasTab = 'cumples';
  reiniciarPagina();
  return { E, D, CAT, V };
}

// A party of 12 children in Órbita (p1): 180,00 €.
export function fiesta(extra = {}) {
  return {
    id: 'c1', cumpleaneros: [{ nombre: 'Lucía', edad: 6 }], cumple: 'Lucía', edad: 6,
    dia: '2026-12-16', inicio: '17:00', fin: '19:00', sala: 's1', paquete: 'p1',
    ninos: 12, semi: 0, confirmados: 3, familia: null, tutor: 'María José López', tel: '612 480 315',
    bar: '', notas: '', alergias: [], tarta: 'Por decidir',
    tareas: [['Enviar invitaciones', false], ['Pedir tarta', true]],
    pagado: 0, pagos: [], origen: 'teléfono', extras: 0,
    ...extra,
  };
}
