// The login overlay: sign in, create the park's account, reset the password,
// write to support without an account, or try the demo.
import { ponerModo } from '../data/estado.js';
import { iniciarEjemplo } from '../data/almacen.js';
import { MODO, borrar } from '../data/local.js';
import { $, cerrarPanel, conRaton, enfocarLuego, esc } from '../frame/util.js';
import { cerrarPaleta } from '../frame/paleta.js';
import { cubrir } from '../frame/capas.js';
import { registrar } from '../frame/registro.js';
import * as nube from './nube.js';
import { textoError } from './cuentas.js';
import { pintarInsignia } from './insignia.js';
import { cerrarSesion, ponerSembrar } from './inicio.js';
import { enviarSoporte } from './ayuda.js';

const VISTAS = ['entrar', 'crear', 'recuperar', 'soporte'];

const campo = (etiqueta, attrs) => `<label class="campo"><span>${etiqueta}</span><input ${attrs}></label>`;

function formulario(vista) {
  switch (vista) {
    case 'crear':
      return '<form id="f-crear" novalidate>'
        + campo('Nombre del parque', 'name="parque" required autocomplete="organization"')
        + campo('Ciudad', 'name="ciudad" autocomplete="address-level2"')
        + campo('Tu nombre', 'name="persona" autocomplete="name"')
        + campo('Aforo (niños)', 'name="aforo" inputmode="numeric" value="50"')
        + campo('Correo', 'name="correo" type="email" required autocomplete="email"')
        + campo('Contraseña (mínimo 6)', 'name="clave" type="password" minlength="6" required autocomplete="new-password"')
        + '<label class="casilla"><input type="checkbox" name="ejemplo" checked> Rellenar con datos de ejemplo para probar</label>'
        + '<button class="boton boton-acento" type="submit">Crear la cuenta del parque</button></form>';
    case 'soporte':
      return '<form id="f-soporte" novalidate>'
        + '<p class="ayuda-txt">¿No puedes entrar o tienes una duda? Escríbenos y te contestamos por correo.</p>'
        + campo('Tu correo', 'name="correo" type="email" required autocomplete="email"')
        + campo('¿De qué se trata?', 'name="asunto"')
        + '<label class="campo"><span>Cuéntanoslo</span><textarea name="mensaje" rows="5" maxlength="4000" required></textarea></label>'
        + '<button class="boton boton-acento" type="submit">Enviar a Ostrel Studio</button>'
        + '<button type="button" class="enlace" data-accion="entrada" data-vista="entrar">Volver</button></form>';
    case 'recuperar':
      return '<form id="f-recuperar" novalidate>'
        + '<p class="ayuda-txt">Te mandamos un correo para poner una contraseña nueva.</p>'
        + campo('Correo', 'name="correo" type="email" required autocomplete="email"')
        + '<button class="boton boton-acento" type="submit">Enviar el correo</button>'
        + '<button type="button" class="enlace" data-accion="entrada" data-vista="entrar">Volver</button></form>';
    default:
      return '<form id="f-entrar" novalidate>'
        + campo('Correo', 'name="correo" type="email" required autocomplete="email"')
        + campo('Contraseña', 'name="clave" type="password" required autocomplete="current-password"')
        + '<button class="boton boton-acento" type="submit">Entrar</button>'
        + '<button type="button" class="enlace" data-accion="entrada" data-vista="recuperar">¿Has olvidado la contraseña?</button></form>';
  }
}

const LOGO = '<div class="en-logo"><img src="assets/ostrel-studio-logo-512.png" alt="" width="26" height="26">Ostrel Brincamo</div>';

