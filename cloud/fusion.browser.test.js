// Two tills of one park, both offline through a busy afternoon, then back
// online one after the other, in Chromium against the real backend on
// SQLite and on PostgreSQL: balances add up, edits of one record merge field
// by field, a stay charged on both and a camp place sold on both are told.
// Each case is run in both orders of coming back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { arrancar } from '../server/ayuda-pruebas.js';
import { prepararArnes } from '../frame/arnes.test-helper.js';
import { lanzarChromium } from '../tools/navegador.mjs';
import { arrancarPostgres } from '../server/almacen/pg-pruebas.js';

// Waits, not timings: a loaded machine may take long to draw and sync.
const ESPERA = 60_000;

let arnes;
let browser;
let cluster;
before(async () => {
  arnes = await prepararArnes();
  browser = await lanzarChromium();
  cluster = await arrancarPostgres();
});
after(async () => {
  await browser?.close();
  await arnes?.borrar();
  await cluster?.parar?.();
});

async function dispositivo() {
  const contexto = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  const page = await contexto.newPage();
  page.errores = [];
  page.on('pageerror', (e) => page.errores.push(String(e)));
  return { contexto, page };
}

const estado = (page) => page.evaluate(() => document.querySelector('.bt-estado')?.dataset.estado);
const sincronizado = (d) => d.page.waitForFunction(() => document.querySelector('.bt-estado')?.textContent.startsWith('Sincronizado'), null, { timeout: ESPERA });

async function crearParque(page, url) {
  const correo = `cajas.${Date.now()}.${Math.random().toString(36).slice(2)}@prueba.es`;
  await page.goto(url + '/prueba.html');
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await page.click('[data-accion="entrada"][data-vista="crear"]');
  await page.fill('#f-crear [name="parque"]', 'Dos Cajas');
  await page.fill('#f-crear [name="ciudad"]', 'Soria');
  await page.fill('#f-crear [name="persona"]', 'Lola');
  await page.fill('#f-crear [name="aforo"]', '80');
  await page.fill('#f-crear [name="correo"]', correo);
  await page.fill('#f-crear [name="clave"]', 'secreta1');
  await page.uncheck('#f-crear [name="ejemplo"]');
  await page.click('#f-crear [type="submit"]');
  await page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Dos Cajas', null, { timeout: ESPERA });
  return correo;
}

async function entrar(page, url, correo) {
  await page.goto(url + '/prueba.html');
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar');
  await page.fill('#f-entrar [name="correo"]', correo);
  await page.fill('#f-entrar [name="clave"]', 'secreta1');
  await page.click('#f-entrar [type="submit"]');
  await page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Dos Cajas', null, { timeout: ESPERA });
}

// The records of one round, under ids of their own.
function fixtura(r, premio) {
  const fam = (id, extra) => ({ id: `${id}${r}`, tutor: 'Tutor ' + id, tel: '600000000', ninos: [], creada: 1, puntos: 0, visitas: 0, ...extra });
  const hace = Date.now() - 30 * 60_000;
  const p = (n, familia, nino) => ({ pulsera: 100 * r + n, familia: `${familia}${r}`, nino, entrada: hace, consumo: [], avisoWa: false });
  const dia = new Date(Date.now() + 5 * 86_400_000).toISOString().slice(0, 10);
  return {
    familias: [
      fam('vales', { ninos: [{ n: `Ana${r}` }, { n: `Bea${r}` }], bonoEntradas: 5, visitas: 2 }),
      fam('puntos', { ninos: [{ n: `Carlos${r}` }, { n: `Dani${r}` }] }),
      fam('pulsera', { ninos: [{ n: `Elsa${r}` }] }),
      fam('ficha', { tutor: 'Marta', tel: '600111222' }),
      fam('premio', { puntos: premio.puntos + 10 }),
    ],
    dentro: [p(1, 'vales', `Ana${r}`), p(2, 'vales', `Bea${r}`), p(3, 'puntos', `Carlos${r}`), p(4, 'puntos', `Dani${r}`), p(5, 'pulsera', `Elsa${r}`)],
    camp: {
      id: `camp${r}`, nombre: `Navidad ${r}`, tipo: 'campamento', inicio: dia, fin: dia, dias: [1, 2, 3, 4, 5],
      horario: '9:00 – 14:00', precio: 10000, plazas: 2,
      inscritos: [{ id: 'previo', nino: 'Previo', edad: 7, tutor: 'X', tel: '', alergia: '', familia: null, pagado: 0, pagos: [], asistencia: {} }],
    },
  };
}

