// Cross-origin calls: the desktop program's pages live on their own scheme
// (ostrel://brin) and reach the backend from there. Only the listed origins
// get the allowing headers; sessions travel as bearer tokens, never cookies,
// so no credentials are allowed.
const METODOS = 'GET, POST';
const CABECERAS = 'authorization, content-type, last-event-id';

export function registrarOrigenes(app, origenes) {
  const permitidos = new Set(origenes);
  app.addHook('onRequest', async (req, reply) => {
    const origen = req.headers.origin;
    if (typeof origen !== 'string' || !permitidos.has(origen)) return;
    reply.header('access-control-allow-origin', origen);
    reply.header('vary', 'Origin');
    if (req.method === 'OPTIONS' && req.headers['access-control-request-method']) {
      reply.header('access-control-allow-methods', METODOS);
      reply.header('access-control-allow-headers', CABECERAS);
      reply.header('access-control-max-age', '600');
      return reply.code(204).send();
    }
  });
}
