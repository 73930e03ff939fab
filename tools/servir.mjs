// A loopback web host for the served tree, for browser tests and benchmarks.
// It answers like a plain static host: a folder gives its index.html and an
// unknown path is a 404, so pages are tested as they run on the web.
import http from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

const TIPOS = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

async function fichero(raiz, ruta) {
  let f = path.join(raiz, path.normalize(decodeURIComponent(ruta)).replace(/^(\.\.[/\\])+/, ''));
  if (!f.startsWith(raiz)) return null;
  try {
    if ((await stat(f)).isDirectory()) f = path.join(f, 'index.html');
    return { f, datos: await readFile(f) };
  } catch {
    try {
      return { f: f + '.html', datos: await readFile(f + '.html') };
    } catch {
      return null;
    }
  }
}

// Starts the host on a free loopback port; resolves to { url, cerrar }.
export function servir(raiz) {
  raiz = path.resolve(raiz);
  const servidor = http.createServer(async (req, res) => {
    const ruta = new URL(req.url, 'http://x').pathname;
    const hallado = await fichero(raiz, ruta);
    if (!hallado) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('no encontrado');
      return;
    }
    res.writeHead(200, {
      'content-type': TIPOS[path.extname(hallado.f)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    res.end(hallado.datos);
  });
  return new Promise((resolve) => {
    servidor.listen(0, '127.0.0.1', () => {
      const { port } = servidor.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        cerrar: () => new Promise((r) => { servidor.closeAllConnections?.(); servidor.close(r); }),
      });
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { url } = await servir(process.argv[2] ?? 'app');
  console.log(url);
}
