// The payment stand-in for machines that cannot reach the provider: its own
// onboarding and checkout pages on this backend, which a person (or a test)
// can pay or abandon. Paying sends a signed event to the same webhook
// handler the provider's events go to.
import { createHash, randomBytes } from 'node:crypto';
import { firmar, firmaValida } from './firma.js';
import { fallo } from '../fallo.js';
import { esc, pagina, euros } from '../html.js';

const nuevo = (prefijo) => `${prefijo}_${randomBytes(12).toString('hex')}`;

export function pagosLocal({ almacen, base, secreto, ahora = Date.now }) {
  // Set by the app once its webhook route exists.
  let entregar = async () => { throw new Error('sin webhook'); };

  async function enviarEvento(evento) {
    const cuerpo = JSON.stringify({ ...evento, id: nuevo('evt_local') });
    await entregar(cuerpo, { 'ob-firma': firmar(cuerpo, secreto, Math.floor(ahora() / 1000)) });
  }

  // Like the provider's checkout: once closed it takes no payment.
  const caducado = (v) => Number.isFinite(v.caduca) && ahora() > v.caduca;

  // With an idempotency key (`clave`), like the provider's: the same key
  // gives the same checkout, whichever process asks, and however often.
  async function crearCobro(datos, tipo) {
    const prefijo = tipo === 'enlace' ? 'plink_local' : 'cs_local';
    const id = datos.clave ? `${prefijo}_${createHash('sha256').update(String(datos.clave)).digest('hex').slice(0, 24)}` : nuevo(prefijo);
    const registro = {
      parque: datos.parque, en: ahora(),
      valor: {
        tipo, cuenta: datos.cuenta, fiesta: datos.fiesta, importe: datos.importe, concepto: String(datos.concepto ?? ''),
        uso: tipo === 'enlace' ? 'enlace' : (datos.uso ?? 'senal'),
        exito: datos.exito ?? datos.vuelta ?? '', cancelado: datos.cancelado ?? '', estado: 'abierto',
        caduca: datos.caduca ?? null,
      },
    };
    await almacen.cambiarRegistro('pago-local', id, (actual) => (actual ? undefined : registro));
    return { id, url: `${base}/pago-local/${id}` };
  }

  return {
    nombre: 'local',
    ponerEntrega(fn) { entregar = fn; },

    async crearCuenta({ parque }) {
      const cuenta = nuevo('acct_local');
      await almacen.ponerRegistro('pago-local-cuenta', cuenta, { parque, en: ahora(), valor: { listo: false, vuelta: '' } });
      return { cuenta };
    },
    async enlaceAlta({ cuenta, vuelta }) {
      await almacen.cambiarRegistro('pago-local-cuenta', cuenta, (r) => (r ? { valor: { ...r.valor, vuelta } } : undefined));
      return { url: `${base}/pago-local/alta/${cuenta}` };
    },
    async estadoCuenta(cuenta) {
      const r = await almacen.registro('pago-local-cuenta', cuenta);
      return { listo: r?.valor.listo === true };
    },
    crearEnlace: (datos) => crearCobro(datos, 'enlace'),
    crearCobro: (datos) => crearCobro(datos, 'cobro'),
    async comprobar() { return true; },

    leerEvento(cuerpo, cabeceras) {
      if (!firmaValida(cuerpo.toString('utf8'), cabeceras['ob-firma'], secreto, Math.floor(ahora() / 1000))) {
        throw fallo('firma', 'permission-denied');
      }
      let e;
      try { e = JSON.parse(cuerpo.toString('utf8')); } catch { throw fallo('evento'); }
      if (!e || typeof e.id !== 'string') throw fallo('evento');
      return e;
    },

    rutas(app) {
      app.get('/pago-local/alta/:cuenta', async (req, reply) => {
        const r = await almacen.registro('pago-local-cuenta', req.params.cuenta);
        if (!r) return reply.code(404).type('text/html').send(pagina('Pagos de prueba', '<p>Este alta no existe.</p>'));
        return reply.type('text/html').send(pagina('Alta de cobros online (pruebas)', `
          <p>Esto sustituye al alta del proveedor de pagos en este servidor de pruebas.</p>
          ${r.valor.listo ? '<p><strong>El alta ya está terminada.</strong></p>' : ''}
          <form method="post" action="/pago-local/alta/${esc(req.params.cuenta)}"><button>Terminar el alta</button></form>`));
      });
      app.post('/pago-local/alta/:cuenta', async (req, reply) => {
        const r = await almacen.cambiarRegistro('pago-local-cuenta', req.params.cuenta, (x) => (x ? { valor: { ...x.valor, listo: true } } : undefined));
        if (!r) return reply.code(404).type('text/html').send(pagina('Pagos de prueba', '<p>Este alta no existe.</p>'));
        await enviarEvento({ tipo: 'cuenta', parque: r.parque, cuenta: req.params.cuenta, listo: true });
        return r.valor.vuelta ? reply.redirect(r.valor.vuelta, 303) : reply.type('text/html').send(pagina('Listo', '<p>Alta terminada.</p>'));
      });
      app.get('/pago-local/:id', async (req, reply) => {
        const r = await almacen.registro('pago-local', req.params.id);
        if (!r) return reply.code(404).type('text/html').send(pagina('Pagos de prueba', '<p>Este pago no existe.</p>'));
        const v = r.valor;
        if (caducado(v)) return reply.code(410).type('text/html').send(pagina('Pago de prueba', '<p>Este pago ha caducado.</p>'));
        const cuerpo = v.estado === 'pagado'
          ? '<p><strong>Este pago ya está hecho.</strong></p>'
          : `<form method="post" action="/pago-local/${esc(req.params.id)}/pagar"><button>Pagar ${esc(euros(v.importe))}</button></form>
             <form method="post" action="/pago-local/${esc(req.params.id)}/abandonar"><button class="sec">No pagar</button></form>`;
        return reply.type('text/html').send(pagina('Pago de prueba', `<p>${esc(v.concepto)}</p><p class="importe">${esc(euros(v.importe))}</p>${cuerpo}`));
      });
      app.post('/pago-local/:id/pagar', async (req, reply) => {
        let antes = null;
        const r = await almacen.cambiarRegistro('pago-local', req.params.id, (x) => {
          antes = x && caducado(x.valor) ? 'caducado' : x?.valor.estado;
          return x && antes === 'abierto' ? { valor: { ...x.valor, estado: 'pagado' } } : undefined;
        });
        if (!r) return reply.code(404).type('text/html').send(pagina('Pagos de prueba', '<p>Este pago no existe.</p>'));
        if (antes === 'caducado') return reply.code(410).type('text/html').send(pagina('Pago de prueba', '<p>Este pago ha caducado.</p>'));
        if (antes !== 'abierto') return reply.code(409).type('text/html').send(pagina('Pago de prueba', '<p>Este pago ya está hecho.</p>'));
        const v = r.valor;
        try {
          await enviarEvento({ tipo: 'pago', parque: r.parque, cuenta: v.cuenta, fiesta: v.fiesta, uso: v.uso, importe: v.importe, en: ahora() });
        } catch (e) {
          // Not applied: the payment stays open so it can be paid again.
          await almacen.cambiarRegistro('pago-local', req.params.id, (x) => ({ valor: { ...x.valor, estado: 'abierto' } }));
          throw e;
        }
        return v.exito ? reply.redirect(v.exito, 303) : reply.type('text/html').send(pagina('Pagado', '<p>Pago hecho.</p>'));
      });
      app.post('/pago-local/:id/abandonar', async (req, reply) => {
        const r = await almacen.registro('pago-local', req.params.id);
        if (!r) return reply.code(404).type('text/html').send(pagina('Pagos de prueba', '<p>Este pago no existe.</p>'));
        return r.valor.cancelado ? reply.redirect(r.valor.cancelado, 303)
          : reply.type('text/html').send(pagina('Sin pagar', '<p>No se ha cobrado nada. Puedes volver a abrir el enlace cuando quieras.</p>'));
      });
    },
  };
}
