// Every server function, one file each; a file registers its own routes.
import * as cobros from './cobros.js';
import * as soporte from './soporte.js';
import * as errores from './errores.js';
import * as reservasWeb from './reservas-web.js';
import * as creador from './creador.js';

export const FUNCIONES = [cobros, soporte, errores, reservasWeb, creador];
