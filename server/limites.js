// The per-address request limits counted in the shared database, for the
// rate-limit plugin: with several server processes behind a load balancer
// an address gets the limit once, not once per process.
export function limitesEnAlmacen(almacen, ahora = Date.now) {
  return class LimitesEnAlmacen {
    constructor(_opciones, prefijo = '') {
      this.prefijo = prefijo;
    }

    incr(clave, listo, ventana) {
      const t = ahora();
      almacen.contarLimite(this.prefijo + clave, ventana, t)
        .then((r) => listo(null, { current: r.n, ttl: Math.max(0, r.hasta - t) }), listo);
    }

    // Each route counts on its own, as the plugin's own store does.
    child(opciones) {
      const ruta = opciones.routeInfo ?? {};
      return new LimitesEnAlmacen(opciones, `${String(ruta.method ?? '')} ${String(ruta.url ?? '')}\n`);
    }
  };
}
