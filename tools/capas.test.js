// The layers of the page's code, read from the imports of every source file
// and judged by the file's folder: rules import only rules; data imports
// rules; the frame imports data and rules, never an area, and only its
// start-up (frame/app.js) imports the areas. Areas may import one another.
// A module script served on its own (whatever its folder) also imports only
// rules and other module scripts, and never touches the page, so the booking
// page and the server can load it. A new file is checked without being listed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { MODULOS } from './build.mjs';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const AREAS = ['reception', 'parties', 'cafe', 'till', 'cloud', 'reservar', 'import', 'settings'];
const CARPETAS = ['rules', 'data', 'frame', ...AREAS, 'creador'];
const SCRIPTS = new Set(Object.values(MODULOS));

function fuentes(dir, fuera = []) {
  let entradas;
  try { entradas = readdirSync(path.join(raiz, dir), { withFileTypes: true }); } catch { return fuera; }
  for (const e of entradas) {
    const f = path.join(dir, e.name);
    if (e.isDirectory()) fuentes(f, fuera);
    else if (/\.m?js$/.test(e.name) && !/\.test(-helper)?\.m?js$/.test(e.name)) fuera.push(f.split(path.sep).join('/'));
  }
  return fuera;
}

const sinComentarios = (t) => t.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '').replace(/([^:'"`])\/\/.*$/gm, '$1');

// Static imports, re-exports and dynamic imports of a relative file.
export function importaciones(texto) {
  const t = sinComentarios(texto);
  const fuera = [];
  for (const m of t.matchAll(/(?:^|[;\s])(?:import|export)\s[^'"`;]*?from\s*['"]([^'"]+)['"]|(?:^|[;\s])import\s*['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g)) {
    fuera.push(m[1] ?? m[2] ?? m[3]);
  }
  return fuera;
}

export function capa(f) {
  // The composition root: the one file that joins the frame and the areas.
  if (f === 'frame/app.js') return 'raiz';
  const carpeta = f.split('/')[0];
  if (carpeta === 'rules') return 'reglas';
  if (carpeta === 'data') return 'datos';
  if (carpeta === 'frame') return 'marco';
  if (carpeta === 'creador') return 'creador';
  return 'area';
}

// What each layer may import.
const PUEDE = {
  reglas: new Set(['reglas']),
  datos: new Set(['reglas', 'datos']),
  marco: new Set(['reglas', 'datos', 'marco']),
  area: new Set(['reglas', 'datos', 'marco', 'area']),
  creador: new Set(['creador']),
  // Nothing imports the root back: that would close a circle through every area.
  raiz: new Set(['reglas', 'datos', 'marco', 'area']),
};

const destinos = (f, texto) => importaciones(texto).filter((i) => i.startsWith('.')) // not packages or node: builtins
  .map((i) => path.posix.normalize(path.posix.join(path.posix.dirname(f), i)));

// A file of an area that a module script imports, and that is no module
// script itself, is bundled into it (tools/build.mjs): it is a part of that
// script and keeps the script's rule. Only a file among `ficheros` can be one:
// one not given is not known to keep it.
function partesDeScripts(ficheros) {
  const textos = new Map(ficheros);
  const partes = new Set();
  const pendientes = ficheros.filter(([f]) => SCRIPTS.has(f));
  while (pendientes.length) {
    const [f, texto] = pendientes.pop();
    for (const d of destinos(f, texto)) {
      if (capa(d) !== 'area' || SCRIPTS.has(d) || partes.has(d) || !textos.has(d)) continue;
      partes.add(d);
      pendientes.push([d, textos.get(d)]);
    }
  }
  return partes;
}

export function faltas(ficheros) {
  const fuera = [];
  const partes = partesDeScripts(ficheros);
  const servido = (f) => SCRIPTS.has(f) || partes.has(f);
  for (const [f, texto] of ficheros) {
    const desde = capa(f);
    for (const destino of destinos(f, texto)) {
      const hacia = capa(destino);
      if (!PUEDE[desde].has(hacia)) fuera.push(`${f} (${desde}) importa ${destino} (${hacia})`);
      else if (servido(f) && !(hacia === 'reglas' || servido(destino))) {
        fuera.push(`${f} (módulo servido) importa ${destino} (${hacia})`);
      }
    }
    // Rules and module scripts run without a page.
    if ((desde === 'reglas' || servido(f)) && /\b(document|window|localStorage|sessionStorage|HTMLElement|navigator)\b/.test(sinComentarios(texto))) {
      fuera.push(`${f} (${servido(f) ? 'módulo servido' : 'reglas'}) toca la página`);
    }
  }
  return fuera;
}

test('the imports of every source file run down the layers', () => {
  const ficheros = CARPETAS.flatMap((c) => fuentes(c)).map((f) => [f, readFileSync(path.join(raiz, f), 'utf8')]);
  assert.ok(ficheros.length > 30, 'the sources were found');
  assert.deepEqual(faltas(ficheros), []);
});

test('each wrong direction is caught, whatever the import\'s form', () => {
  const casos = [
    ['rules/a.js', "import { E } from '../data/estado.js';", 1],
    ['data/a.js', "export { x } from '../frame/util.js';", 1],
    ['frame/a.js', "const m = await import('../cafe/tpv.js');", 1],
    ['frame/a.js', "import '../parties/pantallas.js';", 1],
    ['frame/a.js', "import {\n  x,\n} from '../till/caja.js';", 1],
    ['parties/campamentos.js', "import { $ } from '../frame/util.js';", 1],
    ['parties/campamentos.js', 'export const f = () => document.title;', 1],
    ['creador/creador.js', "import { esc } from '../frame/util.js';", 1],
    ['frame/a.js', "// import '../cafe/tpv.js';\nimport { D } from '../data/estado.js';", 0],
    ['cafe/a.js', "import { pintar } from '../frame/rutas.js';\nimport { E } from '../data/estado.js';", 0],
    ['rules/a.js', "import { redondear } from './tarifas.js';\nimport { x } from 'node:fs';", 0],
    ['frame/app.js', "import '../cafe/pantallas.js';", 0],
    ['cafe/a.js', "import { VERSION } from '../frame/app.js';", 1],
    // A served module script of an area is still that area to the data and the rules.
    ['data/estado.js', "import { WEB_POR_DEFECTO } from '../reservar/reservas.js';", 1],
    ['rules/a.js', "import { entero } from '../parties/fiestas.js';", 1],
    ['data/datos.js', "import { x } from '../cafe/cafe.js';", 1],
    // Module scripts may use one another and the rules, nothing with a page.
    ['reservar/reservas.js', "import { tarifaPara } from '../parties/fiestas.js';\nimport { W } from '../rules/ajustesweb.js';", 0],
    ['reservar/reservas.js', "import { pintar } from '../frame/rutas.js';", 1],
    ['till/informes.js', "import { vCaja } from './caja.js';", 1],
    ['data/datos.js', "import { E } from './estado.js';", 1],
    ['reservar/reservas.js', 'export const x = () => window.location;', 1],
  ];
  for (const [f, texto, n] of casos) assert.equal(faltas([[f, texto]]).length, n, `${f}: ${texto}`);
});

test('a file bundled into a module script keeps the script\'s rule', () => {
  const casos = [
    // A part without a page, as the workbook reader is to importar.js.
    [[['import/importar.js', "import { leerLibro } from './xlsx.js';"], ['import/xlsx.js', "import { x } from '../rules/cifras.js';"]], 0],
    // The part touches the page, or imports what has one.
    [[['import/importar.js', "import { leerLibro } from './xlsx.js';"], ['import/xlsx.js', 'export const f = () => document.body;']], 1],
    [[['import/importar.js', "import { leerLibro } from './xlsx.js';"], ['import/xlsx.js', "import { $ } from '../frame/util.js';"]], 1],
    // A part of a part is a part too.
    [[['import/importar.js', "import { a } from './a.js';"], ['import/a.js', "import { b } from './b.js';"], ['import/b.js', 'export const b = () => localStorage;']], 1],
    // A screen of the area is no part: it imports the frame.
    [[['till/informes.js', "import { vCaja } from './caja.js';"], ['till/caja.js', "import { $ } from '../frame/util.js';"]], 1],
  ];
  for (const [ficheros, n] of casos) assert.equal(faltas(ficheros).length, n, ficheros.map(([f]) => f).join(' + '));
});
