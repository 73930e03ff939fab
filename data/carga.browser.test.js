// Loading the demo day from the device's store joined with the older
// snapshot: every record once whatever was read before, and a record loaded
// from the store and then changed in place is still saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { navegadorConArnes } from '../frame/arnes.test-helper.js';
import { leerCopia, CLAVE } from './copia.test-helper.js';

const h = navegadorConArnes();
const hoy = () => new Intl.DateTimeFormat('sv-SE', { timeZone: 'Europe/Madrid' }).format(new Date());

async function cargada(page) {
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  // The day's first save, with what the load joined, is on the disk.
  await page.evaluate(() => window.prueba.almacen.terminarEscrituras());
}

const ids = (lista) => lista.map((r) => r.id).sort();
const repetidos = (lista) => ids(lista).filter((id, i, l) => l[i - 1] === id);

async function enPagina(page) {
  return page.evaluate(() => ({ familias: window.prueba.estado.D.familias, ventas: window.prueba.estado.E.ventas }));
}

test('a record in both the snapshot and the store loads once; a snapshot changed since it was joined is joined again', async () => {
  const page = await h.n.pagina();
  await page.goto(h.n.url + '/prueba.html?captura#/caja');
  await cargada(page);
  const demo = await leerCopia(page);

  const ahora = Date.now();
  const venta = (id, i) => ({ id, hora: ahora - i * 60000, cajero: '', total: 150, metodo: 'efectivo', modulo: 'Cafetería', quien: 'Barra' });
  const familia = (id, tutor) => ({ id, tutor, tel: '600 000 000', ninos: [{ n: 'Pau', edad: 3 }], autorizados: [] });
  const primera = { dia: hoy(), numTicket: 2390, ventas: [venta('s0', 1), venta('s1', 2)], familias: [familia('fA', 'Ana'), familia('fB', 'Berta')] };
  const cambiada = {
    ...primera,
    ventas: [...primera.ventas, venta('s2', 3)],
    familias: [familia('fA', 'Ana'), familia('fB', 'Otra'), familia('fC', 'Carla')],
  };
  const CASOS = [
    ['an older program left a snapshot', primera, ['fA', 'fB'], ['s0', 's1']],
    ['the same snapshot, already joined', primera, ['fA', 'fB'], ['s0', 's1']],
    ['the snapshot written again with more records', cambiada, ['fA', 'fB', 'fC'], ['s0', 's1', 's2']],
    ['that one again', cambiada, ['fA', 'fB', 'fC'], ['s0', 's1', 's2']],
  ];
  for (const [que, copia, familias, ventas] of CASOS) {
    await page.evaluate(([k, t]) => localStorage.setItem(k, t), [CLAVE, JSON.stringify(copia)]);
    await page.reload();
    await cargada(page);
    const guardado = await leerCopia(page);
    for (const [donde, dia] of [['store', guardado], ['page', await enPagina(page)]]) {
      assert.deepEqual(ids(dia.familias), ids([...demo.familias, ...familias.map((id) => ({ id }))]), `${que}: families in the ${donde}`);
      assert.deepEqual(ids(dia.ventas), ids([...demo.ventas, ...ventas.map((id) => ({ id }))]), `${que}: sales in the ${donde}`);
      assert.deepEqual([...repetidos(dia.familias), ...repetidos(dia.ventas)], [], `${que}: nothing twice in the ${donde}`);
    }
    // The store's version of a record wins over the snapshot's.
    assert.equal(guardado.familias.find((f) => f.id === 'fB').tutor, 'Berta', que);
  }
  assert.deepEqual(page.errores, []);
});

test('a record loaded from the store and changed in place is saved', async () => {
  const page = await h.n.pagina();
  await page.goto(h.n.url + '/prueba.html?captura#/caja');
  await cargada(page);
  await page.reload();
  await cargada(page);
  const id = await page.evaluate(() => {
    const f = window.prueba.estado.D.familias[0];
    f.ninos[0].edad = 11;
    window.prueba.almacen.guardar();
    return f.id;
  });
  await cargada(page);
  await page.reload();
  await cargada(page);
  const f = (await leerCopia(page)).familias.find((x) => x.id === id);
  assert.equal(f.ninos[0].edad, 11);
  // Changed again, in place, after that load.
  await page.evaluate((i) => {
    window.prueba.estado.D.familias.find((x) => x.id === i).ninos[0].edad = 12;
    window.prueba.almacen.guardar();
  }, id);
  await cargada(page);
  assert.equal((await leerCopia(page)).familias.find((x) => x.id === id).ninos[0].edad, 12);
  assert.deepEqual(page.errores, []);
});
