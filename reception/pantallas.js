// Views of this area, by the names the side menu's sections use, and the
// functions the frame calls by name (palette, barcode reader, keys).
export { vEntradas, darEntrada, elegirPrimera, buscarEntrada, ticketEntrada } from './entradas.js';
export { abrirSalida, calcularSalida, cobrarSalida } from './salida.js';
export { vFamilias, abrirFamilia, editarFamilia, guardarFamilia, cumplesProximos } from './familias.js';
export { tarjetaPulsera } from './pulseras.js';
export { tarifaHoy, minutosDe, estadoPulsera, siguientePulsera } from './estancias.js';
