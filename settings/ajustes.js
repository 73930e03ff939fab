// The settings section: the time tariffs with their simulator (their editor
// is settings/editortarifa.js), the park's own data, rooms, packages and
// rewards, the import, the online payments, the devices, the notice switches
// and where the program is used.
import { D, E, CAT, modo, usuario } from '../data/estado.js';
import { guardar, borrarDia } from '../data/almacen.js';
import { CAMPOS, leerCifra } from '../rules/cifras.js';
import { code128Svg } from '../rules/negocio.js';
import { TIPOS } from '../import/importar.js';
import { I, anchoCelda, esc, avisar, abrirFuera, colores, escritorio, segundaVez } from '../frame/util.js';
import { cabeza, pintar } from '../frame/rutas.js';
import { registrar, gancho } from '../frame/registro.js';
import { imprimir, tituloTicket } from '../frame/cobrado.js';
import { pintarParque } from '../frame/parque.js';
import { importeCampo } from './tarifa.js';
import { tarjetaTarifas, tarjetaSimulador } from './editortarifa.js';
import { servidor } from '../frame/servidor.js';
import { tarjetaEquipo } from './equipo.js';
import { HOST_WEB, PANEL_STRIPE } from './direcciones.js';

// ---- the notice and printing switches -------------------------------------

export const AJUSTES = new Map([
  ['wa5', ['Avisar antes de subir el precio', 'Sale en Hoy con el botón de WhatsApp para la familia']],
  ['recordatorio', ['Fiestas con pago pendiente', 'En Hoy, las de los próximos 2 días con lo que falta']],
  ['imprimirAuto', ['Imprimir el ticket al cobrar', 'Si no, se imprime con el botón Imprimir']],
  ['imprimirEntrada', ['Imprimir ticket de entrada', 'Con el número y el código de barras de la pulsera']],
  ['inicioMostrador', ['Empezar en el mostrador', 'La pantalla táctil de recepción al abrir el programa']],
]);

// ---- cells ------------------------------------------------------------------

// The fields of the park a cell may change; anything else is refused, so a
// cell cannot write `ejemplo`, `persona` or a built-in name into the park.
const PARQUE = new Set(['nombre', 'ciudad', 'razon', 'nif', 'aforo', 'direccion']);

// List → field → how its text is read: as text, or as a count or an amount
// of that field of the bounded reader.
const LISTAS = new Map([
  ['salas', new Map([['nombre', 'texto'], ['capacidad', CAMPOS.capacidad], ['color', 'texto']])],
  ['paquetes', new Map([
    ['nombre', 'texto'], ['precio', CAMPOS.precioPaquete], ['incluye', 'texto'], ['minimo', CAMPOS.ninosPaquete],
    ['desde', CAMPOS.ninosPaquete], ['hasta', CAMPOS.ninosPaquete], ['fijo', CAMPOS.fijoPaquete],
    ['semi', CAMPOS.semiPaquete], ['grupo', 'texto'],
  ])],
  ['premios', new Map([['nombre', 'texto'], ['puntos', CAMPOS.puntos]])],
]);

// The cell's text as it is stored: { valor } or the reader's refusal. An
// empty number is 0, as the optional package fields show 0 as empty.
function leerCelda(como, texto) {
  return como === 'texto' ? { valor: texto } : leerCifra(texto, como, 0);
}

// An editable cell; `extra` is attribute markup written by the screen.
export function editar(ruta, valor, extra = '') {
  return `<input class="celda" data-edit="${esc(ruta)}" id="ed-${esc(ruta.replace(/:/g, '-'))}" autocomplete="off" value="${esc(valor ?? '')}"${extra ? ' ' + extra : ''} size="${anchoCelda(valor)}">`;
}

