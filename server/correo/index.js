import { correoGuardado } from './guardado.js';
import { correoSmtp } from './smtp.js';

export function abrirCorreo(ajustes, almacen, ahora) {
  if (ajustes.correo === 'smtp') return correoSmtp({ url: ajustes.smtpUrl, de: ajustes.correoDe });
  return correoGuardado({ almacen, ahora });
}
