// The default mail adapter: messages stay in the database for the maker, who
// reads them there (nothing leaves the machine).
import { randomUUID } from 'node:crypto';

export function correoGuardado({ almacen, ahora = Date.now }) {
  return {
    async enviar({ para, asunto, texto }) {
      await almacen.ponerRegistro('correo', randomUUID(), { parque: '', en: ahora(), valor: { para, asunto, texto } });
    },
  };
}
