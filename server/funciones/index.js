// Every server function, one file each; a file registers its own routes.
// The maker's endpoint (creador) joins this list from its own file.
import * as cobros from './cobros.js';
import * as soporte from './soporte.js';
import * as errores from './errores.js';
import * as reservasWeb from './reservas-web.js';

export const FUNCIONES = [cobros, soporte, errores, reservasWeb];
