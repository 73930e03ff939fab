// The maker's own administration page: sign in with a maker account, frame
// the operator console and hand it the session token when it asks. The
// token goes only to the framed console, at this same origin.
const CLAVE = 'ostrel-admin:token';
const RENUEVA_MS = 3_600_000;
const $ = (id) => document.getElementById(id);
const consola = $('consola');
let token = sessionStorage.getItem(CLAVE);

const tema = () => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light');

function darToken() {
  if (token && consola.contentWindow) consola.contentWindow.postMessage({ tipo: 'os-creador-token', token, tema: tema() }, location.origin);
}

function mostrar() {
  const dentro = !!token;
  $('entrar').hidden = dentro;
  $('panel').hidden = !dentro;
  if (dentro && !consola.getAttribute('src')) consola.src = '/creador/';
}

async function post(ruta, cuerpo) {
  const r = await fetch(ruta, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(cuerpo ?? {}),
  });
  let datos = null;
  try { datos = await r.json(); } catch { /* below */ }
  return { ok: r.ok, datos };
}

$('entrar').addEventListener('submit', async (ev) => {
  ev.preventDefault();
  $('aviso').textContent = '';
  let r;
  try {
    r = await post('/cuentas/entrar', { correo: $('correo').value, clave: $('clave').value });
  } catch {
    $('aviso').textContent = 'Sin conexión con el servidor.';
    return;
  }
  if (!r.ok || !r.datos?.token) {
    $('aviso').textContent = r.datos?.error?.message === 'auth/too-many-requests'
      ? 'Demasiados intentos. Espera unos minutos.' : 'Correo o contraseña incorrectos.';
    return;
  }
  if (r.datos.papel !== 'creador') {
    // A park's account has nothing to do here: its session ends at once.
    token = r.datos.token;
    await post('/cuentas/salir').catch(() => {});
    token = null;
    $('aviso').textContent = 'Esta cuenta no es de creador.';
    return;
  }
  token = r.datos.token;
  sessionStorage.setItem(CLAVE, token);
  $('clave').value = '';
  mostrar();
});

$('salir').addEventListener('click', async () => {
  await post('/cuentas/salir').catch(() => {});
  token = null;
  sessionStorage.removeItem(CLAVE);
  location.reload();
});

$('portal').addEventListener('click', () => { consola.src = '/creador/'; });

window.addEventListener('message', (ev) => {
  if (ev.source !== consola.contentWindow || ev.origin !== location.origin) return;
  const d = ev.data;
  if (d?.tipo === 'os-creador-pide') darToken();
  if (d?.tipo === 'os-creador-avisos') {
    const n = Number.isInteger(d.n) && d.n > 0 ? d.n : 0;
    $('portal').textContent = n ? `Portal de creador (${n})` : 'Portal de creador';
  }
});

// The session is pushed back by use; an ended one sends the maker to sign in.
async function tocar() {
  if (!token) return;
  const r = await fetch('/cuentas/yo', { headers: { authorization: `Bearer ${token}` } }).catch(() => null);
  if (r && r.status === 401) {
    token = null;
    sessionStorage.removeItem(CLAVE);
    consola.removeAttribute('src');
    mostrar();
  }
}
setInterval(tocar, RENUEVA_MS);

mostrar();
tocar();
