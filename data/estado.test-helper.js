// One reset of the program's state for tests: E and the screens' state fresh,
// the park data back to the demo park, in place (CAT shares D's lists and
// screens hold references to them).
import { D, E, V, clon, ponerCatalogo, reemplazar, estadoInicial, vistaInicial, ponerModo, ponerUsuario, bloquearCobro } from './estado.js';
import { EJEMPLO } from './datos.js';

function renovar(objeto, nuevo) {
  for (const k of Object.keys(objeto)) delete objeto[k];
  Object.assign(objeto, nuevo);
}

// Then `Object.assign(E, …)` with what a test needs.
export function reiniciarEstado() {
  renovar(E, estadoInicial());
  renovar(V, vistaInicial());
  const demo = clon(EJEMPLO);
  reemplazar(D.familias, demo.familias);
  reemplazar(D.productos, demo.productos);
  ponerCatalogo(demo.catalogo);
  renovar(D.tarifas, demo.tarifas);
  renovar(D.parque, demo.parque);
  ponerModo(null);
  ponerUsuario(null);
  bloquearCobro(null);
}
