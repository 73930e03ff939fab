// The storage engine the settings choose: SQLite in the data folder, or the
// PostgreSQL database of OB_BD shared by several server processes.
import { abrirSqlite } from './sqlite.js';
import { abrirPostgres } from './postgres.js';

export async function abrirAlmacen(ajustes) {
  if (ajustes.almacen === 'postgres') return abrirPostgres(ajustes.bd);
  return abrirSqlite(ajustes.datos);
}

// Where the data lives, for the start line: never the database's password.
export function dondeDatos(ajustes) {
  if (ajustes.almacen !== 'postgres') return ajustes.datos;
  const u = new URL(ajustes.bd);
  return `PostgreSQL ${u.hostname}${u.port ? `:${u.port}` : ''}${u.pathname}`;
}
