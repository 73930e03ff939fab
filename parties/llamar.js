// Calls to the cloud backend's server functions. This stand-in answers every
// call as a lost connection until the cloud module takes its place.
export async function llamar(_nombre, _datos = {}) {
  throw new Error('No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.');
}
