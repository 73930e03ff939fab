// The style sheet's behaviour that the program relies on: themes, the window
// frame's platform classes, the print layout for 80 mm tickets, the width steps
// and switching motion off. Run `npm run build` first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

// Relative luminance of a computed "rgb(r, g, b)" colour, 0 (black) to 1 (white).
function luz(rgb) {
  const [r, g, b] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

async function abrir(ruta = '/index.html?captura', opciones = {}) {
  const page = await n.pagina(opciones);
  await page.goto(n.url + ruta);
  await page.waitForFunction(() => document.styleSheets.length > 0 && getComputedStyle(document.body).fontSize === '14px');
  return page;
}

// A DOM click: the guided tour may lay its layer over the page at start.
const pulsarTema = (page) => page.evaluate(() => document.querySelector('#tema').click());

const fondo = (page) => page.evaluate(() => ({
  body: getComputedStyle(document.body).backgroundColor,
  esquema: getComputedStyle(document.documentElement).colorScheme,
}));

test('the theme button switches the page between night and day, and back', async () => {
  const page = await abrir();
  const acento = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--acento').trim());
  const noche = await fondo(page);
  const acentoNoche = await acento();
  assert.equal(await page.getAttribute('html', 'data-tema'), 'noche');
  assert.ok(luz(noche.body) < 0.05, `night background is dark: ${noche.body}`);
  assert.equal(noche.esquema, 'dark');

  await pulsarTema(page);
  assert.equal(await page.getAttribute('html', 'data-tema'), 'dia');
  const dia = await fondo(page);
  assert.ok(luz(dia.body) > 0.7, `day background is light: ${dia.body}`);
  assert.equal(dia.esquema, 'light');

  // The accent is the same in both themes.
  assert.equal(await acento(), acentoNoche);

  await pulsarTema(page);
  assert.deepEqual(await fondo(page), noche);
  assert.deepEqual(page.errores, []);
  await page.context().close();
});

test('window buttons show only in a desktop window outside macOS; macOS leaves 84 px', async () => {
  const page = await abrir();
  const casos = [
    { clase: '', botones: true, hueco: false },
    { clase: 'en-mac', botones: false, hueco: true },
    { clase: 'en-web', botones: false, hueco: false },
  ];
  for (const c of casos) {
    const r = await page.evaluate((clase) => {
      const raiz = document.documentElement;
      raiz.classList.remove('en-mac', 'en-web');
      if (clase) raiz.classList.add(clase);
      const b = document.querySelector('.bt-botones');
      return {
        botones: getComputedStyle(b).display !== 'none' && b.getBoundingClientRect().width > 0,
        hueco: getComputedStyle(document.querySelector('.barra-titulo')).paddingLeft === '84px',
      };
    }, c.clase);
    assert.deepEqual(r, { botones: c.botones, hueco: c.hueco }, c.clase || 'sin clase');
  }
  await page.context().close();
});

// Fills the print zone as the printing code does: papers separated by a cut.
const PAPELES = ['T-2382', 'T-2383'].map((t) =>
  `<div class="ticket"><div class="t-titulo">PARQUE</div><div class="t-centro">Ticket ${t}</div>`
  + `<div class="t-fila"><span>Entrada</span><span>5,50 €</span></div></div>`).join('<div class="corte"></div>');

test('print shows only the print zone, one paper per cut, on an 80 mm page', async () => {
  const page = await abrir();
  await page.evaluate((html) => {
    document.querySelector('#impresion').innerHTML = html;
    document.documentElement.classList.add('imprimiendo');
  }, PAPELES);

  // On screen the zone stays hidden even while a print is being prepared.
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#impresion')).display), 'none');

  await page.emulateMedia({ media: 'print' });
  const visibles = await page.evaluate(() => [...document.body.children]
    .filter((e) => getComputedStyle(e).display !== 'none')
    .map((e) => e.id || e.className));
  assert.deepEqual(visibles, ['impresion']);
  const ticket = await page.evaluate(() => {
    const s = getComputedStyle(document.querySelector('#impresion .ticket'));
    return { fondo: s.backgroundColor, tinta: s.color, letra: s.fontSize, mascara: s.maskImage ?? s.webkitMaskImage };
  });
  assert.deepEqual(ticket, { fondo: 'rgb(255, 255, 255)', tinta: 'rgb(0, 0, 0)', letra: '11px', mascara: 'none' });

  const pdf = (await page.pdf({ preferCSSPageSize: true })).toString('latin1');
  const cajas = [...pdf.matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) [\d.]+\s*\]/g)].map((m) => Number(m[1]));
  assert.equal(cajas.length, 2, 'one page per paper');
  for (const ancho of cajas) assert.ok(Math.abs(ancho - (80 / 25.4) * 72) < 1, `80 mm wide, got ${ancho} pt`);
  await page.context().close();
});

