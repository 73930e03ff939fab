// The maker's administration page (/admin): sign-in and the frame of the
// operator console. Its script is a file of its own, like every page's.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const carpeta = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'admin');

export function registrar(app) {
  const servir = (fichero, tipo) => async (_req, reply) => reply
    .header('content-type', tipo)
    .header('cache-control', 'no-cache')
    // Only this origin may frame the page that holds the maker's session.
    .header('content-security-policy', "frame-ancestors 'self'")
    .header('x-content-type-options', 'nosniff')
    .send(await readFile(path.join(carpeta, fichero)));
  app.get('/admin', servir('index.html', 'text/html; charset=utf-8'));
  app.get('/admin/admin.js', servir('admin.js', 'text/javascript; charset=utf-8'));
}
