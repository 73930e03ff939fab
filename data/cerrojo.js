// One page writes the day per device: the Web Lock it holds for its life, and
// "Usar aquí", which reloads a page to take the writing over.

// Set by "Usar aquí" for the reload that takes the writing over.
const TOMAR = 'ostrel-brin:tomar';
const CERROJO = 'ostrel-brin:escritura';

// Asks for the device's writing: true when this page has it. `tomar` takes it
// from the page that holds it, which is told and stops writing: `alPerder`
// runs when this page is the one that loses it.
// The lock is held for the page's life: a later demo start in the same page
// (after "Crear o entrar") already has it, and asking again would find it
// taken, by this very page.
let conCerrojo = false;
export function pedirEscritura(tomar, alPerder) {
  const cerrojos = globalThis.navigator?.locks;
  if (!cerrojos?.request) return Promise.resolve(true);
  if (conCerrojo) return Promise.resolve(true);
  return new Promise((resolve) => {
    let dada = false;
    cerrojos.request(CERROJO, tomar ? { steal: true } : { ifAvailable: true }, (c) => {
      if (!c) { resolve(false); return undefined; }
      dada = true;
      conCerrojo = true;
      resolve(true);
      return new Promise(() => {});
    }).catch(() => {
      conCerrojo = false;
      if (!dada) resolve(false);
      else alPerder();
    });
  });
}

// "Usar aquí": the page reloads and takes the writing over, reading the store
// afresh so that nothing the other page wrote is missed.
export function usarAqui() {
  try { globalThis.sessionStorage?.setItem(TOMAR, '1'); } catch { /* taken without the mark: asked normally */ }
  try { globalThis.location?.reload(); } catch { /* no page to reload */ }
}

// The reload asked for by "Usar aquí" (asked once).
export function quiereTomar() {
  try {
    const si = globalThis.sessionStorage?.getItem(TOMAR) === '1';
    globalThis.sessionStorage?.removeItem(TOMAR);
    return si;
  } catch { return false; }
}
