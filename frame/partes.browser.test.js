// Drawing by parts in a real page: what keeps its element, what is made again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { build } from 'esbuild';
import { abrirNavegador } from '../tools/navegador.mjs';

let n;
let codigo;
before(async () => {
  const r = await build({
    entryPoints: [new URL('./partes.js', import.meta.url).pathname],
    bundle: true, format: 'iife', globalName: 'partes', write: false, logLevel: 'error',
  });
  codigo = r.outputFiles[0].text;
  n = await abrirNavegador();
});
after(async () => { await n?.cerrar(); });

async function pagina() {
  const page = await n.pagina();
  await page.setContent('<div id="vista"></div>');
  await page.addScriptTag({ content: codigo });
  // Every element and text node there now is marked as from before.
  await page.evaluate(() => {
    window.marcarViejos = () => {
      for (const e of document.querySelectorAll('#vista *')) {
        e.viejo = true;
        for (const c of e.childNodes) c.viejo = true;
      }
    };
  });
  return page;
}

// In the page: draws `partes` into #vista, then reports for each child (and
// each child of the list) its text, marked * when it is another element and
// ~ when it is the element from before with its contents made again.
function dibujar(page, partes) {
  return page.evaluate((p) => {
    const vista = document.getElementById('vista');
    window.partes.ponerPartes(vista, p);
    const estado = (e) => `${e.textContent}${!e.viejo ? '*' : [...e.childNodes].some((c) => !c.viejo) ? '~' : ''}`;
    const fuera = [...vista.children].map((e) => (e.id === 'lista' ? [...e.children].map(estado) : estado(e)));
    window.marcarViejos();
    return fuera;
  }, partes);
}

const lista = (...hijos) => ({ abre: '<ul id="lista" class="scroll" style="height:40px;overflow:auto">', hijos, cierra: '</ul>' });
const li = (t) => `<li style="height:30px">${t}</li>`;

test('only parts whose markup changed are made again, in order', async () => {
  const page = await pagina();
  // First drawing as a view draws: all markup at once, through innerHTML.
  const primera = ['<h1>Caja</h1>', lista(li('uno'), li('dos'), li('tres')), '<p>Total 3</p>'];
  await page.evaluate((h) => {
    document.getElementById('vista').innerHTML = h;
    window.marcarViejos();
  }, primera.map((p) => (typeof p === 'string' ? p : p.abre + p.hijos.join('') + p.cierra)).join(''));

  const pasos = [
    // [parts, what the page shows: * marks an element made again, ~ one
    // whose contents alone were made again]
    // The elements drawn by innerHTML are compared the first time too.
    [['<h1>Caja</h1>', lista(li('uno'), li('DOS'), li('tres')), '<p>Total 3</p>'], ['Caja', ['uno', 'DOS~', 'tres'], 'Total 3']],
    [['<h1>Caja</h1>', lista(li('uno'), li('DOS'), li('tres')), '<p>Total 3</p>'], ['Caja', ['uno', 'DOS', 'tres'], 'Total 3']],
    [['<h1>Caja</h1>', lista(li('uno'), li('DOS'), li('tres'), li('cuatro')), '', '<p>Total 4</p>'],
      ['Caja', ['uno', 'DOS', 'tres', 'cuatro*'], 'Total 4~']],
    [['<h1>Caja</h1>', lista(li('uno')), '<p>Total 1</p>', '<footer>fin</footer>'], ['Caja', ['uno'], 'Total 1~', 'fin*']],
    // Another attribute is another element.
    [['<h1>Caja</h1>', lista(li('uno')), '<p class="mal">Total 1</p>', '<footer>fin</footer>'], ['Caja', ['uno'], 'Total 1*', 'fin']],
    [['<h1>Caja</h1>', '<p>Vacío</p>'], ['Caja', 'Vacío*']],
    [['<h1>Caja</h1>', lista(li('otra'))], ['Caja', ['otra*']]],
  ];
  for (const [partes, esperado] of pasos) assert.deepEqual(await dibujar(page, partes), esperado);
  assert.deepEqual(page.errores, []);
});

test('a list drawn again keeps its scroll, a null part keeps a field as typed', async () => {
  const page = await pagina();
  const filas = (k) => Array.from({ length: 6 }, (_, i) => li(i === k ? 'cambia' : 'fila ' + i));
  const campo = '<label><input id="q" value=""></label>';
  await dibujar(page, [campo, lista(...filas(-1))]);
  await page.fill('#q', 'escrito');
  await page.$eval('#lista', (e) => { e.scrollTop = 100; });
  assert.deepEqual(await dibujar(page, [null, lista(...filas(5))]),
    ['', ['fila 0', 'fila 1', 'fila 2', 'fila 3', 'fila 4', 'cambia~']]);
  assert.equal(await page.$eval('#lista', (e) => e.scrollTop), 100);
  assert.equal(await page.inputValue('#q'), 'escrito');
  // A disabled button is serialised as disabled="": drawn once more, then kept.
  const boton = '<button type="button" disabled>Cobrar</button>';
  await page.evaluate((h) => { document.getElementById('vista').innerHTML = h; }, boton);
  assert.deepEqual(await dibujar(page, [boton]), ['Cobrar*']);
  assert.deepEqual(await dibujar(page, [boton]), ['Cobrar']);
  assert.deepEqual(page.errores, []);
});