// Applies an edited cell to the park: true when something was stored, false
// when the cell names nothing that may change, { error } when its number is
// refused (nothing stored).
export function editarAjuste(el) {
  const partes = String(el?.dataset?.edit ?? '').split(':');
  const texto = String(el?.value ?? '').trim();
  if (partes.length === 2 && partes[0] === 'parque') {
    const campo = partes[1];
    if (!PARQUE.has(campo)) return false;
    if (campo === 'aforo') {
      const r = leerCifra(texto, CAMPOS.aforo);
      if (r.error) return { error: r.error };
      D.parque.aforo = r.valor;
    } else {
      D.parque[campo] = texto;
    }
    pintarParque();
  } else if (partes.length === 2 && partes[0] === 'cat' && partes[1] === 'mesas') {
    const r = leerCifra(texto, CAMPOS.mesas, 0);
    if (r.error) return { error: r.error };
    CAT.mesas = r.valor;
  } else if (partes.length === 3 && LISTAS.has(partes[0])) {
    const [lista, i, campo] = partes;
    const campos = LISTAS.get(lista);
    const n = Number(i);
    if (!campos.has(campo) || !/^\d+$/.test(i) || n >= CAT[lista].length) return false;
    const entrada = CAT[lista][n];
    if (!entrada || typeof entrada !== 'object') return false;
    const r = leerCelda(campos.get(campo), texto);
    if (r.error) return { error: r.error };
    entrada[campo] = r.valor;
  } else {
    return false;
  }
  guardar();
  return true;
}

// ---- the park and the catalogue ----------------------------------------------

function campoParque(etiqueta, campo, extra = '') {
  return `<label class="campo"><span>${etiqueta}</span>${editar('parque:' + campo, D.parque[campo], extra)}</label>`;
}

function tarjetaParque() {
  return '<section class="tarjeta"><h2>Tu parque · sale en los tickets</h2><div class="campos-2">'
    + campoParque('Nombre', 'nombre') + campoParque('Ciudad', 'ciudad')
    + campoParque('Razón social', 'razon', 'placeholder="Ej.: Rora Vadora S.L."')
    + campoParque('NIF / CIF', 'nif', 'placeholder="B12345678"')
    + campoParque('Aforo (niños)', 'aforo', 'inputmode="numeric"')
    + campoParque('Dirección (para las invitaciones)', 'direccion') + '</div></section>';
}

const borrar = (k, i, etiqueta) => `<button type="button" class="boton boton-linea mini boton-icono" data-accion="cat-borrar" data-k="${k}" data-i="${i}" aria-label="${etiqueta}" title="${etiqueta}">${I.cerrar}</button>`;
const nuevo = (k, texto) => `<button type="button" class="boton boton-linea mini" data-accion="cat-nuevo" data-k="${k}">${I.mas}<span>${texto}</span></button>`;
// 0 or absent shows empty, with the dash as placeholder.
const opcional = (v) => (v ? v : '');
const dineroOpcional = (v) => (v ? importeCampo(v) : '');

function tablaSalas() {
  let h = '<table class="tabla"><thead><tr><th>Sala</th><th class="num">Niños máx.</th><th>Color</th><th></th></tr></thead><tbody>';
  CAT.salas.forEach((s, i) => {
    h += `<tr><td>${editar(`salas:${i}:nombre`, s.nombre)}</td>`
      + `<td>${editar(`salas:${i}:capacidad`, s.capacidad, 'inputmode="numeric"').replace('class="celda"', 'class="celda num"')}</td>`
      + `<td>${editar(`salas:${i}:color`, s.color, 'type="color"')}</td>`
      + `<td>${borrar('salas', i, 'Borrar sala')}</td></tr>`;
  });
  return h + '</tbody></table>';
}

function reglaPaquete(i, etiqueta, campo, valor, extra = 'placeholder="—"') {
  return `<label class="campo"><span>${etiqueta}</span>${editar(`paquetes:${i}:${campo}`, valor, extra)}</label>`;
}

function tablaPaquetes() {
  let h = '<table class="tabla"><thead><tr><th>Paquete</th><th class="num">€/niño</th><th>Incluye</th><th></th></tr></thead><tbody>';
  CAT.paquetes.forEach((p, i) => {
    h += `<tr><td>${editar(`paquetes:${i}:nombre`, p.nombre)}</td>`
      + `<td>${editar(`paquetes:${i}:precio`, importeCampo(p.precio), 'inputmode="decimal"').replace('class="celda"', 'class="celda num"')}</td>`
      + `<td>${editar(`paquetes:${i}:incluye`, p.incluye)}</td>`
      + `<td>${borrar('paquetes', i, 'Borrar paquete')}</td></tr>`
      + '<tr><td colspan="4"><div class="fila-campos">'
      + reglaPaquete(i, 'Mín. niños', 'minimo', opcional(p.minimo), 'placeholder="—" inputmode="numeric"')
      + reglaPaquete(i, 'Desde', 'desde', opcional(p.desde), 'placeholder="—" inputmode="numeric"')
      + reglaPaquete(i, 'Hasta', 'hasta', opcional(p.hasta), 'placeholder="—" inputmode="numeric"')
      + reglaPaquete(i, 'Fijo €', 'fijo', dineroOpcional(p.fijo), 'placeholder="—" inputmode="decimal"')
      + reglaPaquete(i, 'Media €/niño', 'semi', dineroOpcional(p.semi), 'placeholder="—" inputmode="decimal"')
      + reglaPaquete(i, 'Grupo', 'grupo', p.grupo ?? '', 'placeholder="Ej.: cumple"')
      + '</div></td></tr>';
  });
  return h + '</tbody></table>';
}

