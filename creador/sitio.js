// Installation settings of the console. The administration origins are the
// only windows whose token messages count; the backend that serves this page
// also serves its own /admin host, so the page's own origin counts when it is
// served over http(s) by that backend (`propio`).
export const ADMIN = {
  dominio: 'ostrelstudio.es',
  sitio: 'ostrel-studio',
  hosting: 'web.app',
  propio: true,
};
// Where the maker signs in, for the "Ábrelo desde" box.
export const SITIO_ADMIN = 'ostrelstudio.es';
// `?emu`: the local functions emulator and its project.
export const EMULADOR = { origen: 'http://127.0.0.1:5001', proyecto: 'demo-ostrel-brin', region: 'europe-southwest1' };
// The functions' base address when the page is not served by the backend.
export const FUNCIONES = 'https://europe-southwest1-ostrel-brin.cloudfunctions.net';

// The functions' base: the emulator with ?emu, the serving backend's /fn
// when served over http(s), else the installation's address.
export function baseFunciones(sitio = globalThis.location, emu = false) {
  if (emu) return `${EMULADOR.origen}/${EMULADOR.proyecto}/${EMULADOR.region}`;
  const p = sitio?.protocol;
  return p === 'http:' || p === 'https:' ? `${sitio.origin}/fn` : FUNCIONES;
}
