// A park's documents: batched writes, one-time queries on the order number,
// and the live change feed (server-sent events) that resumes where the
// device left off.
import { puede, COLECCIONES } from '../acceso.js';
import { fallo, negado } from '../fallo.js';
import { opsDePagina, paraLector } from '../documentos.js';
import { lineaRegistro } from '../registro.js';

export const MAX_LOTE = 500;
const TANDA = 500;          // changes read from storage at a time
const LATIDO_MS = 20_000;   // keeps proxies from closing a quiet feed

// No control characters: one engine (PostgreSQL text) cannot store a NUL, and
// both must answer the same batch the same way.
const ID = { type: 'string', minLength: 1, maxLength: 300, pattern: '^[^/\\u0000-\\u001f]+$' };
const OP = {
  type: 'object',
  required: ['op', 'col', 'id'],
  properties: {
    op: { enum: ['set', 'delete'] },
    col: { type: 'string', maxLength: 40 },
    id: ID,
    d: { type: 'string', maxLength: 1_048_576, pattern: '^[^\\u0000]*$' },
    t: { type: 'number' },
    // A record's changes since the copy the device had (rules/fusion.js),
    // and the mark of a write that must be applied once.
    cambios: { type: 'object' },
    marca: { type: 'string', minLength: 1, maxLength: 100 },
  },
  if: { properties: { op: { const: 'set' } } },
  then: { required: ['d'] },
};

function negar(reply, llamante) {
  const f = negado(llamante);
  return reply.code(f.http).send(f.cuerpo);
}

// "ventas:1700000000000,comandas:…" → Map of collection → lowest `t` listened.
function leerVentanas(texto) {
  const m = new Map();
  for (const parte of String(texto ?? '').split(',')) {
    const [col, desde] = parte.split(':');
    const n = Number(desde);
    if (COLECCIONES.includes(col) && Number.isFinite(n)) m.set(col, n);
  }
  return m;
}

export function registrar(app, { almacen, ahora, anotar }) {
  // Open feeds never go idle: closing the server ends them itself.
  const abiertos = new Set();
  app.addHook('onClose', async () => {
    for (const res of abiertos) res.end();
  });

  app.post('/parques/:parque/lote', {
    bodyLimit: 16 * 1_048_576,
    // Only the park's own account gets its batch read; each operation's
    // collection is checked once the batch is known.
    onRequest: async (req) => {
      if (!puede(req.llamante, 'parque', req.params.parque)) throw negado(req.llamante);
    },
    schema: { body: { type: 'object', required: ['ops'], properties: { ops: { type: 'array', minItems: 1, maxItems: MAX_LOTE, items: OP } } } },
  }, async (req, reply) => {
    const { parque } = req.params;
    if (!req.body.ops.every((o) => puede(req.llamante, 'escribir', parque, o.col))) return negar(reply, req.llamante);
    const t = ahora();
    // Closings already done by another device: the device that charged them is told.
    const cerrados = [];
    const r = await almacen.escribir(parque, opsDePagina(req.body.ops, cerrados), { ahora: t });
    return cerrados.length ? { seq: r.seq, actualizado: t, cerrados } : { seq: r.seq, actualizado: t };
  });

  app.get('/parques/:parque/docs/:col', async (req, reply) => {
    const { parque, col } = req.params;
    if (!puede(req.llamante, 'leer', parque, col)) return negar(reply, req.llamante);
    const desde = req.query.desde === undefined ? -Infinity : Number(req.query.desde);
    const hasta = req.query.hasta === undefined ? Infinity : Number(req.query.hasta);
    if (Number.isNaN(desde) || Number.isNaN(hasta)) {
      const f = fallo('consulta');
      return reply.code(f.http).send(f.cuerpo);
    }
    const docs = await almacen.consultar(parque, col, { desde, hasta });
    return { docs: docs.map(paraLector) };
  });

  // The one route whose token may come in the address (EventSource sends no headers).
  app.get('/parques/:parque/cambios', { config: { tokenEnDireccion: true } }, async (req, reply) => {
    const { parque } = req.params;
    if (!puede(req.llamante, 'leer', parque, 'config')) return negar(reply, req.llamante);
    const ultimaVista = Number(req.headers['last-event-id'] ?? req.query.desde ?? 0);
    let ultimo = Number.isInteger(ultimaVista) && ultimaVista > 0 ? ultimaVista : 0;
    // A device that saw further than this store holds (a store restored from a
    // copy) would wait for changes that never come: it starts again from nothing.
    const reinicio = ultimo > (await almacen.ultimoSeq(parque));
    if (reinicio) ultimo = 0;
    // From nothing the device wants the park as it is: deletions are news only
    // to a device that saw the document.
    let alDia = ultimo > 0;
    const ventanas = leerVentanas(req.query.ventanas);
    const legible = (c) => puede(req.llamante, 'leer', parque, c.col)
      && !(ventanas.has(c.col) && c.t < ventanas.get(c.col))
      && (alDia || !c.borrado);

    // Headers set before (the cross-origin ones) must survive the hijack.
    const previas = reply.getHeaders();
    reply.hijack();
    const res = reply.raw;
    res.writeHead(200, {
      ...previas,
      'content-type': 'text/event-stream; charset=utf-8',
      'cache-control': 'no-store',
      connection: 'keep-alive',
      'x-accel-buffering': 'no',
    });
    res.write('retry: 2000\n\n');
    if (reinicio) res.write('event: reinicio\ndata: {}\n\n');
    abiertos.add(res);

    let cerrado = false;
    let ocupado = false;
    let otraVez = false;
    async function bombear() {
      if (ocupado) { otraVez = true; return; }
      ocupado = true;
      try {
        do {
          otraVez = false;
          for (;;) {
            const tanda = await almacen.cambios(parque, ultimo, { limite: TANDA });
            if (cerrado) return;
            let trozo = '';
            for (const c of tanda) {
              ultimo = c.seq;
              if (legible(c)) trozo += `id: ${c.seq}\nevent: cambio\ndata: ${JSON.stringify(paraLector(c))}\n\n`;
            }
            if (trozo) res.write(trozo);
            if (tanda.length < TANDA) break;
          }
          if (!alDia) {
            alDia = true;
            res.write(`id: ${ultimo}\nevent: aldia\ndata: ${JSON.stringify({ seq: ultimo })}\n\n`);
          }
        } while (otraVez && !cerrado);
      } catch (e) {
        // The device reconnects and resumes from the last change it got.
        anotar(`${new Date().toISOString()} ERROR feed ${parque} ${e.message}`);
        res.end();
      } finally {
        ocupado = false;
      }
    }

    const quitar = almacen.alCambiar(parque, () => { bombear(); });
    const latido = setInterval(() => res.write(': latido\n\n'), LATIDO_MS);
    req.raw.on('close', () => {
      cerrado = true;
      // A feed never ends as a response does: its line is written when it closes.
      anotar(lineaRegistro(req, { statusCode: 200 }, performance.now() - req.inicio));
      abiertos.delete(res);
      quitar();
      clearInterval(latido);
    });
    // A resumed feed says it is up to date too, once it has sent what was missed.
    const reanudado = alDia;
    await bombear();
    if (reanudado && !cerrado) res.write(`id: ${ultimo}\nevent: aldia\ndata: ${JSON.stringify({ seq: ultimo })}\n\n`);
  });
}

