import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after } from 'node:test';
import { abrirSqlite } from './sqlite.js';
import { contratoAlmacen } from './contrato.js';

const carpetas = [];
after(() => carpetas.forEach((c) => rmSync(c, { recursive: true, force: true })));

contratoAlmacen('sqlite', async () => {
  const carpeta = mkdtempSync(path.join(tmpdir(), 'ob-almacen-'));
  carpetas.push(carpeta);
  return { almacen: abrirSqlite(carpeta), reabrir: async () => abrirSqlite(carpeta) };
});
