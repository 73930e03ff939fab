// Builds the served tree app/ from the subsystem folders.
// Every module script is its own file in /scripts/; imports between them stay
// imports of the served file ("./tarifas.js"), so the main page's bundle and the
// booking page load the very same rule code that Node tests import.
import { build } from 'esbuild';
import { cp, mkdir, rm, access, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
// The backend checks an address against the same hash.
import { huellaContenido } from '../server/conservar.js';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Served name → source file of each module script of the main page.
export const MODULOS = {
  tarifas: 'rules/tarifas.js',
  negocio: 'rules/negocio.js',
  bonos: 'rules/bonos.js',
  datos: 'data/datos.js',
  marcas: 'data/marcas.js',
  // The change tracker of the store and of the cloud's upload, one copy for both.
  seguimiento: 'data/seguimiento.js',
  fiestas: 'parties/fiestas.js',
  campamentos: 'parties/campamentos.js',
  cafe: 'cafe/cafe.js',
  informes: 'till/informes.js',
  nube: 'cloud/nube.js',
  cuentas: 'cloud/cuentas.js',
  firebase: 'cloud/firebase.js',
  reservas: 'reservar/reservas.js',
  importar: 'import/importar.js',
  guia: 'settings/guia.js',
};

// Scripts bundled on their own (not module scripts of the main page).
const SCRIPTS = {
  'scripts/app.js': 'frame/app.js',
  // Loaded apart before app.js: it starts reading the cloud's offline cache.
  'scripts/previa.js': 'cloud/previa.js',
  'w.js': 'reservar/w.js',
  // The return page's own script: it writes into its page, so it is no rule module.
  'scripts/vuelta.js': 'reservar/vuelta.js',
  'reservar/reservar.js': 'reservar/reservar.js',
  'creador/creador.js': 'creador/creador.js',
};

// Files copied as they are: served path → source.
const COPIAS = {
  'index.html': 'frame/index.html',
  'css/app.css': 'frame/app.css',
  'vuelta.html': 'reservar/vuelta.html',
  'reservar/index.html': 'reservar/index.html',
  'reservar/reservar.css': 'reservar/reservar.css',
  'creador/index.html': 'creador/index.html',
  'creador/creador.css': 'creador/creador.css',
  'assets/fonts/inter-latin-wght-normal.woff2':
    'node_modules/@fontsource-variable/inter/files/inter-latin-wght-normal.woff2',
  'assets/fonts/instrument-serif-latin-400-normal.woff2':
    'node_modules/@fontsource/instrument-serif/files/instrument-serif-latin-400-normal.woff2',
  'assets/fonts/instrument-serif-latin-400-italic.woff2':
    'node_modules/@fontsource/instrument-serif/files/instrument-serif-latin-400-italic.woff2',
  'assets/ostrel-studio-logo-512.png': 'assets/ostrel-studio-logo-512.png',
  'assets/ostrel-studio-logo-64.png': 'assets/ostrel-studio-logo-64.png',
  'assets/carga-os.png': 'assets/carga-os.png',
};

const existe = (f, desde = raiz) => access(path.join(desde, f)).then(() => true, () => false);

async function presentes(tabla) {
  const fuera = {};
  for (const [servida, fuente] of Object.entries(tabla)) {
    if (await existe(fuente)) fuera[servida] = fuente;
  }
  return fuera;
}

// Any import that resolves to another module script's source becomes an
// external import of its served file, relative to the importer's served place.
function modulosExternos(fuentes, servida) {
  const porFuente = new Map(Object.entries(fuentes).map(([n, f]) => [path.join(raiz, f), n]));
  return {
    name: 'modulos-externos',
    setup(b) {
      b.onResolve({ filter: /^\.\.?\// }, (args) => {
        const destino = path.resolve(args.resolveDir, args.path);
        const nombre = porFuente.get(destino);
        if (!nombre) return null;
        const desde = path.dirname(servida);
        let rel = path.relative(desde, `scripts/${nombre}.js`);
        if (!rel.startsWith('.')) rel = './' + rel;
        return { path: rel, external: true };
      });
    },
  };
}

// The module scripts a served script reaches through static imports, each
// after those it imports: the order they run in. `importa` maps a served path
// to the served paths its own imports name.
export function ordenDeModulos(importa, desde) {
  const orden = [];
  const visto = new Set([desde]);
  const visitar = (f) => {
    for (const d of importa.get(f) ?? []) {
      if (visto.has(d)) continue;
      visto.add(d);
      visitar(d);
      orden.push(d);
    }
  };
  visitar(desde);
  return orden;
}

// The main page would learn of its module scripts only once app.js has been
// fetched and parsed, and of their own imports one level later still: the
// links let it fetch them all alongside app.js.
function conPrecargas(html, modulos) {
  const etiqueta = '<script type="module" src="scripts/app.js"></script>';
  if (!html.includes(etiqueta)) throw new Error(`index.html no carga ${etiqueta}`);
  const enlaces = modulos.map((m) => `\n<link rel="modulepreload" href="${m}">`).join('');
  return html.replace(etiqueta, etiqueta + enlaces);
}

export async function construir(salida = path.join(raiz, 'app')) {
  await rm(salida, { recursive: true, force: true });
  await mkdir(salida, { recursive: true });

  const modulos = await presentes(MODULOS);
  const scripts = await presentes(SCRIPTS);
  const entradas = {};
  for (const [nombre, fuente] of Object.entries(modulos)) entradas[`scripts/${nombre}.js`] = fuente;
  Object.assign(entradas, scripts);

  // One esbuild run per entry, so a module script is never inlined into another.
  const importa = new Map();
  // Served script → the module scripts it imports (statically or not), as written.
  const externos = new Map();
  for (const [servida, fuente] of Object.entries(entradas)) {
    const nombre = path.basename(servida, '.js');
    const otros = Object.fromEntries(Object.entries(modulos).filter(([n]) => n !== nombre || !servida.startsWith('scripts/')));
    const { metafile } = await build({
      entryPoints: [path.join(raiz, fuente)],
      metafile: true,
      outfile: path.join(salida, servida),
      bundle: true,
      format: 'esm',
      target: 'es2022',
      minify: false,
      legalComments: 'inline',
      charset: 'utf8',
      logLevel: 'warning',
      plugins: [modulosExternos(otros, servida)],
      // The installation's backend origin, its one setting (the desktop
      // build reads the same variable for its policy's connect-src).
      define: process.env.OB_NUBE ? { OB_NUBE: JSON.stringify(process.env.OB_NUBE) } : {},
    });
    const [salidaJs] = Object.values(metafile.outputs).filter((o) => o.entryPoint);
    importa.set(servida, salidaJs.imports.filter((i) => i.external && i.kind === 'import-statement')
      .map((i) => path.posix.join(path.posix.dirname(servida), i.path)));
    externos.set(servida, [...new Set(salidaJs.imports.filter((i) => i.external).map((i) => i.path))]);
  }

  for (const [servida, fuente] of Object.entries(await presentes(COPIAS))) {
    await mkdir(path.dirname(path.join(salida, servida)), { recursive: true });
    await cp(path.join(raiz, fuente), path.join(salida, servida));
  }
  const huellas = await ponerHuellas(salida, externos);
  const pagina = path.join(salida, 'index.html');
  if (importa.has('scripts/app.js') && await existe(pagina, '')) {
    const html = conPrecargas(await readFile(pagina, 'utf8'), ordenDeModulos(importa, 'scripts/app.js'));
    await writeFile(pagina, await conHuellasPagina(salida, html, huellas));
  }
  return salida;
}

// ---- addresses that name their content -------------------------------------
//
// The main page names its scripts, style sheet and images, and each script
// the module scripts it imports, with the hash of the file's bytes
// ("scripts/tarifas.js?v=…"). The backend lets the browser keep a file asked
// for by the hash of what it sends without asking again (server/app.js), so a
// reload reads it from the browser's cache as it was, and Chromium runs the
// compiled code it kept for it instead of compiling it again: a script
// revalidated at every load had its compiled code thrown away and made anew
// each time. A new build changes the address of every file that changed and
// of every file that imports it (its bytes name the new address), so nothing
// stale is run. The desktop program's asset scheme ignores the query.

// Rewrites each served script's imports of module scripts with their hashes,
// every module after those it imports; gives served path → hash. All
// importers name a module by the same address, so it still runs once.
async function ponerHuellas(salida, externos) {
  const huellas = new Map();
  const enCurso = new Set();
  const visitar = async (servida) => {
    if (huellas.has(servida)) return huellas.get(servida);
    if (enCurso.has(servida)) throw new Error(`${servida} se importa a sí mismo a través de otros guiones: no tiene huella`);
    enCurso.add(servida);
    const f = path.join(salida, servida);
    let texto = await readFile(f, 'utf8');
    for (const escrito of externos.get(servida) ?? []) {
      const destino = path.posix.join(path.posix.dirname(servida), escrito);
      if (!externos.has(destino)) throw new Error(`${servida} importa ${escrito}, que no se construye`);
      const h = await visitar(destino);
      texto = texto.replaceAll(JSON.stringify(escrito), JSON.stringify(`${escrito}?v=${h}`));
    }
    await writeFile(f, texto);
    enCurso.delete(servida);
    const h = huellaContenido(texto);
    huellas.set(servida, h);
    return h;
  };
  for (const servida of externos.keys()) await visitar(servida);
  return huellas;
}

// The main page's own references (scripts, preloads, style sheet, images)
// and the style sheet's fonts, with the hashes of what they name.
async function conHuellasPagina(salida, html, huellas) {
  const de = async (ruta) => {
    if (!huellas.has(ruta)) huellas.set(ruta, huellaContenido(await readFile(path.join(salida, ruta))));
    return huellas.get(ruta);
  };
  const hoja = path.join(salida, 'css', 'app.css');
  if (await existe(hoja, '')) {
    let css = await readFile(hoja, 'utf8');
    for (const m of new Set([...css.matchAll(/url\("\.\.\/(assets\/[^"?#]+)"\)/g)].map((x) => x[1]))) {
      if (!(await existe(path.join(salida, m), ''))) continue;
      css = css.replaceAll(`url("../${m}")`, `url("../${m}?v=${await de(m)}")`);
    }
    await writeFile(hoja, css);
    huellas.delete('css/app.css');
  }
  let fuera = html;
  for (const ruta of new Set([...html.matchAll(/\b(?:src|href)="((?:scripts|css|assets)\/[^"?#]+)"/g)].map((m) => m[1]))) {
    if (!(await existe(path.join(salida, ruta), ''))) continue;
    fuera = fuera.replaceAll(`="${ruta}"`, `="${ruta}?v=${await de(ruta)}"`);
  }
  return fuera;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const salida = await construir(process.argv[2] ? path.resolve(process.argv[2]) : undefined);
  console.log(`app/ construido en ${path.relative(process.cwd(), salida) || '.'}`);
}
