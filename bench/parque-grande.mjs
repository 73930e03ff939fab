// A large park for benchmarks: 2,000 families, 150 children inside and 60
// days of sales, as the demo snapshot of today. The same park every run for
// the same day (seeded draws). Other benchmarks load it with `cargarParque`.
import { crearParque } from '../data/datos.js';
import { totalTicket } from '../rules/tarifas.js';
import { abrirNavegador } from '../tools/navegador.mjs';
import { prepararArnes } from '../frame/arnes.test-helper.js';

const NOMBRES = ['Lucía', 'Martín', 'Íñigo', 'Nerea', 'Álex', 'Sofía', 'Hugo', 'Noa', 'Mateo', 'Aitana',
  'Pau', 'Úrsula', 'Leo', 'Vega', 'Dani', 'Zoe', 'Gael', 'Chloé', 'Iker', 'Martina'];
const APELLIDOS = ['García', 'Pérez', 'López', 'Sánchez', 'Núñez', 'Muñoz', 'Gil', 'Ibáñez', 'Ortega', 'Castaño',
  'Rubio', 'Marín', 'Peña', 'Serrano', 'Domínguez', 'Vázquez', 'Ramos', 'Cruz', 'Díez', 'Fuentes'];

function azar(semilla) {
  let s = semilla;
  return () => { s = (s * 16807) % 2147483647; return s / 2147483647; };
}

// The page's day in the park's time zone.
export function diaDe(ahora = Date.now(), zona = 'Europe/Madrid') {
  return new Intl.DateTimeFormat('sv-SE', { timeZone: zona, year: 'numeric', month: '2-digit', day: '2-digit' }).format(ahora);
}

export function parqueGrande({ ahora = Date.now(), familias = 2000, dentro = 150, dias = 60, ventasDia = 110 } = {}) {
  const r = azar(20261216);
  const elige = (l) => l[Math.floor(r() * l.length)];
  const base = crearParque(ahora);

  const fams = [];
  for (let i = 0; i < familias; i++) {
    const ninos = Array.from({ length: 1 + Math.floor(r() * 3) }, () => ({ n: elige(NOMBRES), edad: 2 + Math.floor(r() * 10) }));
    if (r() < 0.1) ninos[0].alergia = 'Frutos secos';
    fams.push({
      id: 'g' + i, tutor: `${elige(NOMBRES)} ${elige(APELLIDOS)} ${elige(APELLIDOS)}`,
      tel: `6${String(10000000 + Math.floor(r() * 89999999)).replace(/(\d{2})(\d{3})(\d{3})/, '$1 $2 $3')}`,
      puntos: Math.floor(r() * 300), bonoMin: 0, visitas: 1 + Math.floor(r() * 30), ultima: 'hoy',
      ninos, autorizados: [], fotos: r() < 0.5,
    });
  }

  const pulseras = [];
  for (let i = 0; i < dentro; i++) {
    const f = fams[i * 7 % fams.length];
    pulseras.push({ pulsera: i + 1, familia: f.id, nino: f.ninos[0].n, entrada: ahora - Math.floor(r() * 170) * 60000, consumo: [], avisoWa: true });
  }

  const cafe = base.productos.filter((p) => p.cat !== 'Tienda');
  const ventas = [];
  const hoy = new Date(ahora);
  for (let d = dias - 1; d >= 0; d--) {
    const medianoche = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - d).getTime();
    for (let i = 0; i < ventasDia; i++) {
      const hora = medianoche + (10 + r() * 10) * 3600000;
      if (hora > ahora) continue;
      const lineas = [];
      const modulo = r() < 0.5 ? 'Entradas' : 'Cafetería';
      if (modulo === 'Entradas') lineas.push({ nombre: 'Estancia ' + elige(NOMBRES), precio: 900, iva: 21, cantidad: 1 });
      for (let k = Math.floor(r() * 3); k > 0; k--) {
        const p = elige(cafe);
        lineas.push({ nombre: p.nombre, precio: p.precio, iva: p.iva ?? 10, cantidad: 1 + Math.floor(r() * 2), cat: p.cat });
      }
      if (!lineas.length) continue;
      const { total, desglose } = totalTicket(lineas);
      const metodo = elige(['tarjeta', 'tarjeta', 'efectivo', 'bizum']);
      ventas.push({
        id: `v${d}-${i}`, hora, cajero: 'Marta', total, metodo, modulo, quien: modulo === 'Entradas' ? elige(NOMBRES) : 'Barra',
        iva: desglose, lineas: lineas.map((l) => ({ n: l.nombre, c: l.cantidad, t: l.precio * l.cantidad, iva: l.iva, ...(l.cat ? { cat: l.cat } : {}) })),
      });
    }
  }

  return {
    dia: diaDe(ahora), numTicket: 2381, dentro: pulseras, fiestas: base.fiestas, ventas, ticket: [],
    familias: fams, tarifas: base.tarifas, productos: base.productos,
    catalogo: { salas: base.salas, paquetes: base.paquetes, premios: base.premios, mesas: base.mesas, proveedores: base.proveedores },
    cuentas: [], comandas: [], cierres: [], equipo: [], fondo: 15000, campamentos: base.campamentos,
  };
}

