import { listo } from './tarifas.js';

window.modulo = listo();
window.teclas = [];
window.addEventListener('keydown', (e) => { window.teclas.push(e.key); e.preventDefault(); }, true);
