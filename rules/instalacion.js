// The installation: one origin, the backend's, which also serves the web
// version, the public booking pages and the maker's /admin. It comes from
// the build setting OB_NUBE (tools/build.mjs puts it in every page); the
// backend on this machine when a module runs unbuilt, as in Node tests.
/* global OB_NUBE */
export const LOCAL = 'http://127.0.0.1:8787';
export const NUBE = typeof OB_NUBE === 'string' ? OB_NUBE : LOCAL;

// Where a page's backend is: a page served over http(s) was served by it;
// the desktop program's own scheme was not, and uses the installation's.
export function origenServido(sitio = globalThis.location) {
  const p = sitio?.protocol;
  return p === 'http:' || p === 'https:' ? sitio.origin : NUBE;
}
