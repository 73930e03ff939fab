// Error reports of the program, kept grouped for the maker. Pages report
// before any account exists, so this call is public; the cap per sender and
// day keeps a page stuck in a loop from filling the store.
import { anotarIncidencia } from '../incidencias.js';
import { registrarLlamable } from './llamable.js';

export function registrar(app, ctx) {
  registrarLlamable(app, ctx, {
    nombre: 'reportarError',
    publica: true,
    esquema: {
      type: 'object',
      properties: {
        mensaje: { type: 'string', maxLength: 5000 },
        donde: { type: 'string', maxLength: 1000 },
        pila: { type: 'string', maxLength: 20000 },
        version: { type: 'string', maxLength: 200 },
        plataforma: { type: 'string', maxLength: 200 },
        ruta: { type: 'string', maxLength: 1000 },
      },
    },
    async ejecutar({ almacen, ahora }, data, llamante, req) {
      const uid = llamante?.papel === 'parque' ? llamante.uid : '';
      await anotarIncidencia(almacen, data, { origen: 'programa', remitente: uid ? `u:${uid}` : `ip:${req.ip}`, uid, ahora: ahora() });
      return null;
    },
  });
}
