// The console's installation settings. The console shares no code with the
// program, so it reads the installation's one origin, the build setting
// OB_NUBE, itself; the backend that serves this page frames it from its
// own /admin.
/* global OB_NUBE */
const NUBE = typeof OB_NUBE === 'string' ? OB_NUBE : null;
// `?emu`: the backend started on this machine.
const LOCAL = 'http://127.0.0.1:8787';

const servido = (sitio) => sitio?.protocol === 'http:' || sitio?.protocol === 'https:';
const origenPropio = (sitio) => (servido(sitio) ? sitio.origin : NUBE ?? LOCAL);

// The administration origins whose token messages count: the installation's,
// and the page's own when a backend serves it over http(s).
export function origenesAdmin(sitio = globalThis.location) {
  return [...new Set([NUBE && new URL(NUBE).origin, servido(sitio) && sitio.origin].filter(Boolean))];
}
// Where the maker signs in, for the "Ábrelo desde" box.
export const sitioAdmin = (sitio = globalThis.location) => new URL(origenPropio(sitio)).host;
// The functions' base: the backend on this machine with ?emu, else the
// backend that serves this page.
export const baseFunciones = (sitio = globalThis.location, emu = false) => `${emu ? LOCAL : origenPropio(sitio)}/fn`;
