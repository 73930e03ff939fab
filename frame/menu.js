// The side menu: the sections the role may see, with their badges.
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, I } from './util.js';
import { CHAPAS } from './registro.js';
import { SECCIONES, ruta } from './secciones.js';

// The menu last written, so a drawing that changes no badge writes nothing.
let escrito = { menu: null, h: '' };

export function pintarMenu() {
  const menu = $('#menu');
  if (!menu) return;
  const actual = ruta();
  const p = papel();
  let h = '';
  for (const s of SECCIONES) {
    if (!puedeVer(p, s.id)) continue;
    const n = CHAPAS.get(s.id)?.() ?? 0;
    const chapa = n > 0 ? `<span class="chapa${s.id === 'cafeteria' ? ' aviso' : ''}">${n}</span>` : '';
    h += `<a href="#/${s.id}" class="menu-item"${actual === s.id ? ' aria-current="page"' : ''}>${I[s.icono]}<span class="menu-nombre">${s.nombre}</span>${chapa}<kbd>${s.tecla}</kbd></a>`;
  }
  if (escrito.menu === menu && escrito.h === h) return;
  menu.innerHTML = h;
  escrito = { menu, h };
}
