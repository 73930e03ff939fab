// The payment provider's webhook. The raw body is kept for the signature
// check; a refused signature gets a 400 and changes nothing.
import { Fallo } from '../fallo.js';
import { aplicarEvento } from '../pagos/webhook.js';

export function registrar(app, ctx) {
  app.register(async (sub) => {
    sub.removeAllContentTypeParsers();
    sub.addContentTypeParser('*', { parseAs: 'buffer', bodyLimit: 1_048_576 }, (_req, cuerpo, hecho) => hecho(null, cuerpo));
    sub.post('/pagos/webhook', async (req, reply) => {
      const cuerpo = Buffer.isBuffer(req.body) ? req.body : Buffer.alloc(0);
      let ev;
      try {
        ev = ctx.pagos.leerEvento(cuerpo, req.headers);
      } catch (e) {
        if (e instanceof Fallo) return reply.code(400).send(e.cuerpo);
        throw e;
      }
      const r = await aplicarEvento(ctx, ev);
      return { recibido: true, aplicado: r.aplicado === true };
    });
  });
  ctx.pagos.rutas?.(app);
  // The local stand-in hands its events to this very route.
  ctx.pagos.ponerEntrega?.(async (cuerpo, cabeceras) => {
    const r = await app.inject({ method: 'POST', url: '/pagos/webhook', payload: cuerpo, headers: { ...cabeceras, 'content-type': 'application/json' } });
    if (r.statusCode !== 200) throw new Error(`webhook ${r.statusCode}`);
  });
}
