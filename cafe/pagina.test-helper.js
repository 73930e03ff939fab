// A stand-in page for Node tests of the café and till screens: the few
// elements the frame writes into. Import it before any screen module.
const elementos = new Map();

function elemento() {
  const clases = new Set();
  return {
    innerHTML: '',
    classList: {
      add: (...c) => c.forEach((x) => clases.add(x)),
      remove: (...c) => c.forEach((x) => clases.delete(x)),
      toggle: (c, si = !clases.has(c)) => (si ? clases.add(c) : clases.delete(c), si),
      contains: (c) => clases.has(c),
    },
  };
}

export function reiniciarPagina(ruta) {
  elementos.clear();
  for (const id of ['#panel', '#aviso', '#vista', '#menu', '#impresion']) elementos.set(id, elemento());
  globalThis.location.hash = ruta;
}

const sinMarcas = (h) => h.replace(/<[^>]*>/g, ' ').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();
export const vista = () => elementos.get('#vista').innerHTML;
export const panel = () => elementos.get('#panel').innerHTML;
export const textoVista = () => sinMarcas(vista());
export const textoPanel = () => sinMarcas(panel());
export const aviso = () => sinMarcas(elementos.get('#aviso').innerHTML);
export const impreso = () => elementos.get('#impresion').innerHTML;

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
