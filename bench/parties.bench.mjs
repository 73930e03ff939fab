// Parties under a busy park: 1500 parties, 240 days back and 60 ahead (each with
// payments and tasks). Each sample is the work an action leaves before the next
// frame can paint: the handler plus the style and layout it forces.
// Goal: p95 within 16 ms.
import { access } from 'node:fs/promises';
import path from 'node:path';
import { abrirNavegador, APP } from '../tools/navegador.mjs';
import { construir } from '../tools/build.mjs';

const CLAVE = 'ostrel-brin:datos:v1';
const META_MS = 16;

try { await access(path.join(APP, 'index.html')); } catch { await construir(); }

const n = await abrirNavegador();
const page = await n.pagina();
await page.goto(n.url + '/index.html?captura#/fiestas');
await page.locator('#vista .dias').waitFor();

await page.evaluate((clave) => {
  const s = JSON.parse(localStorage.getItem(clave));
  const salas = s.catalogo.salas.map((x) => x.id);
  const paquetes = s.catalogo.paquetes.map((x) => x.id);
  const hoy = new Date();
  const dos = (x) => String(x).padStart(2, '0');
  for (let i = 0; i < 1500; i++) {
    const d = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - 240 + Math.floor(i / 5), 12);
    const dia = `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`;
    const h = 10 + (i % 5) * 2;
    s.fiestas.push({
      id: `cb${i}`, cumpleaneros: [{ nombre: `Niño ${i}`, edad: 3 + (i % 8) }], cumple: `Niño ${i}`, edad: 3 + (i % 8),
      dia, inicio: `${dos(h)}:00`, fin: `${dos(h + 2)}:00`, sala: salas[i % salas.length], paquete: paquetes[i % paquetes.length],
      ninos: 8 + (i % 15), semi: i % 3, confirmados: i % 8, familia: null, tutor: 'Tutor', tel: '600000000',
      bar: '', notas: '', alergias: i % 4 ? [] : ['gluten'], tarta: 'Por decidir',
      tareas: [['Enviar invitaciones', true], ['Pedir tarta', false], ['Decoración', false]],
      pagado: 5000, pagos: [{ en: Date.now(), metodo: 'tarjeta', importe: 5000, quien: 'Marta', nota: 'Señal' }],
      origen: i % 2 ? 'web' : 'teléfono', extras: 0,
    });
  }
  localStorage.setItem(clave, JSON.stringify(s));
}, CLAVE);
await page.reload();
await page.locator('#vista .dias').waitFor();

// Runs `veces` actions in the page, each at the start of a frame; returns ms.
async function medir(nombre, veces, cuerpo) {
  const tiempos = await page.evaluate(async ([veces, cuerpo]) => {
    const accion = new Function('i', cuerpo);
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const t = [];
    for (let i = 0; i < veces; i++) {
      await frame();
      const t0 = performance.now();
      accion(i);
      void document.body.offsetHeight;
      t.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 0));
    }
    return t;
  }, [veces, cuerpo]);
  tiempos.sort((a, b) => a - b);
  const p = (q) => tiempos[Math.min(tiempos.length - 1, Math.floor(q * tiempos.length))];
  const p95 = p(0.95);
  console.log(`${nombre.padEnd(42)} p50 ${p(0.5).toFixed(2).padStart(6)} ms  p95 ${p95.toFixed(2).padStart(6)} ms  ${p95 <= META_MS ? 'ok' : 'LENTO'}`);
  return p95;
}

await medir('fiestas: elegir un día de la tira', 40,
  `const b = document.querySelectorAll('#vista [data-accion="dia"]'); b[i % 14].click();`);
await medir('fiestas: abrir el panel de una fiesta', 40,
  `const b = document.querySelectorAll('#vista [data-accion="fiesta"]'); b[i % b.length].click();`);
await page.locator('[data-accion="vista-fiestas"][data-v="semana"]').click();
await medir('fiestas: semana siguiente', 40,
  `document.querySelector('[aria-label="Semana siguiente"]').click();`);
await page.locator('[data-accion="vista-fiestas"][data-v="dia"]').click();
await page.locator('.cabeza [data-accion="nueva-fiesta"]').click();
await medir('ficha: teclear el número de niños', 60,
  `const c = document.querySelector('[data-ficha="ninos"]'); c.value = String(5 + (i % 20)); c.dispatchEvent(new Event('input', { bubbles: true }));`);

const errores = page.errores;
await n.cerrar();
if (errores.length) {
  console.error('errores de la página:', errores);
  process.exitCode = 1;
}
