// The shared storage engine: PostgreSQL, for several server processes behind
// a load balancer. It speaks the same port as the SQLite engine (contrato.js
// says what each call promises). Writes of one park queue on that park's row
// in `parques` (a row lock every process honours), so a plan that reads the
// park and then writes (is the room still free?) is safe across processes.
// Committed changes are announced with NOTIFY carrying only the park and its
// number of change; every process LISTENs and its feeds read the changes back
// from the table, so a lost notice costs a delay, never a change.
import pg from 'pg';
import { Avisos } from './avisos.js';
import { turnosPorParque } from './turnos.js';

export const CANAL = 'ob_cambios';

// Numbers of change and times are bigint; they fit a double by far.
const TIPOS = {
  getTypeParser(oid, formato) {
    if (oid === 20) return (texto) => (texto === null ? null : Number(texto));
    return pg.types.getTypeParser(oid, formato);
  },
};

// Byte order for texts, as SQLite compares them, whatever the database's locale.
export const MIGRACIONES = [
  `CREATE TABLE parques (
    uid TEXT COLLATE "C" PRIMARY KEY,
    seq BIGINT NOT NULL
  );
  CREATE TABLE documentos (
    parque TEXT COLLATE "C" NOT NULL,
    col TEXT COLLATE "C" NOT NULL,
    id TEXT COLLATE "C" NOT NULL,
    d TEXT,
    t DOUBLE PRECISION NOT NULL,
    actualizado BIGINT NOT NULL,
    seq BIGINT NOT NULL,
    borrado BOOLEAN NOT NULL,
    PRIMARY KEY (parque, col, id)
  );
  CREATE INDEX documentos_seq ON documentos (parque, seq);
  CREATE INDEX documentos_t ON documentos (parque, col, t);
  CREATE TABLE cuentas (
    uid TEXT COLLATE "C" PRIMARY KEY,
    correo TEXT COLLATE "C" NOT NULL UNIQUE,
    nombre TEXT NOT NULL,
    sal TEXT NOT NULL,
    hash TEXT NOT NULL,
    papel TEXT NOT NULL,
    creado BIGINT NOT NULL,
    activo BIGINT NOT NULL
  );
  CREATE TABLE sesiones (
    hash TEXT COLLATE "C" PRIMARY KEY,
    uid TEXT COLLATE "C" NOT NULL,
    caduca BIGINT NOT NULL,
    tocada BIGINT NOT NULL
  );
  CREATE INDEX sesiones_uid ON sesiones (uid);
  CREATE TABLE registros (
    tipo TEXT COLLATE "C" NOT NULL,
    id TEXT COLLATE "C" NOT NULL,
    parque TEXT COLLATE "C" NOT NULL,
    en BIGINT NOT NULL,
    valor TEXT NOT NULL,
    PRIMARY KEY (tipo, id)
  );
  CREATE INDEX registros_en ON registros (tipo, parque, en);`,
  // Requests per address and window, counted for every process at once.
  `CREATE TABLE limites (
    clave TEXT COLLATE "C" PRIMARY KEY,
    n BIGINT NOT NULL,
    hasta BIGINT NOT NULL
  );
  CREATE INDEX limites_hasta ON limites (hasta);`,
];

// Any fixed number: two servers starting at once take turns migrating.
const CERROJO_ESQUEMA = 7_316_052_411;

// Brings the schema up to the last of `migraciones`, each in order and once,
// all in one transaction: a failed step leaves the schema as it was.
export async function migrar(cliente, migraciones = MIGRACIONES) {
  await cliente.query('BEGIN');
  try {
    await cliente.query('SELECT pg_advisory_xact_lock($1)', [CERROJO_ESQUEMA]);
    await cliente.query('CREATE TABLE IF NOT EXISTS ob_esquema (version INTEGER PRIMARY KEY, aplicada BIGINT NOT NULL)');
    const { rows } = await cliente.query('SELECT COALESCE(MAX(version), 0) AS v FROM ob_esquema');
    const hecha = Number(rows[0].v);
    if (hecha > migraciones.length) {
      throw new Error(`la base de datos tiene el esquema ${hecha}, más nuevo que el de este servidor (${migraciones.length}): hay que actualizar el servidor`);
    }
    for (let v = hecha + 1; v <= migraciones.length; v++) {
      await cliente.query(migraciones[v - 1]);
      await cliente.query('INSERT INTO ob_esquema (version, aplicada) VALUES ($1, $2)', [v, Date.now()]);
    }
    await cliente.query('COMMIT');
    return { antes: hecha, ahora: migraciones.length };
  } catch (e) {
    await cliente.query('ROLLBACK').catch(() => {});
    throw e;
  }
}

