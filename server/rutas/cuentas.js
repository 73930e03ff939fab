// Account endpoints. Sign-in, sign-up and reset are rate-limited per address
// on top of the per-account lock of failed attempts.
import { esc, pagina } from '../html.js';
import { Fallo } from '../fallo.js';

const CAMPOS = {
  correo: { type: 'string', maxLength: 400 },
  clave: { type: 'string', maxLength: 1000 },
  nombre: { type: 'string', maxLength: 200 },
  codigo: { type: 'string', maxLength: 200 },
};
const cuerpo = (...campos) => ({ body: { type: 'object', properties: Object.fromEntries(campos.map((c) => [c, CAMPOS[c]])) } });

export function registrar(app, { cuentas, ajustes }) {
  const limite = { rateLimit: { max: ajustes.limiteEntrar, timeWindow: 60_000 } };

  app.post('/cuentas/crear', { schema: cuerpo('correo', 'clave', 'nombre'), config: limite },
    async (req) => cuentas.crear({ correo: req.body.correo, clave: req.body.clave, nombre: req.body.nombre }));
  app.post('/cuentas/entrar', { schema: cuerpo('correo', 'clave'), config: limite },
    async (req) => cuentas.entrar(req.body));
  app.post('/cuentas/recuperar', { schema: cuerpo('correo'), config: limite }, async (req) => {
    await cuentas.recuperar(req.body);
    return {};
  });
  app.post('/cuentas/nueva-clave', { schema: cuerpo('codigo', 'clave'), config: limite }, async (req) => {
    await cuentas.nuevaClave(req.body);
    return {};
  });
  app.post('/cuentas/salir', async (req) => {
    await cuentas.salir(req.token);
    return {};
  });
  app.get('/cuentas/yo', async (req, reply) => {
    if (!req.llamante) return reply.code(401).send({ error: { status: 'unauthenticated', message: 'sin_sesion' } });
    const { uid, correo, nombre } = req.llamante;
    return { uid, correo, nombre };
  });

  // The page the reset e-mail links to: a plain form that posts back here.
  app.get('/cuenta/clave', async (req, reply) => {
    const codigo = typeof req.query.codigo === 'string' ? req.query.codigo : '';
    return reply.type('text/html').header('referrer-policy', 'no-referrer').send(pagina('Contraseña nueva', `
      <form method="post" action="/cuenta/clave">
        <input type="hidden" name="codigo" value="${esc(codigo)}">
        <label>Contraseña nueva (mínimo 6)<input type="password" name="clave" minlength="6" required autocomplete="new-password"></label>
        <button>Guardar la contraseña</button>
      </form>`));
  });
  app.post('/cuenta/clave', { schema: cuerpo('codigo', 'clave'), config: limite }, async (req, reply) => {
    reply.type('text/html').header('referrer-policy', 'no-referrer');
    try {
      await cuentas.nuevaClave(req.body);
      return pagina('Contraseña guardada', '<p>Listo: ya puedes entrar en Ostrel Brincamo con la contraseña nueva.</p>');
    } catch (e) {
      if (!(e instanceof Fallo)) throw e;
      const texto = e.clave === 'auth/weak-password'
        ? 'La contraseña tiene que tener al menos 6 caracteres.'
        : 'Este enlace ya no vale. Pide otro correo desde «¿Has olvidado la contraseña?».';
      return reply.code(400).send(pagina('Contraseña nueva', `<p>${esc(texto)}</p>`));
    }
  });
}
