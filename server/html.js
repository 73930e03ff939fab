// The few pages the backend draws itself (password reset, the local payment
// stand-in): plain markup with every outside text escaped.
const ENTIDADES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export const esc = (x) => String(x ?? '').replace(/[&<>"']/g, (c) => ENTIDADES[c]);

export function euros(centimos) {
  const n = Number(centimos) || 0;
  return `${(n / 100).toLocaleString('es-ES', { minimumFractionDigits: 2, maximumFractionDigits: 2 })} €`;
}

// One constant block, so the pages' policy can allow it by its hash.
export const ESTILO = `body{font-family:system-ui,sans-serif;background:#fbfaf7;color:#17161a;max-width:460px;margin:48px auto;padding:0 20px}
button{font:inherit;padding:10px 18px;border-radius:10px;border:0;background:#ff5b3d;color:#fff;margin:6px 0;cursor:pointer}
button.sec{background:#e8e4dd;color:#17161a}input{font:inherit;padding:8px;width:100%;box-sizing:border-box;margin:6px 0 12px}
.importe{font-size:32px;margin:8px 0}`;

export function pagina(titulo, cuerpo) {
  return `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<meta name="robots" content="noindex"><title>${esc(titulo)} · Ostrel Brincamo</title>
<style>${ESTILO}</style></head>
<body><h1>${esc(titulo)}</h1>${cuerpo}</body></html>`;
}
