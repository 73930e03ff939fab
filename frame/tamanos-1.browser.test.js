// The demo park's views at the phones' and the desktop window's sizes
// (frame/tamanos.test-helper.js): Hoy, Mostrador y Entradas.
// Run `npm run build` first.
import { probarTamanos } from './tamanos.test-helper.js';

probarTamanos('Hoy, Mostrador y Entradas');
