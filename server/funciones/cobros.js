// The park's online payments: payment links for parties, connecting the
// park's own payment account and checking whether it can take payments.
import { fallo } from '../fallo.js';
import { leerCobros, leerPrivado, opCobros } from '../documentos.js';
import { COL_PRIVADA } from '../acceso.js';
import { registrarLlamable } from './llamable.js';

const MIN = 100;           // 1 €
const MAX = 1_000_000;     // 10.000 €

export function registrar(app, ctx) {
  registrarLlamable(app, ctx, {
    nombre: 'crearEnlacePago',
    esquema: {
      type: 'object',
      required: ['fiesta', 'importe'],
      properties: { fiesta: { type: 'string', minLength: 1, maxLength: 300 }, importe: { type: 'number' }, concepto: { type: 'string', maxLength: 500 } },
    },
    async ejecutar({ almacen, pagos, ajustes }, { fiesta, importe, concepto }, { uid }) {
      const cobros = await leerCobros(almacen, uid);
      const { cuenta } = await leerPrivado(almacen, uid);
      if (cobros?.listo !== true || !cuenta) throw fallo('sin_stripe', 'failed-precondition');
      if (!Number.isInteger(importe) || importe < MIN || importe > MAX) throw fallo('importe');
      if (!(await almacen.documento(uid, 'fiestas', fiesta))) throw fallo('no_existe', 'not-found');
      const { url } = await pagos.crearEnlace({ cuenta, parque: uid, fiesta, importe, concepto: concepto ?? '', vuelta: `${ajustes.base}/vuelta.html?que=pagado` });
      return { url };
    },
  });

  registrarLlamable(app, ctx, {
    nombre: 'conectarStripe',
    async ejecutar({ almacen, pagos, ajustes, ahora }, _data, { uid, correo }) {
      let { cuenta } = await leerPrivado(almacen, uid);
      const cobros = await leerCobros(almacen, uid);
      if (!cuenta) {
        const hecha = await pagos.crearCuenta({ parque: uid, correo });
        let guardada = hecha.cuenta;
        // Two presses at once: the first account stored is the park's.
        await almacen.escribir(uid, [
          {
            col: COL_PRIVADA,
            id: 'pagos',
            cambiar(actual) {
              const previa = actual && JSON.parse(actual.d).cuenta;
              if (previa) { guardada = previa; return null; }
              return { d: JSON.stringify({ cuenta: hecha.cuenta }), t: 0 };
            },
          },
          { col: 'servidor', id: 'cobros', cambiar: (actual) => (actual ? null : opCobros({ conectado: true, listo: false })) },
        ], { ahora: ahora() });
        cuenta = guardada;
      } else if (cobros?.conectado !== true) {
        await almacen.escribir(uid, [opCobros({ conectado: true, listo: cobros?.listo === true })], { ahora: ahora() });
      }
      const { url } = await pagos.enlaceAlta({ cuenta, parque: uid, vuelta: `${ajustes.base}/vuelta.html?que=stripe` });
      return { url };
    },
  });

  registrarLlamable(app, ctx, {
    nombre: 'estadoStripe',
    async ejecutar({ almacen, pagos, ahora }, _data, { uid }) {
      const { cuenta } = await leerPrivado(almacen, uid);
      if (!cuenta) return { listo: false };
      const { listo } = await pagos.estadoCuenta(cuenta);
      const cobros = await leerCobros(almacen, uid);
      if (cobros?.listo !== listo || cobros?.conectado !== true) {
        await almacen.escribir(uid, [opCobros({ conectado: true, listo })], { ahora: ahora() });
      }
      return { listo };
    },
  });
}
