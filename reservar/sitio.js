// Where the public booking pages are published (the backend serves them, and
// its functions answer under /fn on the same origin). A page served over
// http(s) is already there; the desktop program's own scheme is not, and uses
// the installation's address.
export const ORIGEN_INSTALACION = 'http://127.0.0.1:8787';
// `?emu`: the backend started on this machine (`bash tools/dev.sh servidor`).
export const ORIGEN_LOCAL = 'http://127.0.0.1:8787';

export function origenWeb(sitio = globalThis.location) {
  const protocolo = sitio?.protocol;
  return protocolo === 'http:' || protocolo === 'https:' ? sitio.origin : ORIGEN_INSTALACION;
}