function tarjetaFiestas() {
  return '<section class="tarjeta"><h2>Salas y paquetes de fiesta</h2>'
    + tablaSalas() + nuevo('salas', 'Sala')
    + tablaPaquetes()
    + '<p class="nota">Las tarifas con el mismo <b>grupo</b> se eligen solas según los niños: p. ej. «Mínimo 10 niños» (fijo 110 €, hasta 10) y «Estándar» (10,90 €/niño, desde 11).</p>'
    + nuevo('paquetes', 'Paquete')
    + `<label class="campo"><span>Mesas de la cafetería</span>${editar('cat:mesas', CAT.mesas, 'inputmode="numeric"')}</label>`
    + '</section>';
}

function tarjetaPremios() {
  let h = '<section class="tarjeta"><h2>Premios por puntos · 1 punto por euro</h2>'
    + '<table class="tabla"><thead><tr><th>Premio</th><th class="num">Puntos</th><th></th></tr></thead><tbody>';
  CAT.premios.forEach((p, i) => {
    h += `<tr><td>${editar(`premios:${i}:nombre`, p.nombre)}</td>`
      + `<td>${editar(`premios:${i}:puntos`, p.puntos, 'inputmode="numeric"').replace('class="celda"', 'class="celda num"')}</td>`
      + `<td>${borrar('premios', i, 'Borrar premio')}</td></tr>`;
  });
  return h + '</tbody></table>' + nuevo('premios', 'Premio') + '</section>';
}

// Adds a room, a package or a reward with the next number.
export function catNuevo(k) {
  if (!LISTAS.has(k)) return;
  const lista = CAT[k];
  const n = lista.length + 1;
  const ahora = Date.now();
  if (k === 'salas') lista.push({ id: 's' + ahora, nombre: 'Sala ' + n, color: colores[n % colores.length], capacidad: 15 });
  else if (k === 'paquetes') lista.push({ id: 'p' + ahora, nombre: 'Paquete ' + n, precio: 1500, incluye: '2 h de juego · merienda' });
  else lista.push({ puntos: 200, nombre: 'Premio nuevo' });
  pintar();
}

export function catBorrar(k, i) {
  if (!LISTAS.has(k)) return undefined;
  const lista = CAT[k];
  const n = Number(i);
  if (!/^\d+$/.test(String(i)) || n >= lista.length) return undefined;
  if (k === 'salas' && lista.length <= 1) return { error: 'Hace falta al menos una sala' };
  if (k === 'paquetes' && lista.length <= 1) return { error: 'Hace falta al menos un paquete' };
  lista.splice(n, 1);
  pintar();
  return undefined;
}

// ---- right column -----------------------------------------------------------

const FECHA_IMP = new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
const mismoDia = (a, b) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

function tarjetaImportar() {
  const hechas = (E.importaciones ?? []).filter((x) => x && !x.deshecha).slice(-3).reverse();
  const hoy = new Date();
  let lista = '';
  for (const x of hechas) {
    const tipo = Object.hasOwn(TIPOS, x.tipo) ? TIPOS[x.tipo] : String(x.tipo ?? '');
    const en = new Date(Number(x.en));
    const fecha = Number.isFinite(en.getTime()) ? FECHA_IMP.format(en) : '';
    lista += `<div><div class="ml-texto"><b>${esc(tipo)} · ${esc(x.n)} · ${esc(fecha)}</b></div>`
      + (Number.isFinite(en.getTime()) && mismoDia(en, hoy)
        ? `<button type="button" class="boton mini boton-linea ml-der" data-accion="imp-deshacer" data-id="${esc(x.id)}">Deshacer</button>` : '')
      + '</div>';
  }
  return '<section class="tarjeta"><h2>Traer mis datos de otro programa</h2>'
    + '<p>Familias, fiestas y productos desde el Excel o CSV que saca tu programa de antes. Ves cómo queda antes de guardar y se puede deshacer el mismo día.</p>'
    + '<button type="button" class="boton boton-acento" data-accion="importar">Traer mis datos</button>'
    + (lista ? `<div class="mini-lista">${lista}</div>` : '') + '</section>';
}

