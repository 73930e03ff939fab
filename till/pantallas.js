// What the till brings to the frame: its screen, the counted cash and float
// fields, the reports' dates, and "Cerrar caja" in the palette.
import { E } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { registrar } from '../frame/registro.js';
import { $ } from '../frame/util.js';
import { ir } from '../frame/paleta.js';
import { vCaja, escribirContado } from './caja.js';
import { esFechaInforme, cambioFechas } from './informe.js';

const accionCaja = () => [{
  titulo: 'Cerrar caja', sub: 'Acción', tipo: 'Acción', hacer: () => ir('caja', () => $('#contado')?.focus(), 400),
}];

registrar({
  seccion: 'caja',
  vistas: { caja: vCaja },
  alEscribir: [
    [(el) => el.id === 'contado', escribirContado],
    // Stored while typed; a refused text leaves the float as it was and says why.
    [(el) => el.id === 'fondo', (el) => {
      const r = leerCifra(el.value, CAMPOS.fondo);
      if (r.vacio) return undefined;
      if (r.error) return r;
      E.fondo = r.valor;
      guardar();
      return undefined;
    }],
  ],
  // A date of the reports' range, typed or picked.
  alCambiar: [[esFechaInforme, () => cambioFechas()]],
  paleta: [[0, accionCaja, 'caja']],
});
