// Module hook for tools/sqlite-espera.mjs: resolving better-sqlite3 waits for
// the file `marca`, which the test command writes when its build ends ("ok"
// or "fallo").
import { readFile } from 'node:fs/promises';

let marca;
let listo = null;

export function initialize(data) {
  marca = data.marca;
}

async function esperar() {
  for (const hasta = Date.now() + 15 * 60_000; Date.now() < hasta;) {
    let t = '';
    try { t = (await readFile(marca, 'utf8')).trim(); } catch { /* not ended yet */ }
    if (t === 'ok') return;
    if (t) throw new Error('better-sqlite3 no se ha podido compilar (su salida, al final de la pasada)');
    await new Promise((r) => { setTimeout(r, 200); });
  }
  throw new Error('better-sqlite3 no ha acabado de compilarse en 15 minutos');
}

export async function resolve(especificador, contexto, siguiente) {
  if (especificador === 'better-sqlite3') await (listo ??= esperar());
  return siguiente(especificador, contexto);
}
