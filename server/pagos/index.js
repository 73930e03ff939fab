import { pagosLocal } from './local.js';
import { pagosStripe } from './stripe.js';

export function abrirPagos(ajustes, almacen, ahora) {
  if (ajustes.pagos === 'stripe') return pagosStripe({ clave: ajustes.stripeClave, secretoWebhook: ajustes.stripeWebhook });
  return pagosLocal({ almacen, base: ajustes.base, secreto: ajustes.firmaLocal, ahora });
}