// The checkout of one wristband as the staff do it, on the entries screen.
async function salida(page, num) {
  // Drawn again: the round's stays were put in by the test, not by an action.
  await page.evaluate(() => { location.hash = '#/entradas'; window.prueba.rutas.pintar(); });
  await page.click(`#vista .pulsera[data-pulsera="${num}"]`);
  const panel = page.locator('#panel');
  // Only this child leaves: a sibling inside stays (the other till charges it).
  for (;;) {
    const otro = panel.locator(`[data-accion="toggle-salida"][aria-pressed="true"]:not([data-p="${num}"])`).first();
    if (!(await otro.count())) break;
    await otro.click();
  }
  const tarjeta = panel.locator('[data-accion="metodo-pago"][data-m="tarjeta"]');
  if (await tarjeta.count()) await tarjeta.click();
  await panel.locator('[data-cobrar]').click();
  await panel.getByText('Cobrado', { exact: false }).first().waitFor({ timeout: ESPERA });
  await panel.locator('[data-accion="cerrar-panel"]').first().click();
}

async function inscribir(page, camp, nino) {
  await page.evaluate((id) => window.prueba.acciones.ejecutar('camp-inscribir', { id }), camp);
  await page.fill('#ci-nino', nino);
  await page.selectOption('#ci-metodo', 'tarjeta');
  await page.click('#panel [data-accion="camp-inscribir-ya"]');
  await page.locator('#aviso', { hasText: `${nino} inscrito` }).waitFor({ timeout: ESPERA });
  await page.locator('#panel [data-accion="cerrar-panel"]').first().click();
}

const leerFam = (page, id) => page.evaluate((cual) => {
  const f = window.prueba.estado.D.familias.find((x) => x.id === cual);
  return f ? JSON.parse(JSON.stringify(f)) : null;
}, id);

