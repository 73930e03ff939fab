// The demo park's views at the phones' and the desktop window's sizes
// (frame/tamanos.test-helper.js): Cafetería y lo demás.
// Run `npm run build` first.
import { probarTamanos } from './tamanos.test-helper.js';

probarTamanos('Cafetería y lo demás');
