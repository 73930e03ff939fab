// Cloud mode against the real backend on loopback, in Chromium:
// - a change made on one device (a child checked in) until it is drawn on
//   another device of the same park (goal: p95 ≤ 100 ms);
// - the first load of the large park (2,000 families, 60 days of sales on the
//   backend) from a warm cache: from the navigation until the park is drawn
//   (goal: p95 ≤ 300 ms), and until the backend has confirmed it.
// - a device back online after selling offline while the other sold too:
//   from the network's return until it draws the other's change, and until
//   the backend holds its own (goal: within a second each).
// Both pages and the backend share one clock (performance.timeOrigin).
import { lanzarChromium } from '../tools/navegador.mjs';
import { arrancar } from '../server/ayuda-pruebas.js';
import { prepararArnes } from '../frame/arnes.test-helper.js';
import { loadavg } from 'node:os';
import { parqueGrande, cargarParque, fila } from './parque-grande.mjs';

const CAMBIOS = 40;
const VUELTAS = Number(process.env.NUBE_VUELTAS) || 10;
const CARGAS = Number(process.env.NUBE_CARGAS) || 15;
const CALENTAR = 3;
const ESPERA = 120_000;
const POR_LOTE = 400;


const reloj = () => performance.timeOrigin + performance.now();

// In the page: resolves with the shared clock at the first painted frame
// after `cond()` holds, watching the view's changes.
function instalarEspera() {
  window.alPintar = (cond) => new Promise((resolve) => {
    const pintado = () => requestAnimationFrame(() => {
      const c = new MessageChannel();
      c.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
      c.port2.postMessage(0);
    });
    if (cond()) { pintado(); return; }
    const o = new MutationObserver(() => {
      if (!cond()) return;
      o.disconnect();
      pintado();
    });
    o.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  try { localStorage.setItem('ostrel-brin:guia', 'no'); } catch { /* the tour then shows */ }
}

// In the page, from its first script: the time since the navigation began at
// which the page was first drawn, the large park was in the state and then
// drawn, and (in cloud mode) the backend had confirmed it. On the exposed
// page the state says when the park is in; on the program's own page (no
// `window.prueba`), its 150 cards and its name drawn do.
function instalarCarga() {
  const CARGA_LISTA = 'ob-carga-lista';
  window.carga = { pagina: null, estado: null, dibujado: null, alDia: null };
  const nube = localStorage.getItem('ostrel-brin:modo') !== 'ejemplo';
  const mirar = () => {
    const p = window.prueba;
    const c = window.carga;
    if (document.querySelector('#menu a')) c.pagina ??= performance.now();
    const listo = p ? p.estado.D.familias.length === 2000 && p.estado.E.dentro.length === 150
      : document.querySelectorAll('#vista .pulsera').length === 150 && document.querySelector('#lat-nombre')?.textContent === 'Parque grande';
    if (listo) c.estado ??= performance.now();
    if (listo && document.querySelector('#vista .pulsera') && c.dibujado === null) {
      const m = new MessageChannel();
      m.port1.onmessage = () => { c.dibujado ??= performance.now(); };
      m.port2.postMessage(0);
    }
    if (!nube) c.alDia = 0;
    else if (listo && document.querySelector('.bt-estado')?.dataset.estado === 'bien') c.alDia ??= performance.now();
    if (c.dibujado === null || c.alDia === null) requestAnimationFrame(mirar);
    else console.debug(CARGA_LISTA);
  };
  requestAnimationFrame(mirar);
}

// Told by the page on the console: waiting with page.waitForFunction would
// have Playwright compile its own script in the page while it loads.
const CARGA_LISTA = 'ob-carga-lista';
async function recargar(page, ir = () => page.reload()) {
  const lista = page.waitForEvent('console', { predicate: (m) => m.text() === CARGA_LISTA, timeout: ESPERA });
  await ir();
  await lista;
}

async function entrar(page, url, correo, hash) {
  await page.goto(`${url}/prueba.html${hash}`);
  await page.waitForSelector('#entrada:not([hidden]) #f-entrar', { timeout: ESPERA });
  await page.fill('#f-entrar [name="correo"]', correo);
  await page.fill('#f-entrar [name="clave"]', 'secreta1');
  await page.click('#f-entrar [type="submit"]');
  await page.waitForSelector('#entrada[hidden]', { state: 'attached', timeout: ESPERA });
}

const alDia = (page) => page.waitForFunction(() => document.querySelector('.bt-estado')?.dataset.estado === 'bien', null, { timeout: ESPERA });

async function nuevaCuenta(s, nombre) {
  const correo = `bench.${nombre}.${Date.now()}@prueba.es`;
  const c = (await s.pedir('POST', '/cuentas/crear', { body: { correo, clave: 'secreta1', nombre: 'Marta' } })).json;
  return { ...c, correo };
}

async function subir(s, cuenta, ops) {
  for (let i = 0; i < ops.length; i += POR_LOTE) {
    const r = await s.escribir(cuenta.uid, cuenta.token, ops.slice(i, i + POR_LOTE));
    if (r.status !== 200) throw new Error(`lote ${r.status}: ${r.texto.slice(0, 200)}`);
  }
}

const op = (col, id, d, t = 0) => ({ op: 'set', col, id: String(id), d: JSON.stringify(d), t });

// Two devices of a small park on "Entradas": a check-in on one, drawn on the other.
async function cambioEntreDispositivos(s, browser, url) {
  const cuenta = await nuevaCuenta(s, 'cambio');
  const familias = Array.from({ length: 20 }, (_, i) => ({ id: 'g' + i, tutor: `Tutor ${i}`, tel: '600 000 000', puntos: 0, bonoMin: 0, visitas: 1, ultima: 'hoy', ninos: [{ n: `Niño ${i}`, edad: 5 }], autorizados: [], fotos: false }));
  await subir(s, cuenta, [
    op('config', 'parque', { id: 'parque', nombre: 'Saltos', ciudad: 'Sevilla', aforo: 80, slug: 'saltos', persona: 'Marta', ejemplo: false }),
    ...familias.map((f) => op('familias', f.id, f)),
  ]);
  const dispositivo = async () => {
    const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
    await ctx.addInitScript(instalarEspera);
    const page = await ctx.newPage();
    await entrar(page, url, cuenta.correo, '#/entradas');
    await page.waitForFunction(() => window.prueba.estado.D.familias.length === 20, null, { timeout: ESPERA });
    await alDia(page);
    return { ctx, page };
  };
  const a = await dispositivo();
  const b = await dispositivo();
  const ms = [];
  const vuelta = { dibujado: [], subido: [] };
  const registrarEntrada = (page, n, dibujar = false) => page.evaluate(([x, d]) => {
    window.prueba.estado.E.dentro.push({ pulsera: x, familia: 'g' + (x % 20), nino: `Niño ${x % 20}`, entrada: Date.now(), consumo: [], avisoWa: false });
    window.prueba.almacen.guardar();
    if (d) window.prueba.rutas.repintar();
  }, [n, dibujar]);
  const enServidor = async (n) => (await s.pedir('GET', `/parques/${cuenta.uid}/docs/dentro`, { token: cuenta.token })).json.docs.some((d) => d.id === String(n));
  try {
    for (let i = 1; i <= CAMBIOS; i++) {
      const visto = b.page.evaluate((n) => window.alPintar(() => document.querySelectorAll('#vista .pulsera').length >= n), i);
      const t0 = await a.page.evaluate((n) => {
        const t = performance.timeOrigin + performance.now();
        window.prueba.estado.E.dentro.push({ pulsera: n, familia: 'g' + (n % 20), nino: `Niño ${n % 20}`, entrada: Date.now(), consumo: [], avisoWa: false });
        window.prueba.almacen.guardar();
        return t;
      }, i);
      ms.push((await visto) - t0);
      await alDia(a.page);
      await alDia(b.page);
    }
    // B offline checks a child in; A checks another in; B comes back.
    for (let i = 1; i <= VUELTAS; i++) {
      const propia = CAMBIOS + 2 * i - 1;
      const ajena = CAMBIOS + 2 * i;
      await b.ctx.setOffline(true);
      await b.page.waitForFunction(() => document.querySelector('.bt-estado')?.textContent.startsWith('Sin conexión'), null, { timeout: ESPERA });
      await registrarEntrada(b.page, propia, true);
      await registrarEntrada(a.page, ajena);
      const fin = Date.now() + ESPERA;
      while (!(await enServidor(ajena)) && Date.now() < fin) await new Promise((r) => setTimeout(r, 20));
      const visto = b.page.evaluate((n) => window.alPintar(() => document.querySelectorAll('#vista .pulsera').length >= n), ajena);
      const t0 = reloj();
      await b.ctx.setOffline(false);
      let subido = null;
      while (subido === null && Date.now() < fin) {
        if (await enServidor(propia)) subido = reloj();
        else await new Promise((r) => setTimeout(r, 5));
      }
      vuelta.subido.push(subido - t0);
      vuelta.dibujado.push((await visto) - t0);
      await alDia(a.page);
      await alDia(b.page);
    }
  } finally {
    await a.ctx.close();
    await b.ctx.close();
  }
  return { ms, vuelta };
}

// The large park on the backend, one device that has loaded it once, then
// reloads of that device. Signed in on the exposed page, whose state says
// when the whole park is in the cache; the loads measured are of the
// program's own page (index.html, the scripts a park's device runs), after
// a few that are not: Chromium keeps a script's compiled code from its
// second run on, as it does on a device used every day.
export async function cargaDesdeCache(s, browser, url) {
  const cuenta = await nuevaCuenta(s, 'grande');
  const g = parqueGrande();
  await subir(s, cuenta, [
    op('config', 'parque', { id: 'parque', nombre: 'Parque grande', ciudad: 'Zaragoza', aforo: 200, slug: 'parque-grande', persona: 'Marta', ejemplo: false }),
    op('config', 'tarifas', { id: 'tarifas', laborable: g.tarifas.laborable, finde: g.tarifas.finde }),
    op('config', 'catalogo', { id: 'catalogo', ...g.catalogo }),
    op('config', 'ajustes', { id: 'ajustes', fondo: g.fondo }),
    ...g.productos.map((p) => op('productos', p.id, p, Number(String(p.id).replace(/\D/g, '')) || 0)),
    ...g.familias.map((f) => op('familias', f.id, f)),
    ...g.dentro.map((d) => op('dentro', d.pulsera, d, d.entrada)),
    ...g.fiestas.map((f) => op('fiestas', f.id, f)),
    ...g.campamentos.map((c) => op('campamentos', c.id, c)),
    ...g.ventas.map((v) => op('ventas', v.id, v, v.hora)),
  ]);
  const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  await ctx.addInitScript(instalarEspera);
  await ctx.addInitScript(instalarCarga);
  const page = await ctx.newPage();
  const errores = [];
  page.on('pageerror', (e) => errores.push(String(e)));
  const dibujado = [];
  const sincronizado = [];
  const pagina = [];
  // Timings on a shared machine say little without its load beside them.
  const carga = () => loadavg().map((x) => x.toFixed(1)).join(' ');
  try {
    await entrar(page, url, cuenta.correo, '#/entradas');
    await page.waitForFunction(() => window.carga.dibujado !== null && window.carga.alDia !== null, null, { timeout: ESPERA });
    // The cache is written behind the first answer, and folded into one
    // record per collection in idle time: a warm cache is one with nothing
    // left to fold.
    await page.waitForFunction((uid) => new Promise((bien) => {
      const p = indexedDB.open('ostrel-brin-nube');
      p.onsuccess = () => {
        const db = p.result;
        const tx = db.transaction(['registro', 'colecciones']);
        const log = tx.objectStore('registro').count();
        const familias = tx.objectStore('colecciones').get([uid, 'familias']);
        tx.oncomplete = () => { db.close(); bien(log.result === 0 && familias.result?.docs.length === 2000); };
        tx.onerror = () => { db.close(); bien(false); };
      };
      p.onerror = () => bien(false);
    }), cuenta.uid, { timeout: ESPERA, polling: 250 });
    await recargar(page, () => page.goto(`${url}/#/entradas`));
    for (let i = 0; i < CALENTAR; i++) await recargar(page);
    console.log(`nube: cargas desde la caché, carga de la máquina antes ${carga()}`);
    for (let i = 0; i < CARGAS; i++) {
      await recargar(page);
      const c = await page.evaluate(() => window.carga);
      dibujado.push(c.dibujado);
      sincronizado.push(c.alDia);
      pagina.push(c.pagina);
      if (process.env.CRONO) console.error(JSON.stringify(c));
    }
    console.log(`nube: cargas desde la caché, carga de la máquina después ${carga()}`);
    if (errores.length) throw new Error(errores.join('\n'));
  } finally {
    await ctx.close();
  }
  return { dibujado, sincronizado, pagina };
}

// The same park and page in demo mode, from the device's own store: what
// the page costs without the cloud, on the machine as loaded as it is now.
async function cargaEjemplo(browser, url) {
  const ctx = await browser.newContext({ locale: 'es-ES', timezoneId: 'Europe/Madrid', viewport: { width: 1440, height: 900 } });
  const page = await ctx.newPage();
  await cargarParque(page);
  await page.addInitScript(instalarEspera);
  await page.addInitScript(instalarCarga);
  const dibujado = [];
  try {
    await recargar(page, () => page.goto(`${url}/prueba.html#/entradas`));
    for (let i = 0; i < CARGAS; i++) {
      await recargar(page);
      dibujado.push(await page.evaluate(() => window.carga.dibujado));
    }
  } finally {
    await ctx.close();
  }
  return dibujado;
}

export default async function () {
  const arnes = await prepararArnes();
  const s = await arrancar({ env: { OB_APP: arnes.raiz } });
  const browser = await lanzarChromium();
  try {
    const t0 = reloj();
    const cambio = process.env.NUBE_SOLO_CARGA ? { ms: [], vuelta: { dibujado: [], subido: [] } } : await cambioEntreDispositivos(s, browser, s.url);
    const carga = await cargaDesdeCache(s, browser, s.url);
    const ejemplo = await cargaEjemplo(browser, s.url);
    if (process.env.CRONO) console.error('nube.bench', Math.round(reloj() - t0), 'ms');
    return [
      fila('nube: entrada en un dispositivo → dibujada en el otro', cambio.ms),
      fila('nube: de vuelta con red → dibujado lo del otro dispositivo', cambio.vuelta.dibujado),
      fila('nube: de vuelta con red → lo propio en el servidor', cambio.vuelta.subido),
      fila('nube: primera carga del parque grande desde la caché → dibujado', carga.dibujado),
      fila('nube: primera carga del parque grande desde la caché → al día con el servidor', carga.sincronizado),
      fila('nube: primera carga, la página sin el parque (menú dibujado)', carga.pagina),
      fila('ejemplo (referencia): el mismo parque desde el almacén del equipo → dibujado', ejemplo),
    ];
  } finally {
    await browser.close();
    await s.cerrar();
    await arnes.borrar();
  }
}
