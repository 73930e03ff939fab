// The page inside the desktop shell: window buttons, dragging, version and
// platform, and printing through the shell's command on macOS. The shell's
// bridge is played by a stand-in that records the calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirPrueba, navegadorConArnes, pausarReloj } from './arnes.test-helper.js';

const nav = navegadorConArnes();

function puente({ plataforma = null, imprimirFalla = false } = {}) {
  return [(o) => {
    if (o.plataforma) Object.defineProperty(Navigator.prototype, 'platform', { get: () => o.plataforma });
    window.llamadas = [];
    const anota = (nombre) => (...a) => { window.llamadas.push([nombre, ...a]); return Promise.resolve(); };
    window.escritorio = {
      version: () => Promise.resolve('1.1.1'),
      minimizar: anota('minimizar'),
      alternarMaximizar: anota('alternarMaximizar'),
      cerrar: anota('cerrar'),
      arrastrar: anota('arrastrar'),
      abrirEnlace: anota('abrirEnlace'),
      invocar: (nombre) => {
        window.llamadas.push(['invocar', nombre]);
        return o.imprimirFalla ? Promise.reject(new Error('no')) : Promise.resolve();
      },
    };
  }, { plataforma, imprimirFalla }];
}

async function abrir(opciones, { reloj = false } = {}) {
  const page = await nav.n.pagina();
  await page.addInitScript(...puente(opciones));
  // Paused, so only runFor moves the page's timers, however slow the machine.
  if (reloj) await pausarReloj(page);
  await page.goto(nav.n.url + '/prueba.html?captura#/hoy');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a'));
  return page;
}

const llamadas = (page) => page.evaluate(() => window.llamadas.map((l) => l.join(' ')));

test('on Linux the page draws its own window buttons and they call the shell', async () => {
  const page = await abrir({ plataforma: 'Linux x86_64' });
  const r = await page.evaluate(() => ({
    clases: document.documentElement.className,
    version: window.prueba.app.VERSION,
    plataforma: window.prueba.app.PLATAFORMA,
    botones: getComputedStyle(document.querySelector('.bt-botones')).display,
  }));
  assert.doesNotMatch(r.clases, /en-mac|en-web/);
  assert.equal(r.version, '1.1.1');
  assert.equal(r.plataforma, 'Linux');
  assert.notEqual(r.botones, 'none');
  for (const b of ['min', 'max', 'cerrar']) await page.click(`[data-ventana="${b}"]`);
  assert.deepEqual(await llamadas(page), ['minimizar', 'alternarMaximizar', 'cerrar']);
  assert.deepEqual(page.errores, []);
});

