// The side menu: the sections the role may see, with their badges.
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, I } from './util.js';
import { CHAPAS } from './registro.js';
import { SECCIONES, ruta } from './secciones.js';
import { dibujarPartes, marcado, ponerPartes } from './partes.js';

// The menu last written, so a drawing that changes no badge writes nothing.
let escrito = { menu: null, h: '' };

// Each item as parts (frame/partes.js): a badge's new count, after a charge
// on the entries screen, changes its own text and not the whole menu, which
// the browser would otherwise style, lay out and paint again.
function partesMenu() {
  const actual = ruta();
  const p = papel();
  const partes = [];
  for (const s of SECCIONES) {
    if (!puedeVer(p, s.id)) continue;
    const n = CHAPAS.get(s.id)?.() ?? 0;
    partes.push({
      abre: `<a href="#/${s.id}" class="menu-item"${actual === s.id ? ' aria-current="page"' : ''}>`,
      hijos: [I[s.icono], `<span class="menu-nombre">${s.nombre}</span>`,
        n > 0 ? `<span class="chapa${s.id === 'cafeteria' ? ' aviso' : ''}">${n}</span>` : '',
        `<kbd>${s.tecla}</kbd>`],
      cierra: '</a>',
    });
  }
  return partes;
}

export function pintarMenu() {
  const menu = $('#menu');
  if (!menu) return;
  const partes = partesMenu();
  const h = partes.map(marcado).join('');
  if (escrito.menu === menu && escrito.h === h) return;
  // In place over the items drawn last; a new or emptied menu is drawn whole.
  if (escrito.menu === menu && menu.firstElementChild) ponerPartes(menu, partes);
  else dibujarPartes(menu, partes);
  escrito = { menu, h };
}
