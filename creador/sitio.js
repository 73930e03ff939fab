// The console's installation settings, all from the installation's one
// origin: the backend serves this page and frames it from its own /admin.
import { LOCAL, NUBE, origenServido } from '../rules/instalacion.js';

// The administration origins whose token messages count: the installation's,
// and the page's own when a backend serves it over http(s).
export function origenesAdmin(sitio = globalThis.location) {
  const propio = origenServido(sitio);
  return [...new Set([new URL(NUBE).origin, propio])];
}
// Where the maker signs in, for the "Ábrelo desde" box.
export const sitioAdmin = (sitio = globalThis.location) => new URL(origenServido(sitio)).host;
// The functions' base: the backend on this machine with ?emu, else the
// backend that serves this page.
export const baseFunciones = (sitio = globalThis.location, emu = false) => `${emu ? LOCAL : origenServido(sitio)}/fn`;
