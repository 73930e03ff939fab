// Every section, tab and side panel of the demo park on two phones (390 × 844
// and 360 × 740, touch), in the desktop program's smallest window (1024 × 640)
// and in the page that window really gives (1014 × 606: the menu bar and the
// frame take the rest), measured: no text box narrower than its longest word,
// no word broken over two lines, no allergy, amount or count of children cut,
// 16 px fields and 40 px targets on the phone (smaller fields make phones zoom
// in on focus), no field value cut where the field could be wider (a time
// field or a dropdown measured as the engine draws it, with its own button),
// the screens' grids within the column counts of each width and each row of
// unlike pieces whole, the café's total and charge in view without scrolling
// on the desktop, a table's first column in view wherever it is scrolled, no
// field out of sight in a sideways box, on a phone a panel's foot within half
// the screen and a free day of the week no taller than its heading, and
// nothing scrolling the page or the view sideways. A
// failure names the view, the element and its sizes. The public booking page
// is measured on the phones too. The desktop's own web view runs the same
// measurement (shell/pruebas/tamanos.ventana.mjs).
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
import { EJEMPLO } from '../data/datos.js';

export const TAMANOS = [
  { nombre: 'móvil', movil: true, opciones: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  { nombre: 'móvil estrecho', movil: true, opciones: { viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  { nombre: 'ventana mínima', movil: false, opciones: { viewport: { width: 1024, height: 640 } } },
  { nombre: 'página del escritorio', movil: false, opciones: { viewport: { width: 1014, height: 606 } } },
];

// Texts that are never cut, wherever they show: the demo park's allergies,
// amounts in euros and counts of children.
export const INTOCABLES = [...new Set([
  ...EJEMPLO.familias.flatMap((f) => f.ninos.map((n) => n.alergia)),
  ...EJEMPLO.fiestas.flatMap((f) => f.alergias ?? []),
].filter(Boolean))];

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
export const VISTAS = [
  { vista: 'Hoy', ruta: '#/hoy' },
  { vista: 'Hoy › fiesta de la línea de salas', ruta: '#/hoy', pasos: (p) => panel(p, '.lt-bloque') },
  { vista: 'Mostrador', ruta: '#/mostrador' },
  { vista: 'Mostrador › salida de un niño', ruta: '#/mostrador', pasos: (p) => panel(p, '.mo-nino') },
  { vista: 'Entradas', ruta: '#/entradas' },
  { vista: 'Entradas › salida', ruta: '#/entradas', pasos: (p) => panel(p, '.pulsera.estado-mal') },
  {
    vista: 'Entradas › salida con pago mixto',
    ruta: '#/entradas',
    pasos: async (p) => {
      await panel(p, '.pulsera.estado-mal');
      await pulsar(p, '#panel [data-accion="metodo-pago"][data-m="mixto"]');
      await p.locator('#panel .pg-partes').waitFor();
    },
  },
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
  {
    vista: 'Cafetería › Inventario desplazado de lado',
    ruta: '#/cafeteria',
    pasos: async (p) => {
      await inventario(p);
      // The table scrolls in its wrapper, or itself on a phone.
      await p.locator('#vista .envoltura-tabla').first().evaluate((el) => {
        for (const x of [el, el.querySelector('.tabla')]) x.scrollLeft = x.scrollWidth;
      });
    },
  },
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
  // The public booking page, which families open on their phones.
  { vista: 'Página de reservas', pagina: 'reservar/?p=ejemplo', listo: '#reserva .campo input', zonas: ['#reserva'] },
];

// Runs in the page: every fault of the view as "element: what (sizes)". It is
// sent to the page as its source, so it uses nothing from this module.
// `zonas`: the selectors of what is measured (the program's frame, or the
// booking page's body); `intocables`: texts that are never cut.
export function medir({ movil, zonas: selZonas = ['.barra-titulo', '#vista', '#panel.abierto'], intocables = [] }) {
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
  const zonas = selZonas.map((s) => document.querySelector(s)).filter(Boolean);
  const enZonas = (sel) => zonas.flatMap((z) => [...z.querySelectorAll(sel)]);
  // The part of the page where `el` can be seen: cut by every box around it
  // that cuts its content, up to the first box that scrolls it (`ventana`:
  // up to the window, the boxes that scroll cutting at their present scroll).
  const recorte = (el, ventana) => {
    let r = ventana ? { left: 0, top: 0, right: innerWidth, bottom: innerHeight } : { left: -Infinity, top: -Infinity, right: Infinity, bottom: Infinity };
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const s = estilo(a);
      const desplaza = /auto|scroll/.test(s.overflowX + s.overflowY);
      if (desplaza && !ventana) break;
      const corta = (v) => /hidden|clip|auto|scroll/.test(v);
      const x = corta(s.overflowX);
      const y = corta(s.overflowY);
      if (!x && !y) continue;
      const b = a.getBoundingClientRect();
      const izq = b.left + a.clientLeft;
      const arr = b.top + a.clientTop;
      if (x) r = { ...r, left: Math.max(r.left, izq), right: Math.min(r.right, izq + a.clientWidth) };
      if (y) r = { ...r, top: Math.max(r.top, arr), bottom: Math.min(r.bottom, arr + a.clientHeight) };
    }
    return r;
  };
  const dentro = (rect, r) => rect.left >= r.left - 1 && rect.right <= r.right + 1 && rect.top >= r.top - 1 && rect.bottom <= r.bottom + 1;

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
  // Allergies, amounts and counts of children, found in the text itself.
  const buscados = [
    ...intocables.map((t) => new RegExp(t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'g')),
    /\d[\d.]*(?:,\d\d)?\s€/g,
    /\d+\sniñ[oa]s?/g,
  ];
  for (const zona of zonas) {
    const paseo = document.createTreeWalker(zona, NodeFilter.SHOW_TEXT);
    for (let t = paseo.nextNode(); t; t = paseo.nextNode()) {
      const padre = t.parentElement;
      if (!padre || !t.data.trim() || padre.closest('svg, option, script, style, template, select') || !visible(padre)) continue;
      const caja = bloque(padre);
      if (!caja || !visible(caja)) continue;
      // Never cut: each such text lies whole inside every box that cuts (a
      // box that ends its line in "…" is one).
      for (const re of buscados) {
        for (const m of t.data.matchAll(re)) {
          rango.setStart(t, m.index);
          rango.setEnd(t, m.index + m[0].length);
          const rects = [...rango.getClientRects()].filter((r) => r.width > 0);
          const r = recorte(t, false);
          if (rects.some((x) => !dentro(x, r))) fallos.push(`${quien(caja)}: «${m[0]}» cortado`);
        }
      }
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
  // could be wider (a full-width field keeps its long values scrolled). A
  // dropdown is measured against a copy of itself at its own width holding
  // only its value: the width the engine needs to draw it whole, its own
  // arrow button included. A time field has no width of its own to go by:
  // its value's text, less the clock button that Chromium's own sheet gives
  // it (an icon of 0.66 em with 0.17 em around it, after a 3 px gap; the
  // desktop's WebKit draws none).
  const lienzo = document.createElement('canvas').getContext('2d');
  const TEXTO = /^(text|number|tel|email|search|url|time|)$/;
  const RELOJ = /Chrome\//.test(navigator.userAgent) ? 1 : 0;
  const anchoPropio = (el) => {
    const copia = el.cloneNode(true);
    for (const o of [...copia.options]) if (o.value !== el.value) o.remove();
    copia.removeAttribute('id');
    copia.style.cssText = 'position:absolute;visibility:hidden;width:auto;min-width:0;max-width:none;flex:none';
    el.parentElement.append(copia);
    const w = copia.getBoundingClientRect().width;
    copia.remove();
    return w;
  };
  for (const el of enZonas('input, select, textarea')) {
    if (!visible(el) || /^(checkbox|radio|color|range|file|hidden|button|submit)$/.test(el.type)) continue;
    const s = estilo(el);
    if (movil && parseFloat(s.fontSize) < 16) fallos.push(`${quien(el)}: letra de ${s.fontSize} en un móvil`);
    const contenedor = el.parentElement.closest('.tarjeta, .panel-cuerpo, .pa-cuerpo, #panel, #vista') ?? el.parentElement;
    const lleno = el.getBoundingClientRect().width >= interior(contenedor) - 2;
    const cabe = lleno && !el.closest('td');
    if (el.tagName === 'SELECT') {
      const w = anchoPropio(el);
      const tiene = el.getBoundingClientRect().width;
      if (el.value && w > tiene + 1 && !cabe) fallos.push(`${quien(el)}: dibujado entero mide ${px(w)} px en un campo de ${px(tiene)} px`);
      continue;
    }
    const valor = el.tagName === 'INPUT' && TEXTO.test(el.getAttribute('type') ?? '') ? el.value : '';
    if (!valor) continue;
    lienzo.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    const w = lienzo.measureText(valor).width;
    const sitio = interior(el) - (el.type === 'time' ? RELOJ * (parseFloat(s.fontSize) + 3) : 0);
    if (w <= sitio + 1) continue;
    if (!cabe) fallos.push(`${quien(el)}: el valor mide ${px(w)} px en un campo de ${px(sitio)} px`);
  }

  // On a touch screen every control is a target of 40 px or more each way.
  if (movil) {
    for (const el of enZonas('button, a[href], [data-accion], input[type="checkbox"], input[type="radio"]')) {
      if (!visible(el) || el.closest('.bt-botones') || el.parentElement.closest('button, a[href], [data-accion]')) continue;
      const r = el.getBoundingClientRect();
      if (r.width < 39.5 || r.height < 39.5) fallos.push(`${quien(el)}: blanco de ${px(r.width)} × ${px(r.height)} px en un móvil`);
    }
  }

  // The screens' grids within the column counts of the width, and a row of
  // unlike pieces (a field, a word, a field and its button) on one row.
  const columnas = (el) => estilo(el).gridTemplateColumns.split(' ').filter(Boolean).length;
  const TOPES = movil
    ? [['#reserva .cal-rejilla', 7], ['#reserva .fila-nino', 2],
      ['.productos, .pulseras, .mo-dentro, .mo-ninos, .pagos', 2], ['.mesas', 3],
      ['.tramo, .fila-tres, .fila-campos.tres, .campos-3, .pg-campos, .pg-partes, .tres-campos', 3],
      // A slot of «Tu web»: two times, the word between them and a button.
      ['.franja', 4],
      // Pieces laid out on a grid that are not screen grids: label and value
      // rows, the keypad, the sideways timeline, the chart, switches, ticket
      // lines and the bars of amounts by method.
      ['.filas > *, .teclado, .linea-tiempo, .linea-tiempo *, .barras, .seg, .barra-titulo, .lateral *, .tpv-linea, .metodo-fila, .bh', Infinity]]
    : [['.rejilla-hoy, .rejilla-web, .rejilla-ajustes', 1], ['.kpis:not(.cuatro):not(.kpis-caja):not(.kpis-informe)', 2],
      ['.rejilla-caja, .cumples, .cocina, .mo-botones, .rejilla-informe', 2], ['.dias, .semana', 7], ['.fi-datos', 3], ['.pagos', 4]];
  const esCampo = (el) => el.matches('.campo, input, select, textarea');
  for (const zona of zonas) {
    for (const el of zona.querySelectorAll('*')) {
      if (!/grid/.test(estilo(el).display) || !visible(el)) continue;
      const tope = TOPES.find(([sel]) => el.matches(sel))?.[1] ?? (movil ? 1 : Infinity);
      const c = columnas(el);
      if (c > tope) fallos.push(`${quien(el)}: ${c} columnas (como mucho ${tope})`);
      // A row of a form (fields with a word or a button among them) keeps
      // its pieces side by side: none drops to a row of its own.
      const piezas = [...el.children].filter(visible);
      if (c > 1 && piezas.some(esCampo) && !piezas.every(esCampo)) {
        let filas = 0;
        let fondo = -Infinity;
        for (const r of piezas.map((x) => x.getBoundingClientRect()).sort((a, b) => a.top - b.top)) {
          if (r.top >= fondo - 1) filas++;
          fondo = Math.max(fondo, r.bottom);
        }
        if (filas > 1) fallos.push(`${quien(el)}: ${piezas.length} piezas de una fila en ${filas} filas (${c} columnas)`);
      }
    }
  }

  // A table that scrolls sideways keeps each row's first cell (what the row
  // is about) in view, wherever it is scrolled to.
  for (const tabla of enZonas('.envoltura-tabla .tabla')) {
    let caja = tabla;
    while (caja && !(/auto|scroll/.test(estilo(caja).overflowX) && caja.scrollWidth > caja.clientWidth + 1)) caja = caja.parentElement;
    if (!caja || !visible(caja) || !caja.contains(tabla)) continue;
    const v = caja.getBoundingClientRect();
    for (const td of tabla.querySelectorAll('tbody tr > td:first-child')) {
      const r = td.getBoundingClientRect();
      if (r.left < v.left - 1 || r.right > v.right + 1) fallos.push(`${quien(td.querySelector("input") ?? td)}: la primera columna se va de la vista al desplazar la tabla (${px(r.left)}–${px(r.right)} px en ${px(v.left)}–${px(v.right)} px)`);
    }
  }

  // A labelled field inside a box that scrolls sideways is seen whole
  // without scrolling it.
  for (const campo of enZonas('.campo')) {
    if (!visible(campo)) continue;
    const r = campo.getBoundingClientRect();
    for (let a = campo.parentElement; a && !zonas.includes(a); a = a.parentElement) {
      if (!/auto|scroll/.test(estilo(a).overflowX) || a.scrollWidth <= a.clientWidth + 1) continue;
      const v = a.getBoundingClientRect();
      if (r.right > v.left + a.clientLeft + a.clientWidth + 1) fallos.push(`${quien(campo)}: campo de ${px(r.width)} px en una caja de ${a.clientWidth} px que se desplaza de lado`);
      break;
    }
  }

  if (movil) {
    // A day of the week without parties is no taller than its heading needs.
    for (const dia of enZonas('.semana > *')) {
      const alto = dia.getBoundingClientRect().height;
      if (visible(dia) && !dia.querySelector('[data-accion="fiesta"]') && alto > 90) fallos.push(`${quien(dia)}: un día sin fiestas mide ${px(alto)} px de alto`);
    }
    // A panel's foot (the charge, its methods and fields) leaves the panel
    // half the screen at least.
    for (const pie of enZonas('.panel-pie')) {
      const alto = pie.getBoundingClientRect().height;
      if (visible(pie) && alto > innerHeight / 2) fallos.push(`${quien(pie)}: el pie del panel ocupa ${px(alto)} de ${innerHeight} px`);
    }
  }

  // On the desktop, what the frame and the till must show without scrolling:
  // the side menu's buttons, and the ticket's total, methods and charge.
  if (!movil) {
    const enVista = [...document.querySelectorAll('.lateral a, .lateral button')];
    const tpv = document.querySelector('#vista .rejilla-tpv');
    if (tpv) enVista.push(...tpv.querySelectorAll('.total, [data-accion="metodo-pago"], [data-accion="cobrar-tpv"]'));
    for (const el of enVista) {
      if (!visible(el)) continue;
      const r = el.getBoundingClientRect();
      const v = recorte(el, true);
      if (!dentro(r, v)) fallos.push(`${quien(el)}: fuera de la vista sin desplazarse (${px(r.top)}–${px(r.bottom)} px de alto en ${px(v.top)}–${px(v.bottom)} px)`);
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
          await page.goto(v.pagina ? `${n.url}/${v.pagina}` : `${n.url}/index.html?captura&v=${++carga}${v.ruta}`);
          await page.locator(v.listo ?? '#vista .cabeza h1').first().waitFor();
          await page.evaluate(() => document.fonts.ready);
          if (v.pasos) await v.pasos(page);
          const fallos = await page.evaluate(medir, { movil: tam.movil, intocables: INTOCABLES, ...(v.zonas && { zonas: v.zonas }) });
          assert.deepEqual(fallos, [], `${tam.nombre} · ${v.vista}:\n  ${fallos.join('\n  ')}`);
        });
      }
      assert.deepEqual(page.errores, []);
      await page.context().close();
    })));
  });
}
