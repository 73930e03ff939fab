// What reception brings to the frame: the dashboard, the reception screen,
// the entries and families screens, the entry desk's keys and search, the
// stays' clock and badge, the wristbands read by the barcode reader, and its
// palette entries.
import { D, E, V } from '../data/estado.js';
import { registrar } from '../frame/registro.js';
import { repintar } from '../frame/rutas.js';
import { hhmm } from '../frame/util.js';
import { ir } from '../frame/paleta.js';
import { dibujoEntradas, darEntrada, elegirPrimera, buscarEntrada, enfocarEntrada } from './entradas.js';
import { abrirSalida } from './salida.js';
import './repetidos.js';
import { vFamilias, abrirFamilia } from './familias.js';
import { estadoPulsera, tarifaHoy } from './estancias.js';
import { ticEstancias } from './reloj.js';
import { vHoy } from './hoy.js';
import { vMostrador } from './mostrador.js';

export { cumplesProximos } from './familias.js';

// Enter in the search takes the chosen family in, or chooses the first found;
// off the fields, N starts a new entry and Enter takes the chosen family in.
function teclasEntradas(e, enCampo) {
  if (e.key === 'Enter' && document.activeElement?.id === 'q-fam') {
    e.preventDefault();
    if (V.famSel) darEntrada(); else elegirPrimera();
    return true;
  }
  if (enCampo) return false;
  if (e.key === 'n' || e.key === 'N') { e.preventDefault(); enfocarEntrada(); return true; }
  if (e.key === 'Enter' && V.famSel) { e.preventDefault(); darEntrada(); return true; }
  return false;
}

// Wristbands not in 'bien'.
function fueraDeTiempo() {
  const t = tarifaHoy();
  let n = 0;
  for (const p of E.dentro ?? []) if (estadoPulsera(p, t) !== 'bien') n++;
  return n;
}

const accionEntrada = () => [{
  // From the new-family form too: back to the search, as the N key does.
  titulo: 'Nueva entrada', sub: 'Acción · N', tipo: 'Acción', hacer: () => ir('entradas', () => enfocarEntrada(), 400),
}];

const ninosDentro = () => (E.dentro ?? []).map((p) => {
  const n = p.pulsera;
  return {
    titulo: `${p.nino} · pulsera #${n}`,
    sub: `Dentro desde las ${hhmm(p.entrada)} · cobrar salida`,
    tipo: 'Niño dentro',
    clave: `${n} #${n} OB${n}`,
    hacer: () => ir('entradas', () => abrirSalida(n), 380),
  };
});

const familias = () => (D.familias ?? []).map((f) => ({
  titulo: f.tutor,
  sub: `${f.tel ?? ''} · ${(f.ninos ?? []).map((x) => x.n).join(', ')}`,
  tipo: 'Familia',
  clave: String(f.tel ?? '').replace(/\s/g, ''),
  hacer: () => ir('familias', () => abrirFamilia(f.id), 380),
}));

registrar({
  vistas: { hoy: vHoy, mostrador: vMostrador, entradas: dibujoEntradas, familias: vFamilias },
  alEscribir: [
    // The entries screen redraws only what changed in its form: the cards of
    // the children inside are not looked at, so a keystroke does not rebuild
    // 150 of them. The search lives in the screens' passing state: nothing to save.
    [(el) => el.id === 'q-fam', (el) => buscarEntrada(el), 'entradas'],
    [(el) => el.id === 'q-familias', (el) => { V.qFamilias = el.value; repintar(); }, 'familias'],
  ],
  teclas: { entradas: teclasEntradas },
  paleta: [[0, accionEntrada, 'entradas'], [20, ninosDentro, 'entradas'], [30, familias, 'familias']],
  chapas: { entradas: fueraDeTiempo },
  reloj: [ticEstancias],
  ganchos: { lector: (n) => abrirSalida(n) },
});
