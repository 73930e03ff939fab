// Maker accounts are made on the server's own machine, never through the
// public sign-up: `node server/creador.js alta <correo>` with the password on
// standard input (typed, or piped from a secret store), so it never sits in
// the shell's history or the process list.
import { fileURLToPath } from 'node:url';
import { leerAjustes } from './ajustes.js';
import { abrirAlmacen } from './almacen/index.js';
import { crearCuentas } from './cuentas.js';

export async function altaCreador({ almacen, ajustes, correo, clave, ahora }) {
  const cuentas = crearCuentas({
    almacen, base: ajustes.base, ahora, costeClave: ajustes.costeClave,
    correo: { enviar: async () => {} },
  });
  const c = await cuentas.crear({ correo, clave, nombre: 'Ostrel Studio', papel: 'creador' });
  // The sign-up opened a session nobody holds: end it.
  await cuentas.salir(c.token);
  return { uid: c.uid, correo: c.correo };
}

async function leerEntrada(entrada = process.stdin) {
  let texto = '';
  for await (const trozo of entrada) texto += trozo;
  return texto.replace(/\r?\n$/, '');
}

const MENSAJES = {
  'auth/invalid-email': 'ese correo no es válido',
  'auth/missing-password': 'falta la contraseña (por la entrada estándar)',
  'auth/weak-password': 'la contraseña tiene que tener al menos 6 caracteres',
  'auth/email-already-in-use': 'ya hay una cuenta con ese correo',
};

async function principal(args) {
  const [orden, correo] = args;
  if (orden !== 'alta' || !correo) {
    console.error('Uso: node server/creador.js alta <correo>   (la contraseña, por la entrada estándar)');
    return 2;
  }
  let ajustes;
  try {
    ajustes = leerAjustes();
  } catch (e) {
    console.error(`Ajustes del servidor: ${e.message}`);
    return 2;
  }
  if (process.stdin.isTTY) process.stderr.write('Contraseña (se lee de la entrada; termina con Ctrl-D): ');
  const clave = await leerEntrada();
  let almacen;
  try {
    almacen = await abrirAlmacen(ajustes);
  } catch (e) {
    console.error(`No se puede abrir el almacén (${ajustes.almacen}): ${e.message}`);
    return 1;
  }
  try {
    const c = await altaCreador({ almacen, ajustes, correo, clave });
    console.log(`Cuenta de creador creada: ${c.correo}`);
    return 0;
  } catch (e) {
    console.error(`No se ha podido crear la cuenta: ${MENSAJES[e.clave] ?? e.message}`);
    return 1;
  } finally {
    await almacen.cerrar();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  process.exitCode = await principal(process.argv.slice(2));
}
