// The maker's administration page (/admin): sign-in and the frame of the
// operator console. Its script is a file of its own, like every page's.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { POLITICAS } from '../cabeceras.js';

const carpeta = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'admin');

export function registrar(app) {
  const servir = (fichero, tipo, politica) => async (_req, reply) => {
    // The page that holds the maker's session is framed by nobody.
    if (politica) reply.header('content-security-policy', politica);
    return reply.header('content-type', tipo).header('cache-control', 'no-cache')
      .send(await readFile(path.join(carpeta, fichero)));
  };
  app.get('/admin', servir('index.html', 'text/html; charset=utf-8', POLITICAS.programa));
  app.get('/admin/admin.js', servir('admin.js', 'text/javascript; charset=utf-8'));
}
