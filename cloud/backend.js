// The client port's adapter for the project's own backend, put together
// from its jobs: the account (sesion.js), the park's documents and reports
// (parque.js), the change feed (feed.js), the write queue kept in the
// offline cache (cola.js), and one-time queries and callable functions
// (llamadas.js).
//
// One tab of the origin writes at a time (a Web Lock per park): it sends the
// queue and keeps the cache. The others put their writes in the same queue,
// tell it over a broadcast channel and follow the feed themselves.
import { bloqueoDelNavegador, canalDelNavegador, redDelNavegador } from './navegador.js';
import { crearPeticiones, errorCon } from './peticiones.js';
import { crearSesion } from './sesion.js';
import { SERVIDOR, abrirParque, ensuciar } from './parque.js';
import { bucleFeed } from './feed.js';
import { despertarCola, resolver, enviarCola } from './cola.js';
import { crearLlamadas } from './llamadas.js';

export function crearCliente({
  base, cache, red = redDelNavegador(), pedir = (...a) => globalThis.fetch(...a),
  bloqueo = bloqueoDelNavegador(), canal = canalDelNavegador, emulador = false, alRechazo = null,
  alCerrado = null,
}) {
  const raiz = String(base ?? '').replace(/\/+$/, '');
  let sesion = null;
  const json = crearPeticiones({ raiz, pedir, token: () => sesion.token() });
  sesion = crearSesion({ cache, json });
  const alRed = new Set();
  const contarRed = () => { for (const cb of alRed) cb(); };
  let park = null; // the park being listened
  // The batches on their way into the device's queue.
  const encolando = new Set();

  const ctx = {
    raiz, pedir, json, sesion, cache, red, alRechazo, alCerrado,
    // The feed is open again: what the queue holds goes now, not after its back-off.
    alConectar: (p) => despertarCola(p, ctx),
    // The backend answered a write: a feed waiting out its back-off tries now.
    alResponder: (p) => {
      p.suenoFeed.bien();
      if (p.caido || !p.alDia) p.suenoFeed.despertar();
    },
    alCambiarConexion: contarRed,
  };

  function parqueDe(uid) {
    if (park && park.uid === uid && !park.cerrado) return park;
    cerrarParque();
    const p = abrirParque(uid, { cache, lider: !bloqueo });
    park = p;
    if (bloqueo) {
      const c = canal?.('ostrel-brin-nube:' + uid) ?? null;
      p.canal = c;
      p.avisarOtras = (m) => c?.enviar(m);
      c?.alMensaje((m) => {
        if (!m || m.uid !== uid || p.cerrado) return;
        if (m.tipo === 'cola') enviarCola(p, ctx);
        if (m.tipo === 'hecho') resolver(p, m.items.filter((i) => p.mias.has(i.clave)));
      });
      p.soltar = bloqueo('ostrel-brin-nube:' + uid, async () => {
        if (p.cerrado) return;
        await p.abierto;
        p.lider = true;
        // The writer shows every queued write as its own until confirmed: the
        // queue left by an earlier start (or another tab) shows at once, as
        // pending, in the collections it touches.
        const cols = new Set();
        try {
          for (const { clave: k, ops } of await cache.cola(uid)) {
            if (p.mias.has(k)) continue;
            p.mias.set(k, ops);
            for (const o of ops) cols.add(o.col);
          }
        } catch { /* none */ }
        if (cols.size) ensuciar(p, cols);
        enviarCola(p, ctx);
      });
    }
    queueMicrotask(() => bucleFeed(p, ctx));
    p.abierto.then(() => { if (p.lider) enviarCola(p, ctx); });
    return p;
  }

  function cerrarParque() {
    const p = park;
    if (!p) return;
    park = null;
    p.cerrado = true;
    p.feed?.abort();
    p.suenoFeed.despertar();
    p.suenoCola.despertar();
    p.soltar?.();
    p.canal?.cerrar();
    for (const w of p.esperas.values()) w.mal(errorCon('cancelado'));
  }

  // Each loop has its own wake-up: both go again when the network changes.
  red.alCambio?.(() => {
    const p = park;
    if (p) {
      if (!red.enLinea()) { p.feed?.abort(); p.envio?.abort(); }
      p.suenoFeed.bien();
      p.suenoFeed.despertar();
      if (red.enLinea()) despertarCola(p, ctx);
      else p.suenoCola.despertar();
    }
    contarRed();
  });

  const oyente = (uid, o) => {
    const p = parqueDe(uid);
    p.oyentes.add(o);
    p.abierto.then(() => ensuciar(p, [o.col]));
    return () => {
      p.oyentes.delete(o);
      if (p.oyentes.size === 0 && park === p) cerrarParque();
    };
  };

  return {
    emulador,
    enLinea: () => red.enLinea(),
    // True while the backend cannot be reached although the network is up.
    sinServidor: () => !!park?.caido,
    alRed: (cb) => alRed.add(cb),

    alCambiarUsuario: sesion.alCambiarUsuario,
    entrar: sesion.entrar,
    crearCuenta: sesion.crearCuenta,
    recuperar: sesion.recuperar,
    async salir() {
      cerrarParque();
      await sesion.salir();
    },

    // Listens to one collection (`desde`: lowest `t`, or null for all).
    escuchar: (uid, col, desde, cb, mal) => oyente(uid, { col, desde, cb, mal }),
    escucharServidor: (uid, cb, mal) => oyente(uid, { col: SERVIDOR, desde: null, cb, mal }),
    // Queues one batch; resolves when the backend has confirmed it, rejects
    // when it refused some of its documents (the others are kept).
    lote(uid, ops) {
      const p = parqueDe(uid);
      // Queued even when the sync stopped meanwhile: a write asked for is
      // never dropped, the next start of this park sends it.
      const enCola = (async () => { await p.abierto; return cache.encolar(uid, ops); })();
      encolando.add(enCola);
      const fuera = () => encolando.delete(enCola);
      enCola.then(fuera, fuera);
      return new Promise((bien, mal) => {
        (async () => {
          const k = await enCola;
          if (p.cerrado) { bien(); return; }
          p.mias.set(k, ops);
          p.esperas.set(k, { bien, mal });
          ensuciar(p, new Set(ops.map((o) => o.col)));
          if (p.lider) enviarCola(p, ctx); else p.avisarOtras?.({ tipo: 'cola', uid });
        })().catch(mal);
      });
    },
    // Resolves once every batch handed over so far is in the device's queue
    // (not yet confirmed): all a page that is going has to wait for.
    encolado: () => Promise.all([...encolando]).then(() => true, () => false),
    ...crearLlamadas(json),
    // For tests: stops everything of this client.
    cerrar() { cerrarParque(); },
  };
}
