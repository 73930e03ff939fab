import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import pg from 'pg';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { abrirPostgres, migrar, MIGRACIONES } from './postgres.js';
import { contratoAlmacen } from './contrato.js';
import { arrancarPostgres } from './pg-pruebas.js';

const cluster = await arrancarPostgres();
after(() => cluster.parar?.());
const sinPg = cluster.motivo ?? false;

const poner = (col, id, d, t = 0) => ({ col, id, d: JSON.stringify(d), t });
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

async function hasta(f, ms = 15_000) {
  const fin = Date.now() + ms;
  while (!f()) {
    if (Date.now() > fin) throw new Error('no llegó a tiempo');
    await esperar(10);
  }
}

if (sinPg) {
  it('almacén postgres', { skip: sinPg }, () => {});
} else {
  contratoAlmacen('postgres', async () => {
    const url = await cluster.nuevaBase();
    return { almacen: await abrirPostgres(url), reabrir: () => abrirPostgres(url), otro: () => abrirPostgres(url) };
  });
}

describe('almacén postgres con varios procesos', { skip: sinPg }, () => {
  // Two stores on one database stand for two server processes: they share
  // nothing but the database.
  async function dos() {
    const url = await cluster.nuevaBase();
    const [a, b] = await Promise.all([abrirPostgres(url), abrirPostgres(url)]);
    return { url, a, b, cerrar: () => Promise.all([a.cerrar(), b.cerrar()]) };
  }

  it('abrir a la vez sobre una base vacía crea el esquema una vez; abrir de nuevo no lo repite', async () => {
    const { url, cerrar } = await dos();
    await cerrar();
    const otra = await abrirPostgres(url);
    await otra.cerrar();
    const c = new pg.Client({ connectionString: url });
    await c.connect();
    try {
      const { rows } = await c.query('SELECT version FROM ob_esquema ORDER BY version');
      assert.deepEqual(rows.map((r) => r.version), MIGRACIONES.map((_, i) => i + 1));
    } finally {
      await c.end();
    }
  });

  it('migrar sube de versión en orden, y un paso que falla deja el esquema como estaba', async () => {
    const url = await cluster.nuevaBase();
    const c = new pg.Client({ connectionString: url });
    await c.connect();
    try {
      const v1 = ['CREATE TABLE x (a INTEGER)'];
      assert.deepEqual(await migrar(c, v1), { antes: 0, ahora: 1 });
      await c.query('INSERT INTO x VALUES (1)');
      await assert.rejects(migrar(c, [...v1, 'ALTER TABLE x ADD COLUMN b TEXT', 'ESTO NO ES SQL']));
      assert.deepEqual((await c.query('SELECT * FROM x')).rows, [{ a: 1 }], 'el paso 2 se deshizo con el 3');
      assert.deepEqual(await migrar(c, [...v1, 'ALTER TABLE x ADD COLUMN b TEXT']), { antes: 1, ahora: 2 });
      assert.deepEqual(await migrar(c, [...v1, 'ALTER TABLE x ADD COLUMN b TEXT']), { antes: 2, ahora: 2 });
      await assert.rejects(migrar(c, v1), /esquema 2, más nuevo que el de este servidor \(1\)/);
    } finally {
      await c.end();
    }
  });

  it('lo que escribe un proceso avisa a quien escucha el parque en el otro, y solo una vez', async () => {
    const { a, b, cerrar } = await dos();
    try {
      const oidos = [];
      b.alCambiar('p', async (seq) => { oidos.push([seq, (await b.documento('p', 'ventas', 'v'))?.d]); });
      const propios = [];
      a.alCambiar('p', (seq) => propios.push(seq));
      await a.escribir('p', [poner('ventas', 'v', 1)]);
      await a.escribir('otro', [poner('ventas', 'v', 1)]);
      await hasta(() => oidos.length === 1);
      await esperar(100);
      assert.deepEqual(oidos, [[1, '1']]);
      assert.deepEqual(propios, [1], 'el que escribe no oye su cambio dos veces');
    } finally {
      await cerrar();
    }
  });

  it('los planes de dos procesos sobre el mismo parque se turnan: ninguno pisa al otro', async () => {
    const { a, b, cerrar } = await dos();
    try {
      await a.escribir('p', [poner('config', 'contador', { n: 0 })]);
      const sumar = (x) => x.escribir('p', async (lector) => {
        const { n } = JSON.parse((await lector.documento('config', 'contador')).d);
        await esperar(2);
        return [poner('config', 'contador', { n: n + 1 })];
      });
      // Plain sets (one statement each) mixed in from both sides.
      const ventas = Array.from({ length: 10 }, (_, i) => (i % 2 ? a : b).escribir('p', [poner('ventas', `v${i}`, i), poner('ventas', 'x', i)]));
      await Promise.all([...Array.from({ length: 20 }, (_, i) => sumar(i % 2 ? a : b)), ...ventas]);
      assert.equal((await b.documento('p', 'config', 'contador')).d, '{"n":20}');
      assert.equal(await a.ultimoSeq('p'), 41, 'cada escritura tiene sus números, sin repetidos');
      const seqs = (await a.cambios('p', 0)).map((c) => c.seq);
      assert.equal(new Set(seqs).size, 12, 'contador, x y v0…v9, cada uno con su número');
    } finally {
      await cerrar();
    }
  });

  it('un registro que aún no existe, cambiado a la vez desde dos procesos, cuenta todas las veces', async () => {
    const { a, b, cerrar } = await dos();
    try {
      const sumar = (x) => x.cambiarRegistro('intentos', 'ana@x.es', (r) => ({ valor: { n: (r?.valor.n ?? 0) + 1 } }));
      await Promise.all(Array.from({ length: 16 }, (_, i) => sumar(i % 2 ? a : b)));
      assert.deepEqual((await a.registro('intentos', 'ana@x.es')).valor, { n: 16 });
    } finally {
      await cerrar();
    }
  });

  it('el mismo evento desde dos procesos a la vez se aplica una sola vez', async () => {
    const { a, b, cerrar } = await dos();
    try {
      const ev = { tipo: 'evento', id: 'evt_9', valor: {} };
      const rs = await Promise.all([a, b, a, b].map((x, i) => x.escribir('p', [poner('ventas', `v${i}`, 1)], { evento: ev })));
      assert.deepEqual(rs.map((r) => r.repetido).sort(), [false, true, true, true]);
      assert.equal((await a.consultar('p', 'ventas')).length, 1);
    } finally {
      await cerrar();
    }
  });

  it('si se corta la escucha, vuelve a escuchar y los oyentes releen lo que se escribió mientras', async () => {
    const url = await cluster.nuevaBase();
    const a = await abrirPostgres(url);
    const b = await abrirPostgres(url, { reintentoMs: 50 });
    const admin = new pg.Client({ connectionString: url });
    await admin.connect();
    try {
      const oidos = [];
      b.alCambiar('p', (seq) => oidos.push(seq));
      await admin.query(`SELECT pg_terminate_backend(pid) FROM pg_stat_activity
        WHERE datname = current_database() AND query ILIKE 'LISTEN%' AND pid <> pg_backend_pid()`);
      // Written while b has nobody listening: its notice is lost.
      await a.escribir('p', [poner('ventas', 'v', 1)]);
      await hasta(() => oidos.length > 0);
      await a.escribir('p', [poner('ventas', 'w', 1)]);
      await hasta(() => oidos.includes(2));
    } finally {
      await admin.end();
      await a.cerrar();
      await b.cerrar();
    }
  });

  it('un proceso que muere con un lote a medio guardar no deja nada de ese lote, ni el parque bloqueado', async () => {
    const url = await cluster.nuevaBase();
    const a = await abrirPostgres(url);
    // The child stops right before its COMMIT: every row of the batch is
    // written inside its transaction, then it is killed.
    const hijo = spawn(process.execPath, ['--input-type=module', '-e', `
      import pg from 'pg';
      import { abrirPostgres } from ${JSON.stringify(fileURLToPath(new URL('./postgres.js', import.meta.url)))};
      const a = await abrirPostgres(process.env.URL);
      const query = pg.Client.prototype.query;
      pg.Client.prototype.query = function (sql, ...resto) {
        if (sql === 'COMMIT') {
          process.stdout.write('a medias\\n');
          Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0);
        }
        return query.call(this, sql, ...resto);
      };
      // With a deletion the batch goes through a transaction of several statements.
      await a.escribir('p', [...Array.from({ length: 499 }, (_, i) => ({ col: 'productos', id: 'n' + i, d: '{}', t: i })),
        { col: 'productos', id: 'antes', borrar: true }]);
      await a.cerrar();
    `], { env: { ...process.env, URL: url }, stdio: ['ignore', 'pipe', 'inherit'], cwd: fileURLToPath(new URL('.', import.meta.url)) });
    try {
      await a.escribir('p', [poner('productos', 'antes', 1)]);
      const oidos = [];
      a.alCambiar('p', (seq) => oidos.push(seq));
      await new Promise((resolve, reject) => {
        const plazo = setTimeout(() => reject(new Error('el hijo no llegó a su COMMIT')), 30_000);
        hijo.stdout.on('data', (b) => { if (String(b).includes('a medias')) { clearTimeout(plazo); resolve(); } });
        hijo.on('exit', (codigo) => { clearTimeout(plazo); reject(new Error(`el hijo terminó antes de tiempo (${codigo})`)); });
      });
      hijo.removeAllListeners('exit');
      const muerto = new Promise((r) => hijo.once('exit', r));
      hijo.kill('SIGKILL');
      await muerto;
      const r = await a.escribir('p', [poner('productos', 'despues', 1)]);
      assert.deepEqual([r.seq, await a.ultimoSeq('p')], [2, 2], 'el lote no dejó números de cambio');
      assert.deepEqual((await a.consultar('p', 'productos')).map((x) => x.id), ['antes', 'despues']);
      assert.deepEqual((await a.cambios('p', 0)).map((x) => x.seq), [1, 2]);
      await esperar(50);
      assert.deepEqual(oidos, [2], 'nadie oyó hablar del lote perdido');
    } finally {
      hijo.kill('SIGKILL');
      await a.cerrar();
    }
  });

  it('una conexión cortada en mitad de una escritura da error y no estropea la siguiente', async () => {
    const url = await cluster.nuevaBase();
    const a = await abrirPostgres(url, { conexiones: 1 });
    const admin = new pg.Client({ connectionString: url });
    await admin.connect();
    try {
      await a.escribir('p', [poner('ventas', 'v', 1)]);
      await assert.rejects(a.escribir('p', async () => {
        await admin.query(`SELECT pg_terminate_backend(pid) FROM pg_stat_activity
          WHERE datname = current_database() AND state = 'idle in transaction'`);
        return [{ col: 'ventas', id: 'v', borrar: true }];
      }));
      assert.equal((await a.escribir('p', [{ col: 'ventas', id: 'v', borrar: true }])).seq, 2);
      assert.equal(await a.documento('p', 'ventas', 'v'), null);
    } finally {
      await admin.end();
      await a.cerrar();
    }
  });

  it('ordena los identificadores byte a byte, como SQLite, sea cual sea el idioma de la base', async () => {
    const url = await cluster.nuevaBase();
    const a = await abrirPostgres(url);
    try {
      await a.escribir('p', ['b', 'B', 'a', 'á', '_'].map((id) => poner('ventas', id, 1, 5)));
      assert.deepEqual((await a.consultar('p', 'ventas')).map((x) => x.id), ['B', '_', 'a', 'b', 'á']);
    } finally {
      await a.cerrar();
    }
  });

  it('sin base de datos a la que conectar, abrir falla y no deja nada abierto', async () => {
    await assert.rejects(abrirPostgres(`${cluster.url}/no_existe`, { reintentoMs: 10 }), /no_existe/);
  });
});
