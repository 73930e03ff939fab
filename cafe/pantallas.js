// Views of this area, by the names the side menu's sections use.
export { vCafeteria, anadir, productosVisibles, seVeEnTpv, bajoMinimo } from './tpv.js';
