// The client port's adapter for the project's own backend: accounts over
// fetch, the park's change feed (server-sent events read from a fetch
// stream, resumed from the last change seen), batched writes through a
// queue kept in the offline cache and retried with back-off until the
// backend confirms them, one-time queries and callable functions.
//
// One tab of the origin writes at a time (a Web Lock per park): it sends the
// queue and keeps the cache. The others put their writes in the same queue,
// tell it over a broadcast channel and follow the feed themselves.

const VENTANAS = new Set(['ventas', 'comandas', 'cierres']);
const SERVIDOR = 'servidor';
const MAX_OPS = 450;
const ESPERA_MIN = 1000;
const ESPERA_MAX = 30_000;

const clave = (col, id) => col + '\u0000' + id;

// An error with the code the cloud module's tables read.
function errorCon(code, message = code) {
  const e = new Error(message);
  e.code = code;
  return e;
}

function redDelNavegador() {
  return {
    enLinea: () => globalThis.navigator?.onLine !== false,
    alCambio(cb) {
      globalThis.addEventListener?.('online', cb);
      globalThis.addEventListener?.('offline', cb);
    },
  };
}

// Runs `dentro` while this tab holds the park's lock; `dejar()` lets it go.
function bloqueoDelNavegador() {
  const locks = globalThis.navigator?.locks;
  if (!locks) return null;
  return (nombre, alTener) => {
    let soltar;
    const suelta = new Promise((r) => { soltar = r; });
    const control = new AbortController();
    locks.request(nombre, { signal: control.signal }, () => { alTener(); return suelta; }).catch(() => {});
    return () => { control.abort(); soltar(); };
  };
}

function canalDelNavegador(nombre) {
  if (typeof globalThis.BroadcastChannel !== 'function') return null;
  const c = new globalThis.BroadcastChannel(nombre);
  return {
    enviar: (m) => { try { c.postMessage(m); } catch { /* closed */ } },
    alMensaje: (cb) => { c.onmessage = (e) => cb(e.data); },
    cerrar: () => c.close(),
  };
}

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