test('keyed children: one leaving or coming in is the only one made or removed', async () => {
  const page = await pagina();
  const tarjeta = (k, texto = k) => `<li data-k="${k}">${texto}</li>`;
  const conClaves = (...ks) => ({
    abre: '<ul id="lista">', hijos: ks.map((k) => (Array.isArray(k) ? tarjeta(...k) : tarjeta(k))), cierra: '</ul>', claves: ks.map((k) => (Array.isArray(k) ? k[0] : k)),
  });
  // Drawn whole first, as a view drawn by its parts is.
  await page.evaluate((p) => {
    window.partes.dibujarPartes(document.getElementById('vista'), p);
    window.marcarViejos();
  }, ['<h1>Dentro 4</h1>', conClaves('1', '2', '3', '4')]);

  const pasos = [
    // [parts, what the page shows: * marks an element made again, ~ one
    // whose contents alone were made again]
    [['<h1>Dentro 3</h1>', conClaves('1', '3', '4')], ['Dentro 3~', ['1', '3', '4']]],
    [['<h1>Dentro 4</h1>', conClaves('1', '3', '4', '9')], ['Dentro 4~', ['1', '3', '4', '9*']]],
    [['<h1>Dentro 4</h1>', conClaves('9', '1', '4', '3')], ['Dentro 4', ['9', '1', '4', '3']]],
    [['<h1>Dentro 4</h1>', conClaves('9', ['1', 'uno'], '4', '3')], ['Dentro 4', ['9', 'uno~', '4', '3']]],
    [['<h1>Dentro 2</h1>', conClaves('2', '3')], ['Dentro 2~', ['2*', '3']]],
    // A key twice keeps one element and makes the other.
    [['<h1>Dentro 2</h1>', conClaves('3', '3')], ['Dentro 2', ['3', '3*']]],
    [['<h1>Nadie</h1>', '<p>Vacío</p>'], ['Nadie~', 'Vacío*']],
  ];
  for (const [partes, esperado] of pasos) assert.deepEqual(await dibujar(page, partes), esperado);
  assert.deepEqual(page.errores, []);
});

test('keyed children drawn by innerHTML are matched by key and compared once by their markup', async () => {
  const page = await pagina();
  const conClave = (k) => `<li data-k="${k}">${k}</li>`;
  await page.evaluate((h) => {
    document.getElementById('vista').innerHTML = h;
    window.marcarViejos();
  }, `<ul id="lista">${conClave('a')}${conClave('b')}<li>sin clave</li>${conClave('c')}</ul>`);
  const ul = { abre: '<ul id="lista">', hijos: [conClave('a'), conClave('c'), conClave('d')], cierra: '</ul>', claves: ['a', 'c', 'd'] };
  assert.deepEqual(await dibujar(page, [ul]), [['a', 'c', 'd*']]);
  assert.deepEqual(page.errores, []);
});

// The browser restyles the whole subtree of an element whose siblings come
// and go under :first-child or sibling selectors: a count that changes in a
// header must not take the header out and put another in.
test('a part whose contents alone change is not taken out of its parent', async () => {
  const page = await pagina();
  const cuadro = (cuantos) => ['<header class="cabeza"><h1>Entradas</h1><p>' + cuantos + ' niños dentro</p></header>',
    { abre: '<div class="rejilla">', hijos: [`<div class="chips"><b>${cuantos}</b></div>`, '<ul class="lista"><li>a</li></ul>'], cierra: '</div>' }];
  await page.evaluate((p) => window.partes.dibujarPartes(document.getElementById('vista'), p), cuadro(150));
  const movidos = await page.evaluate((p) => {
    const vista = document.getElementById('vista');
    const cambios = [];
    const obs = new MutationObserver((ms) => {
      for (const m of ms) if (m.target === vista || m.target.classList.contains('rejilla')) cambios.push(m.target.className || m.target.id);
    });
    obs.observe(vista, { childList: true, subtree: true });
    window.partes.ponerPartes(vista, p);
    cambios.push(...obs.takeRecords().filter((m) => m.target === vista || m.target.classList.contains('rejilla')).map((m) => m.target.className || m.target.id));
    obs.disconnect();
    return { cambios, texto: vista.textContent };
  }, cuadro(149));
  assert.deepEqual(movidos, { cambios: [], texto: 'Entradas149 niños dentro149a' });
  assert.deepEqual(page.errores, []);
});
