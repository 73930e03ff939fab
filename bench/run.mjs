// Runs every bench/*.bench.mjs (each exports a default async function that
// returns rows of { accion, p50, p95, n }) against a fresh build of app/.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { construir } from '../tools/build.mjs';

const aqui = path.dirname(fileURLToPath(import.meta.url));
const filtro = process.argv.slice(2);

await construir();
const fichas = readdirSync(aqui).filter((f) => f.endsWith('.bench.mjs'))
  .filter((f) => filtro.length === 0 || filtro.some((x) => f.includes(x))).sort();

let fallos = 0;
for (const f of fichas) {
  console.log(`\n== ${f}`);
  try {
    const m = await import(pathToFileURL(path.join(aqui, f)));
    const filas = await m.default();
    if (Array.isArray(filas) && filas.length) {
      console.table(filas.map((x) => ({ ...x, p50: x.p50 != null ? +x.p50.toFixed(2) : x.p50, p95: x.p95 != null ? +x.p95.toFixed(2) : x.p95 })));
    }
  } catch (e) {
    fallos++;
    console.error(`${f}: ${e?.stack ?? e}`);
  }
}
process.exit(fallos ? 1 : 0);
