// Mail through an SMTP server; its address (with user and password) is a
// setting and never appears in logs or errors.
import nodemailer from 'nodemailer';

export function correoSmtp({ url, de }) {
  const transporte = nodemailer.createTransport(url);
  return {
    async enviar({ para, asunto, texto }) {
      try {
        await transporte.sendMail({ from: de, to: para, subject: asunto, text: texto });
      } catch (e) {
        // Connection errors may quote the server address with its password.
        throw new Error(`no se ha podido enviar el correo (${e.code ?? 'error'})`);
      }
    },
    cerrar() {
      transporte.close();
    },
  };
}
