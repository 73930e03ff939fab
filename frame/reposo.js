// The page's side of the desktop's renewal of its web process
// (shell/src/renovacion.cpp): the shell asks here first, so that it never
// happens under someone's hands, over a form half filled in, or with a write
// still on its way to the disk; and it keeps the last picture of the page up
// until the new one says it has drawn its screen.
import { terminarEscrituras } from '../data/almacen.js';
import { $ } from './util.js';

// Kept for the load after a renewal: the new page skips its loading curtain.
const RENOVADA = 'ostrel-brin:renovada';

let ultimaEntrada = performance.now();
const entrada = () => { ultimaEntrada = performance.now(); };
for (const tipo of ['pointerdown', 'keydown', 'wheel', 'input', 'click', 'touchstart']) {
  addEventListener(tipo, entrada, { capture: true, passive: true });
}

// Something a reload would close, with what was chosen or typed in it.
function abierto() {
  if ($('#panel')?.classList.contains('abierto')) return true;
  return ['#paleta', '#guia'].some((s) => $(s) && !$(s).hidden);
}

function escribiendo() {
  const a = document.activeElement;
  return !!a && a !== document.body && a.matches('input:not([type="button"]):not([type="submit"]), textarea, select, [contenteditable]');
}

// `reposoMs` without input; `fuerte` (the process is past its ceiling): an
// open panel does not hold it back.
export async function renovable(reposoMs, fuerte) {
  const quieta = () => performance.now() - ultimaEntrada >= reposoMs;
  if (!quieta() || escribiendo() || (!fuerte && abierto())) return false;
  if ((await terminarEscrituras()) === false) return false;
  if (!quieta()) return false;
  try { sessionStorage.setItem(RENOVADA, String(Date.now())); } catch { /* the curtain shows: nothing else */ }
  return true;
}

// The screen is drawn: the section, or the overlay that asks for an account.
export const pintada = () => !$('#carga') && (!!$('#vista')?.dataset.seccion || !($('#entrada')?.hidden ?? true));

// Whether this load follows a renewal: asked once, at the start. A mark left
// by a renewal that did not happen (an input came in between) is old by then.
export function trasRenovar() {
  try {
    const si = Math.abs(Date.now() - Number(sessionStorage.getItem(RENOVADA))) < 20_000;
    sessionStorage.removeItem(RENOVADA);
    return si;
  } catch {
    return false;
  }
}

if (typeof window !== 'undefined') {
  window.renovable = renovable;
  window.pintada = pintada;
}