// Puts the park into a page's local storage before its scripts run, in demo mode.
export async function cargarParque(page, parque = parqueGrande()) {
  await page.addInitScript((texto) => {
    localStorage.setItem('ostrel-brin:datos:v1', texto);
    localStorage.setItem('ostrel-brin:modo', 'ejemplo');
  }, JSON.stringify(parque));
}

// ---- shared by the benchmarks ---------------------------------------------

// Rounds per row; OB_VUELTAS lowers them for a quick run while working on a
// benchmark (its figures are then no figures).
export const vueltasHasta = (n) => Math.max(2, Math.min(n, Number(process.env.OB_VUELTAS) || n));

export function percentil(ms, p) {
  const o = [...ms].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor((p / 100) * o.length))];
}

export const fila = (accion, ms) => ({ accion, n: ms.length, p50: percentil(ms, 50), p95: percentil(ms, 95) });

// Rows for measures of { cuadro, trabajo, vacia }: to the first frame drawn
// with the action's effect, the handlers' own synchronous work, and the empty
// action measured beside it in the same round. «× vacía» is p95 over the p95
// of those empties: a loaded machine moves both alike.
export function filas(accion, medidas) {
  const cuadro = fila(accion, medidas.map((m) => m.cuadro ?? m));
  const vacias = medidas.map((m) => m.vacia).filter((v) => v !== undefined);
  if (vacias.length) {
    const v = percentil(vacias, 95);
    cuadro['vacía p95'] = +v.toFixed(2);
    cuadro['× vacía'] = v ? +(cuadro.p95 / v).toFixed(2) : undefined;
  }
  return [cuadro, ...(medidas[0]?.trabajo !== undefined ? [fila(accion + ' · trabajo', medidas.map((m) => m.trabajo))] : [])];
}

// In the page, before its own scripts. Two ways to measure, both ending after
// the first frame drawn once the effect is there (`listo()`, at once by
// default): the frame's animation callback, then a task that runs once that
// frame's style, layout and paint are done.
//  - `banco.armar(...)` then real input from Playwright: the clock starts at
//    the first trusted input event's own timestamp (a click's at its
//    release), and the work is the time spent between the window's capture
//    and bubble listeners of each event (every handler and the microtasks
//    they queue, the save among them).
//  - `medir(accion, listo)`: an action called from a script (the clock's
//    timer, a redraw), from the call.
// `medirPar` measures an action and the empty action right before it.
function instalarMedidor() {
  const trasCuadro = (listo, fin) => {
    const mira = () => {
      if (!listo()) { requestAnimationFrame(mira); return; }
      const c = new MessageChannel();
      c.port1.onmessage = () => fin(performance.now());
      c.port2.postMessage(0);
    };
    requestAnimationFrame(mira);
  };

  window.medir = (accion, listo = () => true) => new Promise((resolve) => {
    const t0 = performance.now();
    accion();
    const trabajo = performance.now() - t0;
    trasCuadro(listo, (t) => resolve({ cuadro: t - t0, trabajo }));
  });
  window.medirPar = async (accion, listo) => {
    const vacia = (await window.medir(() => {})).cuadro;
    return { ...(await window.medir(accion, listo)), vacia };
  };

  const TIPOS = ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'keydown', 'keypress', 'beforeinput', 'input', 'keyup', 'change'];
  let armado = null;
  const enCaptura = new Map();
  for (const tipo of TIPOS) {
    addEventListener(tipo, (e) => {
      if (!armado || !e.isTrusted || armado.fin !== null) return;
      // A click is answered when the button is let go: the clock starts at
      // the release, as the press before it has its own frame (the pressed
      // look) that a person holding the button for a moment never waits on.
      if (armado.t0 === null || tipo === 'pointerup') armado.t0 = e.timeStamp;
      enCaptura.set(e, performance.now());
      if (tipo === armado.hasta && !armado.visto) {
        armado.visto = true;
        const a = armado;
        trasCuadro(a.listo, (t) => { a.fin = t; a.resolver({ cuadro: t - a.t0, trabajo: a.trabajo }); });
      }
    }, true);
    addEventListener(tipo, (e) => {
      const t = enCaptura.get(e);
      if (t === undefined || !armado) return;
      enCaptura.delete(e);
      if (armado.fin === null) armado.trabajo += performance.now() - t;
    });
  }
  const dosCuadrosYAlgo = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => {
    setTimeout(r, Math.random() * 1000 / 60);
  })));
  window.banco = {
    dosCuadrosYAlgo,
    // Gets ready for the next input; `hasta` is the event that carries the
    // action (a click, a key's keydown, a field's input). Resolves after two
    // frames, so that what came before (a hover, a focus) is drawn already,
    // and then at any moment of a frame: a hand's input does not wait for one
    // to begin, and one given just after each would always wait the most.
    armar(hasta, listo = () => true) {
      armado = { hasta, listo, t0: null, trabajo: 0, visto: false, fin: null };
      armado.medida = new Promise((r) => { armado.resolver = r; });
      return dosCuadrosYAlgo();
    },
    medida: () => armado.medida,
  };

  // The empty click lands here: a corner no screen uses and no action listens to.
  const vacio = () => {
    const d = document.createElement('div');
    d.id = 'banco-vacio';
    d.style.cssText = 'position:fixed;left:0;bottom:0;width:6px;height:6px;z-index:2147483647';
    document.body.append(d);
  };
  if (document.body) vacio();
  else addEventListener('DOMContentLoaded', vacio);
}

