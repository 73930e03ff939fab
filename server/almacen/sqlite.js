// The embedded storage engine: one SQLite file in WAL mode under the data
// folder. It speaks the storage port that every function uses (see
// contrato.js for what each call promises); the calls are async so that an
// engine with a network between it and the server fits the same shape.
import Database from 'better-sqlite3';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { Avisos } from './avisos.js';
import { turnosPorParque } from './turnos.js';

const ESQUEMA = `
CREATE TABLE IF NOT EXISTS parques (
  uid TEXT PRIMARY KEY,
  seq INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS documentos (
  parque TEXT NOT NULL,
  col TEXT NOT NULL,
  id TEXT NOT NULL,
  d TEXT,
  t REAL NOT NULL,
  actualizado INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  borrado INTEGER NOT NULL,
  PRIMARY KEY (parque, col, id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS documentos_seq ON documentos (parque, seq);
CREATE INDEX IF NOT EXISTS documentos_t ON documentos (parque, col, t);
CREATE TABLE IF NOT EXISTS cuentas (
  uid TEXT PRIMARY KEY,
  correo TEXT NOT NULL UNIQUE,
  nombre TEXT NOT NULL,
  sal TEXT NOT NULL,
  hash TEXT NOT NULL,
  papel TEXT NOT NULL,
  creado INTEGER NOT NULL,
  activo INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sesiones (
  hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  caduca INTEGER NOT NULL,
  tocada INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sesiones_uid ON sesiones (uid);
CREATE TABLE IF NOT EXISTS registros (
  tipo TEXT NOT NULL,
  id TEXT NOT NULL,
  parque TEXT NOT NULL,
  en INTEGER NOT NULL,
  valor TEXT NOT NULL,
  PRIMARY KEY (tipo, id)
);
CREATE INDEX IF NOT EXISTS registros_en ON registros (tipo, parque, en);
CREATE TABLE IF NOT EXISTS limites (
  clave TEXT PRIMARY KEY,
  n INTEGER NOT NULL,
  hasta INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS limites_hasta ON limites (hasta);
`;

const CAMPOS_CUENTA = ['nombre', 'sal', 'hash', 'papel', 'activo'];
// The record of a marked write applied (contrato.js).
const MARCA = 'marca';

function documento(fila) {
  if (!fila) return null;
  return {
    col: fila.col, id: fila.id, d: fila.d, t: fila.t,
    actualizado: fila.actualizado, seq: fila.seq, borrado: fila.borrado === 1,
  };
}

function registro(fila) {
  if (!fila) return null;
  return { tipo: fila.tipo, id: fila.id, parque: fila.parque, en: fila.en, valor: JSON.parse(fila.valor) };
}

