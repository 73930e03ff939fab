// Payments through the provider's official library: each park connects its
// own account (the money goes straight to it), payment links and deposit
// checkouts are made on that account, and the provider's webhook events are
// accepted only with a valid signature.
import Stripe from 'stripe';
import { fallo } from '../fallo.js';

export function pagosStripe({ clave: claveSecreta, secretoWebhook, cliente }) {
  const stripe = cliente ?? new Stripe(claveSecreta, { maxNetworkRetries: 2, timeout: 20_000 });

  const linea = (importe, concepto) => ({
    price_data: { currency: 'eur', unit_amount: importe, product_data: { name: String(concepto || 'Pago').slice(0, 250) } },
    quantity: 1,
  });

  return {
    nombre: 'stripe',

    async crearCuenta({ parque, correo }) {
      const a = await stripe.accounts.create({ type: 'standard', country: 'ES', email: correo || undefined, metadata: { parque } });
      return { cuenta: a.id };
    },
    async enlaceAlta({ cuenta, vuelta }) {
      const l = await stripe.accountLinks.create({ account: cuenta, refresh_url: vuelta, return_url: vuelta, type: 'account_onboarding' });
      return { url: l.url };
    },
    async estadoCuenta(cuenta) {
      const a = await stripe.accounts.retrieve(cuenta);
      return { listo: a.charges_enabled === true };
    },
    async crearEnlace({ cuenta, parque, fiesta, importe, concepto, vuelta }) {
      const metadata = { parque, fiesta, uso: 'enlace' };
      const l = await stripe.paymentLinks.create({
        line_items: [linea(importe, concepto)],
        metadata,
        payment_intent_data: { metadata },
        // One payment per link: a second visit cannot pay the same amount again.
        restrictions: { completed_sessions: { limit: 1 } },
        after_completion: { type: 'redirect', redirect: { url: vuelta } },
      }, { stripeAccount: cuenta });
      return { id: l.id, url: l.url };
    },
    // `clave`: the provider's idempotency key, so that two processes asking
    // for one booking's checkout at once get the same session.
    async crearCobro({ cuenta, parque, fiesta, importe, concepto, exito, cancelado, caduca, uso = 'senal', clave }) {
      const metadata = { parque, fiesta, uso };
      const s = await stripe.checkout.sessions.create({
        mode: 'payment',
        line_items: [linea(importe, concepto)],
        metadata,
        payment_intent_data: { metadata },
        success_url: exito,
        cancel_url: cancelado,
        ...(caduca ? { expires_at: Math.floor(caduca / 1000) } : {}),
      }, { stripeAccount: cuenta, ...(clave ? { idempotencyKey: clave } : {}) });
      return { id: s.id, url: s.url };
    },
    async comprobar() {
      try {
        await stripe.balance.retrieve();
        return true;
      } catch {
        return false;
      }
    },

    // Raw body and headers → the event in the backend's own terms.
    leerEvento(cuerpo, cabeceras) {
      let ev;
      try {
        ev = stripe.webhooks.constructEvent(cuerpo, cabeceras['stripe-signature'], secretoWebhook);
      } catch {
        throw fallo('firma', 'permission-denied');
      }
      const o = ev.data?.object ?? {};
      const otro = { id: ev.id, tipo: 'otro', nombre: ev.type };
      switch (ev.type) {
        case 'checkout.session.completed':
        case 'checkout.session.async_payment_succeeded': {
          const m = o.metadata ?? {};
          if (o.payment_status !== 'paid' || !m.parque || !m.fiesta) return otro;
          return {
            id: ev.id, tipo: 'pago', nombre: ev.type, parque: m.parque, fiesta: m.fiesta, cuenta: ev.account,
            uso: m.uso === 'senal' ? 'senal' : 'enlace', importe: o.amount_total, en: ev.created * 1000,
          };
        }
        case 'account.updated':
          return { id: ev.id, tipo: 'cuenta', nombre: ev.type, parque: o.metadata?.parque, cuenta: o.id, listo: o.charges_enabled === true };
        default:
          return otro;
      }
    },
  };
}
