// The shell's window on the fixture pages, under Xvfb and a session bus.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer, connect } from 'node:net';
import { readFile, writeFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { arrancar, casaNueva, entorno, hayPantalla, ventanas, xdotool, conPlazoDe, ESPERA } from './sonda.mjs';

const PROGRAMA = process.env.OSTREL_PRUEBA;
// The script world of the bridge's channel to the shell.
const MUNDO = 'ostrel-puente';
const sinVentana = !hayPantalla || !PROGRAMA ? 'hace falta DISPLAY y OSTREL_PRUEBA' : false;

test('sin pantalla no arranca y lo dice en la salida de errores', { skip: !PROGRAMA }, async () => {
  const casa = await casaNueva();
  const env = { ...entorno(casa) };
  delete env.DISPLAY;
  const proc = spawn(PROGRAMA, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errores = '';
  proc.stderr.on('data', (d) => { errores += d; });
  const codigo = await conPlazoDe(new Promise((r) => proc.on('exit', r)), ESPERA, 'salida');
  assert.notEqual(codigo, 0);
  assert.match(errores, /no se pudo abrir Ostrel Brincamo: /);
});

describe('una ventana abierta', { skip: sinVentana }, () => {
  let p;
  let casa;
  before(async () => {
    casa = await casaNueva();
    p = await arrancar(PROGRAMA, casa);
    await p.cargada();
  });
  after(async () => { await p?.terminar(); });

  test('abre una sola ventana con su título y la página principal', async () => {
    assert.equal((await ventanas()).length, 1);
    assert.equal(await p.js('return location.href'), 'ostrel://brin/index.html');
    assert.equal(await p.js('return document.title'), 'Página de prueba');
  });

  test('un script en línea no corre; los estilos en línea, la hoja y los módulos sí', async () => {
    const r = await p.js(`
      const color = (id) => getComputedStyle(document.getElementById(id)).color;
      return { enLinea: window.enLinea ?? 'no corrió', modulo: window.modulo,
               bloque: color('estilo-bloque'), atributo: color('estilo-atributo'), hoja: color('hoja'),
               texto: document.querySelector('header').textContent };`);
    assert.deepEqual(r, {
      enLinea: 'no corrió', modulo: 'módulo cargado',
      bloque: 'rgb(1, 2, 3)', atributo: 'rgb(4, 5, 6)', hoja: 'rgb(7, 8, 9)',
      texto: 'Edición · prueba',
    });
  });

  test('el puente da la versión', async () => {
    assert.equal(await p.js('return await window.escritorio.version()'), '1.1.1');
  });

  test('las órdenes de ventana se conceden', async () => {
    for (const orden of ['minimizar', 'alternarMaximizar', 'arrastrar']) {
      assert.equal(await p.js(`return await window.escritorio.${orden}()`), null, orden);
    }
  });

  test('sin la clave, con otra clave o fuera de lo concedido se rechaza', async () => {
    // The channel itself is reached only from the bridge's own script world.
    const casos = [
      ['sin clave', `return window.webkit.messageHandlers.escritorio.postMessage({ orden: 'version', pagina: location.href })`, /clave no válida/, MUNDO],
      ['otra clave', `return window.webkit.messageHandlers.escritorio.postMessage({ clave: 'A'.repeat(20), orden: 'version' })`, /clave no válida/, MUNDO],
      ['orden desconocida', `return window.escritorio.invocar('mostrar')`, /«mostrar» no permitida/],
      ['otra mayúscula', `return window.escritorio.invocar('Imprimir')`, /«Imprimir» no permitida/],
      ['fichero', `return window.escritorio.abrirEnlace('file:///etc/hostname')`, /enlace fuera de alcance/],
      ['javascript:', `return window.escritorio.abrirEnlace('javascript:alert(1)')`, /enlace fuera de alcance/],
      ['nombre con NUL', `return window.escritorio.invocar('version\\u0000x')`, /orden no válida/],
      ['nombre con espacio', `return window.escritorio.invocar('version ')`, /orden no válida/],
      ['enlace con NUL', `return window.escritorio.abrirEnlace('https://ejemplo.es/\\u0000x')`, /enlace fuera de alcance/],
      ['enlace con salto', `return window.escritorio.abrirEnlace('mailto:parque@ejemplo.es\\nBcc:otro@ejemplo.es')`, /enlace fuera de alcance/],
      ['enlace enorme', `return window.escritorio.abrirEnlace('https://ejemplo.es/?' + 'a'.repeat(40000))`, /enlace fuera de alcance/],
    ];
    for (const [nombre, llamada, motivo, mundo] of casos) {
      const r = await p.js(`try { await (async () => { ${llamada} })(); return 'concedida'; }
                            catch (e) { return String(e?.message ?? e); }`, mundo);
      assert.match(r, /^(Error: )?Llamada rechazada por Ostrel Brincamo: /, nombre);
      assert.match(r, motivo, nombre);
    }
  });

  test('la página no ve ni el canal del escritorio ni la clave', async () => {
    const r = await p.js(`
      let vista = null;
      const canal = window.webkit?.messageHandlers?.escritorio;
      if (canal) {
        const original = canal.postMessage;
        canal.postMessage = function (m) { vista = m?.clave ?? vista; return original.call(this, m); };
      }
      const version = await window.escritorio.version();
      return { version, vista, canal: !!canal };`);
    assert.deepEqual(r, { version: '1.1.1', vista: null, canal: false });
  });

  test('el canal se toma al inyectar el puente: cambiarlo después no ve la clave', async () => {
    await p.js(`const canal = window.webkit.messageHandlers.escritorio;
      const original = canal.postMessage;
      window.vistas = [];
      canal.postMessage = function (m) { window.vistas.push(m?.clave); return original.call(this, m); };
      return null`, MUNDO);
    assert.equal(await p.js('return await window.escritorio.version()'), '1.1.1');
    assert.deepEqual(await p.js('delete window.webkit.messageHandlers.escritorio.postMessage; return window.vistas', MUNDO), []);
  });

  test('un marco interior no llega al escritorio, ni con la clave', async () => {
    const { clave } = await p.evento((m) => m.evento === 'clave');
    const r = await p.js(`
      const marco = document.createElement('iframe');
      const listo = new Promise((r) => marco.addEventListener('load', r, { once: true }));
      marco.src = '/reservar/';
      document.body.append(marco);
      await listo;
      try {
        const canal = marco.contentWindow.webkit?.messageHandlers?.escritorio;
        if (!canal) return 'sin canal';
        const sinRespuesta = new Promise((r) => setTimeout(() => r('sin respuesta'), 3000));
        return await Promise.race([canal.postMessage({ clave: ${JSON.stringify(clave)}, orden: 'version' }), sinRespuesta]);
      } catch (e) {
        return 'rechazada: ' + String(e?.message ?? e);
      } finally {
        marco.remove();
      }`);
    assert.ok(['sin canal', 'sin respuesta'].includes(r) || r.startsWith('rechazada: '), r);
  });

  test('una llamada con datos que no se pueden copiar falla en vez de quedarse sin respuesta', async () => {
    const r = await p.js(`const ciclo = {}; ciclo.yo = ciclo;
      const sinRespuesta = new Promise((r) => setTimeout(() => r('sin respuesta'), 10000));
      return await Promise.race([window.escritorio.invocar('imprimir', ciclo).then(() => 'concedida', (e) => typeof e), sinRespuesta]);`);
    assert.equal(r, 'string');
  });

  test('los enlaces de fuera salen al programa del escritorio, solo con su esquema', async () => {
    const notados = path.join(casa, 'enlaces.txt');
    const r = await p.js(`
      const a = document.createElement('a');
      a.href = 'https://ejemplo.es/reserva?p=1'; a.target = '_blank'; a.textContent = 'web';
      document.body.append(a);
      a.click();
      document.getElementById('fuera').click();
      return await window.escritorio.abrirEnlace('mailto:parque@ejemplo.es?subject=Fiesta');`);
    assert.equal(r, null);
    const esperado = ['https://ejemplo.es/reserva?p=1', 'mailto:parque@ejemplo.es?subject=Fiesta'];
    const limite = Date.now() + ESPERA;
    let lineas = [];
    while (Date.now() < limite) {
      lineas = (await readFile(notados, 'utf8').catch(() => '')).split('\n').filter(Boolean).sort();
      if (lineas.length >= 2) break;
      await new Promise((listo) => setTimeout(listo, 100));
    }
    assert.deepEqual(lineas, esperado);
    assert.equal(await p.js('return location.href'), 'ostrel://brin/index.html');
  });

  test('un clic de enlace solo se le quita a la página cuando la dirección sale al escritorio', async () => {
    // [href, target, modifier, taken from the page]
    const casos = [
      ['tel:+34600111222', '_blank', null, true],
      ['#/caja', null, 'ctrlKey', false],
      ['#/fiestas', null, 'shiftKey', false],
      ['/reservar/', '_blank', null, false],
      ['file:///etc/hostname', null, 'shiftKey', false],
    ];
    const r = await p.js(`
      const fuera = [];
      for (const [href, target, tecla] of ${JSON.stringify(casos)}) {
        const a = document.createElement('a');
        a.href = href;
        if (target) a.target = target;
        document.body.append(a);
        const seguido = a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, [tecla]: !!tecla }));
        a.remove();
        fuera.push(!seguido);
      }
      await new Promise((r) => setTimeout(r, 300));
      const hash = location.hash;
      history.replaceState(null, '', '/index.html');
      return { quitados: fuera, hash };`);
    assert.deepEqual(r.quitados, casos.map((c) => c[3]));
    assert.equal(r.hash, '#/fiestas');
  });

  test('la página no sale del esquema propio; dentro de él navega', async () => {
    // Proving that nothing happens needs a bounded wait: a navigation that
    // went ahead would end this script's page before the wait is over.
    for (const fuera of ['file:///etc/hostname', 'https://ejemplo.invalid/', 'data:text/html,<p>x</p>']) {
      const r = await p.js(`location.href = ${JSON.stringify(fuera)};
        await new Promise((r) => setTimeout(r, 1500));
        return location.href;`);
      assert.equal(r, 'ostrel://brin/index.html', fuera);
    }
    // A blob of its own never replaces the page; a blank page has nothing to
    // refuse before it shows, so the window goes back to where it was.
    const r = await p.js(`window.sigue = 'sí';
      location.href = URL.createObjectURL(new Blob(['<p>vacía</p>'], { type: 'text/html' }));
      await new Promise((r) => setTimeout(r, 1500));
      return [location.href, window.sigue];`);
    assert.deepEqual(r, ['ostrel://brin/index.html', 'sí']);
    for (const blanca of ['about:blank', 'about:srcdoc']) {
      const antes = p.eventos.length;
      await p.js(`location.hash = '#/caja'; setTimeout(() => { location.href = '${blanca}'; }, 0); return null`);
      // Only the event: a script left waiting for the load event of a page
      // that the way back then replaces never answers.
      await p.evento((m) => m.evento === 'cargada' && m.uri === 'ostrel://brin/index.html#/caja', antes);
      // The hash change itself reports that address; the way back from the
      // blank page reloads the page when it holds storage locks, so wait for it.
      let donde = '';
      for (let i = 0; i < 100 && donde !== 'ostrel://brin/index.html#/caja'; i++) {
        donde = await p.js('return location.href').catch(() => '');
        if (donde !== 'ostrel://brin/index.html#/caja') await new Promise((listo) => setTimeout(listo, 100));
      }
      assert.equal(donde, 'ostrel://brin/index.html#/caja', blanca);
      await p.js(`history.replaceState(null, '', '/index.html'); return null`);
    }
    const desde = p.eventos.length;
    await p.js(`location.href = '/reservar/?p=ejemplo'; return null`);
    await p.cargada('ostrel://brin/reservar/?p=ejemplo', desde);
    assert.deepEqual(await p.js('return [document.title, new URLSearchParams(location.search).get("p")]'), ['Reservar', 'ejemplo']);
    const vuelta = p.eventos.length;
    await p.js(`location.href = '/'; return null`);
    await p.cargada('ostrel://brin/', vuelta);
    await p.js(`location.href = '/index.html'; return null`);
    await p.cargada('ostrel://brin/index.html', vuelta);
  });

  test('un marco interior sí puede quedarse en blanco', async () => {
    const r = await p.js(`
      const marco = document.createElement('iframe');
      const cargado = () => new Promise((r) => marco.addEventListener('load', r, { once: true }));
      let listo = cargado();
      marco.src = '/reservar/';
      document.body.append(marco);
      await listo;
      const antes = marco.contentWindow.location.href;
      listo = cargado();
      marco.contentWindow.location.href = 'about:blank';
      await Promise.race([listo, new Promise((r) => setTimeout(r, 3000))]);
      const despues = marco.contentWindow.location.href;
      marco.remove();
      return [antes, despues, location.href];`);
    assert.deepEqual(r, ['ostrel://brin/reservar/', 'about:blank', 'ostrel://brin/index.html']);
  });

  test('una descarga va a la carpeta de descargas sin pisar lo que hay', async () => {
    const carpeta = path.join(casa, 'Descargas');
    await writeFile(path.join(carpeta, 'caja.csv'), 'de antes');
    const leerCuando = async (fichero, texto) => {
      const limite = Date.now() + ESPERA;
      while (Date.now() < limite) {
        if (await readFile(path.join(carpeta, fichero), 'utf8').catch(() => '') === texto) return;
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    // One export at a time, as the staff make them: a second link followed
    // in the same moment would replace the first.
    for (const [texto, fichero] of [['uno', 'caja (2).csv'], ['dos', 'caja (3).csv']]) {
      await p.js(`
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([${JSON.stringify(texto)}], { type: 'text/csv' }));
        a.download = '../caja.csv';
        document.body.append(a);
        a.click();
        a.remove();
        return null;`);
      await leerCuando(fichero, texto);
    }
    assert.deepEqual((await readdir(carpeta)).sort(), ['caja (2).csv', 'caja (3).csv', 'caja.csv']);
    assert.deepEqual(await Promise.all(['caja.csv', 'caja (2).csv', 'caja (3).csv'].map((f) => readFile(path.join(carpeta, f), 'utf8'))),
      ['de antes', 'uno', 'dos']);
  });

  test('imprimir abre el diálogo del sistema, ignora sus datos y cancelar no es un fallo', async () => {
    const respuesta = p.js(`try { return await window.escritorio.invocar('imprimir', { copias: 9 }); }
                            catch (e) { return 'rechazada: ' + e; }`);
    const limite = Date.now() + ESPERA;
    let dialogo = [];
    while (Date.now() < limite && dialogo.length === 0) {
      dialogo = await ventanas('(Print|Imprimir)');
      if (!dialogo.length) await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(dialogo.length, 1, 'no se abrió el diálogo de impresión');
    await xdotool('windowfocus', dialogo[0]);
    await xdotool('key', 'Escape');
    assert.equal(await respuesta, null);
  });

  test('sin gestor de ventanas que la active, cada clic llega a la página', async () => {
    const [id] = await ventanas();
    await p.js(`const b = document.createElement('button');
      b.id = 'prueba-boton'; b.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh';
      window.clics = 0; b.addEventListener('click', () => window.clics++);
      document.body.append(b); return null`);
    await xdotool('mousemove', '--window', id, '400', '300');
    await xdotool('click', '--repeat', '2', '--delay', '300', '1');
    let clics = 0;
    const limite = Date.now() + ESPERA;
    while (clics < 2 && Date.now() < limite) {
      clics = await p.js('return window.clics');
      await new Promise((r) => setTimeout(r, 100));
    }
    await p.js(`document.getElementById('prueba-boton').remove(); return null`);
    assert.equal(clics, 2);
  });

  test('«Acerca de» muestra el nombre, los autores y la línea de derechos', async () => {
    assert.deepEqual(await p.acerca(), {
      nombre: 'Ostrel Brincamo', autores: ['Ostrel Studio LLC'], derechos: '© 2026 Ostrel Studio LLC',
    });
  });

  test('las teclas de la página le llegan, F10 incluida', async () => {
    const [id] = await ventanas();
    await p.js('window.teclas.length = 0; return null');
    await p.enfocar(id);
    await xdotool('mousemove', '--window', id, '400', '300');
    // F10 again and again: each press is the page's, not only the first.
    const pulsadas = ['F1', 'F5', 'F10', 'ctrl+k', 'Escape', 'Return', '3', 'F10', 'F10', 'F10'];
    const esperadas = ['F1', 'F5', 'F10', 'k', 'Escape', 'Enter', '3', 'F10', 'F10', 'F10'];
    await xdotool('key', '--delay', '50', ...pulsadas);
    let teclas = [];
    const limite = Date.now() + ESPERA;
    while (Date.now() < limite && teclas.length < esperadas.length) {
      teclas = (await p.js('return window.teclas')).filter((t) => t !== 'Control');
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(teclas, esperadas);
  });
});

describe('ciclo de vida', { skip: sinVentana }, () => {
  test('cerrar la ventana como lo hace el gestor termina el proceso con estado 0', async () => {
    const p = await arrancar(PROGRAMA, await casaNueva());
    await p.cargada();
    await p.cerrarComoGestor();
    assert.deepEqual(await conPlazoDe(p.fin, ESPERA, 'fin'), { codigo: 0, senal: null });
  });

  for (const [tecla, entrada] of [['ctrl+w', 'Cerrar ventana'], ['ctrl+q', 'Salir de Ostrel Brincamo']]) {
    test(`${tecla} («${entrada}») termina con estado 0`, async () => {
      const p = await arrancar(PROGRAMA, await casaNueva());
      await p.cargada();
      const [id] = await ventanas();
      await p.enfocar(id);
      await xdotool('mousemove', '--window', id, '400', '300');
      await xdotool('key', tecla);
      assert.deepEqual(await conPlazoDe(p.fin, ESPERA, 'fin'), { codigo: 0, senal: null });
    });
  }

  test('el almacenamiento local sobrevive a un reinicio', async () => {
    const casa = await casaNueva();
    const a = await arrancar(PROGRAMA, casa);
    await a.cargada();
    await a.js(`localStorage.setItem('ostrel-brin:prueba', 'sigue aquí'); return null`);
    await a.js('window.escritorio.cerrar(); return null');
    assert.equal((await conPlazoDe(a.fin, ESPERA, 'fin')).codigo, 0);

    const b = await arrancar(PROGRAMA, casa);
    try {
      await b.cargada();
      assert.equal(await b.js(`return localStorage.getItem('ostrel-brin:prueba')`), 'sigue aquí');
    } finally {
      await b.terminar();
    }
  });

  // WebKit starts one server or the other, the HTTP one first: one start each.
  for (const variable of ['WEBKIT_INSPECTOR_HTTP_SERVER', 'WEBKIT_INSPECTOR_SERVER']) {
    test(`el inspector remoto no se enciende desde el entorno (${variable})`, async () => {
      const puerto = await new Promise((resolve) => {
        const s = createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
      });
      const p = await arrancar(PROGRAMA, await casaNueva(), { [variable]: `127.0.0.1:${puerto}` });
      try {
        await p.cargada();
        assert.equal(await p.js('return await window.escritorio.version()'), '1.1.1');
        const escucha = await new Promise((resolve) => {
          const c = connect(puerto, '127.0.0.1', () => { c.destroy(); resolve(true); });
          c.on('error', () => resolve(false));
        });
        assert.equal(escucha, false);
      } finally {
        await p.terminar();
      }
    });
  }

  // Xvfb has no GPU: its GL is a software rasteriser, on which GTK's GL
  // renderer is the slow one. A renderer the user names is kept as named.
  for (const [pedido, tipo] of [[null, 'GskCairoRenderer'], ['gl', 'GskGLRenderer'], ['cairo', 'GskCairoRenderer']]) {
    test(`sin GPU dibuja con cairo; GSK_RENDERER=${pedido ?? '(sin poner)'} da ${tipo}`, async () => {
      const extra = pedido ? { GSK_RENDERER: pedido } : {};
      const antes = process.env.GSK_RENDERER;
      delete process.env.GSK_RENDERER;
      const p = await arrancar(PROGRAMA, await casaNueva(), extra);
      if (antes !== undefined) process.env.GSK_RENDERER = antes;
      try {
        assert.equal((await p.evento((m) => m.evento === 'renderizador')).tipo, tipo);
        await p.cargada();
      } finally {
        await p.terminar();
      }
    });
  }

  test('un segundo arranque presenta la primera ventana y no deja otro proceso', async () => {
    const casa = await casaNueva();
    const a = await arrancar(PROGRAMA, casa);
    try {
      await a.cargada();
      const segundo = spawn(PROGRAMA, [], { env: entorno(casa), stdio: ['ignore', 'pipe', 'ignore'] });
      let salida = '';
      segundo.stdout.on('data', (d) => { salida += d; });
      const codigo = await conPlazoDe(new Promise((r) => segundo.on('exit', r)), ESPERA, 'segundo arranque');
      assert.equal(codigo, 0);
      assert.doesNotMatch(salida, /cargada/);
      await a.evento((m) => m.evento === 'presentada');
      assert.equal(a.proc.exitCode, null);
      assert.equal((await ventanas()).length, 1);
    } finally {
      await a.terminar();
    }
  });
});