const CAMPOS_CUENTA = ['nombre', 'sal', 'hash', 'papel', 'activo'];

function documento(fila) {
  if (!fila) return null;
  return {
    col: fila.col, id: fila.id, d: fila.d, t: fila.t,
    actualizado: fila.actualizado, seq: fila.seq, borrado: fila.borrado === true,
  };
}

function registro(fila) {
  if (!fila) return null;
  return { tipo: fila.tipo, id: fila.id, parque: fila.parque, en: fila.en, valor: JSON.parse(fila.valor) };
}

const clave = (col, id) => `${col}\n${id}`;

// The hot statements are prepared once per connection: planning them on
// every call cost as much as running them.
const preparada = (name, text) => (values) => ({ name, text, values });

async function enTransaccion(pool, fn) {
  const c = await pool.connect();
  let roto = false;
  // A connection cut while in hand (the database restarted, the idle limit
  // below) reports here, not as an error that would end the process; the
  // query in flight fails on its own.
  const alFallar = () => { roto = true; };
  c.on('error', alFallar);
  try {
    // A process that hangs (stopped, cut off) with a park's turn in hand must
    // not hold that park's writes in every other process: the database ends
    // its transaction. A dead process's ends at once with its connection.
    await c.query('BEGIN; SET LOCAL idle_in_transaction_session_timeout = 30000');
    const r = await fn(c);
    await c.query('COMMIT');
    return r;
  } catch (e) {
    // A connection that cannot even roll back is broken: the pool drops it.
    await c.query('ROLLBACK').catch(() => { roto = true; });
    throw e;
  } finally {
    c.off('error', alFallar);
    c.release(roto);
  }
}

