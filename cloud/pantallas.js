// Cloud mode joined to the page: the sync behind the saves, the hooks the
// screens call (`llamar`; the reports' `leerVentas` through data/ventas.js),
// the login overlay, help and the error reports. Only the start-up imports
// this file.
import { ganchos } from '../data/almacen.js';
import { ganchosVentas } from '../data/ventas.js';
import { registrar } from '../frame/registro.js';
import * as nube from './nube.js';
import { prepararCliente, seguirCuenta, ponerPintarParque } from './inicio.js';
import { mostrarEntrada } from './entrada.js';
import { abrirAyuda, cargarConsultas, SONDEO_MS } from './ayuda.js';
import { pintarInsignia } from './insignia.js';
import { informar, lugarDe, pagina, anotarError } from './errores.js';

ganchos.subir = nube.subir;
ganchos.dejar = nube.dejar;

registrar({
  ganchos: {
    llamar: (nombre, datos) => nube.llamar(nombre, datos),
    // Errors the screens report.
    anotarError,
  },
});

// The reports read a range of sales through data/; in cloud mode, from here.
ganchosVentas.leerNube = (desde, hasta) => nube.leerVentas(desde, hasta);

export { mostrarEntrada, abrirAyuda, cargarConsultas, pintarInsignia, informar, lugarDe, SONDEO_MS };

// The start-up's part: the client, then the account state that picks the mode.
export function arrancarNube({ soporte, version, plataforma, pintarParque }) {
  pagina.version = version;
  pagina.plataforma = plataforma;
  ponerPintarParque(pintarParque);
  prepararCliente();
  seguirCuenta({ soporte, mostrarEntrada });
}

export const ponerVersion = (v) => { pagina.version = v; };
export const ponerPlataforma = (p) => { pagina.plataforma = p; };
