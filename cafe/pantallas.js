// What the café brings to the frame: the till screen with its tables and
// inventory tabs, the kitchen screen, their fields, the number keys of the
// grid and the café and kitchen badges.
import { E, V } from '../data/estado.js';
import { registrar } from '../frame/registro.js';
import { nuevoPago, ponerRepintarBarra } from '../frame/pago.js';
import { vCafeteria, pintarCafe, anadir, productosVisibles, bajoMinimo } from './tpv.js';
import { cambioCelda, cambioProveedor, buscarInventario } from './inventario.js';
import { escribirCantidad } from './pedidos.js';
import { vCocina } from './cocina.js';

// Off the fields, 1 to 9 add the grid's product in that position; positions
// without a product do nothing.
function teclasCafe(e, enCampo) {
  if (enCampo || !/^[1-9]$/.test(e.key) || e.ctrlKey || e.metaKey || e.altKey) return false;
  const p = productosVisibles()[Number(e.key) - 1];
  if (!p) return false;
  anadir(p.nombre);
  return true;
}

// Choosing how the bar is paid redraws the ticket pane, not the whole till.
ponerRepintarBarra(pintarCafe);

registrar({
  // Every field of the café's is on its till's screen, the kitchen's has none.
  seccion: 'cafeteria',
  vistas: { cafeteria: vCafeteria, cocina: vCocina },
  alEscribir: [
    [(el) => el.id === 'q-inv', buscarInventario],
    [(el) => el.dataset?.ped != null, escribirCantidad],
  ],
  alCambiar: [
    [(el) => el.id === 'destino', (el) => { V.destino = el.value; nuevoPago(); pintarCafe(); }],
    [(el) => el.dataset?.inv != null, cambioCelda],
    [(el) => el.dataset?.prov != null, cambioProveedor],
  ],
  teclas: { cafeteria: teclasCafe },
  chapas: {
    cafeteria: () => bajoMinimo().length,
    cocina: () => (E.comandas ?? []).filter((c) => c.estado === 'nueva').length,
  },
});
