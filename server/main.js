// Starts the backend: settings from the environment, storage, mail and
// payments as chosen there, then the HTTP server.
import { leerAjustes } from './ajustes.js';
import { abrirAlmacen, dondeDatos } from './almacen/index.js';
import { abrirCorreo } from './correo/index.js';
import { abrirPagos } from './pagos/index.js';
import { crearApp, hayPaginas } from './app.js';

let ajustes;
try {
  ajustes = leerAjustes();
} catch (e) {
  console.error(`Ajustes del servidor: ${e.message}`);
  process.exit(2);
}

let almacen;
try {
  almacen = await abrirAlmacen(ajustes);
} catch (e) {
  // pg's messages name the host or the database, never the password.
  console.error(`No se puede abrir el almacén (${ajustes.almacen}): ${e.message}`);
  process.exit(2);
}
const correo = abrirCorreo(ajustes, almacen);
const pagos = abrirPagos(ajustes, almacen);
const app = await crearApp({ ajustes, almacen, correo, pagos });
let cerrando = false;
for (const senal of ['SIGINT', 'SIGTERM']) {
  process.on(senal, async () => {
    if (cerrando) return;
    cerrando = true;
    await app.close();
    await almacen.cerrar();
    process.exit(0);
  });
}

// Without pages every address but the backend's own answers 404: said at
// start, not left for the first visitor to find.
if (!hayPaginas(ajustes.app)) {
  console.warn(`Aviso: no hay páginas que servir en ${ajustes.app} (falta index.html). `
    + 'Constrúyelas en este equipo con «OB_NUBE=<dirección pública> npm run build», o pon en OB_APP la carpeta construida.');
}

await app.listen({ port: ajustes.puerto, host: ajustes.host });
const { port } = app.server.address();
console.log(`Servidor de Ostrel Brincamo en http://${ajustes.host}:${port} · datos en ${dondeDatos(ajustes)} · pagos ${ajustes.pagos} · correo ${ajustes.correo}`);
