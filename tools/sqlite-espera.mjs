// Loaded into every node process of the test command (NODE_OPTIONS) while
// better-sqlite3 is still being compiled beside the tests: a process that
// imports it waits until it is built; the others never notice. Once the build
// has ended (its marker is written whole, by a rename), processes that start
// later do not even set the wait up.
import { existsSync } from 'node:fs';
import { register } from 'node:module';

const marca = process.env.OB_SQLITE_COMPILANDO;
if (marca && !existsSync(marca)) register('./sqlite-gancho.mjs', import.meta.url, { data: { marca } });
