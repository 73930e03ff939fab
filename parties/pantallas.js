// Views of this area, by the names the side menu's sections use, and what
// other screens and the frame call by name.
export { vFiestas, abrirFiesta, totalFiesta } from './calendario.js';
export { abrirNuevaFiesta, abrirFichaFiesta, cambioFicha } from './ficha.js';
export { pedirPago, abrirCobroFiesta, abrirPagoCuenta } from './pagos.js';
