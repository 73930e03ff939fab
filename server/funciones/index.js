// Every server function, one file each; a file registers its own routes.
// The public booking functions (webDatos, webReservar, webEstado) and the
// maker's endpoint (creador) join this list from their own files.
import * as cobros from './cobros.js';
import * as soporte from './soporte.js';
import * as errores from './errores.js';

export const FUNCIONES = [cobros, soporte, errores];