test('printing without a prepared print keeps the print zone hidden', async () => {
  const page = await abrir();
  await page.evaluate((html) => { document.querySelector('#impresion').innerHTML = html; }, PAPELES);
  await page.emulateMedia({ media: 'print' });
  const r = await page.evaluate(() => ({
    zona: getComputedStyle(document.querySelector('#impresion')).display,
    ventana: getComputedStyle(document.querySelector('.ventana')).display,
  }));
  assert.equal(r.zona, 'none');
  assert.notEqual(r.ventana, 'none');
  await page.context().close();
});

test('the dashboard figures fold to two columns at 1320 px and stand in a row above it', async () => {
  const casos = [
    { ancho: 1321, columnas: 4 },
    { ancho: 1320, columnas: 2 },
    { ancho: 760, columnas: 1 },
  ];
  for (const c of casos) {
    const page = await abrir('/index.html?captura', { viewport: { width: c.ancho, height: 900 } });
    const columnas = await page.evaluate(() => {
      const k = document.createElement('div');
      k.className = 'kpis';
      k.innerHTML = '<div class="tarjeta">1</div>'.repeat(4);
      document.querySelector('#vista').prepend(k);
      return getComputedStyle(k).gridTemplateColumns.split(' ').length;
    });
    assert.equal(columnas, c.columnas, `${c.ancho} px`);
    await page.context().close();
  }
});

test('the side menu moves to the bottom on a phone', async () => {
  const page = await abrir('/index.html?captura', { viewport: { width: 760, height: 900 } });
  const r = await page.evaluate(() => {
    const lat = document.querySelector('.lateral').getBoundingClientRect();
    const vista = document.querySelector('#vista').getBoundingClientRect();
    return { abajo: lat.top > vista.top, ancho: Math.round(lat.width) };
  });
  assert.deepEqual(r, { abajo: true, ancho: 760 });
  await page.context().close();
});

// An overdue wristband card pulses and the side panel slides; with reduced motion
// or in screenshot mode both stay still.
test('reduced motion and screenshot mode switch animations and transitions off', async () => {
  const casos = [
    { nombre: 'normal', ruta: '/index.html', movimiento: 'no-preference', quieto: false },
    { nombre: 'movimiento reducido', ruta: '/index.html', movimiento: 'reduce', quieto: true },
    { nombre: 'captura', ruta: '/index.html?captura', movimiento: 'no-preference', quieto: true },
  ];
  for (const c of casos) {
    const page = await abrir(c.ruta, { reducedMotion: c.movimiento });
    const r = await page.evaluate(() => {
      const p = document.createElement('button');
      p.className = 'pulsera estado-mal';
      p.innerHTML = '<div class="pu-barra"><i></i></div>';
      document.body.append(p);
      // The ring's brightest level, as the page's alarm timer sets it.
      document.documentElement.dataset.alarma = '0';
      return {
        anillo: getComputedStyle(p, '::after').opacity,
        barra: getComputedStyle(p.querySelector('.pu-barra > i')).transitionDuration,
        panel: getComputedStyle(document.querySelector('#panel')).transitionDuration,
      };
    });
    if (c.quieto) {
      assert.equal(r.anillo, '0', c.nombre);
      assert.match(r.barra, /^0s(, 0s)*$/, c.nombre);
      assert.match(r.panel, /^0s(, 0s)*$/, c.nombre);
    } else {
      assert.equal(r.anillo, '1', c.nombre);
      assert.doesNotMatch(r.barra, /^0s(, 0s)*$/, c.nombre);
      assert.doesNotMatch(r.panel, /^0s(, 0s)*$/, c.nombre);
    }
    await page.context().close();
  }
});

