// A callable server function: POST /fn/<nombre> with { data } answers
// { result } or { error: { status, message: key } }, within 30 seconds.
import { Fallo, fallo, negado } from '../fallo.js';
import { puede } from '../acceso.js';

export const PLAZO_MS = 30_000;

export function registrarLlamable(app, ctx, { nombre, esquema, publica = false, limite, ejecutar }) {
  app.post(`/fn/${nombre}`, {
    schema: { body: { type: 'object', required: ['data'], properties: { data: esquema ?? {} } } },
    config: publica ? { rateLimit: { max: limite ?? ctx.ajustes.limitePublico, timeWindow: 60_000 } } : {},
    // Who calls comes before what was sent: before the body is parsed or checked.
    onRequest: publica ? [] : [async (req) => {
      if (!puede(req.llamante, 'llamar')) throw negado(req.llamante);
    }],
  }, async (req, reply) => {
    const llamante = req.llamante;
    let reloj;
    const plazo = new Promise((_, mal) => {
      reloj = setTimeout(() => mal(fallo('tiempo', 'deadline-exceeded')), ctx.plazoMs ?? PLAZO_MS);
    });
    try {
      const result = await Promise.race([ejecutar(ctx, req.body.data ?? {}, llamante, req), plazo]);
      return { result: result ?? null };
    } catch (e) {
      if (e instanceof Fallo) return reply.code(e.http).send(e.cuerpo);
      throw e;
    } finally {
      clearTimeout(reloj);
    }
  });
}
