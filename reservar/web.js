// "Tu web": the park's public booking page set up from the program (open or
// closed, link and embed code, slots, deposit, lead time, horizon, colour),
// and the notice of new web bookings that the cloud sync brings.
import { E, modo, usuario } from '../data/estado.js';
import { guardar } from '../data/almacen.js';
import { euros } from '../rules/tarifas.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { pagosDe } from '../parties/fiestas.js';
import { CANALES_POR_DEFECTO, reservasAbiertas } from './reservas.js';
import { registrar } from '../frame/registro.js';
import { cabeza, pintar } from '../frame/rutas.js';
import { abrirFuera, avisar, esc, pitido } from '../frame/util.js';
import { origenServido } from '../rules/instalacion.js';

export const COLORES_WEB = ['#ff5b3d', '#7a5cff', '#00a878', '#ff9f1c', '#e83e8c', '#1d1d1f'];
const HORA = /^\d\d:\d\d$/;

// Identifiers already announced on this page; never saved.
const avisadas = new Set();

export const idWeb = () => (modo === 'nube' && usuario?.uid ? usuario.uid : 'ejemplo');
export const urlReservas = () => `${origenServido()}/reservar/?p=${encodeURIComponent(idWeb())}`;
export const codigoWeb = () => `<script src="${origenServido()}/w" data-parque="${idWeb()}" async></script>`;

export const nuevasWeb = () => (E.fiestas ?? []).filter((f) => f && f.nueva === true).length;

const DIA_CORTO = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short' });
const diaCorto = (dia) => DIA_CORTO.format(new Date(`${dia}T12:00:00`)).replace('.', '');

// Called by the cloud sync with each fresh party list, before it replaces
// E.fiestas: one toast and one beep per booking never seen on this page.
export function avisarReservas(lista) {
  const nuevas = Array.isArray(lista) ? lista.filter((f) => f && f.id != null) : [];
  const actuales = E.fiestas ?? [];
  if (actuales.length === 0) {
    for (const f of nuevas) avisadas.add(f.id);
    return;
  }
  const ya = new Set(actuales.map((f) => f?.id));
  for (const f of nuevas) {
    if (f.origen !== 'web' || f.nueva !== true || ya.has(f.id) || avisadas.has(f.id)) continue;
    avisadas.add(f.id);
    avisar(`Nueva reserva web: ${f.cumple} · ${diaCorto(f.dia)} a las ${f.inicio}`);
    pitido();
  }
}

// 5000 → "50", 5050 → "50,50".
const senalTexto = (c) => euros(c).replace(/\s*€$/, '').replace(/,00$/, '');

function tarjetaCanal() {
  const abiertas = reservasAbiertas(E.canales);
  const sinCobros = modo === 'nube' && E.cobros?.listo !== true;
  return `<section class="tarjeta"><h2>Reservas por internet</h2>
    <div class="fila-h">
      <button class="interruptor" data-accion="canal" data-c="fiestas" aria-pressed="${abiertas}" aria-label="Reservas por internet"></button>
      <span>${abiertas ? 'Abiertas: las familias pueden reservar desde tu web.' : 'Cerradas: tu página dice que ahora no se reserva por internet.'}</span>
    </div>
    ${sinCobros ? '<div class="alerta"><div><b>La señal aún no se cobra online</b><p>Las reservas entran igual, sin pagar. Para cobrarla, conecta tus cobros en Ajustes.</p></div></div>' : ''}
  </section>`;
}

function tarjetaEnlace() {
  return `<section class="tarjeta"><h2>Ponla en tu web</h2>
    <label class="campo"><span>Enlace de tu página de reservas</span><input id="web-enlace" readonly value="${esc(urlReservas())}"></label>
    <button class="boton" data-accion="copiar-enlace">Copiar enlace</button>
    <button class="boton boton-ancho" data-accion="abrir-reservas">Ver mi página de reservas</button>
    <p>O pega este código donde quieras que salga (WordPress, Wix, cualquier web):</p>
    <pre class="codigo">${esc(codigoWeb())}</pre>
    <button class="boton" data-accion="copiar-codigo">Copiar</button>
  </section>`;
}

function tarjetaHoras() {
  const w = E.web;
  const franjas = Array.isArray(w.franjas) ? w.franjas : [];
  const filas = franjas.map((f, i) => `<div class="franja">
      <label class="campo"><span>Empieza</span><input type="time" id="franja-${i}-0" data-web="franja:${i}:0" value="${esc(f?.[0])}"></label>
      <span>a</span>
      <label class="campo"><span>Termina</span><input type="time" id="franja-${i}-1" data-web="franja:${i}:1" value="${esc(f?.[1])}"></label>
      <button class="boton boton-linea" data-accion="web-quitar-franja" data-i="${i}" aria-label="Quitar esta hora" title="Quitar esta hora"${franjas.length <= 1 ? ' disabled' : ''}>×</button>
    </div>`).join('');
  return `<section class="tarjeta"><h2>Cuándo se puede reservar</h2>
    <div class="franjas">${filas}</div>
    <button class="boton boton-linea" data-accion="web-franja">Otra hora</button>
    <div class="fila-tres">
      <label class="campo"><span>Señal (€)</span><input id="web-senal" data-web="senal" inputmode="decimal" value="${esc(senalTexto(w.senal))}"></label>
      <label class="campo"><span>Con días de antelación</span><input id="web-antelacion" data-web="antelacion" inputmode="numeric" value="${esc(w.antelacion)}"></label>
      <label class="campo"><span>Hasta días vista</span><input id="web-hasta" data-web="hasta" inputmode="numeric" value="${esc(w.hasta)}"></label>
    </div>
    <p class="nota">La sala la elige sola: la más pequeña donde caben los niños y libre a esa hora. Las tarifas son las de Ajustes.</p>
  </section>`;
}