export function crearCliente({
  base, cache, red = redDelNavegador(), pedir = (...a) => globalThis.fetch(...a),
  bloqueo = bloqueoDelNavegador(), canal = canalDelNavegador, emulador = false, alRechazo = null,
}) {
  const raiz = String(base ?? '').replace(/\/+$/, '');
  let yo = null; // { uid, correo, nombre, token }
  const oyentesUsuario = new Set();
  let sesionLeida = null;
  const alRed = new Set();
  let park = null; // the park being listened: see abrirParque

  const usuarioDe = (s) => (s ? { uid: s.uid, email: s.correo, displayName: s.nombre ?? '' } : null);
  function contarUsuario() {
    for (const cb of oyentesUsuario) {
      try { cb(usuarioDe(yo)); } catch (e) { console.warn('nube: usuario', e); }
    }
  }

  async function ponerSesion(s) {
    const antes = yo?.uid ?? null;
    yo = s;
    try { await cache.ponerSesion(s); } catch { /* kept in memory only */ }
    if ((s?.uid ?? null) !== antes || !s) contarUsuario();
  }

  // The session ended on the backend (expired, signed out elsewhere).
  function sesionCaducada() {
    if (!yo) return;
    ponerSesion(null);
  }

  async function json(ruta, { metodo = 'POST', cuerpo, token = yo?.token, cabeceras = {}, senal } = {}) {
    let r;
    try {
      r = await pedir(raiz + ruta, {
        method: metodo,
        headers: {
          ...(cuerpo !== undefined ? { 'content-type': 'application/json' } : {}),
          ...(token ? { authorization: 'Bearer ' + token } : {}),
          ...cabeceras,
        },
        body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
        signal: senal,
      });
    } catch (e) {
      throw Object.assign(errorCon('red', e?.message ?? 'red'), { red: true, abortado: e?.name === 'AbortError' });
    }
    let datos = null;
    try { datos = await r.json(); } catch { /* not JSON */ }
    if (!r.ok) {
      const e = errorCon(datos?.error?.status ?? 'internal', datos?.error?.message ?? 'interno');
      e.http = r.status;
      throw e;
    }
    return datos;
  }

  // ---- accounts --------------------------------------------------------------

  async function cuenta(ruta, cuerpo) {
    let r;
    try {
      r = await json(ruta, { cuerpo, token: null });
    } catch (e) {
      if (e.red) throw errorCon('auth/network-request-failed');
      throw errorCon(e.message);
    }
    return r;
  }

  async function alCambiarUsuario(cb) {
    oyentesUsuario.add(cb);
    sesionLeida ??= (async () => {
      let s = null;
      try { s = await cache.sesion(); } catch { /* none */ }
      if (s && typeof s.token === 'string' && typeof s.uid === 'string') yo = s;
      // The session survives restarts; a device offline starts with it. The
      // backend is asked in the background whether it still holds.
      if (yo) {
        const token = yo.token;
        json('/cuentas/yo', { metodo: 'GET', token }).then((u) => {
          if (yo?.token === token && u && (u.nombre !== yo.nombre || u.correo !== yo.correo)) {
            yo = { ...yo, nombre: u.nombre, correo: u.correo };
            cache.ponerSesion(yo).catch(() => {});
          }
        }, (e) => { if (e.http === 401 && yo?.token === token) sesionCaducada(); });
      }
    })();
    await sesionLeida;
    try { cb(usuarioDe(yo)); } catch (e) { console.warn('nube: usuario', e); }
    return () => oyentesUsuario.delete(cb);
  }

  async function conSesion(r) {
    await ponerSesion({ uid: r.uid, correo: r.correo, nombre: r.nombre ?? '', token: r.token });
    return usuarioDe(yo);
  }

  // ---- the park: documents, feed and queue --------------------------------------

  function abrirParque(uid) {
    const p = {
      uid,
      abierto: null, // promise of the cache opened
      docs: new Map(), // clave → { col, id, d, t, actualizado } or { col, id, datos }
      seq: 0,
      respondidas: new Set(),
      alDia: false,
      oyentes: new Set(), // { col, desde, cb, mal }
      mias: new Map(), // queue key → ops of this tab not yet confirmed
      esperas: new Map(), // queue key → { bien, mal, rechazos }
      sucias: new Set(),
      lider: !bloqueo,
      feed: null,
      cerrado: false,
      intentosFeed: 0,
      intentosCola: 0,
      despertar: null,
      vaciando: false,
    };
    const desdeDe = (col) => {
      let m = null;
      for (const o of p.oyentes) if (o.col === col && o.desde !== null) m = m === null ? o.desde : Math.min(m, o.desde);
      return m;
    };
    p.abierto = (async () => {
      // Documents older than every window are no longer listened: dropped.
      const limites = new Map([...VENTANAS].map((c) => [c, desdeDe(c)]));
      let c = { docs: new Map(), seq: 0, respondidas: new Set() };
      try {
        c = await cache.abrir(uid, { podar: (d) => limites.get(d.col) != null && Number(d.t) < limites.get(d.col) });
      } catch (e) { console.warn('nube: caché', e); }
      p.docs = c.docs;
      p.seq = c.seq;
      p.respondidas = c.respondidas;
      try {
        for (const { clave: k, ops } of await cache.cola(uid)) if (p.lider) p.mias.set(k, ops);
      } catch { /* none */ }
    })();
    return p;
  }

  // The park's documents by collection, in one pass: a report of every
  // collection (the backend's first answer) reads a large park once, not
  // once per collection.
  function porColeccion(p) {
    const m = new Map();
    for (const doc of p.docs.values()) {
      let l = m.get(doc.col);
      if (!l) m.set(doc.col, l = []);
      l.push(doc);
    }
    return m;
  }

  function vista(p, col, desde, grupos = porColeccion(p)) {
    const fuera = new Map();
    for (const doc of grupos.get(col) ?? []) fuera.set(doc.id, doc);
    for (const ops of p.mias.values()) {
      for (const o of ops) {
        if (o.col !== col) continue;
        if (o.op === 'delete') fuera.delete(o.id);
        else fuera.set(o.id, { col, id: o.id, d: o.d, t: o.t });
      }
    }
    const lista = [...fuera.values()];
    return desde === null ? lista : lista.filter((d) => Number(d.t) >= desde);
  }

  const tienePendientes = (p, col) => [...p.mias.values()].some((ops) => ops.some((o) => o.col === col));

  // Reports the collections that changed, once per task.
  function ensuciar(p, cols) {
    const vacia = p.sucias.size === 0;
    for (const c of cols) p.sucias.add(c);
    if (vacia) queueMicrotask(() => informar(p));
  }
  function informar(p) {
    const cols = p.sucias;
    p.sucias = new Set();
    if (p.cerrado) return;
    let grupos = null;
    for (const o of [...p.oyentes]) {
      if (!cols.has(o.col)) continue;
      try {
        if (o.col === SERVIDOR) {
          o.cb([...p.docs.values()].filter((d) => d.col === SERVIDOR).map((d) => ({ id: d.id, datos: d.datos })));
        } else {
          o.cb({
            docs: vista(p, o.col, o.desde, grupos ??= porColeccion(p)),
            desdeCache: !p.alDia,
            respondida: p.respondidas.has(o.col),
            pendientes: tienePendientes(p, o.col),
          });
        }
      } catch (e) { console.warn('nube: informe', e); }
    }
  }

  function aplicar(p, cambios) {
    const cols = new Set();
    for (const c of cambios) {
      cols.add(c.col);
      if (c.borrado) p.docs.delete(clave(c.col, c.id));
      else p.docs.set(clave(c.col, c.id), c);
    }
    return cols;
  }

  // The feed: one stream for every listened collection of the park.
  async function leerFeed(p) {
    const ventanas = [...VENTANAS].map((c) => {
      let m = null;
      for (const o of p.oyentes) if (o.col === c && o.desde !== null) m = m === null ? o.desde : Math.min(m, o.desde);
      return m === null ? null : `${c}:${m}`;
    }).filter(Boolean).join(',');
    const control = new AbortController();
    p.feed = control;
    const q = ventanas ? '?ventanas=' + encodeURIComponent(ventanas) : '';
    let r;
    try {
      r = await pedir(`${raiz}/parques/${encodeURIComponent(p.uid)}/cambios${q}`, {
        headers: { authorization: 'Bearer ' + (yo?.token ?? ''), ...(p.seq > 0 ? { 'last-event-id': String(p.seq) } : {}) },
        signal: control.signal,
      });
    } catch {
      return 'red';
    }
    if (r.status === 401) return 'sesion';
    if (!r.ok || !r.body) return r.status >= 400 && r.status < 500 ? 'negado' : 'red';
    p.intentosFeed = 0;
    const dec = new TextDecoder();
    let resto = '';
    try {
      const lector = r.body.getReader();
      for (;;) {
        const { value, done } = await lector.read();
        if (done || p.cerrado) break;
        resto += dec.decode(value, { stream: true });
        const eventos = [];
        let i;
        while ((i = resto.indexOf('\n\n')) >= 0) {
          const bloque = resto.slice(0, i);
          resto = resto.slice(i + 2);
          const ev = { event: 'message', data: '' };
          for (const linea of bloque.split('\n')) {
            if (!linea || linea.startsWith(':')) continue;
            const j = linea.indexOf(':');
            const campo = j < 0 ? linea : linea.slice(0, j);
            const valor = j < 0 ? '' : linea.slice(j + 1).replace(/^ /, '');
            if (campo === 'data') ev.data += (ev.data ? '\n' : '') + valor;
            else if (campo === 'event') ev.event = valor;
            else if (campo === 'id') ev.id = valor;
          }
          if (ev.data) eventos.push(ev);
        }
        if (eventos.length) await tratarEventos(p, eventos);
      }
    } catch { /* cut: resumed below */ }
    return 'red';
  }

  async function tratarEventos(p, eventos) {
    const guardar = [];
    let vaciar = false;
    let respondidas = null;
    const cols = new Set();
    for (const ev of eventos) {
      let x;
      try { x = JSON.parse(ev.data); } catch { continue; }
      if (ev.event === 'reinicio') {
        // The backend holds less than this device saw: everything again.
        p.docs.clear();
        p.respondidas.clear();
        p.seq = 0;
        p.alDia = false;
        vaciar = true;
        guardar.length = 0;
        continue;
      }
      if (ev.event === 'cambio' && x && typeof x.col === 'string' && typeof x.id === 'string') {
        const doc = x.borrado ? { col: x.col, id: x.id, borrado: true }
          : x.col === SERVIDOR ? { col: x.col, id: x.id, datos: x.datos ?? {}, actualizado: x.actualizado }
            : { col: x.col, id: x.id, d: String(x.d), t: Number(x.t) || 0, actualizado: x.actualizado };
        for (const c of aplicar(p, [doc])) cols.add(c);
        guardar.push(doc);
      }
      if (ev.event === 'aldia') {
        p.alDia = true;
        respondidas = new Set([...p.oyentes].map((o) => o.col));
        for (const c of respondidas) { p.respondidas.add(c); cols.add(c); }
      }
      const n = Number(ev.id);
      if (Number.isInteger(n) && n > 0) p.seq = n;
    }
    // While catching up the device reports nothing: the first answer of the
    // backend is the whole park at once, told by `aldia`. The report does not
    // wait for the cache: it is only a copy of what the backend holds.
    if (cols.size && p.alDia) ensuciar(p, cols);
    if (p.lider) {
      try {
        await cache.guardar(p.uid, { docs: guardar, seq: p.seq, respondidas: respondidas ?? [], vaciar });
      } catch (e) { console.warn('nube: caché', e); }
    }
  }

  async function bucleFeed(p) {
    await p.abierto;
    while (!p.cerrado) {
      if (!red.enLinea()) { await dormir(p, null); continue; }
      const r = await leerFeed(p);
      if (p.cerrado) break;
      if (p.alDia) {
        p.alDia = false;
        ensuciar(p, new Set([...p.oyentes].map((o) => o.col)));
      }
      if (r === 'sesion') { sesionCaducada(); break; }
      if (r === 'negado') {
        for (const o of p.oyentes) o.mal?.(errorCon('permission-denied'));
        break;
      }
      p.intentosFeed++;
      await dormir(p, Math.min(ESPERA_MAX, ESPERA_MIN * 2 ** Math.min(5, p.intentosFeed - 1)));
    }
  }

  // Waits `ms` (or until the network comes back when null); a change of the
  // network wakes it early.
  function dormir(p, ms) {
    return new Promise((r) => {
      const t = ms === null ? null : setTimeout(fin, ms);
      function fin() { clearTimeout(t); if (p.despertar === fin) p.despertar = null; r(); }
      p.despertar = fin;
    });
  }

  // ---- writing: the queue ----------------------------------------------------

  async function enviar(p, ops) {
    try {
      const r = await json(`/parques/${encodeURIComponent(p.uid)}/lote`, { cuerpo: { ops } });
      return { bien: true, actualizado: r?.actualizado };
    } catch (e) {
      if (e.http === 401) return { sesion: true };
      // A refusal of the request itself: one of its documents cannot be kept.
      if (e.http === 400 || e.http === 403 || e.http === 413) return { negado: e };
      return { red: true };
    }
  }

  // Sends `ops`; a refused batch is split until the refused documents are
  // found, and only those are dropped. Gives the refused operations.
  async function enviarPartiendo(p, ops) {
    const r = await enviar(p, ops);
    if (r.bien) {
      confirmar(p, ops, r.actualizado);
      return [];
    }
    if (r.negado) {
      if (ops.length === 1) return [{ op: ops[0], motivo: r.negado.message }];
      const mitad = Math.ceil(ops.length / 2);
      return [...await enviarPartiendo(p, ops.slice(0, mitad)), ...await enviarPartiendo(p, ops.slice(mitad))];
    }
    throw r.sesion ? errorCon('sesion') : errorCon('red');
  }

  // What the backend confirmed is its state at once: a report between the
  // answer and the feed's echo must not show the older version.
  function confirmar(p, ops, actualizado) {
    const docs = ops.filter((o) => o.col !== SERVIDOR).map((o) => (o.op === 'delete'
      ? { col: o.col, id: o.id, borrado: true }
      : { col: o.col, id: o.id, d: o.d, t: o.t, actualizado }));
    aplicar(p, docs);
    if (p.lider) cache.guardar(p.uid, { docs }).catch(() => {});
  }

  async function vaciarCola(p) {
    if (!p.lider || p.vaciando || p.cerrado) return;
    p.vaciando = true;
    try {
      while (!p.cerrado && yo) {
        let cola;
        try { cola = await cache.cola(p.uid); } catch { cola = []; }
        if (cola.length === 0) break;
        // Consecutive writes go together, up to a batch's size.
        const tanda = [];
        let ops = [];
        for (const item of cola) {
          if (tanda.length && ops.length + item.ops.length > MAX_OPS) break;
          tanda.push(item);
          ops = ops.concat(item.ops);
        }
        if (!red.enLinea()) { await dormir(p, null); continue; }
        let rechazados;
        try {
          rechazados = await enviarPartiendo(p, ops);
        } catch (e) {
          if (e.code === 'sesion') { sesionCaducada(); break; }
          p.intentosCola++;
          await dormir(p, Math.min(ESPERA_MAX, ESPERA_MIN * 2 ** Math.min(5, p.intentosCola - 1)));
          continue;
        }
        p.intentosCola = 0;
        const claves = tanda.map((i) => i.clave);
        try { await cache.quitarCola(p.uid, claves); } catch { /* sent again: the same write twice changes nothing */ }
        for (const r of rechazados) {
          try { alRechazo?.(r.op, r.motivo); } catch { /* reported elsewhere */ }
        }
        resolver(p, tanda.map((i) => ({ clave: i.clave, rechazos: rechazados.filter((r) => i.ops.includes(r.op)) })));
        p.avisarOtras?.({ tipo: 'hecho', uid: p.uid, items: tanda.map((i) => ({ clave: i.clave, rechazos: rechazados.filter((r) => i.ops.includes(r.op)).map((r) => ({ col: r.op.col, id: r.op.id, motivo: r.motivo })) })) });
      }
    } finally {
      p.vaciando = false;
    }
  }

  function resolver(p, items) {
    const cols = new Set();
    for (const { clave: k, rechazos } of items) {
      for (const o of p.mias.get(k) ?? []) cols.add(o.col);
      p.mias.delete(k);
      const w = p.esperas.get(k);
      p.esperas.delete(k);
      if (!w) continue;
      if (rechazos.length) {
        w.mal(errorCon('permission-denied', 'Rechazado: ' + rechazos.map((r) => `${r.col ?? r.op?.col}/${r.id ?? r.op?.id}`).join(', ')));
      } else w.bien();
    }
    if (cols.size) ensuciar(p, cols);
  }

  function parqueDe(uid) {
    if (park && park.uid === uid && !park.cerrado) return park;
    cerrarParque();
    const p = abrirParque(uid);
    park = p;
    if (bloqueo) {
      const c = canal?.('ostrel-brin-nube:' + uid) ?? null;
      p.canal = c;
      p.avisarOtras = (m) => c?.enviar(m);
      c?.alMensaje((m) => {
        if (!m || m.uid !== uid || p.cerrado) return;
        if (m.tipo === 'cola') vaciarCola(p);
        if (m.tipo === 'hecho') resolver(p, m.items.filter((i) => p.mias.has(i.clave)));
      });
      p.soltar = bloqueo('ostrel-brin-nube:' + uid, async () => {
        if (p.cerrado) return;
        await p.abierto;
        p.lider = true;
        // The writer shows every queued write as its own until confirmed.
        try { for (const { clave: k, ops } of await cache.cola(uid)) if (!p.mias.has(k)) p.mias.set(k, ops); } catch { /* none */ }
        // The queue left by an earlier start shows at once, as pending.
        ensuciar(p, new Set([...p.oyentes].map((o) => o.col)));
        vaciarCola(p);
      });
    }
    queueMicrotask(() => bucleFeed(p));
    p.abierto.then(() => { if (p.lider) vaciarCola(p); });
    return p;
  }

  function cerrarParque() {
    const p = park;
    if (!p) return;
    park = null;
    p.cerrado = true;
    p.feed?.abort();
    p.despertar?.();
    p.soltar?.();
    p.canal?.cerrar();
    for (const w of p.esperas.values()) w.mal(errorCon('cancelado'));
  }

  red.alCambio?.(() => {
    if (park) {
      if (!red.enLinea()) park.feed?.abort();
      park.despertar?.();
      if (red.enLinea()) vaciarCola(park);
    }
    for (const cb of alRed) cb();
  });

  return {
    emulador,
    enLinea: () => red.enLinea(),
    alRed: (cb) => alRed.add(cb),

    alCambiarUsuario,
    async entrar(correo, clave) { return conSesion(await cuenta('/cuentas/entrar', { correo, clave })); },
    async crearCuenta(correo, clave, nombre) { return conSesion(await cuenta('/cuentas/crear', { correo, clave, nombre })); },
    async recuperar(correo) { await cuenta('/cuentas/recuperar', { correo }); },
    async salir() {
      const token = yo?.token;
      cerrarParque();
      await ponerSesion(null);
      if (token) json('/cuentas/salir', { token }).catch(() => {});
    },

    // Listens to one collection (`desde`: lowest `t`, or null for all).
    escuchar(uid, col, desde, cb, mal) {
      const p = parqueDe(uid);
      const o = { col, desde, cb, mal };
      p.oyentes.add(o);
      p.abierto.then(() => ensuciar(p, [col]));
      return () => {
        p.oyentes.delete(o);
        if (p.oyentes.size === 0) { if (park === p) cerrarParque(); }
      };
    },
    escucharServidor(uid, cb, mal) {
      const p = parqueDe(uid);
      const o = { col: SERVIDOR, desde: null, cb, mal };
      p.oyentes.add(o);
      p.abierto.then(() => ensuciar(p, [SERVIDOR]));
      return () => {
        p.oyentes.delete(o);
        if (p.oyentes.size === 0) { if (park === p) cerrarParque(); }
      };
    },
    // Queues one batch; resolves when the backend has confirmed it, rejects
    // when it refused some of its documents (the others are kept).
    lote(uid, ops) {
      const p = parqueDe(uid);
      return new Promise((bien, mal) => {
        (async () => {
          await p.abierto;
          // Queued even when the sync stopped meanwhile: a write asked for
          // is never dropped, the next start of this park sends it.
          const k = await cache.encolar(uid, ops);
          if (p.cerrado) { bien(); return; }
          p.mias.set(k, ops);
          p.esperas.set(k, { bien, mal });
          ensuciar(p, new Set(ops.map((o) => o.col)));
          if (p.lider) vaciarCola(p); else p.avisarOtras?.({ tipo: 'cola', uid });
        })().catch(mal);
      });
    },
    async consultar(uid, col, desde, hasta) {
      const q = new URLSearchParams({ desde: String(desde), hasta: String(hasta) });
      const r = await json(`/parques/${encodeURIComponent(uid)}/docs/${encodeURIComponent(col)}?${q}`, { metodo: 'GET' });
      return Array.isArray(r?.docs) ? r.docs : [];
    },
    async llamar(nombre, data, plazo) {
      const control = new AbortController();
      const reloj = setTimeout(() => control.abort(), plazo);
      try {
        const r = await json('/fn/' + encodeURIComponent(nombre), { cuerpo: { data: data ?? {} }, senal: control.signal });
        return r?.result;
      } catch (e) {
        if (e.abortado) throw errorCon('functions/deadline-exceeded', 'tiempo');
        if (e.red) throw errorCon('functions/unavailable', 'red');
        throw errorCon('functions/' + e.code, e.message);
      } finally {
        clearTimeout(reloj);
      }
    },
    // For tests: stops everything of this client.
    cerrar() { cerrarParque(); },
  };
}

// The backend's address: the page's own origin when the backend serves the
// pages; a loopback backend with `emu`; the desktop program's build setting
// inside the shell (its pages live on their own scheme).
export function direccionBackend({ origen, emulador, escritorio, puertoEmu = 8787 }) {
  if (emulador) return `http://127.0.0.1:${puertoEmu}`;
  if (/^https?:/.test(origen)) return origen;
  return escritorio;
}

export { esperar };