test('a view redrawn in place does not replay card entrances, but an overdue card keeps its ring', async () => {
  const page = await abrir('/index.html');
  const r = await page.evaluate(() => {
    const vista = document.querySelector('#vista');
    vista.insertAdjacentHTML('beforeend', '<button class="pulsera estado-bien" id="b1"></button>'
      + '<button class="pulsera estado-mal" id="m1"></button><button class="tarjeta fiesta" id="f1"></button>');
    document.documentElement.dataset.alarma = '0';
    // The ring of an overdue card is its glow's, drawn over it.
    const ver = () => ['b1', 'm1', 'f1'].map((id) => {
      const el = document.getElementById(id);
      return [getComputedStyle(el).animationName, getComputedStyle(el, '::after').opacity];
    });
    vista.classList.remove('quieto');
    const nuevo = ver();
    vista.classList.add('quieto');
    return { nuevo, quieto: ver() };
  });
  assert.deepEqual(r.nuevo.map(([a]) => a.includes('aparecer')), [true, true, true]);
  assert.deepEqual(r.quieto.map(([a]) => a), ['none', 'none', 'none']);
  assert.equal(r.quieto[1][1], '1', 'the overdue card\'s ring still lights');
  await page.context().close();
});

// What moves on the entries screen (the clock's bars) moves only opacity and
// transform, which the compositor runs, and nothing there runs without end:
// anything else would redo the page's style and paint at every frame, and
// every action there would wait behind it. An overdue card's ring is stepped
// a few times a second by the page's one alarm timer instead.
test('what keeps moving on the entries screen runs off the page\'s own thread', async () => {
  const page = await abrir('/index.html');
  const movidas = await page.evaluate(async () => {
    document.querySelector('#vista').insertAdjacentHTML('beforeend', '<div class="pulseras" id="movidas"><button class="pulsera estado-mal" data-pulsera="990"><div class="pu-barra" data-barra="990"><i></i></div></button>'
      + '<button class="pulsera estado-espera"><div class="pu-barra" style="--v:.4"><i></i></div></button></div>');
    // A clock pass moves every bar.
    for (const b of document.querySelectorAll('#vista .pu-barra')) b.style.setProperty('--v', '0.9');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const dentro = (a) => document.getElementById('movidas').contains(a.effect.target);
    return document.getAnimations().filter((a) => a.playState === 'running' && dentro(a)).map((a) => {
      const propiedades = new Set();
      for (const k of a.effect.getKeyframes()) for (const p of Object.keys(k)) propiedades.add(p);
      for (const p of ['offset', 'computedOffset', 'easing', 'composite']) propiedades.delete(p);
      if (a.transitionProperty) propiedades.add(a.transitionProperty);
      return { nombre: a.animationName ?? a.transitionProperty, propiedades: [...propiedades], sinFin: a.effect.getTiming().iterations === Infinity };
    });
  });
  assert.ok(movidas.length, 'the bars move');
  assert.deepEqual(movidas.filter((m) => m.sinFin).map((m) => m.nombre), []);
  for (const m of movidas) {
    assert.deepEqual(m.propiedades.filter((p) => !['opacity', 'transform'].includes(p)), [], m.nombre);
  }
  await page.context().close();
});

test('a wristband card shows its number in large digits, the clock\'s size, not as small grey text', async () => {
  const page = await abrir('/index.html?captura#/entradas');
  await page.locator('#vista .pulsera .pu-num').first().waitFor();
  const [num, nombre] = await page.evaluate(() => {
    const t = document.querySelector('#vista .pulsera');
    const px = (sel) => parseFloat(getComputedStyle(t.querySelector(sel)).fontSize);
    return [px('.pu-num'), px('.pu-nombre')];
  });
  assert.ok(num >= 20, `${num}px`);
  assert.ok(num > nombre * 1.4, 'larger than the child\'s name');
  assert.deepEqual(page.errores, []);
});
