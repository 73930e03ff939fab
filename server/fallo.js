// One refusal shape for every endpoint: { error: { status, message } }, the
// message being a key that the caller's table turns into Spanish text.
const HTTP = new Map([
  ['invalid-argument', 400],
  ['failed-precondition', 400],
  ['unauthenticated', 401],
  ['permission-denied', 403],
  ['not-found', 404],
  ['already-exists', 409],
  ['resource-exhausted', 429],
  ['internal', 500],
  ['unavailable', 503],
  ['deadline-exceeded', 504],
]);

export class Fallo extends Error {
  constructor(clave, estado = 'invalid-argument') {
    super(clave);
    this.clave = clave;
    this.estado = HTTP.has(estado) ? estado : 'internal';
  }

  get http() {
    return HTTP.get(this.estado);
  }

  get cuerpo() {
    return { error: { status: this.estado, message: this.clave } };
  }
}

export const fallo = (clave, estado) => new Fallo(clave, estado);

// A caller turned away: nobody signed in, or an account of the wrong kind.
export const negado = (llamante) => (llamante ? fallo('sin_permiso', 'permission-denied') : fallo('sin_sesion', 'unauthenticated'));
