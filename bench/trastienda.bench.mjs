// The café's back office on the large park with 300 more products: typing in
// the inventory search, and drawing the kitchen screen with 40 orders waiting,
// being prepared or ready. Each from the input to the next painted frame, and
// the script's own work, each round beside an empty action of the same
// kind. Goal: p95 of the work within one 16 ms frame.
import { abrirParqueGrande, filas as medidas, vueltasHasta, teclaConVacia } from './parque-grande.mjs';

const PRODUCTOS = 300;
const COMANDAS = 40;
const VUELTAS = vueltasHasta(40);

// Waits in the page until `si` holds, through plain evaluations: on the
// harness page waitForFunction never resolved, not even for `() => true`.
async function esperar(page, si, arg) {
  for (let t = 0; t < 300; t++) {
    if (await page.evaluate(si, arg)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('la página no llegó a ' + si);
}

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    const filas = [];
    await page.evaluate(({ productos, comandas }) => {
      const { D, E } = window.prueba.estado;
      const cats = ['Bebidas', 'Comida', 'Tienda', 'Helados', 'Cafés'];
      for (let i = 0; i < productos; i++) {
        D.productos.push({
          id: `prb${i}`, cat: cats[i % cats.length], nombre: `Artículo ${i} ${i % 3 ? 'pequeño' : 'grande'}`, precio: 100 + i,
          iva: i % 4 ? 10 : 21, stock: i % 2 ? null : i % 17, minimo: 5, cocina: i % 5 === 0,
        });
      }
      const estados = ['nueva', 'preparando', 'lista'];
      const ahora = Date.now();
      for (let i = 0; i < comandas; i++) {
        E.comandas.push({
          id: `cb${i}`, hora: ahora - (comandas - i) * 60000, para: `Mesa ${1 + (i % 8)}`, estado: estados[i % 3], quien: 'Marta',
          lineas: [{ nombre: 'Sándwich mixto', cantidad: 1 + (i % 3) }, { nombre: 'Gofre con chocolate (Nata, Fresas)', cantidad: 1 }],
        });
      }
      location.hash = '#/cafeteria';
    }, { productos: PRODUCTOS, comandas: COMANDAS });
    await esperar(page, (n) => document.querySelectorAll('#vista .producto').length > n, PRODUCTOS);

    await page.evaluate(() => document.querySelector('[data-accion="cafe-tab"][data-t="inventario"]').click());
    await esperar(page, () => !!document.getElementById('q-inv'));
    // Typed key by key, each word from an empty field (emptied unmeasured).
    const buscar = [];
    const q = page.locator('#q-inv');
    for (let i = 0; buscar.length < VUELTAS; i++) {
      const w = ['articulo 1', 'cafe', 'grande'][i % 3];
      await q.fill('');
      await q.focus();
      for (const c of w) {
        if (buscar.length >= VUELTAS) break;
        buscar.push(await teclaConVacia(page, c === ' ' ? 'Space' : c, 'input'));
      }
    }
    filas.push(...medidas('inventario: teclear en la búsqueda (+300 productos)', buscar));

    await page.evaluate(() => { location.hash = '#/cocina'; });
    await esperar(page, () => !!document.querySelector('#vista .cocina'));
    const cocina = await page.evaluate(async (vueltas) => {
      const { pintar } = window.prueba.rutas;
      const { VISTAS } = window.prueba.registro;
      const dibujar = [];
      const marcado = [];
      for (let i = 0; i < vueltas; i++) {
        dibujar.push(await window.medirPar(() => pintar()));
        const t0 = performance.now();
        VISTAS.get('cocina')();
        marcado.push(performance.now() - t0);
      }
      return { dibujar, marcado };
    }, VUELTAS);
    filas.push(...medidas('cocina: dibujar la pantalla (40 pedidos)', cocina.dibujar));
    filas.push(...medidas('cocina: marcado de la vista', cocina.marcado));
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return filas;
  } finally {
    await cerrar();
  }
}
