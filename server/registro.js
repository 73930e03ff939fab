// One line per request: time, method, path without its query (a reset code
// or a feed token may ride there), status and duration. Never a body or a header.
export function lineaRegistro(req, reply, ms) {
  const ruta = String(req.raw.url ?? '').split('?')[0];
  return `${new Date().toISOString()} ${req.method} ${ruta} ${reply.statusCode} ${ms.toFixed(1)}ms`;
}