// Opens (creating when missing) the database file almacen.db in `carpeta`.
export function abrirSqlite(carpeta) {
  mkdirSync(carpeta, { recursive: true });
  const db = new Database(path.join(carpeta, 'almacen.db'));
  db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.pragma('busy_timeout = 5000');
  db.exec(ESQUEMA);
  const avisos = new Avisos();

  const q = {
    seq: db.prepare('SELECT seq FROM parques WHERE uid = ?'),
    ponerSeq: db.prepare('INSERT INTO parques (uid, seq) VALUES (?, ?) ON CONFLICT (uid) DO UPDATE SET seq = excluded.seq'),
    doc: db.prepare('SELECT * FROM documentos WHERE parque = ? AND col = ? AND id = ?'),
    ponerDoc: db.prepare(`INSERT INTO documentos (parque, col, id, d, t, actualizado, seq, borrado)
      VALUES (@parque, @col, @id, @d, @t, @actualizado, @seq, @borrado)
      ON CONFLICT (parque, col, id) DO UPDATE SET d = excluded.d, t = excluded.t,
        actualizado = excluded.actualizado, seq = excluded.seq, borrado = excluded.borrado`),
    cambios: db.prepare('SELECT * FROM documentos WHERE parque = ? AND seq > ? ORDER BY seq LIMIT ?'),
    consulta: db.prepare(`SELECT * FROM documentos WHERE parque = ? AND col = ? AND borrado = 0
      AND t >= ? AND t <= ? ORDER BY t, id`),
    cuenta: db.prepare('SELECT * FROM cuentas WHERE uid = ?'),
    cuentaCorreo: db.prepare('SELECT * FROM cuentas WHERE correo = ?'),
    cuentas: db.prepare('SELECT * FROM cuentas ORDER BY creado'),
    crearCuenta: db.prepare(`INSERT INTO cuentas (uid, correo, nombre, sal, hash, papel, creado, activo)
      VALUES (@uid, @correo, @nombre, @sal, @hash, @papel, @creado, @activo)`),
    sesion: db.prepare('SELECT * FROM sesiones WHERE hash = ?'),
    crearSesion: db.prepare('INSERT INTO sesiones (hash, uid, caduca, tocada) VALUES (@hash, @uid, @caduca, @tocada)'),
    tocarSesion: db.prepare('UPDATE sesiones SET caduca = ?, tocada = ? WHERE hash = ?'),
    borrarSesion: db.prepare('DELETE FROM sesiones WHERE hash = ?'),
    borrarSesiones: db.prepare('DELETE FROM sesiones WHERE uid = ?'),
    caducadas: db.prepare('DELETE FROM sesiones WHERE caduca <= ?'),
    registro: db.prepare('SELECT * FROM registros WHERE tipo = ? AND id = ?'),
    ponerRegistro: db.prepare(`INSERT INTO registros (tipo, id, parque, en, valor) VALUES (@tipo, @id, @parque, @en, @valor)
      ON CONFLICT (tipo, id) DO UPDATE SET parque = excluded.parque, en = excluded.en, valor = excluded.valor`),
    borrarRegistro: db.prepare('DELETE FROM registros WHERE tipo = ? AND id = ?'),
    contarLimite: db.prepare(`INSERT INTO limites (clave, n, hasta) VALUES (@clave, 1, @ahora + @ventana)
      ON CONFLICT (clave) DO UPDATE SET
        n = CASE WHEN limites.hasta <= @ahora THEN 1 ELSE limites.n + 1 END,
        hasta = CASE WHEN limites.hasta <= @ahora THEN @ahora + @ventana ELSE limites.hasta END
      RETURNING n, hasta`),
    limitesCaducados: db.prepare('DELETE FROM limites WHERE hasta <= ?'),
  };

  const escribirTx = db.transaction((parque, ops, ahora, evento) => {
    if (evento) {
      if (q.registro.get(evento.tipo, evento.id)) return { seq: q.seq.get(parque)?.seq ?? 0, repetido: true, escritos: 0 };
      q.ponerRegistro.run({ tipo: evento.tipo, id: evento.id, parque, en: ahora, valor: JSON.stringify(evento.valor ?? null) });
    }
    const antes = q.seq.get(parque)?.seq ?? 0;
    let seq = antes;
    for (const op of ops) {
      // A marked write already applied (sent again) is not applied twice.
      if (op.marca !== undefined) {
        const id = `${parque}\n${op.marca}`;
        if (q.registro.get(MARCA, id)) continue;
        q.ponerRegistro.run({ tipo: MARCA, id, parque, en: ahora, valor: 'null' });
      }
      const actual = documento(q.doc.get(parque, op.col, op.id));
      const vivo = actual && !actual.borrado ? actual : null;
      if (op.borrar) {
        if (!vivo) {
          op.yaBorrado?.();
          continue;
        }
        q.ponerDoc.run({ parque, col: op.col, id: op.id, d: null, t: vivo.t, actualizado: ahora, seq: ++seq, borrado: 1 });
        continue;
      }
      const nuevo = op.cambiar ? op.cambiar(vivo) : op;
      if (!nuevo) continue;
      const t = Number.isFinite(nuevo.t) ? nuevo.t : 0;
      q.ponerDoc.run({ parque, col: op.col, id: op.id, d: String(nuevo.d), t, actualizado: ahora, seq: ++seq, borrado: 0 });
    }
    if (seq !== antes) q.ponerSeq.run(parque, seq);
    return { seq, escritos: seq - antes };
  });

  const cambiarRegistroTx = db.transaction((tipo, id, fn) => {
    const actual = registro(q.registro.get(tipo, id));
    const nuevo = fn(actual);
    if (nuevo === undefined) return actual;
    if (nuevo === null) { q.borrarRegistro.run(tipo, id); return null; }
    const fila = { tipo, id, parque: nuevo.parque ?? actual?.parque ?? '', en: nuevo.en ?? actual?.en ?? 0, valor: JSON.stringify(nuevo.valor ?? null) };
    q.ponerRegistro.run(fila);
    return registro(fila);
  });

  const cambiarClaveTx = db.transaction((uid, sal, hash) => {
    db.prepare('UPDATE cuentas SET sal = ?, hash = ? WHERE uid = ?').run(sal, hash, uid);
    q.borrarSesiones.run(uid);
  });

  const enTurno = turnosPorParque();
  const lector = (parque) => ({
    documento: (col, id) => api.documento(parque, col, id),
    consultar: (col, rango) => api.consultar(parque, col, rango),
  });

  function filtroRegistros(tipo, { parque, desde, hasta } = {}) {
    const donde = ['tipo = ?'];
    const args = [tipo];
    if (parque !== undefined) { donde.push('parque = ?'); args.push(parque); }
    if (desde !== undefined) { donde.push('en >= ?'); args.push(desde); }
    if (hasta !== undefined) { donde.push('en <= ?'); args.push(hasta); }
    return { donde: donde.join(' AND '), args };
  }

  const api = {
    motor: 'sqlite',

    async escribir(parque, ops, { ahora = Date.now(), evento } = {}) {
      return enTurno(parque, async () => {
        const lista = typeof ops === 'function' ? await ops(lector(parque)) : ops;
        const r = escribirTx(parque, lista ?? [], typeof ahora === 'function' ? ahora() : ahora, evento);
        if (r.escritos > 0) avisos.avisar(parque, r.seq);
        return { seq: r.seq, repetido: r.repetido === true, escritos: r.escritos };
      });
    },
    async documento(parque, col, id) {
      const d = documento(q.doc.get(parque, col, id));
      return d && !d.borrado ? d : null;
    },
    async consultar(parque, col, { desde = -Infinity, hasta = Infinity } = {}) {
      // SQLite has no infinities in bindings: the widest finite doubles stand in.
      const a = Number.isFinite(desde) ? desde : -Number.MAX_VALUE;
      const b = Number.isFinite(hasta) ? hasta : Number.MAX_VALUE;
      return q.consulta.all(parque, col, a, b).map(documento);
    },
    async cambios(parque, desde, { limite = 1000 } = {}) {
      return q.cambios.all(parque, desde, limite).map(documento);
    },
    async ultimoSeq(parque) {
      return q.seq.get(parque)?.seq ?? 0;
    },
    alCambiar(parque, fn) {
      return avisos.escuchar(parque, fn);
    },

    async crearCuenta(c) {
      try {
        q.crearCuenta.run(c);
        return true;
      } catch (e) {
        if (e.code === 'SQLITE_CONSTRAINT_UNIQUE' || e.code === 'SQLITE_CONSTRAINT_PRIMARYKEY') return false;
        throw e;
      }
    },
    async cuenta(uid) { return q.cuenta.get(uid) ?? null; },
    async cuentaPorCorreo(correo) { return q.cuentaCorreo.get(correo) ?? null; },
    async cuentas() { return q.cuentas.all(); },
    async cambiarCuenta(uid, campos) {
      const claves = Object.keys(campos).filter((k) => CAMPOS_CUENTA.includes(k));
      if (claves.length === 0) return;
      db.prepare(`UPDATE cuentas SET ${claves.map((k) => `${k} = @${k}`).join(', ')} WHERE uid = @uid`)
        .run({ ...Object.fromEntries(claves.map((k) => [k, campos[k]])), uid });
    },

    // A new password ends every session of the account, in the same transaction.
    async cambiarClave(uid, { sal, hash }) { cambiarClaveTx(uid, sal, hash); },
    async crearSesion(s) { q.crearSesion.run(s); },
    async sesion(hash) { return q.sesion.get(hash) ?? null; },
    async tocarSesion(hash, caduca, tocada) { q.tocarSesion.run(caduca, tocada, hash); },
    async borrarSesion(hash) { q.borrarSesion.run(hash); },
    async borrarSesiones(uid) { q.borrarSesiones.run(uid); },
    async borrarCaducadas(ahora) { return q.caducadas.run(ahora).changes; },

    async registro(tipo, id) { return registro(q.registro.get(tipo, id)); },
    async ponerRegistro(tipo, id, { parque = '', en = 0, valor = null }) {
      q.ponerRegistro.run({ tipo, id, parque, en, valor: JSON.stringify(valor) });
    },
    async cambiarRegistro(tipo, id, fn) { return cambiarRegistroTx(tipo, id, fn); },
    async borrarRegistro(tipo, id) { q.borrarRegistro.run(tipo, id); },
    async registros(tipo, filtro = {}) {
      const { donde, args } = filtroRegistros(tipo, filtro);
      const limite = Number.isInteger(filtro.limite) ? filtro.limite : -1;
      return db.prepare(`SELECT * FROM registros WHERE ${donde} ORDER BY en DESC, id LIMIT ?`)
        .all(...args, limite).map(registro);
    },
    async contarRegistros(tipo, filtro = {}) {
      const { donde, args } = filtroRegistros(tipo, filtro);
      return db.prepare(`SELECT COUNT(*) AS n FROM registros WHERE ${donde}`).get(...args).n;
    },

    async contarLimite(clave, ventana, ahora) { return q.contarLimite.get({ clave, ventana, ahora }); },
    async borrarLimitesCaducados(ahora) { return q.limitesCaducados.run(ahora).changes; },

    async cerrar() {
      avisos.cerrar();
      if (db.open) db.close();
    },
  };
  return api;
}
