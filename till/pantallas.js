// What the till brings to the frame: its screen, the counted cash and float
// fields, the reports' dates, and "Cerrar caja" in the palette.
import { E } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { importeEn } from '../rules/tarifas.js';
import { registrar } from '../frame/registro.js';
import { $ } from '../frame/util.js';
import { ir } from '../frame/paleta.js';
import { vCaja, escribirContado } from './caja.js';
import { esFechaInforme, cambioFechas } from './informe.js';

const accionCaja = () => [{
  titulo: 'Cerrar caja', sub: 'Acción', tipo: 'Acción', hacer: () => ir('caja', () => $('#contado')?.focus(), 400),
}];

registrar({
  vistas: { caja: vCaja },
  alEscribir: [
    [(el) => el.id === 'contado', escribirContado],
    [(el) => el.id === 'fondo', (el) => {
      const c = importeEn(el.value);
      if (Number.isFinite(c)) { E.fondo = c; guardar(); }
    }],
  ],
  // A date of the reports' range, typed or picked.
  alCambiar: [[esFechaInforme, () => cambioFechas()]],
  paleta: [[0, accionCaja, 'caja']],
});
