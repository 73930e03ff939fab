// The one-second clock: each area brings its elements up to date in place.
// It never draws the view and never saves.
import { pintarMenu } from './menu.js';
import { RELOJ } from './registro.js';

export function tic() {
  if (typeof document === 'undefined') return;
  let cambio = false;
  for (const pasada of RELOJ) if (pasada()) cambio = true;
  // A wristband that changed state changes the menu's badge.
  if (cambio) pintarMenu();
}
