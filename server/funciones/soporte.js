// Support threads between the parks and the maker. A new thread may come
// from the login screen without an account (the answer then goes by e-mail);
// replies and the park's own list need the park's account.
import { randomUUID } from 'node:crypto';
import { fallo } from '../fallo.js';
import { puede } from '../acceso.js';
import { registrarLlamable } from './llamable.js';

const CORREO = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;
export const SEGUIDAS = 3;                 // new threads per sender within…
export const SEGUIDAS_MS = 10 * 60_000;    // …this window
export const POR_DIA = 20;                 // new threads per sender and day
const RESPUESTAS_HORA = 30;                // replies per park and hour
const MENSAJES_HILO = 200;                 // messages a thread holds
const texto = (x, n) => String(x ?? '').trim().slice(0, n);

// Counts one more send of this sender; false when over one of the limits.
async function dentroDelRitmo(almacen, remitente, ahora, limites) {
  let dentro = true;
  await almacen.cambiarRegistro('soporte-ritmo', remitente, (r) => {
    const largo = Math.max(...limites.map(([, ms]) => ms));
    const marcas = (r?.valor.marcas ?? []).filter((t) => ahora - t < largo);
    dentro = limites.every(([max, ms]) => marcas.filter((t) => ahora - t < ms).length < max);
    return dentro ? { en: ahora, valor: { marcas: [...marcas, ahora] } } : undefined;
  });
  return dentro;
}

const paraParque = (v) => ({ id: v.id, asunto: v.asunto, estado: v.estado, noLeido: v.noLeido === true, mensajes: v.mensajes });

export function registrar(app, ctx) {
  registrarLlamable(app, ctx, {
    nombre: 'soporteEnviar',
    publica: true,
    esquema: {
      type: 'object',
      properties: {
        id: { type: 'string', maxLength: 100 },
        asunto: { type: 'string', maxLength: 2000 },
        mensaje: { type: 'string', maxLength: 20000 },
        correo: { type: 'string', maxLength: 320 },
        nombre: { type: 'string', maxLength: 200 },
        parque: { type: 'string', maxLength: 200 },
        version: { type: 'string', maxLength: 100 },
        plataforma: { type: 'string', maxLength: 200 },
        ruta: { type: 'string', maxLength: 200 },
        tecnico: { type: 'object', properties: { errores: { type: 'array', maxItems: 50 } } },
      },
    },
    async ejecutar({ almacen, ahora }, data, llamante, req) {
      const t = ahora();
      const conCuenta = puede(llamante, 'llamar');
      if (data.id !== undefined) {
        if (!conCuenta) throw fallo('sin_sesion', 'unauthenticated');
        const mensaje = texto(data.mensaje, 4000);
        if (!mensaje) throw fallo('mensaje');
        const hilo = await almacen.registro('consulta', data.id);
        // Its own key: the program's text for `no_existe` speaks of a party.
        if (!hilo || hilo.valor.uid !== llamante.uid) throw fallo('no_existe_consulta', 'not-found');
        if (hilo.valor.mensajes.length >= MENSAJES_HILO) throw fallo('demasiados', 'resource-exhausted');
        if (!(await dentroDelRitmo(almacen, `r:${llamante.uid}`, t, [[RESPUESTAS_HORA, 3_600_000]]))) throw fallo('demasiados', 'resource-exhausted');
        await almacen.cambiarRegistro('consulta', data.id, (r) => ({
          en: t,
          valor: {
            ...r.valor, estado: 'abierto', noLeidoOstrel: true, actualizado: t,
            mensajes: [...r.valor.mensajes, { de: 'parque', en: t, texto: mensaje }],
          },
        }));
        return null;
      }
      let correo = texto(data.correo, 254).toLowerCase();
      if (!correo && conCuenta) correo = llamante.correo;
      if (!CORREO.test(correo)) throw fallo('correo');
      const mensaje = texto(data.mensaje, 4000);
      if (mensaje.length < 3) throw fallo('mensaje');
      const remitente = conCuenta ? `u:${llamante.uid}` : `c:${correo}|${req.ip}`;
      if (!(await dentroDelRitmo(almacen, remitente, t, [[SEGUIDAS, SEGUIDAS_MS], [POR_DIA, 86_400_000]]))) {
        throw fallo('demasiados', 'resource-exhausted');
      }
      const errores = Array.isArray(data.tecnico?.errores) ? data.tecnico.errores.slice(-20) : [];
      const id = randomUUID();
      const valor = {
        id, uid: conCuenta ? llamante.uid : undefined, correo,
        nombre: texto(data.nombre, 80), parque: texto(data.parque, 120), asunto: texto(data.asunto, 200),
        estado: 'abierto', noLeido: false, noLeidoOstrel: true, creado: t, actualizado: t,
        plataforma: texto(data.plataforma, 80), version: texto(data.version, 40), ruta: texto(data.ruta, 40),
        tecnico: errores.map((e) => ({ en: Number.isFinite(e?.en) ? e.en : null, mensaje: texto(e?.mensaje, 300), donde: texto(e?.donde, 120) })),
        mensajes: [{ de: 'parque', en: t, texto: mensaje }],
      };
      await almacen.ponerRegistro('consulta', id, { parque: conCuenta ? llamante.uid : '', en: t, valor });
      return null;
    },
  });

  registrarLlamable(app, ctx, {
    nombre: 'soporteMios',
    esquema: { type: 'object', properties: { leer: { type: 'boolean' } } },
    async ejecutar({ almacen }, { leer }, { uid }) {
      const hilos = await almacen.registros('consulta', { parque: uid, limite: 100 });
      const consultas = [];
      for (const h of hilos) {
        let v = h.valor;
        if (leer === true && v.noLeido) {
          v = (await almacen.cambiarRegistro('consulta', h.id, (r) => ({ valor: { ...r.valor, noLeido: false } }))).valor;
        }
        consultas.push(paraParque(v));
      }
      return { consultas };
    },
  });
}
