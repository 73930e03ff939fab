import { abrirNavegador } from './tools/navegador.mjs';
const n = await abrirNavegador();
const page = await n.pagina();
await page.goto(n.url + '/index.html?captura#/cafeteria');
await page.waitForSelector('#menu a');
const cdp = await page.context().newCDPSession(page);
console.log('antes', await page.evaluate(() => navigator.storage.estimate()));
console.log(await cdp.send('Storage.overrideQuotaForOrigin', { origin: n.url, quotaSize: 3_000_000 }));
console.log('tras', await page.evaluate(() => navigator.storage.estimate()));
const r = await page.evaluate(async () => {
  const db = await new Promise((ok, no) => { const p = indexedDB.open('relleno'); p.onupgradeneeded = () => p.result.createObjectStore('x'); p.onsuccess = () => ok(p.result); p.onerror = () => no(p.error); });
  for (let i = 0; i < 100; i++) {
    try {
      await new Promise((ok, no) => { const t = db.transaction('x', 'readwrite'); t.objectStore('x').put(new Uint8Array(200000).fill(i+1), i); t.oncomplete = ok; t.onabort = () => no(t.error); });
    } catch (e) { return [i, String(e), e.name]; }
  }
  return 'sin';
});
console.log(r, await page.evaluate(() => navigator.storage.estimate()));
await n.cerrar();
