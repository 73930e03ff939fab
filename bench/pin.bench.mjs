// The cost of one PIN try with the fingerprint of today (PBKDF2-SHA-256 at
// ITERACIONES_PIN), in Node and in Chromium's Web Crypto: it should stay
// near 50 ms on the park's computer, so that a stored list gives its PINs
// back only slowly, while a member's PIN still opens at once.
import { ITERACIONES_PIN, huellaNueva, comprobarPin } from '../rules/negocio.js';
import { APP, lanzarChromium } from '../tools/navegador.mjs';
import { servir } from '../tools/servir.mjs';

const VUELTAS = 12;

const cuantil = (ms, q) => [...ms].sort((a, b) => a - b)[Math.min(ms.length - 1, Math.floor(q * ms.length))];
const fila = (accion, ms) => ({ accion, p50: cuantil(ms, 0.5), p95: cuantil(ms, 0.95), n: ms.length });

export default async function () {
  const huella = await huellaNueva('1234');
  const nodo = [];
  for (let i = 0; i < VUELTAS; i++) {
    const t = performance.now();
    await comprobarPin('4321', 'e1', huella);
    nodo.push(performance.now() - t);
  }
  const host = await servir(APP);
  const browser = await lanzarChromium();
  try {
    const page = await browser.newPage();
    // Web Crypto needs a secure context: loopback is one, as the program's own scheme is.
    await page.goto(host.url + '/index.html?captura');
    const navegador = await page.evaluate(async ([iteraciones, vueltas]) => {
      const sutil = crypto.subtle;
      const ms = [];
      for (let i = 0; i < vueltas; i++) {
        const t = performance.now();
        const clave = await sutil.importKey('raw', new TextEncoder().encode('4321'), 'PBKDF2', false, ['deriveBits']);
        await sutil.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: crypto.getRandomValues(new Uint8Array(16)), iterations: iteraciones }, clave, 256);
        ms.push(performance.now() - t);
      }
      return ms;
    }, [ITERACIONES_PIN, VUELTAS]);
    return [fila(`un intento de PIN, Node (${ITERACIONES_PIN} vueltas)`, nodo), fila(`un intento de PIN, Chromium (${ITERACIONES_PIN} vueltas)`, navegador)];
  } finally {
    await browser.close();
    await host.cerrar();
  }
}
