// The demo park's views at the phone's and the smallest window's sizes
// (frame/tamanos.test-helper.js): Fiestas y Campamentos.
// Run `npm run build` first.
import { probarTamanos } from './tamanos.test-helper.js';

probarTamanos('Fiestas y Campamentos');
