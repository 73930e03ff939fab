import { it } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { correoSmtp } from './smtp.js';

it('un fallo del servidor de correo no enseña su dirección ni su contraseña', async () => {
  const servidor = net.createServer((s) => s.destroy());
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  const { port } = servidor.address();
  const correo = correoSmtp({ url: `smtp://usuario:clave-secreta@127.0.0.1:${port}`, de: 'Ostrel <a@b.es>' });
  try {
    await assert.rejects(correo.enviar({ para: 'x@y.es', asunto: 'a', texto: 'b' }), (e) => {
      assert.match(e.message, /^no se ha podido enviar el correo/);
      assert.ok(!e.message.includes('clave-secreta') && !e.stack.includes('clave-secreta'));
      return true;
    });
  } finally {
    correo.cerrar();
    servidor.close();
  }
});
