// Every section, tab and side panel of the demo park on a phone (390 × 844,
// touch) and in the desktop program's smallest window (1024 × 640), measured:
// no text box narrower than its longest word, no word broken over two lines,
// 16 px fields on the phone (smaller ones make phones zoom in on focus), no
// field value cut where the field could be wider, the screens' grids within
// the column counts of each width, and nothing scrolling the page or the view
// sideways. A failure names the view, the element and its sizes.
//
// The views are measured in three files (tamanos-*.browser.test.js), each a
// run of consecutive views on its own pages, so that the longest of the
// browser tests runs beside the others instead of alone at the end. Each run
// starts where a route starts and before it nothing is recorded but in the
// last run, so each view meets the same park it met in one long run.
// Run `npm run build` first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';
import { pausarReloj } from './arnes.test-helper.js';

const TAMANOS = [
  { nombre: 'móvil', movil: true, opciones: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  { nombre: 'ventana mínima', movil: false, opciones: { viewport: { width: 1024, height: 640 } } },
];

// Clicks as a finger or the mouse would, then waits for what it opens.
const pulsar = async (page, sel) => { await page.locator(sel).first().click(); };
const panel = async (page, sel) => {
  await pulsar(page, sel);
  await page.locator('#panel.abierto').waitFor();
};
const pestana = async (page, accion, t) => {
  await pulsar(page, `[data-accion="${accion}"][data-t="${t}"]`);
  await page.locator(`[data-accion="${accion}"][data-t="${t}"][aria-pressed="true"]`).waitFor();
};
// Hugo and Leo's party today: a deposit paid, the rest due.
const fiestaDeHoy = async (page) => {
  await page.locator('#vista [data-accion="fiesta"]', { hasText: 'Hugo' }).first().click();
  await page.locator('#panel.abierto').waitFor();
};
const campamentos = (page) => pestana(page, 'fiestas-tab', 'campamentos');
const inventario = (page) => pestana(page, 'cafe-tab', 'inventario');
const conTicket = async (page) => {
  await pulsar(page, '.productos [data-accion="anadir"]');
  await pulsar(page, '.productos [data-accion="anadir"]:nth-child(2)');
  await page.locator('.pagos').first().waitFor();
};

// The views: a route, then the clicks that reach the tab or panel.
const VISTAS = [
  { vista: 'Hoy', ruta: '#/hoy' },
  { vista: 'Hoy › fiesta de la línea de salas', ruta: '#/hoy', pasos: (p) => panel(p, '.lt-bloque') },
  { vista: 'Mostrador', ruta: '#/mostrador' },
  { vista: 'Mostrador › salida de un niño', ruta: '#/mostrador', pasos: (p) => panel(p, '.mo-nino') },
  { vista: 'Entradas', ruta: '#/entradas' },
  { vista: 'Entradas › salida', ruta: '#/entradas', pasos: (p) => panel(p, '.pulsera.estado-mal') },
  { vista: 'Entradas › familia nueva', ruta: '#/entradas', pasos: (p) => pulsar(p, '[data-accion="nueva-familia"]') },
  { vista: 'Fiestas › Día', ruta: '#/fiestas' },
  {
    vista: 'Fiestas › Semana',
    ruta: '#/fiestas',
    pasos: async (p) => {
      await pulsar(p, '[data-accion="vista-fiestas"][data-v="semana"]');
      await p.locator('.semana').waitFor();
    },
  },
  { vista: 'Fiestas › fiesta', ruta: '#/fiestas', pasos: fiestaDeHoy },
  { vista: 'Fiestas › nueva fiesta', ruta: '#/fiestas', pasos: (p) => panel(p, '[data-accion="nueva-fiesta"]') },
  {
    vista: 'Fiestas › fiesta › cobrar',
    ruta: '#/fiestas',
    pasos: async (p) => { await fiestaDeHoy(p); await pulsar(p, '#panel [data-accion="cobrar-fiesta"]'); await p.locator('#panel .pagos').waitFor(); },
  },
  {
    vista: 'Fiestas › fiesta › pago a cuenta',
    ruta: '#/fiestas',
    pasos: async (p) => { await fiestaDeHoy(p); await pulsar(p, '#panel [data-accion="pago-cuenta"]'); await p.locator('#panel .panel-cab h2, #panel h2').filter({ hasText: 'Pago a cuenta' }).waitFor(); },
  },
  {
    vista: 'Fiestas › fiesta › editar',
    ruta: '#/fiestas',
    pasos: async (p) => { await fiestaDeHoy(p); await pulsar(p, '#panel [data-accion="editar-fiesta"]'); await p.locator('#panel [data-ficha]').first().waitFor(); },
  },
  { vista: 'Campamentos', ruta: '#/fiestas', pasos: campamentos },
  { vista: 'Campamentos › campamento', ruta: '#/fiestas', pasos: async (p) => { await campamentos(p); await panel(p, '.campamento'); } },
  { vista: 'Campamentos › nuevo', ruta: '#/fiestas', pasos: async (p) => { await campamentos(p); await panel(p, '[data-accion="camp-nuevo"]'); } },
  {
    vista: 'Campamentos › inscribir',
    ruta: '#/fiestas',
    pasos: async (p) => { await campamentos(p); await panel(p, '.campamento'); await pulsar(p, '#panel [data-accion="camp-inscribir"]:not([disabled])'); await p.locator('#panel h2').filter({ hasText: 'Inscribir' }).waitFor(); },
  },
  {
    vista: 'Campamentos › pasar lista',
    ruta: '#/fiestas',
    pasos: async (p) => { await campamentos(p); await panel(p, '.campamento'); await pulsar(p, '#panel [data-accion="camp-lista"]'); await p.locator('#panel h2').filter({ hasText: 'Lista' }).waitFor(); },
  },
  { vista: 'Cafetería › Vender', ruta: '#/cafeteria' },
  { vista: 'Cafetería › Vender con ticket', ruta: '#/cafeteria', pasos: conTicket },
  { vista: 'Cafetería › Mesas', ruta: '#/cafeteria', pasos: (p) => pestana(p, 'cafe-tab', 'mesas') },
  {
    vista: 'Cafetería › mesa',
    ruta: '#/cafeteria',
    pasos: async (p) => {
      // A ticket put on table 2 opens its account.
      await conTicket(p);
      await p.locator('#destino').selectOption('m2');
      await pulsar(p, '.rejilla-tpv [data-accion="cobrar-tpv"]');
      await pestana(p, 'cafe-tab', 'mesas');
      await panel(p, '.mesa.ocupada');
    },
  },
  { vista: 'Cafetería › Inventario', ruta: '#/cafeteria', pasos: inventario },
  { vista: 'Cafetería › ficha de producto', ruta: '#/cafeteria', pasos: async (p) => { await inventario(p); await panel(p, '[data-accion="prod-ficha"]'); } },
  { vista: 'Cafetería › pedido', ruta: '#/cafeteria', pasos: async (p) => { await inventario(p); await panel(p, '[data-accion="pedido"]'); } },
  { vista: 'Cocina', ruta: '#/cocina' },
  { vista: 'Familias', ruta: '#/familias' },
  { vista: 'Familias › familia', ruta: '#/familias', pasos: (p) => panel(p, '[data-accion="familia"]') },
  {
    vista: 'Familias › editar ficha',
    ruta: '#/familias',
    pasos: async (p) => { await panel(p, '[data-accion="familia"]'); await pulsar(p, '#panel [data-accion="familia-editar"]'); await p.locator('#panel h2').filter({ hasText: 'Editar ficha' }).waitFor(); },
  },
  { vista: 'Caja › Hoy', ruta: '#/caja' },
  { vista: 'Caja › Informes', ruta: '#/caja', pasos: (p) => pestana(p, 'caja-tab', 'informes') },
  { vista: 'Tu web', ruta: '#/web' },
  { vista: 'Ajustes', ruta: '#/ajustes' },
  { vista: 'Ajustes › traer mis datos', ruta: '#/ajustes', pasos: (p) => panel(p, '[data-accion="importar"]') },
  {
    vista: 'Cafetería › cobrado',
    ruta: '#/cafeteria',
    pasos: async (p) => { await conTicket(p); await pulsar(p, '.rejilla-tpv [data-accion="cobrar-tpv"]'); await p.locator('#panel.abierto').waitFor(); },
  },
];

// Runs in the page: every fault of the view as "element: what (sizes)".
function medir({ movil }) {
  const fallos = [];
  const quien = (el) => {
    const clases = [...el.classList].slice(0, 3).map((c) => '.' + c).join('');
    const texto = (el.value || el.textContent || el.getAttribute('aria-label') || '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return `<${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${clases}> «${texto}»`;
  };
  const px = (v) => Math.round(v);
  const visible = (el) => el.checkVisibility({ visibilityProperty: true }) && el.getClientRects().length > 0;
  const estilo = (el) => getComputedStyle(el);
  const interior = (el) => {
    const s = estilo(el);
    return el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
  };
  const zonas = ['.barra-titulo', '#vista', '#panel.abierto'].map((s) => document.querySelector(s)).filter(Boolean);

  // Nothing scrolls the page, the view or the panel sideways (a wide table or
  // a strip of days may scroll inside itself).
  const raiz = document.scrollingElement;
  if (raiz.scrollWidth > innerWidth + 1) fallos.push(`la página se desplaza de lado (${raiz.scrollWidth} px en ${innerWidth} px)`);
  for (const el of document.querySelectorAll('#vista, #panel.abierto, #panel.abierto > *')) {
    if (el.scrollWidth > el.clientWidth + 1) fallos.push(`${quien(el)} se desplaza de lado (${el.scrollWidth} px en ${el.clientWidth} px)`);
  }

  // Every word fits its box, whole and on one line.
  const bloque = (el) => {
    while (el && /^(inline|contents)$/.test(estilo(el).display)) el = el.parentElement;
    return el;
  };
  const rango = document.createRange();
  const vistos = new Set();
  const mal = (caja, texto) => {
    if (vistos.has(caja)) return;
    vistos.add(caja);
    fallos.push(`${quien(caja)}: ${texto}`);
  };
  for (const zona of zonas) {
    const paseo = document.createTreeWalker(zona, NodeFilter.SHOW_TEXT);
    for (let t = paseo.nextNode(); t; t = paseo.nextNode()) {
      const padre = t.parentElement;
      if (!padre || !t.data.trim() || padre.closest('svg, option, script, style, template, select') || !visible(padre)) continue;
      const caja = bloque(padre);
      if (!caja || !visible(caja)) continue;
      const sc = estilo(caja);
      // A box that scrolls its own content sideways shows every word.
      if (/auto|scroll/.test(sc.overflowX)) continue;
      const ancho = interior(caja);
      if (ancho <= 1) continue;
      // Text that runs out of its box: cut, or over its neighbours. A box
      // that ends its line in "…" says that it is cut.
      if (caja.scrollWidth > caja.clientWidth + 1 && !(sc.textOverflow === 'ellipsis' && sc.overflowX !== 'visible')) {
        mal(caja, `el texto se sale de su caja (${caja.scrollWidth} px en ${caja.clientWidth} px)`);
        continue;
      }
      const palabras = [...t.data.matchAll(/\S+/g)];
      for (const m of palabras) {
        rango.setStart(t, m.index);
        rango.setEnd(t, m.index + m[0].length);
        const rects = [...rango.getClientRects()].filter((r) => r.width > 0);
        if (rects.length === 0) continue;
        const lineas = new Set(rects.map((r) => Math.round(r.top)));
        if (lineas.size > 1) { mal(caja, `«${m[0]}» partida en ${lineas.size} líneas (caja de ${px(ancho)} px)`); break; }
        const w = Math.max(...rects.map((r) => r.right)) - Math.min(...rects.map((r) => r.left));
        if (w > ancho + 1) { mal(caja, `«${m[0]}» mide ${px(w)} px en una caja de ${px(ancho)} px`); break; }
      }
      // A column that leaves one word to a line.
      const n = palabras.filter((m) => /[\p{L}\p{N}]/u.test(m[0])).length;
      if (n < 4) continue;
      rango.selectNodeContents(t);
      const lineas = new Set([...rango.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.bottom))).size;
      if (lineas >= 3 && n / lineas < 2) mal(caja, `${n} palabras en ${lineas} líneas (caja de ${px(ancho)} px)`);
    }
  }

  // Fields: 16 px text on the phone, and a value that fits where the field
  // could be wider (a full-width field keeps its long values scrolled).
  const lienzo = document.createElement('canvas').getContext('2d');
  const TEXTO = /^(text|number|tel|email|search|url|)$/;
  for (const el of document.querySelectorAll('#vista input, #vista select, #vista textarea, #panel.abierto input, #panel.abierto select, #panel.abierto textarea')) {
    if (!visible(el) || /^(checkbox|radio|color|range|file|hidden|button|submit)$/.test(el.type)) continue;
    const s = estilo(el);
    if (movil && parseFloat(s.fontSize) < 16) fallos.push(`${quien(el)}: letra de ${s.fontSize} en un móvil`);
    let valor = '';
    if (el.tagName === 'SELECT') valor = el.selectedOptions[0]?.textContent ?? '';
    else if (el.tagName === 'INPUT' && TEXTO.test(el.getAttribute('type') ?? '')) valor = el.value;
    if (!valor) continue;
    lienzo.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    const w = lienzo.measureText(valor).width;
    // A select's arrow takes some of its box.
    const sitio = interior(el) - (el.tagName === 'SELECT' ? 18 : 0);
    if (w <= sitio + 1) continue;
    const contenedor = el.parentElement.closest('.tarjeta, .panel-cuerpo, .pa-cuerpo, #panel, #vista');
    const lleno = el.getBoundingClientRect().width >= interior(contenedor) - 2;
    if (!lleno || el.closest('td')) fallos.push(`${quien(el)}: el valor mide ${px(w)} px en un campo de ${px(sitio)} px`);
  }

  // The screens' grids within the column counts of the width.
  const columnas = (el) => estilo(el).gridTemplateColumns.split(' ').filter(Boolean).length;
  const TOPES = movil
    ? [['.productos, .pulseras, .mo-dentro, .mo-ninos', 2], ['.mesas', 3],
      ['.tramo, .fila-tres, .fila-campos.tres, .campos-3, .pg-campos, .tres-campos, .franja', 3],
      // Pieces laid out on a grid that are not screen grids: label and value
      // rows, the keypad, the sideways timeline, the chart, switches, ticket
      // lines and the bars of amounts by method.
      ['.filas > *, .teclado, .linea-tiempo, .linea-tiempo *, .barras, .seg, .barra-titulo, .lateral *, .tpv-linea, .metodo-fila, .bh', Infinity]]
    : [['.rejilla-hoy, .rejilla-web, .rejilla-ajustes', 1], ['.kpis:not(.cuatro):not(.kpis-caja):not(.kpis-informe)', 2],
      ['.rejilla-caja, .cumples, .cocina, .mo-botones, .rejilla-informe', 2], ['.dias, .semana', 7], ['.fi-datos', 3], ['.pagos', 4]];
  for (const zona of zonas) {
    for (const el of zona.querySelectorAll('*')) {
      if (!/grid/.test(estilo(el).display) || !visible(el)) continue;
      const tope = TOPES.find(([sel]) => el.matches(sel))?.[1] ?? (movil ? 1 : Infinity);
      const c = columnas(el);
      if (c > tope) fallos.push(`${quien(el)}: ${c} columnas (como mucho ${tope})`);
    }
  }
  return fallos;
}

// The runs of views, each from the first view of a route; the views that
// record something come last, in the last run.
export const TRAMOS = {
  'Hoy, Mostrador y Entradas': ['Hoy', 'Fiestas › Día'],
  'Fiestas y Campamentos': ['Fiestas › Día', 'Cafetería › Vender'],
  'Cafetería y lo demás': ['Cafetería › Vender', null],
};

// One page per size, loaded afresh for every view (a new query makes the
// load a real one). The sizes go side by side: each has its own page and
// context. `tramo` names one of TRAMOS.
export function probarTamanos(tramo) {
  const [desde, hasta] = TRAMOS[tramo];
  const i = VISTAS.findIndex((v) => v.vista === desde);
  const j = hasta === null ? VISTAS.length : VISTAS.findIndex((v) => v.vista === hasta);
  if (i < 0 || j < i) throw new Error(`tramo de vistas mal dicho: ${tramo}`);
  const vistas = VISTAS.slice(i, j);

  let n;
  before(async () => { n = await abrirNavegador(); });
  after(async () => { await n?.cerrar(); });

  test(`tamaños · ${tramo}`, { concurrency: TAMANOS.length }, async (t) => {
    await Promise.all(TAMANOS.map((tam) => t.test(tam.nombre, async (t2) => {
      const page = await n.pagina(tam.opciones);
      // Wednesday 17:00: a child in extra time, parties today.
      await pausarReloj(page);
      let carga = 0;
      for (const v of vistas) {
        await t2.test(v.vista, async () => {
          await page.goto(`${n.url}/index.html?captura&v=${++carga}${v.ruta}`);
          await page.locator('#vista .cabeza h1').waitFor();
          await page.evaluate(() => document.fonts.ready);
          if (v.pasos) await v.pasos(page);
          const fallos = await page.evaluate(medir, { movil: tam.movil });
          assert.deepEqual(fallos, [], `${tam.nombre} · ${v.vista}:\n  ${fallos.join('\n  ')}`);
        });
      }
      assert.deepEqual(page.errores, []);
      await page.context().close();
    })));
  });
}