// The online-payments card's state: fuera (demo), sin, listo or medias.
export function estadoCobros() {
  if (modo !== 'nube') return 'fuera';
  if (E.cobros?.listo === true) return 'listo';
  if (E.cobros?.conectado === true) return 'medias';
  return 'sin';
}

function tarjetaStripe() {
  let h = '<section class="tarjeta"><h2>Cobros online · Stripe</h2>'
    + '<p>Las familias pagan la señal o el resto de la fiesta con un enlace (tarjeta, Apple Pay, Google Pay). El dinero va directo a <b>tu</b> cuenta del banco y la fiesta se marca pagada sola. Ostrel Studio no toca tu dinero ni cobra comisión.</p>';
  const estado = estadoCobros();
  if (estado === 'fuera') h += '<span class="pill pill-gris">Con la cuenta del parque</span>';
  else if (estado === 'sin') h += `<button type="button" class="boton boton-acento" data-accion="stripe-conectar">${I.stripe}<span>Conectar mi cuenta de Stripe</span></button>`;
  else if (estado === 'listo') {
    h += '<div class="estado-stripe"><div><b>Conectado</b><small>Ya puedes mandar enlaces de pago desde cada fiesta</small></div><span class="pill pill-bien">Listo</span></div>'
      + '<button type="button" class="boton boton-linea" data-accion="stripe-panel">Abrir mi panel de Stripe</button>';
  } else {
    h += '<div class="estado-stripe"><div><b>Falta terminar el alta</b><small>Stripe pide tus datos y tu IBAN (unos minutos)</small></div><span class="pill pill-espera">A medias</span></div>'
      + '<div class="botones"><button type="button" class="boton boton-acento" data-accion="stripe-conectar">Seguir el alta</button>'
      + '<button type="button" class="boton boton-linea" data-accion="stripe-estado">Ya lo he hecho</button></div>';
  }
  return h + '</section>';
}

const linea = (titulo, texto, derecha) => `<div class="fila-interruptor"><span><b>${titulo}</b><small>${texto}</small></span>${derecha}</div>`;
const probar = (accion) => `<button type="button" class="boton mini boton-linea" data-accion="${accion}">Probar</button>`;

function tarjetaAparatos() {
  return '<section class="tarjeta"><h2>Aparatos</h2>'
    + linea('Impresora de tickets', 'La del ordenador: térmica de 80 mm (Epson, Star, Xprinter…) o cualquier otra', probar('imprimir-prueba'))
    + linea('Cajón portamonedas', 'Conectado a la impresora: en su controlador activa «abrir cajón al imprimir»', probar('abrir-cajon'))
    + linea('Lector de códigos', 'Lee el ticket de entrada y abre la salida de ese niño. Se enchufa por USB y ya está', '<span class="pill pill-bien">Listo</span>')
    + linea('Datáfono', 'El de tu banco: cobras en él y aquí eliges «Tarjeta» (o «Mixto»)', '')
    + '</section>';
}

function tarjetaAvisos() {
  let h = '<section class="tarjeta"><h2>Avisos</h2>';
  for (const [k, [titulo, texto]] of AJUSTES) {
    h += linea(titulo, texto, `<button type="button" class="interruptor" data-accion="ajuste" data-k="${k}" aria-pressed="${E.ajustes?.[k] === true}" aria-label="${titulo}"></button>`);
  }
  return h + '</section>';
}