test('a press on the title bar and a move drags; on a button it does not; a double-click maximises', async () => {
  const page = await abrir({ plataforma: 'Linux x86_64' });
  // A point of the bar itself, not of the brand, the sync badge or a button
  // (the badge's text is as long as the mode's wording makes it).
  const barra = await page.$eval('.barra-titulo', (b) => {
    const r = b.getBoundingClientRect();
    const y = r.top + r.height / 2;
    for (let x = r.left + r.width * 0.3; x < r.right; x += 4) if (document.elementFromPoint(x, y) === b) return { x, y };
    return { x: r.left + r.width * 0.4, y };
  });
  const boton = await page.$eval('[data-ventana="min"]', (b) => { const r = b.getBoundingClientRect(); return { x: r.left + 5, y: r.top + 5 }; });
  await page.evaluate(() => { window.llamadas = []; });
  await page.mouse.move(boton.x, boton.y);
  await page.mouse.down();
  await page.mouse.move(boton.x + 40, boton.y + 10, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual((await llamadas(page)).filter((l) => l === 'arrastrar'), []);
  await page.mouse.move(barra.x, barra.y);
  await page.mouse.down();
  await page.mouse.move(barra.x + 40, barra.y + 10, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual((await llamadas(page)).filter((l) => l === 'arrastrar'), ['arrastrar'], 'one drag per press');
  await page.evaluate(() => { window.llamadas = []; });
  await page.mouse.dblclick(barra.x, barra.y);
  assert.deepEqual(await llamadas(page), ['alternarMaximizar']);
  assert.deepEqual(page.errores, []);
});

test('on macOS the system buttons stay and printing goes through the shell until the user is back', async () => {
  const page = await abrir({ plataforma: 'MacIntel' }, { reloj: true });
  assert.equal(await page.evaluate(() => window.prueba.app.PLATAFORMA), 'Mac');
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains('en-mac')));
  assert.equal(await page.$eval('.bt-botones', (e) => getComputedStyle(e).display), 'none');

  const imprimiendo = () => page.evaluate(() => document.documentElement.classList.contains('imprimiendo'));
  await page.evaluate(() => { window.llamadas = []; window.prueba.cobrado.imprimir('<div class="ticket">uno</div>', '<div class="ticket">dos</div>'); });
  await page.clock.runFor(100);
  assert.deepEqual(await llamadas(page), ['invocar imprimir']);
  assert.match(await page.innerHTML('#impresion'), /uno<\/div><div class="corte"><\/div><div class="ticket">dos/);
  await page.mouse.click(700, 400); // within 800 ms of the invocation: still printing
  await page.clock.runFor(800);
  assert.ok(await imprimiendo());
  await page.mouse.click(700, 400);
  assert.equal(await page.innerHTML('#impresion'), '');
  assert.equal(await imprimiendo(), false);

  // A second paper while the first still waits for the user: the first one's
  // wait is dropped, so an early press does not end the second.
  await page.evaluate(() => window.prueba.cobrado.imprimir('<div class="ticket">tres</div>'));
  await page.clock.runFor(1000);
  await page.evaluate(() => window.prueba.cobrado.imprimir('<div class="ticket">cuatro</div>'));
  await page.clock.runFor(100);
  await page.mouse.click(700, 400);
  assert.ok(await imprimiendo(), 'the press came within 800 ms of the second invocation');
  assert.match(await page.innerHTML('#impresion'), /cuatro/);
  await page.clock.runFor(800);
  await page.mouse.click(700, 400);
  assert.equal(await imprimiendo(), false);
  assert.deepEqual(page.errores, []);
});

test('a failing print command says so and ends the printing at once', async () => {
  const page = await abrir({ plataforma: 'MacIntel', imprimirFalla: true });
  await page.evaluate(() => window.prueba.cobrado.imprimir('<div class="ticket">uno</div>'));
  await page.waitForFunction(() => document.querySelector('#aviso').textContent === 'No se ha podido abrir la impresión');
  assert.equal(await page.innerHTML('#impresion'), '');
  assert.deepEqual(page.errores, []);
});

test('outside links go through the shell, and only with an allowed scheme', async () => {
  const page = await abrir({ plataforma: 'Linux x86_64' });
  await page.evaluate(() => {
    window.llamadas = [];
    const { util } = window.prueba;
    util.abrirFuera('https://ejemplo.es/reservar');
    util.abrirFuera('javascript:alert(1)');
  });
  await page.waitForFunction(() => window.llamadas.length > 0);
  assert.deepEqual(await llamadas(page), ['abrirEnlace https://ejemplo.es/reservar']);
  assert.equal(await page.textContent('#aviso'), 'No se ha podido abrir el enlace');
  assert.deepEqual(page.errores, []);
});

test('the park in the frame: seal, city and capacity', async () => {
  const page = await abrirPrueba(nav.n);
  const casos = [
    [{ nombre: 'Tu parque', ciudad: 'Soria', aforo: 40 }, 'TP', 'Soria · aforo 40'],
    [{ nombre: '', ciudad: '', aforo: 0 }, 'OB', ''],
    [{ nombre: 'Brincolandia', aforo: 25 }, 'B', 'aforo 25'],
    [{ nombre: 'ñu azul', ciudad: 'Ávila' }, 'ÑA', 'Ávila'],
  ];
  for (const [parque, sello, ciudad] of casos) {
    const r = await page.evaluate((p) => {
      const { estado, app } = window.prueba;
      for (const k of Object.keys(estado.D.parque)) delete estado.D.parque[k];
      Object.assign(estado.D.parque, p);
      app.pintarParque();
      return [document.querySelector('.lat-sello').textContent, document.querySelector('#lat-ciudad').textContent,
        document.querySelector('#bt-parque').textContent];
    }, parque);
    assert.deepEqual(r, [sello, ciudad, parque.nombre], parque.nombre);
  }
  assert.deepEqual(page.errores, []);
});
