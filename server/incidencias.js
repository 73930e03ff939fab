// Error reports of the program and of the server itself, grouped by kind for
// the maker's console: equal reports raise one group's count. Sizes are cut,
// each sender is capped per day, and the number of groups is capped, so a
// page in a loop cannot fill the database.
import { createHash } from 'node:crypto';

export const TOPE_DIA = 200;        // reports counted per sender and day
export const TOPE_GRUPOS = 2000;    // groups kept at most
const TOPE_PARQUES = 50;            // parks listed per group
const HORA = 3_600_000;

const corta = (x, n) => String(x ?? '').slice(0, n);
const dia = (t) => new Date(t).toISOString().slice(0, 10);

export function huellaError(origen, mensaje, donde) {
  return createHash('sha256').update(`${origen}\n${mensaje}\n${donde}`).digest('hex').slice(0, 24);
}

// Adds one report; false when it was dropped by a cap.
export async function anotarIncidencia(almacen, informe, { origen = 'programa', remitente = '', uid = '', ahora = Date.now() } = {}) {
  const mensaje = corta(informe.mensaje, 300).trim();
  if (!mensaje) return false;
  if (remitente) {
    let dentro = true;
    await almacen.cambiarRegistro('informes-dia', `${remitente}|${dia(ahora)}`, (r) => {
      const n = (r?.valor.n ?? 0) + 1;
      dentro = n <= TOPE_DIA;
      return dentro ? { parque: uid, en: ahora, valor: { n } } : undefined;
    });
    if (!dentro) return false;
  }
  const donde = corta(informe.donde, 120);
  const huella = huellaError(origen, mensaje, donde);
  const existe = await almacen.registro('incidencia', huella);
  if (!existe && (await almacen.contarRegistros('incidencia')) >= TOPE_GRUPOS) return false;
  await almacen.cambiarRegistro('incidencia', huella, (r) => {
    const v = r?.valor;
    const uids = v?.uids ?? [];
    const nuevos = uid && !uids.includes(uid) && uids.length < TOPE_PARQUES ? [...uids, uid] : uids;
    return {
      en: ahora,
      valor: {
        huella, mensaje, origen, donde,
        plataforma: corta(informe.plataforma, 80), version: corta(informe.version, 40),
        pila: corta(informe.pila, 1500), ruta: corta(informe.ruta, 40),
        veces: (v?.veces ?? 0) + 1, primera: v?.primera ?? ahora, ultima: ahora, uids: nuevos,
        estado: 'abierta',
        reabierta: v ? v.reabierta === true || v.estado === 'resuelta' : false,
      },
    };
  });
  await almacen.cambiarRegistro('informes-hora', `${origen === 'servidor' ? 'servidor' : 'programa'}|${Math.floor(ahora / HORA)}`,
    (r) => ({ en: ahora, valor: { n: (r?.valor.n ?? 0) + 1 } }));
  return true;
}

// Reports of the last 24 hours, all and the server's, for the console's health.
export async function erroresRecientes(almacen, ahora = Date.now()) {
  const filas = await almacen.registros('informes-hora', { desde: ahora - 24 * HORA });
  let todos = 0;
  let servidor = 0;
  for (const f of filas) {
    todos += f.valor.n;
    if (f.id.startsWith('servidor|')) servidor += f.valor.n;
  }
  return { errores24h: todos, erroresServidor24h: servidor };
}