export function htmlEntrada(vista = 'entrar', aviso = '', bien = false) {
  const v = VISTAS.includes(vista) ? vista : 'entrar';
  const titulo = v === 'recuperar' ? '<h2>Recuperar contraseña</h2>'
    : v === 'soporte' ? '<h2>Contactar soporte</h2>'
      : '<div class="seg">'
        + `<button type="button" data-accion="entrada" data-vista="entrar" aria-pressed="${v === 'entrar'}">Entrar</button>`
        + `<button type="button" data-accion="entrada" data-vista="crear" aria-pressed="${v === 'crear'}">Crear cuenta</button></div>`;
  return '<div class="en-marca">' + LOGO
    + '<h1>Tu parque,<br><em>en orden.</em></h1>'
    + '<ul><li>Entradas por tiempo que avisan antes de subir de precio</li><li>Fiestas, cafetería, familias y caja en un sitio</li>'
    + '<li>En el ordenador de la caja y desde la web, con los mismos datos</li><li>Si se va internet, sigue funcionando</li></ul>'
    + '<div class="en-firma">Hecho por Ostrel Studio</div></div>'
    + '<div class="en-form">'
    + `<div class="en-marca-movil">${LOGO}</div>`
    + titulo
    + (nube.enEmulador ? '<p class="en-emu">Pruebas en el Mac (emulador)</p>' : '')
    + formulario(v)
    + `<p class="en-aviso${bien ? ' bien' : ''}" id="en-aviso" role="alert">${bien && aviso ? '✓ ' : ''}${esc(aviso)}</p>`
    + '<div class="en-o">o</div>'
    + '<button type="button" class="boton" data-accion="probar-ejemplo">Probar con el ejemplo <span class="tenue">· sin cuenta</span></button>'
    + (v === 'soporte' ? '' : '<button type="button" class="enlace" data-accion="entrada" data-vista="soporte">¿Necesitas ayuda? Contactar soporte</button>')
    + '</div>';
}

export function mostrarEntrada(vista = 'entrar', aviso = '', bien = false) {
  cerrarPanel();
  cerrarPaleta();
  pintarInsignia();
  const el = $('#entrada');
  if (!el) return;
  el.innerHTML = htmlEntrada(vista, aviso, bien);
  el.hidden = false;
  // Everything behind it is inert until an account or the demo is chosen.
  cubrir();
  if (conRaton()) enfocarLuego(() => el.querySelector('form input, form textarea'), 60);
}

function ponerAviso(texto, bien = false) {
  const a = $('#en-aviso');
  if (!a) return;
  a.textContent = (bien && texto ? '✓ ' : '') + texto;
  a.classList.toggle('bien', bien);
}

// The capacity typed: 50 when it reads as 0 or not a number, at least 1.
export function aforoDe(texto) {
  const n = Number.parseInt(String(texto ?? '').trim(), 10);
  if (!Number.isFinite(n) || n === 0) return 50;
  return Math.max(1, n);
}

const valor = (form, nombre) => form.elements.namedItem(nombre)?.value ?? '';

export async function enviarEntrada(form) {
  if (form.id === 'f-soporte') { await enviarSoporte(true); return; }
  const boton = form.querySelector('[type="submit"]');
  if (boton) boton.disabled = true;
  ponerAviso('');
  try {
    if (form.id === 'f-crear') {
      const parque = valor(form, 'parque').trim();
      if (!parque) { ponerAviso('Falta el nombre del parque.'); return; }
      ponerSembrar({
        parque,
        ciudad: valor(form, 'ciudad').trim(),
        persona: valor(form, 'persona').trim(),
        aforo: aforoDe(valor(form, 'aforo')),
        ejemplo: form.elements.namedItem('ejemplo')?.checked === true,
      });
      try {
        await nube.crearCuenta(valor(form, 'correo'), valor(form, 'clave'), valor(form, 'persona').trim());
      } catch (e) {
        ponerSembrar(null);
        ponerAviso(textoError(e));
      }
    } else if (form.id === 'f-entrar') {
      try { await nube.entrar(valor(form, 'correo'), valor(form, 'clave')); } catch (e) { ponerAviso(textoError(e)); }
    } else if (form.id === 'f-recuperar') {
      try {
        await nube.recuperar(valor(form, 'correo'));
        ponerAviso('Listo: mira tu correo (y la carpeta de spam).', true);
      } catch (e) { ponerAviso(textoError(e)); }
    }
  } finally {
    if (boton) boton.disabled = false;
  }
}

registrar({
  // Signing out and going to an account are in the settings; the overlay's own are for everybody.
  secciones: { 'ir-cuenta': 'ajustes', salir: 'ajustes' },
  acciones: {
    entrada: (d) => mostrarEntrada(d.vista),
    'probar-ejemplo': () => iniciarEjemplo(),
    'ir-cuenta': () => {
      nube.dejar();
      ponerModo(null);
      borrar(MODO);
      mostrarEntrada('crear');
    },
    salir: () => cerrarSesion(mostrarEntrada),
  },
  ganchos: { enviarEntrada },
});


