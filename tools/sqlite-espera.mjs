// Loaded into every node process of the test command (NODE_OPTIONS) while
// better-sqlite3 is still being compiled beside the tests: a process that
// imports it waits until it is built; the others never notice. Once the build
// has ended, processes that start later do not even set the wait up.
import { readFileSync } from 'node:fs';
import { register } from 'node:module';

const marca = process.env.OB_SQLITE_COMPILANDO;
let hecho = '';
try { hecho = readFileSync(marca, 'utf8'); } catch { /* not ended yet */ }
if (marca && !hecho) register('./sqlite-gancho.mjs', import.meta.url, { data: { marca } });
