// A stand-in page for Node tests of the screens: the few elements the frame
// writes into (panel, toast, view, menu, print zone) and any field a test puts
// in. Import it before any screen module.
const elementos = new Map();

function elemento(props = {}) {
  const clases = new Set();
  return {
    innerHTML: '', textContent: '', value: '', dataset: {}, hidden: false,
    classList: {
      add: (...c) => c.forEach((x) => clases.add(x)),
      remove: (...c) => c.forEach((x) => clases.delete(x)),
      toggle: (c, si = !clases.has(c)) => (si ? clases.add(c) : clases.delete(c), si),
      contains: (c) => clases.has(c),
    },
    focus() { globalThis.document.activeElement = this; },
    select() {},
    setAttribute() {},
    getAttribute() { return null; },
    ...props,
  };
}

// Empties the page and sets the route ("#/caja"); the route stays when omitted.
export function reiniciarPagina(ruta) {
  elementos.clear();
  for (const id of ['#panel', '#aviso', '#vista', '#menu', '#impresion']) elementos.set(id, elemento());
  if (ruta !== undefined) globalThis.location.hash = ruta;
}

// Puts a field (or anything a selector should find) on the page.
export function poner(selector, props = {}) {
  const el = elemento(props);
  elementos.set(selector, el);
  return el;
}

const sinMarcas = (h) => h.replace(/<[^>]*>/g, ' ').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();
export const vista = () => elementos.get('#vista').innerHTML;
export const panel = () => elementos.get('#panel').innerHTML;
export const textoVista = () => sinMarcas(vista());
export const textoPanel = () => sinMarcas(panel());
export const aviso = () => sinMarcas(elementos.get('#aviso').innerHTML);
export const impreso = () => elementos.get('#impresion').innerHTML;
export const panelAbierto = () => elementos.get('#panel').classList.contains('abierto');

globalThis.location = { hash: '' };
globalThis.document = {
  activeElement: null,
  body: {},
  querySelector: (s) => elementos.get(s) ?? null,
  querySelectorAll: () => [],
  getElementById: (id) => elementos.get('#' + id) ?? null,
  documentElement: elemento(),
};
globalThis.window ??= globalThis;
reiniciarPagina('');
