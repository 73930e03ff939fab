// A save writes the records an action changed, found by their own marks, and
// nothing else; a record changed behind its mark is still saved by the check
// in idle time, which tells it as a fault.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { navegadorConArnes } from '../frame/arnes.test-helper.js';
import { leerCopia } from './copia.test-helper.js';

const h = navegadorConArnes();
const SIN_MARCA = 'almacen: registros cambiados sin marca';

async function abrir() {
  const page = await h.n.pagina();
  page.consola = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consola.push(m.text()); });
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.goto(h.n.url + '/prueba.html#/entradas');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  await page.evaluate(() => window.prueba.almacen.terminarEscrituras());
  return page;
}

// What the store keeps of each family, by id.
const familias = async (page) => new Map(((await leerCopia(page))?.familias ?? []).map((f) => [f.id, f]));

// Each way a screen changes a record in place, on a family of its own.
const CASOS = [
  ['a member set', (f) => { f.puntos = 4321; }, (f) => f.puntos === 4321],
  ['a member added', (f) => { f.nota = 'alérgico al polen'; }, (f) => f.nota === 'alérgico al polen'],
  ['a member deleted', (f) => { delete f.tel; }, (f) => !('tel' in f)],
  ['a member of a child', (f) => { f.ninos[0].n = 'Renombrado'; }, (f) => f.ninos[0].n === 'Renombrado'],
  ['a child pushed', (f) => { f.ninos.push({ n: 'Nuevo', edad: 1 }); }, (f) => f.ninos.at(-1)?.n === 'Nuevo'],
  ['a child spliced out', (f) => { f.ninos.splice(0, 1, { n: 'Otro', edad: 9 }); }, (f) => f.ninos[0].n === 'Otro'],
  ['Object.assign', (f) => { Object.assign(f, { puntos: 7, visitas: 70 }); }, (f) => f.puntos === 7 && f.visitas === 70],
  ['a nested object replaced and then changed', (f) => { f.bono = { min: 60 }; f.bono.min = 30; }, (f) => f.bono?.min === 30],
];

test('every kind of change in place is written by the save that follows it, and survives a reload', async () => {
  const page = await abrir();
  const antes = await familias(page);
  const productos = (await leerCopia(page)).productos;
  const ids = [...antes.keys()].slice(0, CASOS.length);
  assert.equal(ids.length, CASOS.length, 'the demo park has a family for each case');
  for (const [i, [, cambiar]] of CASOS.entries()) {
    await page.evaluate(async ([id, codigo]) => {
      const f = window.prueba.estado.D.familias.find((x) => x.id === id);
      (0, eval)(codigo)(f);
      // The save's own comparison, with no idle check in between.
      await window.prueba.almacen.guardarYa();
    }, [ids[i], String(cambiar)]);
  }
  const guardadas = await familias(page);
  for (const [i, [que, , hecho]] of CASOS.entries()) assert.ok(hecho(guardadas.get(ids[i])), que);
  // Records nobody touched are as they were.
  assert.deepEqual((await leerCopia(page)).productos, productos);
  assert.deepEqual(page.consola.filter((t) => t.startsWith(SIN_MARCA)), []);

  await page.reload();
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  for (const [i, [que, , hecho]] of CASOS.entries()) {
    const f = await page.evaluate((id) => window.prueba.estado.D.familias.find((x) => x.id === id), ids[i]);
    assert.ok(hecho(f), que + ', after a reload');
  }
  assert.deepEqual(page.errores, []);
});

// A record in or out moves every record after it: those that only moved are
// not compared again, and the save must still write the one that changed.
test('a list that changed shape writes the records changed with it, and keeps the ones that only moved', async () => {
  const FORMAS = [
    ['the first record out', (l) => { l.splice(0, 1); }],
    ['a new record first', (l) => { l.unshift({ id: 'f-nueva', tutor: 'Nueva Familia', ninos: [], puntos: 0 }); }],
    ['the list reversed', (l) => { l.reverse(); }],
  ];
  for (const [que, forma] of FORMAS) {
    const page = await abrir();
    const antes = await familias(page);
    const cambiada = await page.evaluate(async (codigo) => {
      const l = window.prueba.estado.D.familias;
      const f = l[5];
      (0, eval)(codigo)(l);
      f.puntos = 55555;
      await window.prueba.almacen.guardarYa();
      return f.id;
    }, String(forma));
    const enMemoria = await page.evaluate(() => window.prueba.estado.D.familias.map((f) => f.id));
    await page.reload();
    await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
    const leidas = await page.evaluate(() => JSON.parse(JSON.stringify(window.prueba.estado.D.familias)));
    assert.deepEqual(leidas.map((f) => f.id), enMemoria, que);
    for (const f of leidas) {
      if (f.id === cambiada) assert.equal(f.puntos, 55555, que);
      else if (antes.has(f.id)) assert.deepEqual(f, antes.get(f.id), `${que}: ${f.id}`);
    }
    assert.deepEqual(page.consola.filter((t) => t.startsWith(SIN_MARCA)), [], que);
    assert.deepEqual(page.errores, [], que);
    await page.context().close();
  }
});

test('a change through the bare object escapes the save, and the idle check saves and tells it', async () => {
  const page = await abrir();
  const id = await page.evaluate(async () => {
    const { estado, marcas, almacen } = window.prueba;
    const f = estado.D.familias[1];
    marcas.sinEnvolver(f).puntos = 98765;
    await almacen.guardarYa();
    return f.id;
  });
  // The idle check runs after that save by itself.
  await page.waitForFunction(() => window.prueba.almacen.revisar().length === 0
    && document.readyState === 'complete');
  await page.evaluate(() => window.prueba.almacen.terminarEscrituras());
  assert.equal((await familias(page)).get(id).puntos, 98765);
  const avisos = page.consola.filter((t) => t.startsWith(SIN_MARCA));
  assert.equal(avisos.length, 1);
  assert.match(avisos[0], new RegExp(`familias/${id}`));
});

test('a record a screen has just made, still unwrapped, is saved whenever it changes', async () => {
  const page = await abrir();
  await page.evaluate(async () => {
    const { estado, almacen } = window.prueba;
    const nueva = { id: 'fNueva', tutor: 'Nora', tel: '600 111 222', ninos: [{ n: 'Bea', edad: 4 }], autorizados: [], puntos: 0 };
    estado.D.familias.push(nueva);
    await almacen.guardarYa();
    nueva.puntos = 55; // the screen's own reference, as a form keeps it
    await almacen.guardarYa();
  });
  assert.equal((await familias(page)).get('fNueva').puntos, 55);
  assert.deepEqual(page.consola.filter((t) => t.startsWith(SIN_MARCA)), []);
});
