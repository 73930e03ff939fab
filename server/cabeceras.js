// Security headers of what the backend serves. Every answer goes out with
// nosniff and without a referrer (reset codes and payment identifiers ride in
// addresses); every page carries a policy that allows what it loads and no
// more, and says who may frame it.
import { createHash } from 'node:crypto';
import path from 'node:path';
import { ESTILO } from './html.js';

const texto = (directivas) => Object.entries(directivas).map(([d, fuentes]) => `${d} ${fuentes}`).join('; ');

// The program's pages: their own files only, as in the desktop program,
// talking to this same origin; inline styles because the views write style
// attributes and the return page has a style block of its own.
const PAGINAS = {
  'default-src': "'self'",
  'img-src': "'self' data:",
  'style-src': "'self' 'unsafe-inline'",
  'font-src': "'self'",
  'script-src': "'self'",
  'connect-src': "'self'",
  'object-src': "'none'",
  'base-uri': "'none'",
  'form-action': "'self'",
};

export const POLITICAS = {
  // Main page, return page, /admin: nobody frames them.
  programa: texto({ ...PAGINAS, 'frame-ancestors': "'none'" }),
  // The booking page lives in the frame of the embed widget on any park's
  // website (and in the program's preview): no frame-ancestors.
  reserva: texto(PAGINAS),
  // The console is framed by /admin of this same origin.
  consola: texto({ ...PAGINAS, 'frame-ancestors': "'self'" }),
};

// The pages the backend draws itself (reset form, the local payment pages):
// no script, only their own style block, and forms that post here. `destino`
// is the public origin their forms may redirect to (the booking page after a
// payment), when it is not this one.
export function politicaFormulario(destino = '') {
  const huella = createHash('sha256').update(ESTILO).digest('base64');
  return texto({
    'default-src': "'none'",
    'style-src': `'sha256-${huella}'`,
    'form-action': `'self'${destino ? ` ${destino}` : ''}`,
    'base-uri': "'none'",
    'frame-ancestors': "'none'",
  });
}

// A served file of app/ → its policy (null for what is not a page).
export function politicaDeFichero(raiz, fichero) {
  if (!fichero.endsWith('.html')) return null;
  const rel = path.relative(raiz, fichero).split(path.sep).join('/');
  if (rel === 'reservar/index.html') return POLITICAS.reserva;
  if (rel === 'creador/index.html') return POLITICAS.consola;
  return POLITICAS.programa;
}

export function registrarCabeceras(app, { base }) {
  const formulario = politicaFormulario(origenDe(base));
  // Set on arrival, so that answers that bypass the usual send (the change
  // feed) carry them too.
  app.addHook('onRequest', async (_req, reply) => {
    reply.header('x-content-type-options', 'nosniff');
    reply.header('referrer-policy', 'no-referrer');
  });
  // Any other page (the backend's own forms, an error page) gets the
  // strictest policy unless its route gave one.
  app.addHook('onSend', async (_req, reply, carga) => {
    if (/^text\/html/i.test(String(reply.getHeader('content-type') ?? '')) && !reply.hasHeader('content-security-policy')) {
      reply.header('content-security-policy', formulario);
    }
    return carga;
  });
}

function origenDe(base) {
  try {
    return new URL(base).origin;
  } catch {
    return '';
  }
}
