// Help and support: the help panel with the guided tour, a message form and,
// with an account, the park's support threads with their replies; the unread
// count on every help button and the toast when an answer comes.
import { D, modo } from '../data/estado.js';
import { $, $$, abrirPanel, alCerrarPanel, avisar, cabPanel, esc } from '../frame/util.js';
import { registrar } from '../frame/registro.js';
import { llamar } from './nube.js';
import { ERRORES, pagina } from './errores.js';
import { mostrarEntrada } from './entrada.js';

export const SONDEO_MS = 300_000;

let consultas = [];
let noLeidas = 0;
let ayudaAbierta = false;
alCerrarPanel.push(() => { ayudaAbierta = false; });

export const estadoAyuda = () => ({ consultas, noLeidas, ayudaAbierta });

export async function cargarConsultas(marcar = false) {
  if (modo !== 'nube') return;
  try {
    const r = await llamar('soporteMios', { leer: marcar });
    consultas = Array.isArray(r?.consultas) ? r.consultas : [];
    const antes = noLeidas;
    noLeidas = marcar ? 0 : consultas.filter((c) => c?.noLeido).length;
    pintarChapaAyuda();
    if (noLeidas > antes && !ayudaAbierta) avisar('Ostrel Studio ha contestado tu consulta · mira en Ayuda');
  } catch { /* the next poll tries again */ }
}

export function pintarChapaAyuda() {
  for (const b of $$('[data-accion="ayuda"]')) {
    b.querySelector(':scope > .chapa')?.remove();
    if (noLeidas) b.insertAdjacentHTML('beforeend', `<span class="chapa">${noLeidas}</span>`);
  }
}

const ESTADOS = { abierto: 'Enviada', respondido: 'Contestada', cerrado: 'Cerrada' };
let formatoFecha = null;
const fecha = (ms) => {
  formatoFecha ??= new Intl.DateTimeFormat('es-ES', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
  try { return formatoFecha.format(ms); } catch { return ''; }
};

function htmlConsulta(c) {
  const estado = Object.hasOwn(ESTADOS, c.estado) ? ESTADOS[c.estado] : String(c.estado ?? '');
  const mensajes = (Array.isArray(c.mensajes) ? c.mensajes : []).map((m) => {
    const suyo = m?.de === 'ostrel';
    return `<div class="msj${suyo ? ' ostrel' : ''}">${esc(m?.texto)}<small>${suyo ? 'Ostrel Studio' : 'Tú'} · ${esc(fecha(m?.en))}</small></div>`;
  }).join('');
  const respuesta = c.estado === 'cerrado' ? ''
    : `<label class="campo"><textarea id="sop-r-${esc(c.id)}" data-respuesta="${esc(c.id)}" rows="2" maxlength="4000" placeholder="Responder…"></textarea></label>`
      + `<button type="button" class="boton" data-accion="soporte-responder" data-id="${esc(c.id)}">Enviar</button>`;
  return `<div class="consulta"><div class="fila-h"><b>${esc(c.asunto)}</b> <span class="pill">${esc(estado)}</span></div>`
    + `<div class="hilo">${mensajes}</div>${respuesta}</div>`;
}

export function htmlAyuda() {
  const cuenta = modo === 'nube';
  return cabPanel('Ayuda y soporte', 'Si algo no va bien o tienes una duda, escríbenos: te contestamos aquí.')
    + '<div class="panel-cuerpo" data-ayuda>'
    + '<button type="button" class="boton" data-accion="guia">Ver la guía paso a paso</button>'
    + '<div class="tarjeta"><h3>Escríbenos</h3>'
    + '<label class="campo"><span>¿De qué se trata?</span><input id="sop-asunto" maxlength="140" placeholder="Ej.: la impresora no saca el ticket"></label>'
    + '<label class="campo"><span>Cuéntanoslo</span><textarea id="sop-mensaje" rows="5" maxlength="4000" placeholder="Qué estabas haciendo, qué esperabas y qué ha pasado"></textarea></label>'
    + (cuenta ? '' : '<label class="campo"><span>Tu correo (para contestarte)</span><input id="sop-correo" type="email" autocomplete="email"></label>')
    + '<label class="casilla"><input type="checkbox" id="sop-tecnico" checked> Adjuntar datos técnicos (versión y errores recientes)</label>'
    + '<button type="button" class="boton boton-acento" data-accion="soporte-enviar">Enviar a Ostrel Studio</button></div>'
    + (cuenta ? '<div class="tarjeta"><h3>Tus consultas</h3>'
      + (consultas.length ? consultas.map(htmlConsulta).join('') : '<p class="ayuda-txt">Todavía no nos has escrito.</p>') + '</div>' : '')
    + `<p class="ayuda-txt">Ostrel Brincamo ${esc(pagina.version)} · ${esc(pagina.plataforma)}</p>`
    + '</div>';
}

export function abrirAyuda() {
  ayudaAbierta = true;
  abrirPanel(htmlAyuda());
  if (modo === 'nube' && noLeidas > 0) {
    cargarConsultas(true).then(() => {
      if (ayudaAbierta && $('#panel.abierto [data-ayuda]')) abrirPanel(htmlAyuda());
    });
  }
}

const ruta = () => String(globalThis.location?.hash ?? '').slice(0, 40);

export async function enviarSoporte(desdeEntrada = false) {
  const form = desdeEntrada ? $('#f-soporte') : null;
  const leer = (nombre, id) => (form ? form.elements.namedItem(nombre)?.value : $(id)?.value) ?? '';
  const mensaje = leer('mensaje', '#sop-mensaje').trim();
  const tecnico = desdeEntrada || $('#sop-tecnico')?.checked === true;
  const envio = {
    asunto: leer('asunto', '#sop-asunto').trim(),
    mensaje,
    correo: leer('correo', '#sop-correo').trim(),
    nombre: D.parque?.persona ?? '',
    parque: modo === 'nube' ? D.parque?.nombre ?? '' : '',
    version: pagina.version,
    plataforma: pagina.plataforma,
    ruta: ruta(),
  };
  if (tecnico) envio.tecnico = { errores: ERRORES.slice() };
  if (mensaje.length < 3) { avisar('Cuéntanos un poco más'); return; }
  try {
    await llamar('soporteEnviar', envio);
  } catch (e) {
    avisar(e?.message ?? '');
    return;
  }
  if (desdeEntrada) {
    mostrarEntrada('entrar', 'Enviado. Te contestaremos por correo.', true);
    return;
  }
  avisar(modo === 'nube' ? 'Enviado. Te contestaremos aquí, en Ayuda.' : 'Enviado. Te contestaremos por correo.');
  await cargarConsultas();
  abrirAyuda();
}

export async function responder(id) {
  const caja = $$('[data-respuesta]').find((t) => t.dataset.respuesta === id);
  const mensaje = (caja?.value ?? '').trim();
  if (!mensaje) return;
  try {
    await llamar('soporteEnviar', { id, mensaje });
  } catch (e) {
    avisar(e?.message ?? '');
    return;
  }
  await cargarConsultas();
  abrirAyuda();
  avisar('Enviado');
}

registrar({
  acciones: {
    ayuda: () => abrirAyuda(),
    'soporte-enviar': () => enviarSoporte(false),
    'soporte-responder': (d) => responder(d.id),
  },
});
