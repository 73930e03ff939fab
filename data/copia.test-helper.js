// Browser tests read the day as the device's store really holds it (IndexedDB,
// read in the page), and change it the way an older program or another device
// would leave it: as a snapshot under the local-storage key, with the store
// emptied so that the snapshot is what the next load finds.
import { EN_COPIA } from './colecciones.js';

const LISTAS = EN_COPIA.filter((c) => c.nube?.coleccion).map((c) => [c.nombre, !!c.nube.soloAnadir]);
const MIEMBROS = EN_COPIA.filter((c) => !c.nube?.coleccion).map((c) => c.nombre);
export const CLAVE = 'ostrel-brin:datos:v1';

// The stored day as a snapshot object (null when the store holds none).
export function leerCopia(page) {
  return page.evaluate(async ([listas, miembros]) => {
    const db = await new Promise((ok, no) => {
      const p = indexedDB.open('ostrel-brin');
      p.onupgradeneeded = () => p.result.createObjectStore('copia');
      p.onsuccess = () => ok(p.result);
      p.onerror = () => no(p.error);
    });
    const t = db.transaction('copia', 'readonly').objectStore('copia');
    const [claves, valores] = await Promise.all([t.getAllKeys(), t.getAll()].map((r) => new Promise((ok) => { r.onsuccess = () => ok(r.result); })));
    db.close();
    const m = new Map(claves.map((k, i) => [k, valores[i]]));
    if (!m.has('dia')) return null;
    const c = { dia: m.get('dia'), numTicket: Number(m.get('numTicket')) };
    for (const n of miembros) if (m.has('m:' + n)) c[n] = JSON.parse(m.get('m:' + n));
    for (const [n, soloAnadir] of listas) {
      const pref = `r:${n}:`;
      const textos = new Map(claves.filter((k) => k.startsWith(pref)).map((k) => [k.slice(pref.length), m.get(k)]));
      const orden = soloAnadir ? [...textos.keys()].sort() : JSON.parse(m.get('o:' + n) ?? '[]');
      c[n] = orden.filter((k) => textos.has(k)).map((k) => JSON.parse(textos.get(k)));
    }
    return c;
  }, [LISTAS, MIEMBROS]);
}

// The stored day once there is one: a page that has just entered the day
// stores it a moment later.
async function copiaGuardada(page) {
  const fin = Date.now() + 30_000;
  for (;;) {
    const copia = await leerCopia(page);
    if (copia) return copia;
    if (Date.now() > fin) throw new Error('el día no llegó a guardarse en este equipo');
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

// Changes the stored day with `cambiar(copia)` run in the page; the page must
// be reloaded afterwards.
export async function cambiarCopia(page, cambiar, arg) {
  const copia = await copiaGuardada(page);
  await page.evaluate(async ([texto, clave, f, extra]) => {
    const c = JSON.parse(texto);
    // eslint-disable-next-line no-new-func
    new Function('c', 'arg', f)(c, extra);
    localStorage.setItem(clave, JSON.stringify(c));
    const db = await new Promise((ok, no) => {
      const p = indexedDB.open('ostrel-brin');
      p.onsuccess = () => ok(p.result);
      p.onerror = () => no(p.error);
    });
    const t = db.transaction('copia', 'readwrite');
    t.objectStore('copia').clear();
    await new Promise((ok) => { t.oncomplete = ok; });
    db.close();
  }, [JSON.stringify(copia), CLAVE, cambiar, arg]);
}
