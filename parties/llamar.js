// Calls to the cloud backend's server functions, through the service the
// cloud part registers. Without it every call reads as a lost connection.
import { servicio } from '../frame/registro.js';

export async function llamar(nombre, datos = {}) {
  const f = servicio('llamar');
  if (!f) throw new Error('No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.');
  return f(nombre, datos);
}