function tarjetaDonde() {
  const enShell = !!escritorio();
  const aqui = '<span class="pill pill-bien">Estás aquí</span>';
  let h = '<section class="tarjeta"><h2>Dónde se usa</h2>'
    + linea('Programa de Windows y Mac', 'En el ordenador de la caja · funciona sin internet', enShell ? aqui : '<span class="pill pill-gris">Descargable</span>')
    + linea('Desde la web', 'Desde casa, el móvil o la tablet de la cocina', enShell ? `<span class="pill pill-gris">${esc(HOST_WEB)}</span>` : aqui);
  if (modo === 'nube') {
    h += linea('En la nube · ' + esc(usuario?.email ?? ''), 'Todos los equipos ven lo mismo al momento · sin internet sigue y se sube al volver',
      '<button type="button" class="boton mini boton-linea" data-accion="salir">Cerrar sesión</button>');
  } else {
    h += linea('Modo ejemplo en este equipo', 'Se conserva al cerrar · para compartir datos entre equipos, crea la cuenta',
      '<button type="button" class="boton mini boton-linea" data-accion="reiniciar">Volver al ejemplo</button>')
      + linea('Cuenta del parque', 'Tus datos en la nube, en todos tus equipos',
        '<button type="button" class="boton mini boton-acento" data-accion="ir-cuenta">Crear o entrar</button>');
  }
  return h + '</section>';
}

// ---- the view -----------------------------------------------------------------

export function vAjustes() {
  const botones = `<button type="button" class="boton boton-linea" data-accion="ayuda">${I.guia}<span>Ayuda y soporte</span></button>`
    + '<button type="button" class="boton boton-linea" data-accion="guia"><span>Ver la guía</span></button>';
  return cabeza('Ajustes', 'Tu parque, tus precios, tu equipo y tus aparatos', botones)
    + '<div class="rejilla-ajustes"><div class="col">'
    + tarjetaTarifas() + tarjetaSimulador() + tarjetaParque() + tarjetaFiestas() + tarjetaPremios()
    + '</div><div class="col">'
    + tarjetaImportar() + tarjetaStripe() + tarjetaEquipo() + tarjetaAparatos() + tarjetaAvisos() + tarjetaDonde()
    + '</div></div>';
}

// ---- actions ------------------------------------------------------------------

// Opens only an https page: the link comes from the server.
export function abrirAlta(r) {
  const url = typeof r?.url === 'string' ? r.url : '';
  let https = false;
  try { https = new URL(url).protocol === 'https:'; } catch { https = false; }
  if (!https) { avisar('No se ha podido abrir el enlace'); return; }
  abrirFuera(url);
}

export function paginaPrueba() {
  const cuando = new Date().toLocaleString('es-ES');
  return `<div class="ticket">${tituloTicket()}`
    + `<div class="t-centro">Prueba de impresión · ${esc(cuando)}</div><hr class="t-raya">`
    + '<div class="t-centro">Si lees esto, la impresora va bien.</div>'
    + `<div class="t-barras">${code128Svg('OB-PRUEBA')}</div></div>`;
}

registrar({
  seccion: 'ajustes',
  acciones: {
    ajuste: (d) => {
      if (!AJUSTES.has(d.k)) return;
      E.ajustes[d.k] = E.ajustes[d.k] !== true;
      pintar();
    },
    'cat-nuevo': (d) => catNuevo(d.k),
    'cat-borrar': (d) => catBorrar(d.k, d.i),
    'stripe-conectar': () => servidor('conectarStripe', {}, abrirAlta, 'Abriendo Stripe…'),
    'stripe-estado': () => servidor('estadoStripe', {}, (r) => {
      avisar(r?.listo === true ? 'Cobros online listos' : 'Stripe todavía no ha terminado de revisar tus datos');
    }),
    'stripe-panel': () => abrirFuera(PANEL_STRIPE),
    'imprimir-prueba': () => imprimir(paginaPrueba()),
    // The import panel is its own piece; the card only opens it.
    importar: () => gancho('abrirImportar')?.(),
    // A refusal (another window writes the day) is the dispatcher's to tell.
    reiniciar: (_d, el) => (modo === 'ejemplo' && segundaVez(el, 'Pulsa otra vez para borrarlo') ? borrarDia() : undefined),
  },
  alCambiar: [
    // A refused number is told and the view drawn again, so the cell shows
    // what is stored.
    [(el) => el.hasAttribute('data-edit'), (el) => {
      const r = editarAjuste(el);
      if (r?.error) pintar();
      else if (r && el.type === 'color') pintar();
      return r?.error ? r : undefined;
    }],
  ],
});