function tarjetaColor() {
  const hoy = new Date();
  const ahora = `${hoy.getFullYear()}-${String(hoy.getMonth() + 1).padStart(2, '0')}`;
  const fiestas = E.fiestas ?? [];
  const desdeEsteMes = fiestas.filter((f) => f?.origen === 'web' && String(f.dia ?? '').slice(0, 7) >= ahora).length;
  const online = fiestas.reduce((s, f) => s + pagosDe(f).filter((p) => p?.metodo === 'online')
    .reduce((a, p) => a + (Number(p.importe) || 0), 0), 0);
  return `<section class="tarjeta"><h2>Con tu color</h2>
    <div class="colores">${COLORES_WEB.map((c) => `<button style="--c:${c}" data-accion="web-color" data-c="${c}" aria-label="Color ${c}" title="Color ${c}" aria-pressed="${E.webColor === c}"></button>`).join('')}</div>
    <div class="kpis">
      <div class="kpi"><span>Reservas web desde este mes</span><b class="grande">${desdeEsteMes}</b></div>
      <div class="kpi"><span>Cobrado online</span><b class="grande">${euros(online)}</b></div>
    </div>
  </section>`;
}

export function vWeb() {
  const id = encodeURIComponent(idWeb());
  return `${cabeza('Tu web', 'Las familias reservan y pagan la señal desde tu página. La fiesta entra sola en Fiestas, con su número de reserva.')}
  <div class="rejilla-web">
    <div class="col">
      <div class="navegador">
        <div class="nav-barra"><i></i><i></i><i></i><span>${esc(urlReservas().replace(/^[a-z]+:\/\//, ''))}</span></div>
        <iframe src="reservar/?p=${id}" title="Tu página de reservas" loading="lazy"></iframe>
      </div>
    </div>
    <div class="col">${tarjetaCanal()}${tarjetaEnlace()}${tarjetaHoras()}${tarjetaColor()}</div>
  </div>`;
}

// The deposit, lead time and horizon: each through the bounded reader.
const CIFRAS_WEB = new Map([['senal', CAMPOS.senalWeb], ['antelacion', CAMPOS.antelacion], ['hasta', CAMPOS.diasVista]]);

// One edited setting from a field with data-web; a slot edit redraws. A
// deposit, lead time or horizon that is no plain number or out of bounds is
// refused ({ error }) and the settings stay as they were.
export function editarWeb(el) {
  const partes = String(el.dataset.web ?? '').split(':');
  const v = String(el.value ?? '').trim();
  const w = E.web;
  if (CIFRAS_WEB.has(partes[0])) {
    const r = leerCifra(v, CIFRAS_WEB.get(partes[0]));
    if (r.error) return { error: r.error };
    w[partes[0]] = r.valor;
  } else if (partes[0] === 'franja') {
    const i = Number(partes[1]);
    const j = Number(partes[2]);
    const f = Array.isArray(w.franjas) ? w.franjas[i] : null;
    if (HORA.test(v) && Array.isArray(f) && (j === 0 || j === 1)) {
      f[j] = v;
      w.franjas.sort((a, b) => String(a?.[0]).localeCompare(String(b?.[0])));
    }
  }
  guardar();
  if (partes[0] === 'franja') pintar();
  return undefined;
}

// The next slot: from the last one's end, two hours long, never past 23.
function otraFranja() {
  const w = E.web;
  if (!Array.isArray(w.franjas)) w.franjas = [];
  const ultima = w.franjas.at(-1);
  if (!ultima || !HORA.test(ultima[1] ?? '')) {
    w.franjas.push(['17:00', '19:00']);
  } else {
    const [h, m] = ultima[1].split(':');
    w.franjas.push([ultima[1], `${String(Math.min(23, Number(h) + 2)).padStart(2, '0')}:${m}`]);
  }
  pintar();
}

async function copiar(texto, bien, mal) {
  const portapapeles = globalThis.navigator?.clipboard;
  if (!portapapeles?.writeText) return;
  try {
    await portapapeles.writeText(texto);
    avisar(bien);
  } catch {
    avisar(mal);
  }
}

registrar({
  seccion: 'web',
  acciones: {
    canal: (d) => {
      const c = d.c;
      if (!Object.hasOwn(CANALES_POR_DEFECTO, c)) return;
      E.canales = { ...(E.canales ?? {}) };
      E.canales[c] = Object.hasOwn(E.canales, c) ? !E.canales[c] : true;
      pintar();
    },
    'web-franja': otraFranja,
    'web-quitar-franja': (d) => {
      const i = Number(d.i);
      if (Array.isArray(E.web.franjas) && E.web.franjas.length > 1 && Number.isInteger(i) && i >= 0 && i < E.web.franjas.length) {
        E.web.franjas.splice(i, 1);
      }
      pintar();
    },
    'abrir-reservas': () => abrirFuera(urlReservas()),
    'copiar-enlace': () => copiar(urlReservas(), 'Enlace copiado', urlReservas()),
    'web-color': (d) => {
      if (!COLORES_WEB.includes(d.c)) return;
      E.webColor = d.c;
      pintar();
    },
    'copiar-codigo': () => copiar(codigoWeb(), 'Código copiado: pégalo en tu web', 'No se pudo copiar'),
  },
});