for (const [motor, entorno] of [['SQLite', async () => ({})], ['PostgreSQL', async () => ({ OB_BD: await cluster.nuevaBase() })]]) {
  test(`${motor}: dos cajas sin conexión vuelven en los dos órdenes y ninguna deshace a la otra`, { timeout: 600_000 }, async (t) => {
    if (motor === 'PostgreSQL' && cluster.motivo) { t.skip(cluster.motivo); return; }
    const s = await arrancar({ env: { OB_APP: arnes.raiz, ...(await entorno()) } });
    const a = await dispositivo();
    const b = await dispositivo();
    try {
      const correo = await crearParque(a.page, s.url);
      const cuenta = (await s.pedir('POST', '/cuentas/entrar', { body: { correo, clave: 'secreta1' } })).json;
      const doc = async (col, id) => {
        const d = (await s.pedir('GET', `/parques/${cuenta.uid}/docs/${col}`, { token: cuenta.token })).json.docs.find((x) => x.id === id);
        return d ? JSON.parse(d.d) : null;
      };
      const ventas = async () => (await s.pedir('GET', `/parques/${cuenta.uid}/docs/ventas`, { token: cuenta.token })).json.docs.map((x) => JSON.parse(x.d));
      await entrar(b.page, s.url, correo);
      await Promise.all([sincronizado(a), sincronizado(b)]);
      const premio = await a.page.evaluate(() => JSON.parse(JSON.stringify(window.prueba.estado.CAT.premios[0])));

      for (const [r, primero, segundo] of [[1, a, b], [2, b, a]]) {
        const fx = fixtura(r, premio);
        await a.page.evaluate((datos) => {
          const { D, E } = window.prueba.estado;
          D.familias.push(...datos.familias);
          E.dentro.push(...datos.dentro);
          E.campamentos.push(datos.camp);
          window.prueba.almacen.guardar();
        }, fx);
        await b.page.waitForFunction((ronda) => window.prueba.estado.E.campamentos.some((c) => c.id === `camp${ronda}`)
          && window.prueba.estado.E.dentro.filter((p) => Math.floor(p.pulsera / 100) === ronda).length === 5
          && window.prueba.estado.D.familias.some((f) => f.id === `premio${ronda}`), r, { timeout: ESPERA });
        await Promise.all([sincronizado(a), sincronizado(b)]);

        for (const d of [a, b]) await d.contexto.setOffline(true);
        for (const d of [a, b]) await d.page.waitForFunction(() => document.querySelector('.bt-estado').textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });

        // The busy afternoon, on each till.
        for (const [d, nino, num, pc, tel] of [[a, 'Leo', 1, 3, { tel: '699000000' }], [b, 'Eva', 2, 4, { tutor: 'Marta Ruiz' }]]) {
          await salida(d.page, 100 * r + num);
          await salida(d.page, 100 * r + pc);
          await salida(d.page, 100 * r + 5);
          await inscribir(d.page, `camp${r}`, `${nino}${r}`);
          await d.page.evaluate(([id, cambio, canje]) => {
            const f = window.prueba.estado.D.familias.find((x) => x.id === id);
            Object.assign(f, cambio);
            window.prueba.acciones.ejecutar('canjear', { f: `premio${id.slice(5)}`, n: String(canje.puntos), t: canje.nombre });
            window.prueba.almacen.guardar();
          }, [`ficha${r}`, tel, premio]);
          await d.page.locator('#panel', { hasText: 'Canjeado' }).waitFor({ timeout: ESPERA });
          await d.page.locator('#panel [data-accion="cerrar-panel"]').first().click();
        }
        assert.equal((await leerFam(a.page, `vales${r}`)).bonoEntradas, 4, 'each till alone sees its own use');

        // Back online one after the other: the first is in sync before the second comes.
        await primero.contexto.setOffline(false);
        await sincronizado(primero);
        await segundo.contexto.setOffline(false);
        await sincronizado(segundo);
        const llegoTodo = async () => {
          const c = await doc('campamentos', `camp${r}`);
          return c?.inscritos.length === 3 && (await ventas()).filter((v) => v.quien === `Elsa${r}`).length === 2;
        };
        const fin = Date.now() + ESPERA;
        while (!(await llegoTodo()) && Date.now() < fin) await new Promise((x) => setTimeout(x, 100));

        const vs = (await ventas()).filter((v) => Array.isArray(v.pulseras) && v.pulseras.some((p) => Math.floor(Number(p) / 100) === r));
        const puntosGanados = vs.filter((v) => v.familia === `puntos${r}`).reduce((n, v) => n + Math.floor(v.total / 100), 0);
        assert.equal(vs.filter((v) => v.familia === `puntos${r}`).length, 2);
        const tardeNino = segundo === a ? `Leo${r}` : `Eva${r}`;
        const esperado = {
          vales: { bonoEntradas: 3, visitas: 4 },
          puntos: { puntos: puntosGanados },
          ficha: { tel: '699000000', tutor: 'Marta Ruiz' },
          premio: { puntos: 10 - premio.puntos, canjes: 2 },
          camp: [['Previo', false], [`Leo${r}`, tardeNino === `Leo${r}`], [`Eva${r}`, tardeNino === `Eva${r}`]],
          elsaFuera: true,
          repetidas: 1,
        };
        const resumen = (fams, camp, dentro, ventasDe) => ({
          vales: { bonoEntradas: fams.vales.bonoEntradas, visitas: fams.vales.visitas },
          puntos: { puntos: fams.puntos.puntos },
          ficha: { tel: fams.ficha.tel, tutor: fams.ficha.tutor },
          premio: { puntos: fams.premio.puntos, canjes: fams.premio.canjes.length },
          camp: camp.inscritos.map((i) => [i.nino, i.sinPlaza === true]).sort((x, y) => esperado.camp.findIndex((e) => e[0] === x[0]) - esperado.camp.findIndex((e) => e[0] === y[0])),
          elsaFuera: !dentro.some((p) => p.pulsera === 100 * r + 5),
          repetidas: ventasDe.filter((v) => v.quien === `Elsa${r}` && v.repetidos?.includes(`Elsa${r}`)).length,
        });
        // The backend.
        const famsNube = Object.fromEntries(await Promise.all(['vales', 'puntos', 'ficha', 'premio'].map(async (k) => [k, await doc('familias', `${k}${r}`)])));
        const dentroNube = (await s.pedir('GET', `/parques/${cuenta.uid}/docs/dentro`, { token: cuenta.token })).json.docs.map((x) => JSON.parse(x.d));
        assert.deepEqual(resumen(famsNube, await doc('campamentos', `camp${r}`), dentroNube, await ventas()), esperado, `${motor}, vuelta ${r}: backend`);
        const enCamp = (await doc('campamentos', `camp${r}`)).inscritos.filter((i) => i.nino !== 'Previo');
        assert.deepEqual(enCamp.map((i) => i.pagado), [10000, 10000], 'both payments stay on their enrolees');
        // A and B, once the feed has brought the last write to each.
        for (const [quien, d] of [['A', a], ['B', b]]) {
          await d.page.waitForFunction((ronda) => {
            const { E } = window.prueba.estado;
            return E.campamentos.find((c) => c.id === `camp${ronda}`)?.inscritos.length === 3
              && E.ventas.some((v) => v.repetidos?.includes(`Elsa${ronda}`));
          }, r, { timeout: ESPERA });
          const enPagina = await d.page.evaluate((ronda) => {
            const { D, E } = window.prueba.estado;
            const f = (k) => JSON.parse(JSON.stringify(D.familias.find((x) => x.id === `${k}${ronda}`)));
            return {
              fams: { vales: f('vales'), puntos: f('puntos'), ficha: f('ficha'), premio: f('premio') },
              camp: JSON.parse(JSON.stringify(E.campamentos.find((c) => c.id === `camp${ronda}`))),
              dentro: JSON.parse(JSON.stringify(E.dentro)),
              ventas: JSON.parse(JSON.stringify(E.ventas)),
            };
          }, r);
          assert.deepEqual(resumen(enPagina.fams, enPagina.camp, enPagina.dentro, enPagina.ventas), esperado, `${motor}, vuelta ${r}: ${quien}`);
        }

        // What the staff see: the double charge on the till that charged
        // second, the camp over its places and the points owed, on both.
        await segundo.page.evaluate(() => { location.hash = '#/entradas'; });
        const aviso = segundo.page.locator('#vista .aviso-repetido', { hasText: `Cobro repetido: Elsa${r} ya había salido por otra caja` });
        await aviso.waitFor({ timeout: ESPERA });
        await segundo.page.evaluate(() => { location.hash = '#/hoy'; });
        await segundo.page.locator('#vista .aviso-repetido', { hasText: `Cobro repetido: Elsa${r}` }).waitFor({ timeout: ESPERA });
        for (const d of [a, b]) {
          await d.page.evaluate((id) => window.prueba.acciones.ejecutar('camp', { id }), `camp${r}`);
          await d.page.locator('#panel', { hasText: 'Hay 1 inscrito de más' }).waitFor({ timeout: ESPERA });
          assert.equal(await d.page.locator('#panel .inscrito', { hasText: tardeNino }).locator('.pill-mal', { hasText: 'Sin plaza' }).count(), 1);
          await d.page.locator('#panel [data-accion="cerrar-panel"]').first().click();
          await d.page.evaluate((f) => window.prueba.acciones.ejecutar('familia', { f }), `premio${r}`);
          await d.page.locator('#panel .pill-mal', { hasText: `Debe ${premio.puntos - 10} puntos` }).waitFor({ timeout: ESPERA });
          await d.page.locator('#panel [data-accion="cerrar-panel"]').first().click();
        }
        // Lasting: after a reload it is still there, until the staff say the charge was given back.
        await segundo.page.reload();
        await segundo.page.waitForFunction(() => document.querySelector('#bt-parque')?.textContent === 'Dos Cajas', null, { timeout: ESPERA });
        await segundo.page.evaluate(() => { location.hash = '#/entradas'; });
        await aviso.waitFor({ timeout: ESPERA });
        await aviso.locator('[data-accion="repetido-devuelto"]').click();
        await aviso.waitFor({ state: 'detached', timeout: ESPERA });
        await primero.page.waitForFunction((ronda) => window.prueba.estado.E.ventas.some((v) => v.repetidos?.includes(`Elsa${ronda}`) && v.devuelto), r, { timeout: ESPERA });
        assert.notEqual(await estado(primero.page), 'mal');
      }
      assert.deepEqual([...a.page.errores, ...b.page.errores], []);
    } finally {
      await a.contexto.close();
      await b.contexto.close();
      await s.cerrar();
    }
  });
}
