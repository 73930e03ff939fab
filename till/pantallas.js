// Views of this area, by the names the side menu's sections use.
export { vCaja, totalesCaja, cerrarCaja } from './caja.js';