// Opens the database at `url` (postgres://…), creating or upgrading its
// schema first. `conexiones` caps this process's pool.
export async function abrirPostgres(url, { conexiones = 10, reintentoMs = 500 } = {}) {
  const pool = new pg.Pool({ connectionString: url, max: conexiones, types: TIPOS });
  // A connection dropped while idle (the database restarted) is replaced on
  // the next query; without a listener it would end the process.
  pool.on('error', () => {});
  try {
    const c = await pool.connect();
    try { await migrar(c); } finally { c.release(); }
  } catch (e) {
    await pool.end().catch(() => {});
    throw e;
  }

  const avisos = new Avisos();
  // The highest number announced per park: the writer announces its own
  // commit at once, and its NOTIFY, arriving later, adds nothing.
  const anunciado = new Map();
  function anunciar(parque, seq) {
    if (seq <= (anunciado.get(parque) ?? 0)) return;
    anunciado.set(parque, seq);
    avisos.avisar(parque, seq);
  }

  let cerrado = false;
  let oyente = null;
  let espera = null;
  async function escuchar() {
    const c = new pg.Client({ connectionString: url, types: TIPOS });
    c.on('notification', (n) => {
      if (n.channel !== CANAL || !n.payload) return;
      const i = n.payload.indexOf(':');
      const seq = Number(n.payload.slice(0, i));
      if (i > 0 && Number.isInteger(seq)) anunciar(n.payload.slice(i + 1), seq);
    });
    c.on('error', () => {});
    c.on('end', () => {
      if (oyente === c) oyente = null;
      if (!cerrado) volverAEscuchar();
    });
    try {
      await c.connect();
      await c.query(`LISTEN ${CANAL}`);
    } catch (e) {
      c.end().catch(() => {});
      throw e;
    }
    // Closed while this one was connecting: it must not keep the process up.
    if (cerrado) {
      await c.end().catch(() => {});
      return;
    }
    oyente = c;
  }
  // While the listener was away other processes may have written: every feed
  // of this process reads again from where it was.
  function volverAEscuchar() {
    if (espera || cerrado) return;
    espera = setTimeout(async () => {
      espera = null;
      if (cerrado) return;
      try {
        await escuchar();
        for (const parque of avisos.parques()) avisos.avisar(parque, anunciado.get(parque) ?? 0);
      } catch {
        volverAEscuchar();
      }
    }, reintentoMs);
    espera.unref?.();
  }
  try {
    await escuchar();
  } catch (e) {
    cerrado = true;
    await pool.end().catch(() => {});
    throw e;
  }

  const DOCUMENTO = preparada('ob_documento', 'SELECT * FROM documentos WHERE parque = $1 AND col = $2 AND id = $3');
  const CONSULTA = preparada('ob_consulta', `SELECT * FROM documentos WHERE parque = $1 AND col = $2 AND NOT borrado
      AND t >= $3::float8 AND t <= $4::float8 ORDER BY t, id`);
  const lector = (c, parque) => ({
    async documento(col, id) {
      const { rows } = await c.query(DOCUMENTO([parque, col, id]));
      const d = documento(rows[0]);
      return d && !d.borrado ? d : null;
    },
    async consultar(col, rango) { return consultar(c, parque, col, rango); },
  });

  async function consultar(c, parque, col, { desde = -Infinity, hasta = Infinity } = {}) {
    const { rows } = await c.query(CONSULTA([parque, col, desde, hasta]));
    return rows.map(documento);
  }

  // Rows of the last version of each document, in one statement: the
  // documents, the park's number and the notice (sent on commit).
  const GUARDAR = preparada('ob_guardar', `WITH x AS (
      SELECT * FROM unnest($2::text[], $3::text[], $4::text[], $5::float8[], $6::int8[], $7::int8[], $8::bool[])
        AS x(col, id, d, t, actualizado, seq, borrado)
    ), docs AS (
      INSERT INTO documentos (parque, col, id, d, t, actualizado, seq, borrado)
      SELECT $1::text, x.* FROM x
      ON CONFLICT (parque, col, id) DO UPDATE SET d = excluded.d, t = excluded.t,
        actualizado = excluded.actualizado, seq = excluded.seq, borrado = excluded.borrado
    ), numero AS (
      UPDATE parques SET seq = $9::int8 WHERE uid = $1
    )
    SELECT pg_notify('${CANAL}', $9::int8 || ':' || $1::text)`);
  const TURNO = preparada('ob_turno', `INSERT INTO parques (uid, seq) VALUES ($1, 0)
      ON CONFLICT (uid) DO UPDATE SET seq = parques.seq RETURNING seq`);
  const ACTUALES = preparada('ob_actuales', `SELECT d.* FROM documentos d
        JOIN unnest($2::text[], $3::text[]) AS x(col, id) ON d.col = x.col AND d.id = x.id
        WHERE d.parque = $1`);
  // The marks of a write in one statement: those not stored before come back.
  const MARCAR = preparada('ob_marcar', `INSERT INTO registros (tipo, id, parque, en, valor)
      SELECT 'marca', x, $2, $3, 'null' FROM unnest($1::text[]) AS x
      ON CONFLICT (tipo, id) DO NOTHING RETURNING id`);
  const columnas = (parque, filas) => [parque, filas.map((f) => f.col), filas.map((f) => f.id), filas.map((f) => f.d),
    filas.map((f) => f.t), filas.map((f) => f.actualizado), filas.map((f) => f.seq), filas.map((f) => f.borrado)];

  async function escribirTx(c, parque, ops, ahora, evento) {
    // Takes the park's row (made on its first write) and with it the park's
    // turn: any other process's write of this park waits until the commit.
    const { rows: [fila] } = await c.query(TURNO([parque]));
    const antes = fila.seq;
    const lista = (typeof ops === 'function' ? await ops(lector(c, parque)) : ops) ?? [];
    const t0 = typeof ahora === 'function' ? ahora() : ahora;
    if (evento) {
      const { rowCount } = await c.query(`INSERT INTO registros (tipo, id, parque, en, valor) VALUES ($1, $2, $3, $4, $5)
        ON CONFLICT (tipo, id) DO NOTHING`, [evento.tipo, evento.id, parque, t0, JSON.stringify(evento.valor ?? null)]);
      if (rowCount === 0) return { seq: antes, repetido: true, escritos: 0 };
    }
    if (lista.length === 0) return { seq: antes, escritos: 0 };

    // Only deletions and changes need the stored copies.
    const actuales = new Map();
    const leen = lista.filter((o) => o.borrar || o.cambiar);
    if (leen.length > 0) {
      const { rows } = await c.query(ACTUALES([parque, leen.map((o) => o.col), leen.map((o) => o.id)]));
      for (const r of rows) actuales.set(clave(r.col, r.id), documento(r));
    }
    // One row per document, its last version: the batch is one statement.
    const salida = new Map();
    let seq = antes;
    // A marked write already applied (sent again) is not applied twice.
    const marcas = lista.filter((o) => o.marca !== undefined).map((o) => `${parque}\n${o.marca}`);
    const nuevas = new Set();
    if (marcas.length) for (const r of (await c.query(MARCAR([marcas, parque, t0]))).rows) nuevas.add(r.id);
    for (const op of lista) {
      if (op.marca !== undefined && !nuevas.delete(`${parque}\n${op.marca}`)) continue;
      const k = clave(op.col, op.id);
      const actual = actuales.get(k);
      const vivo = actual && !actual.borrado ? actual : null;
      let nuevo;
      if (op.borrar) {
        if (!vivo) {
          op.yaBorrado?.();
          continue;
        }
        nuevo = { col: op.col, id: op.id, d: null, t: vivo.t, actualizado: t0, seq: ++seq, borrado: true };
      } else {
        const hecho = op.cambiar ? op.cambiar(vivo) : op;
        if (!hecho) continue;
        const t = Number.isFinite(hecho.t) ? hecho.t : 0;
        nuevo = { col: op.col, id: op.id, d: String(hecho.d), t, actualizado: t0, seq: ++seq, borrado: false };
      }
      actuales.set(k, nuevo);
      salida.set(k, nuevo);
    }
    if (seq === antes) return { seq, escritos: 0 };
    await c.query(GUARDAR([...columnas(parque, [...salida.values()]), seq]));
    return { seq, escritos: seq - antes };
  }

  // A plain list of documents to set needs nothing stored: one statement
  // takes the park's turn, numbers the changes and writes them, atomic on
  // its own. Its first step waits for any open write of the park.
  async function ponerSolo(parque, ops, t0) {
    const n = ops.length;
    const salida = new Map();
    ops.forEach((op, i) => {
      salida.set(clave(op.col, op.id), {
        col: op.col, id: op.id, d: String(op.d), t: Number.isFinite(op.t) ? op.t : 0, actualizado: t0, seq: i + 1, borrado: false,
      });
    });
    const filas = [...salida.values()];
    const [, cols, ids, ds, ts, acts, pasos, borrados] = columnas(parque, filas);
    const { rows: [r] } = await pool.query({ name: 'ob_poner', text: `WITH p AS (
        INSERT INTO parques (uid, seq) VALUES ($1, $9::int8) ON CONFLICT (uid) DO UPDATE SET seq = parques.seq + $9::int8 RETURNING seq
      ), x AS (
        SELECT * FROM unnest($2::text[], $3::text[], $4::text[], $5::float8[], $6::int8[], $7::int8[], $8::bool[])
          AS x(col, id, d, t, actualizado, paso, borrado)
      ), docs AS (
        INSERT INTO documentos (parque, col, id, d, t, actualizado, seq, borrado)
        SELECT $1::text, x.col, x.id, x.d, x.t, x.actualizado, p.seq - $9 + x.paso, x.borrado FROM x, p
        ON CONFLICT (parque, col, id) DO UPDATE SET d = excluded.d, t = excluded.t,
          actualizado = excluded.actualizado, seq = excluded.seq, borrado = excluded.borrado
      )
      SELECT p.seq, pg_notify('${CANAL}', p.seq || ':' || $1::text) FROM p`,
    values: [parque, cols, ids, ds, ts, acts, pasos, borrados, n] });
    return { seq: r.seq, escritos: n };
  }
  // One statement: the row's lock makes concurrent counts (any process) add up.
  const LIMITE = preparada('ob_limite', `INSERT INTO limites (clave, n, hasta) VALUES ($1, 1, $2::int8 + $3::int8)
      ON CONFLICT (clave) DO UPDATE SET
        n = CASE WHEN limites.hasta <= $2::int8 THEN 1 ELSE limites.n + 1 END,
        hasta = CASE WHEN limites.hasta <= $2::int8 THEN $2::int8 + $3::int8 ELSE limites.hasta END
      RETURNING n, hasta`);
  const CAMBIOS = preparada('ob_cambios', 'SELECT * FROM documentos WHERE parque = $1 AND seq > $2 ORDER BY seq LIMIT $3');
  const ULTIMO = preparada('ob_ultimo', 'SELECT seq FROM parques WHERE uid = $1');
  const SESION = preparada('ob_sesion', 'SELECT * FROM sesiones WHERE hash = $1');
  const CUENTA = preparada('ob_cuenta', 'SELECT * FROM cuentas WHERE uid = $1');
  const soloPoner = (ops) => Array.isArray(ops) && ops.length > 0 && ops.every((o) => !o.borrar && !o.cambiar && o.marca === undefined);

  function filtroRegistros(tipo, { parque, desde, hasta } = {}) {
    const donde = ['tipo = $1'];
    const args = [tipo];
    if (parque !== undefined) { args.push(parque); donde.push(`parque = $${args.length}`); }
    if (desde !== undefined) { args.push(desde); donde.push(`en >= $${args.length}`); }
    if (hasta !== undefined) { args.push(hasta); donde.push(`en <= $${args.length}`); }
    return { donde: donde.join(' AND '), args };
  }

  // Within one process, writes of a park also queue here (server/almacen/turnos.js);
  // between processes the park's row orders them.
  const enTurno = turnosPorParque();

  const api = {
    motor: 'postgres',

    async escribir(parque, ops, { ahora = Date.now(), evento } = {}) {
      return enTurno(parque, async () => {
        const r = !evento && soloPoner(ops)
          ? await ponerSolo(parque, ops, typeof ahora === 'function' ? ahora() : ahora)
          : await enTransaccion(pool, (c) => escribirTx(c, parque, ops, ahora, evento));
        if (r.escritos > 0) anunciar(parque, r.seq);
        return { seq: r.seq, repetido: r.repetido === true, escritos: r.escritos };
      });
    },
    async documento(parque, col, id) { return lector(pool, parque).documento(col, id); },
    async consultar(parque, col, rango) { return consultar(pool, parque, col, rango); },
    async cambios(parque, desde, { limite = 1000 } = {}) {
      const { rows } = await pool.query(CAMBIOS([parque, desde, limite]));
      return rows.map(documento);
    },
    async ultimoSeq(parque) {
      const { rows } = await pool.query(ULTIMO([parque]));
      return rows[0]?.seq ?? 0;
    },
    alCambiar(parque, fn) {
      return avisos.escuchar(parque, fn);
    },

    async crearCuenta(c) {
      try {
        await pool.query(`INSERT INTO cuentas (uid, correo, nombre, sal, hash, papel, creado, activo)
          VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`, [c.uid, c.correo, c.nombre, c.sal, c.hash, c.papel, c.creado, c.activo]);
        return true;
      } catch (e) {
        if (e.code === '23505') return false;
        throw e;
      }
    },
    async cuenta(uid) { return (await pool.query(CUENTA([uid]))).rows[0] ?? null; },
    async cuentaPorCorreo(correo) { return (await pool.query('SELECT * FROM cuentas WHERE correo = $1', [correo])).rows[0] ?? null; },
    async cuentas() { return (await pool.query('SELECT * FROM cuentas ORDER BY creado')).rows; },
    async cambiarCuenta(uid, campos) {
      const claves = Object.keys(campos).filter((k) => CAMPOS_CUENTA.includes(k));
      if (claves.length === 0) return;
      await pool.query(`UPDATE cuentas SET ${claves.map((k, i) => `${k} = $${i + 2}`).join(', ')} WHERE uid = $1`,
        [uid, ...claves.map((k) => campos[k])]);
    },

    // A new password ends every session of the account, in the same transaction.
    async cambiarClave(uid, { sal, hash }) {
      await enTransaccion(pool, async (c) => {
        await c.query('UPDATE cuentas SET sal = $2, hash = $3 WHERE uid = $1', [uid, sal, hash]);
        await c.query('DELETE FROM sesiones WHERE uid = $1', [uid]);
      });
    },
    async crearSesion(s) {
      await pool.query('INSERT INTO sesiones (hash, uid, caduca, tocada) VALUES ($1, $2, $3, $4)', [s.hash, s.uid, s.caduca, s.tocada]);
    },
    async sesion(hash) { return (await pool.query(SESION([hash]))).rows[0] ?? null; },
    async tocarSesion(hash, caduca, tocada) { await pool.query('UPDATE sesiones SET caduca = $2, tocada = $3 WHERE hash = $1', [hash, caduca, tocada]); },
    async borrarSesion(hash) { await pool.query('DELETE FROM sesiones WHERE hash = $1', [hash]); },
    async borrarSesiones(uid) { await pool.query('DELETE FROM sesiones WHERE uid = $1', [uid]); },
    async borrarCaducadas(ahora) { return (await pool.query('DELETE FROM sesiones WHERE caduca <= $1', [ahora])).rowCount; },

    async registro(tipo, id) {
      return registro((await pool.query('SELECT * FROM registros WHERE tipo = $1 AND id = $2', [tipo, id])).rows[0]);
    },
    async ponerRegistro(tipo, id, { parque = '', en = 0, valor = null }) {
      await pool.query(`INSERT INTO registros (tipo, id, parque, en, valor) VALUES ($1, $2, $3, $4, $5)
        ON CONFLICT (tipo, id) DO UPDATE SET parque = excluded.parque, en = excluded.en, valor = excluded.valor`,
      [tipo, id, parque, en, JSON.stringify(valor)]);
    },
    async cambiarRegistro(tipo, id, fn) {
      return enTransaccion(pool, async (c) => {
        // A lock on the record's name, not its row: two processes counting a
        // record that does not exist yet must not both start from nothing.
        await c.query('SELECT pg_advisory_xact_lock(hashtextextended($1, 0))', [`${tipo}\n${id}`]);
        const actual = registro((await c.query('SELECT * FROM registros WHERE tipo = $1 AND id = $2', [tipo, id])).rows[0]);
        const nuevo = fn(actual);
        if (nuevo === undefined) return actual;
        if (nuevo === null) {
          await c.query('DELETE FROM registros WHERE tipo = $1 AND id = $2', [tipo, id]);
          return null;
        }
        const fila = { tipo, id, parque: nuevo.parque ?? actual?.parque ?? '', en: nuevo.en ?? actual?.en ?? 0, valor: JSON.stringify(nuevo.valor ?? null) };
        await c.query(`INSERT INTO registros (tipo, id, parque, en, valor) VALUES ($1, $2, $3, $4, $5)
          ON CONFLICT (tipo, id) DO UPDATE SET parque = excluded.parque, en = excluded.en, valor = excluded.valor`,
        [fila.tipo, fila.id, fila.parque, fila.en, fila.valor]);
        return registro(fila);
      });
    },
    async borrarRegistro(tipo, id) { await pool.query('DELETE FROM registros WHERE tipo = $1 AND id = $2', [tipo, id]); },
    async registros(tipo, filtro = {}) {
      const { donde, args } = filtroRegistros(tipo, filtro);
      const limite = Number.isInteger(filtro.limite) && filtro.limite >= 0 ? filtro.limite : null;
      const { rows } = await pool.query(`SELECT * FROM registros WHERE ${donde} ORDER BY en DESC, id LIMIT $${args.length + 1}`, [...args, limite]);
      return rows.map(registro);
    },
    async contarRegistros(tipo, filtro = {}) {
      const { donde, args } = filtroRegistros(tipo, filtro);
      return (await pool.query(`SELECT COUNT(*) AS n FROM registros WHERE ${donde}`, args)).rows[0].n;
    },

    async contarLimite(contador, ventana, ahora) { return (await pool.query(LIMITE([contador, ahora, ventana]))).rows[0]; },
    async borrarLimitesCaducados(ahora) { return (await pool.query('DELETE FROM limites WHERE hasta <= $1', [ahora])).rowCount; },

    async cerrar() {
      if (cerrado) return;
      cerrado = true;
      clearTimeout(espera);
      avisos.cerrar();
      await oyente?.end().catch(() => {});
      await pool.end();
    },
  };
  return api;
}
