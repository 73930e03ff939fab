// The guided tour's rules: its steps, where the spotlight and the box go,
// what a key does while it shows and what is stored when it closes. No page
// here: the screen measures and draws.

// "no" under this key: the tour does not start by itself.
export const CLAVE_GUIA = 'ostrel-brin:guia';

// The time of the view's transition: a step drawn after a route change waits it.
export const ESPERA_RUTA = 520;

// Windows this wide or narrower read the mobile text.
export const ANCHO_MOVIL = 760;

const paso = (ruta, objetivo, titulo, texto, movil = null) => Object.freeze({ ruta, objetivo, titulo, texto, movil });

export const PASOS = Object.freeze([
  paso(null, null, 'Bienvenida a Ostrel Brincamo',
    'Te enseño cómo funciona en un minuto. Puedes salir cuando quieras y volver a verla con «? Guía» (abajo a la izquierda) o en Ajustes → Ver la guía.'),
  paso('hoy', '#menu', 'El menú',
    'Cada sección tiene su tecla: F1 Hoy, F2 Entradas, F3 Fiestas, F4 Cafetería, F9 Cocina… Sin ratón se va más rápido.',
    'Abajo tienes todas las secciones: desliza la barra para ver Caja, Tu web y Ajustes.'),
  paso('hoy', '.kpis', 'Hoy, de un vistazo',
    'Cuántos niños hay dentro, lo que llevas en caja, las fiestas del día y las reservas que llegan de tu web.'),
  paso('entradas', '.nueva-entrada', 'Dar entrada en 3 teclas',
    'Escribe el teléfono o el nombre, Enter para elegir la familia y Enter para dar entrada. ¿Familia nueva? Su ficha en 20 segundos.'),
  paso('entradas', '.pulseras', 'Pulseras vivas',
    'Cada niño lleva su reloj. Se pone ámbar cuando va a subir de precio y roja en tiempo extra. Tócala, o pasa su ticket por el lector, para cobrar la salida.'),
  paso('fiestas', '.dias, .semana', 'Fiestas',
    'Por día o por semana, con colores: verde pagada, ámbar con señal, rojo sin señal. La ficha va en el orden en que lo preguntas, la tarifa sale sola con los niños y cada pago a cuenta queda apuntado.'),
  paso('cafeteria', '.rejilla-tpv', 'Cafetería',
    'Toca productos o pulsa 1–9. Cóbralo en barra (efectivo con cambio, tarjeta, Bizum o mixto) o apúntalo a una pulsera, una mesa o una fiesta. El stock se descuenta solo.'),
  paso('cocina', '.cocina', 'Cocina',
    'Lo de comer que se pide sale aquí al momento. Ábrelo en la tablet o el ordenador de la cocina con la misma cuenta.'),
  paso('caja', '.rejilla-caja', 'Caja',
    'Cómo te han pagado, cierre de caja con descuadre al céntimo, informe impreso y todo el día en Excel.'),
  paso('ajustes', '.rejilla-ajustes > .col:last-child', 'Ajustes',
    'Tus precios por tiempo, salas y paquetes, tu equipo con su PIN, la impresora y los cobros online con Stripe.'),
  paso('hoy', '.buscar', 'Busca lo que sea',
    'Ctrl K (o ⌘K en el Mac): un niño, una familia, una pulsera o una acción. ¡Listo, ya puedes abrir el parque!',
    'Toca aquí para buscar un niño, una familia, una pulsera o una acción. ¡Listo, ya puedes abrir el parque!'),
]);

export const ULTIMO = PASOS.length - 1;

// A step number kept between the first and the last.
export const pasoValido = (n) => Math.min(ULTIMO, Math.max(0, Math.trunc(Number(n)) || 0));

// Whether the tour starts: never twice, and by itself only until it was turned off.
export const debeEmpezar = (enMarcha, forzar, guardado) => !enMarcha && (forzar || guardado !== 'no');

// The text a step shows on a window `ancho` pixels wide.
export const textoPaso = (p, ancho) => (p.movil && ancho <= ANCHO_MOVIL ? p.movil : p.texto);

// Whether a step drawn now must first move the program and wait: its route is
// not what the address already shows.
export const hayQueIr = (p, hash) => !!p.ruta && !String(hash ?? '').startsWith('#/' + p.ruta);

export const ANCHO_CAJA = 360;
const ALTO_SIN_MEDIR = 260;

const entre = (v, min, max) => Math.max(min, Math.min(v, max));

// Spotlight { x, y, w, h } and box { left, top } for a target's box on the
// page ({ left, top, width, height }, or null) in a window W × H, with the
// box's drawn height (0 while it has none).
export function colocar(objetivo, W, H, altoCaja = 0) {
  const alto = altoCaja > 0 ? altoCaja : ALTO_SIN_MEDIR;
  if (!objetivo || !(objetivo.width > 0)) {
    return {
      foco: { x: W / 2, y: H / 2, w: 0, h: 0 },
      caja: { left: (W - ANCHO_CAJA) / 2, top: (H - alto) / 2 },
    };
  }
  const x = Math.max(4, objetivo.left - 8);
  const y = Math.max(4, objetivo.top - 8);
  const w = Math.min(W - x - 4, objetivo.width + 16);
  const h = Math.min(H - y - 4, objetivo.height + 16);
  const foco = { x, y, w, h };
  if (x + w + ANCHO_CAJA + 24 < W) return { foco, caja: { left: x + w + 16, top: entre(y, 16, H - alto - 16) } };
  const izquierda = entre(x, 16, W - ANCHO_CAJA - 16);
  if (y + h + alto + 24 < H) return { foco, caja: { left: izquierda, top: y + h + 16 } };
  if (y - alto - 24 > 0) return { foco, caja: { left: izquierda, top: y - alto - 16 } };
  return { foco, caja: { left: (W - ANCHO_CAJA) / 2, top: H - alto - 24 } };
}

const QUIETAS = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'n', 'N']);

// What a key does while the tour shows: 'cerrar', 'siguiente', 'atras',
// 'tragar' (kept from the program underneath) or null (the program gets it).
// `enCampo`: an input field has the focus (a text area does not count).
export function teclaGuia(key, actual, enCampo) {
  if (key === 'Escape') return 'cerrar';
  if (key === 'ArrowRight') return actual < ULTIMO ? 'siguiente' : null;
  if (key === 'ArrowLeft') return 'atras';
  if (QUIETAS.has(key) && !enCampo) return 'tragar';
  return null;
}

// What the key holds after closing: "no", or null to remove it. Finishing
// always turns the tour off; skipping does only with the box ticked.
export const claveAlCerrar = (terminada, marcada) => (terminada || marcada ? 'no' : null);
