// The demo park's views at the phone's and the smallest window's sizes
// (frame/tamanos.test-helper.js): Hoy, Mostrador y Entradas.
// Run `npm run build` first.
import { probarTamanos } from './tamanos.test-helper.js';

probarTamanos('Hoy, Mostrador y Entradas');