// Real input through Playwright, measured in the page: `hacer` gives the
// input, `hasta` names the event that carries the action, `listo` (source of
// a function) says when its effect is on the page.
async function porEntrada(page, hasta, hacer, listo) {
  // An expression, so that `listo` crosses as code (the page's policy forbids eval).
  await page.evaluate(`window.banco.armar(${JSON.stringify(hasta)}, ${listo ?? '() => true'})`);
  await hacer();
  return page.evaluate(() => window.banco.medida());
}

// Pressed and let go as a person does: the button is held until the page has
// drawn its pressed look (a hand holds it a tenth of a second). Let go at
// once, the release would wait behind that frame and count it.
async function pulsarYSoltar(page) {
  await page.mouse.down();
  await page.evaluate(() => window.banco.dosCuadrosYAlgo());
  await page.mouse.up();
}

// A press of the mouse on whatever the locator finds: the pointer is brought
// there first (its hover drawn, unmeasured), then pressed and let go.
export async function clicar(page, locator, listo) {
  await locator.hover();
  return porEntrada(page, 'click', () => pulsarYSoltar(page), listo);
}

// The empty click: the same press on the corner nothing answers.
export async function clicVacio(page) {
  await page.mouse.move(3, (page.viewportSize()?.height ?? 900) - 3);
  return porEntrada(page, 'click', () => pulsarYSoltar(page));
}

// A key pressed where the focus is. `hasta` is 'keydown' for a shortcut,
// 'input' for a key that types into a field.
export function pulsar(page, tecla, hasta = 'keydown', listo) {
  return porEntrada(page, hasta, () => page.keyboard.press(tecla), listo);
}

// The empty key: Shift alone, which types nothing and no screen answers.
export const teclaVacia = (page) => pulsar(page, 'Shift');

// One round: the empty action of the same kind, then the action.
export async function conVaciaDe(vacia, accion) {
  const v = await vacia();
  const m = await accion();
  return { ...m, vacia: v.cuadro };
}
export const clicConVacia = (page, locator, listo) => conVaciaDe(() => clicVacio(page), () => clicar(page, locator, listo));
export const teclaConVacia = (page, tecla, hasta, listo) => conVaciaDe(() => teclaVacia(page), () => pulsar(page, tecla, hasta, listo));

// The browser's own account of a measured input: from its trace, the
// elements whose style was worked out again and the objects laid out again
// from the dispatch of the event that carries the action (`hasta`) to the
// paint of the frame that follows it. `medir` is the measured action.
export async function contarEstilo(page, hasta, medir) {
  const navegador = page.context().browser();
  await navegador.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  let m;
  try {
    m = await medir();
  } finally {
    const eventos = JSON.parse((await navegador.stopTracing()).toString()).traceEvents
      .filter((e) => e.ph === 'X').sort((a, b) => a.ts - b.ts);
    const inicio = eventos.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === hasta);
    const pintado = inicio && eventos.find((e) => e.name === 'PrePaint' && e.ts > inicio.ts + inicio.dur);
    const dentro = pintado ? eventos.filter((e) => e.ts >= inicio.ts && e.ts <= pintado.ts) : [];
    const suma = (nombre, valor) => dentro.filter((e) => e.name === nombre).reduce((a, e) => a + (valor(e) ?? 0), 0);
    m = {
      ...m,
      estilos: suma('UpdateLayoutTree', (e) => e.args?.elementCount),
      maquetados: suma('Layout', (e) => e.args?.beginData?.dirtyObjects),
    };
  }
  return m;
}

// The main page with the large park loaded in demo mode and its modules
// exposed as window.prueba (`parque`: another park). Resolves to { page, cerrar }.
export async function abrirParqueGrande({ parque = parqueGrande() } = {}) {
  const arnes = await prepararArnes();
  const n = await abrirNavegador({ raiz: arnes.raiz });
  const page = await n.pagina();
  await cargarParque(page, parque);
  await page.addInitScript(instalarMedidor);
  await page.goto(n.url + '/prueba.html#/hoy');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a') && !document.querySelector('#carga'), null, { timeout: 20000 });
  return {
    page,
    async cerrar() {
      if (page.errores.length) console.error('errores de la página:', page.errores);
      await n.cerrar();
      await arnes.borrar();
    },
  };
}
