// The side menu: the sections the role may see, with their badges.
import { papel } from '../data/turno.js';
import { puedeVer } from '../rules/negocio.js';
import { $, I } from './util.js';
import { CHAPAS } from './registro.js';
import { SECCIONES, ruta } from './secciones.js';

let dibujado = '';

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
  // The clock and in-place updates ask for the menu often; a menu that did
  // not change is not rebuilt.
  if (h === dibujado && menu.firstChild) return;
  dibujado = h;
  menu.innerHTML = h;
}
