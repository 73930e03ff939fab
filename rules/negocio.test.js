import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  METODOS, repartoMixto, cambio, sumarPorMetodo, anotarMov, moverStock, lineasCocina, SIGUE,
  code128, code128Svg, code128Valores, CODE128_PATRONES, CODE128_STOP,
  PAPELES, puedeVer, huellaPin, SAL_FIJA, pinValido, telWa, csv,
  huellaNueva, comprobarPin, ITERACIONES_PIN, esperaTrasFallos, cuentaAtras,
  fallosPin, textoFallosPin, acotarFallosPin, esperaDe, conFalloPin,
} from './negocio.js';

test('repartoMixto: parts rounded, negatives dropped, zero parts have no key', () => {
  const casos = [
    [1000, { efectivo: 400, tarjeta: 600 }, { ok: true, suma: 1000, falta: 0, partes: { efectivo: 400, tarjeta: 600 } }],
    [1000, { efectivo: 400, tarjeta: 600, bizum: 100 }, { ok: false, suma: 1100, falta: -100, partes: { efectivo: 400, tarjeta: 600, bizum: 100 } }],
    [0, { efectivo: 0, tarjeta: 0, bizum: 0 }, { ok: false, suma: 0, falta: 0, partes: {} }],
    [1000, { efectivo: 399.5, tarjeta: 600.4 }, { ok: true, suma: 1000, falta: 0, partes: { efectivo: 400, tarjeta: 600 } }],
    [500, { efectivo: -200, bizum: 500 }, { ok: true, suma: 500, falta: 0, partes: { bizum: 500 } }],
    [500, { efectivo: 'abc', tarjeta: '300', bizum: null }, { ok: false, suma: 300, falta: 200, partes: { tarjeta: 300 } }],
    [500, null, { ok: false, suma: 0, falta: 500, partes: {} }],
    [500, { online: 500 }, { ok: false, suma: 0, falta: 500, partes: {} }],
  ];
  for (const [total, partes, r] of casos) assert.deepEqual(repartoMixto(total, partes), r, JSON.stringify(partes));
  // Keys always in the order of the methods, whatever the order typed.
  assert.deepEqual(Object.keys(repartoMixto(300, { bizum: 100, efectivo: 100, tarjeta: 100 }).partes), [...METODOS]);
});

test('cambio: none when the money falls short', () => {
  for (const [total, dado, r] of [
    [1234, 2000, 766], [1234, 1234, 0], [1234, 1000, null], [1234, '2000', 766],
    [1234, 1233.5, 0], [1234, 'x', null], [0, undefined, 0],
  ]) assert.equal(cambio(total, dado), r, `${total}/${dado}`);
});

test('sumarPorMetodo: mixed sales split, fixed keys first', () => {
  const t = sumarPorMetodo([
    { metodo: 'efectivo', total: 500 },
    { metodo: 'mixto', total: 1000, partes: { efectivo: 300, tarjeta: 700 } },
    { metodo: 'online', total: 2000 },
  ]);
  assert.deepEqual(t, { efectivo: 800, tarjeta: 700, bizum: 0, online: 2000 });
  const otro = sumarPorMetodo([{ metodo: 'vale', total: 100 }, { metodo: 'bizum', total: 50 }, { metodo: 'mixto', total: 9 }]);
  assert.deepEqual(Object.entries(otro), [['efectivo', 0], ['tarjeta', 0], ['bizum', 50], ['online', 0], ['vale', 100]]);
  assert.deepEqual(sumarPorMetodo([]), { efectivo: 0, tarjeta: 0, bizum: 0, online: 0 });
  // A method named like a built-in is just another key.
  const raro = sumarPorMetodo([{ metodo: '__proto__', total: 5 }, { metodo: 'constructor', total: 7 }]);
  assert.equal(Object.getPrototypeOf(raro), Object.prototype);
  assert.equal(raro.constructor, 7);
  assert.ok(Object.hasOwn(raro, '__proto__'));
});

const producto = (nombre, extra = {}) => ({ id: 'pr-' + nombre, nombre, precio: 100, iva: 10, ...extra });

test('moverStock: tracked stock only, menu parts once per unit, low products once', () => {
  const productos = [
    producto('Menú infantil', { stock: null, componentes: [['Sándwich'], ['Zumo'], ['Fruta']] }),
    producto('Sándwich', { stock: 10, minimo: 8, cocina: true }),
    producto('Zumo', { stock: 5, minimo: 5 }),
    producto('Fruta', { stock: 20 }),
    producto('Café', {}), // stock absent: not tracked
    producto('Gofre', { stock: 3, minimo: 2, extras: [{ nombre: 'Nata', precio: 50 }] }),
  ];
  const lineas = [
    { nombre: 'Menú infantil (Sándwich, Zumo, Fruta)', base: 'Menú infantil', cantidad: 2, partes: ['Sándwich', 'Zumo', 'Fruta'] },
    { nombre: 'Café', cantidad: 1 },
    { nombre: 'Gofre (Nata)', base: 'Gofre', cantidad: 1 },
    { nombre: 'Zumo', cantidad: 1 },
    { nombre: 'No existe', cantidad: 4 },
  ];
  const bajos = moverStock(productos, lineas, -1, 'venta', 1000);
  const [menu, sandwich, zumo, fruta, cafe, gofre] = productos;
  assert.deepEqual([sandwich.stock, zumo.stock, fruta.stock, gofre.stock], [8, 2, 18, 2]);
  assert.equal(menu.stock, null);
  assert.ok(!('stock' in cafe) && !('movs' in cafe) && !('movs' in menu));
  assert.deepEqual(sandwich.movs, [{ en: 1000, cant: -2, motivo: 'venta' }]);
  assert.deepEqual(zumo.movs.map((m) => m.cant), [-2, -1]);
  assert.deepEqual(bajos.map((p) => p.nombre), ['Sándwich', 'Zumo', 'Gofre']);
});

test('moverStock: the example of stock at its minimum; arrivals add up', () => {
  const p = producto('Agua', { stock: 5, minimo: 5 });
  assert.deepEqual(moverStock([p], [{ nombre: 'Agua', cantidad: 1 }]), [p]);
  assert.equal(p.stock, 4);
  assert.ok(Math.abs(p.movs[0].en - Date.now()) < 5000, 'time defaults to now');
  assert.deepEqual(moverStock([p], [{ nombre: 'Agua', cantidad: 24 }], 1, 'pedido', 7), []);
  assert.equal(p.stock, 28);
  assert.deepEqual(p.movs.at(-1), { en: 7, cant: 24, motivo: 'pedido' });
  // Stock may go below zero.
  moverStock([p], [{ nombre: 'Agua', cantidad: 30 }]);
  assert.equal(p.stock, -2);
  // An unreadable quantity moves nothing; the stock stays a number, still tracked.
  for (const cantidad of [undefined, 'x', null]) {
    moverStock([p], [{ nombre: 'Agua', cantidad }], 1, 'pedido');
    assert.equal(p.stock, -2, String(cantidad));
    assert.equal(JSON.parse(JSON.stringify(p)).stock, -2);
  }
});

test('anotarMov: keeps the last 40 movements, oldest first, stock untouched', () => {
  const p = { nombre: 'Agua', stock: 3 };
  for (let i = 1; i <= 41; i++) anotarMov(p, -1, 'rotura', i);
  assert.equal(p.movs.length, 40);
  assert.equal(p.movs[0].en, 2);
  assert.equal(p.movs.at(-1).en, 41);
  assert.equal(p.stock, 3);
});

test('lineasCocina: menu parts with their menu, full names with extras', () => {
  const productos = [
    producto('Menú infantil', { cocina: false }),
    producto('Sándwich', { cocina: true }),
    producto('Zumo', { cocina: false }),
    producto('Fruta', { cocina: true }),
    producto('Gofre', { cocina: true }),
    producto('Agua', {}),
    producto('Menú adulto', { cocina: true }),
  ];
  const lineas = [
    { nombre: 'Menú infantil (Sándwich, Zumo, Fruta)', base: 'Menú infantil', cantidad: 2, partes: ['Sándwich', 'Zumo', 'Fruta'] },
    { nombre: 'Gofre (Nata)', base: 'Gofre', cantidad: 1 },
    { nombre: 'Agua', cantidad: 3 },
    { nombre: 'Fantasma', cantidad: 1 },
    // The menu's own flag is not looked at when it has parts.
    { nombre: 'Menú adulto (Zumo)', base: 'Menú adulto', cantidad: 1, partes: ['Zumo'] },
  ];
  assert.deepEqual(lineasCocina(lineas, productos), [
    { nombre: 'Sándwich', cantidad: 2, de: 'Menú infantil' },
    { nombre: 'Fruta', cantidad: 2, de: 'Menú infantil' },
    { nombre: 'Gofre (Nata)', cantidad: 1 },
  ]);
  assert.deepEqual(lineasCocina([], productos), []);
});

test('SIGUE: the kitchen order moves forward and stops at entregada', () => {
  const estados = ['nueva'];
  while (Object.hasOwn(SIGUE, estados.at(-1))) estados.push(SIGUE[estados.at(-1)]);
  assert.deepEqual(estados, ['nueva', 'preparando', 'lista', 'entregada']);
});

test('Code 128 table: every pattern has six elements, 11 modules and even bars', () => {
  assert.equal(CODE128_PATRONES.length, 106);
  assert.equal(new Set(CODE128_PATRONES).size, 106, 'patterns are distinct');
  CODE128_PATRONES.forEach((p, v) => {
    assert.match(p, /^[1-4]{6}$/, `value ${v}`);
    const w = [...p].map(Number);
    assert.equal(w.reduce((a, b) => a + b), 11, `value ${v} modules`);
    assert.equal((w[0] + w[2] + w[4]) % 2, 0, `value ${v}: bars add up to an even width`);
  });
  assert.equal(CODE128_PATRONES[104], '211214', 'Start B');
  assert.equal(CODE128_STOP, '2331112');
});

test('code128: values, check value and lengths', () => {
  for (const [texto, valores] of [
    ['T-2382', [104, 52, 13, 18, 19, 24, 18, 25]],
    ['', [104, 1]],
    ['A', [104, 33, 34]],
    [' ', [104, 0, 1]],
    ['~', [104, 94, 95]],
  ]) {
    assert.deepEqual(code128Valores(texto), valores, JSON.stringify(texto));
    const w = code128(texto);
    assert.equal(w, valores.map((v) => CODE128_PATRONES[v]).join('') + '2331112');
    assert.equal(w.length, 6 * (texto.length + 2) + 7);
    assert.equal([...w].reduce((s, d) => s + Number(d), 0), 11 * texto.length + 35);
  }
  assert.equal(code128(42), code128('42'), 'taken as text');
  for (const malo of ['ñ', 'T-1\n', '10 €', '\u{1F600}', '\x7f']) {
    assert.throws(() => code128(malo), { message: 'Code 128 B solo admite ASCII imprimible' }, JSON.stringify(malo));
    assert.throws(() => code128Svg(malo), { message: 'Code 128 B solo admite ASCII imprimible' });
  }
});

test('code128Svg: bars, quiet zones, box and label', () => {
  const svg = code128Svg('T-2382');
  assert.match(svg, /^<svg [^>]*viewBox="0 0 121 40"/);
  assert.match(svg, /class="barras-128"/);
  assert.match(svg, /role="img"/);
  assert.match(svg, /preserveAspectRatio="none"/);
  assert.match(svg, /shape-rendering="crispEdges"/);
  assert.match(svg, /aria-label="Código T-2382"/);
  const rects = [...svg.matchAll(/<rect x="(\d+)" y="0" width="(\d)" height="40"\/>/g)];
  assert.equal(rects.length, 3 * 8 + 4, 'three bars per symbol, four in the stop');
  assert.equal(rects[0][1], '10', 'quiet zone before');
  const ultima = rects.at(-1);
  assert.equal(Number(ultima[1]) + Number(ultima[2]), 111, 'ends on a bar, 10 modules before the edge');
  assert.match(code128Svg('A', 60), /viewBox="0 0 66 60"/);
  // Markup characters are encoded but left out of the label.
  const raro = code128Svg('<a&"b>');
  assert.match(raro, /aria-label="Código ab"/);
  assert.equal((raro.match(/<rect/g) || []).length, 3 * 8 + 4);
});

test('PAPELES and puedeVer', () => {
  assert.deepEqual(Object.keys(PAPELES), ['duena', 'caja', 'monitor', 'cocina']);
  assert.equal(PAPELES.monitor.sinCobrar, true);
  assert.equal(PAPELES.caja.sinCobrar, undefined);
  for (const [papel, seccion, r] of [
    ['monitor', 'caja', false], ['caja', 'cocina', true], ['duena', 'ajustes', true],
    [null, 'ajustes', true], [undefined, 'caja', true],
    // An empty role is no role the park gave: it grants nothing.
    ['', 'ajustes', false], ['', 'hoy', false],
    ['cocina', 'hoy', false], ['cocina', 'cocina', true], ['caja', 'ajustes', false],
    // An unknown role grants nothing, built-in names included.
    ['jefa', 'hoy', false], ['constructor', 'hoy', false], ['__proto__', 'hoy', false], ['toString', 'caja', false],
  ]) assert.equal(puedeVer(papel, seccion), r, `${papel}/${seccion}`);
});

// Plain FNV-1a over bytes, as a reference for ASCII input.
function fnv1a(texto) {
  let h = 0x811c9dc5n;
  for (const b of Buffer.from(texto, 'latin1')) h = ((h ^ BigInt(b)) * 0x01000193n) % 2n ** 32n;
  return h.toString(36);
}

test('huellaPin: FNV-1a of member, PIN and a fixed text, unsigned base 36', () => {
  const a = huellaPin('1234', 'e1abc');
  assert.equal(a, huellaPin('1234', 'e1abc'));
  assert.notEqual(a, huellaPin('1234', 'e1abd'));
  assert.notEqual(a, huellaPin('1235', 'e1abc'));
  assert.equal(SAL_FIJA.length, 11);
  assert.match(SAL_FIJA, /^[\x20-\x7e]+$/);
  for (const [pin, sal] of [['0000', 'e1'], ['9999', 'ekw3x9z'], ['1234', 'e1abc'], ['4321', 'e' + 'z'.repeat(40)]]) {
    const h = huellaPin(pin, sal);
    assert.equal(h, fnv1a(`${sal}:${pin}:${SAL_FIJA}`), `${pin}/${sal}`);
    assert.match(h, /^(0|[1-9a-z][0-9a-z]{0,6})$/, 'unsigned, no leading zeros');
  }
});

test('huellaNueva: PBKDF2-SHA-256 with its own salt, cost and algorithm written with it', async () => {
  const h = await huellaNueva('0042');
  const [alg, it, sal, hash] = h.split('$');
  assert.equal(alg, 'pbkdf2-sha256');
  assert.equal(Number(it), ITERACIONES_PIN);
  // The same derivation done by hand through the platform, from the stored salt.
  const b64 = (t) => Buffer.from(t, 'base64url');
  const clave = await crypto.subtle.importKey('raw', new TextEncoder().encode('0042'), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: b64(sal), iterations: ITERACIONES_PIN }, clave, 256);
  assert.equal(Buffer.from(bits).toString('base64url'), hash);
  assert.equal(b64(sal).length, 16);
  assert.notEqual((await huellaNueva('0042')).split('$')[2], sal, 'a fresh salt every time');
  assert.doesNotMatch(h, /0042/);
});

test('comprobarPin: both forms read, the old one and a cheaper one asked to be written again', async () => {
  const nueva = await huellaNueva('1234');
  const barata = await huellaNueva('1234', { iteraciones: 1000 });
  const vieja = huellaPin('1234', 'e1');
  const CASOS = [
    // [pin, id, stored, ok, mejorar]
    ['1234', 'e1', nueva, true, false],
    ['1234', 'e9', nueva, true, false], // the salt is the member's own, not their id
    ['1235', 'e1', nueva, false, false],
    ['1234', 'e1', barata, true, true],
    ['4321', 'e1', barata, false, false],
    ['1234', 'e1', vieja, true, true],
    ['1234', 'e2', vieja, false, false],
    ['1235', 'e1', vieja, false, false],
    ['123', 'e1', nueva, false, false],
    ['1234', 'e1', undefined, false, false],
    ['1234', 'e1', '', false, false],
    // A hash with its first character changed: every bit of it counts (the
    // last one's two lowest bits are padding, the same hash either way).
    ['1234', 'e1', nueva.replace(/\$([^$])([^$]*)$/, (m, c, resto) => `$${c === 'A' ? 'B' : 'A'}${resto}`), false, false],
    ['1234', 'e1', nueva.replace(/\$\d+\$/, '$999999999$'), false, false], // a forged cost is not worked out
    ['1234', 'e1', 'pbkdf2-sha256$0$AAAAAAAAAAAAAAAAAAAAAA$' + 'A'.repeat(43), false, false],
    ['1234', 'e1', 'md5$1$x$y', false, false],
  ];
  for (const [pin, id, huella, ok, mejorar] of CASOS) {
    assert.deepEqual(await comprobarPin(pin, id, huella), { ok, mejorar }, `${pin}/${id}/${huella}`);
  }
});

test('the wait after wrong PINs: five free, then 30 s doubling up to 15 minutes', () => {
  const CASOS = [[0, 0], [4, 0], [5, 30000], [6, 60000], [7, 120000], [9, 480000], [10, 900000], [40, 900000], [1e6, 900000], [-1, 0], [null, 0]];
  for (const [n, ms] of CASOS) assert.equal(esperaTrasFallos(n), ms, String(n));
  for (const [ms, t] of [[30000, '0:30'], [29001, '0:30'], [1, '0:01'], [0, '0:00'], [-5, '0:00'], [900000, '15:00'], [61000, '1:01']]) {
    assert.equal(cuentaAtras(ms), t, String(ms));
  }
});

test('wrong-PIN counts: per member, read back from their text, never waiting longer than the count gives', () => {
  const T = 1_000_000;
  let f = new Map();
  for (let i = 0; i < 6; i++) f = conFalloPin(f, 'e1', T);
  f = conFalloPin(f, 'e2', T);
  assert.equal(esperaDe(f, 'e1', T), 60000);
  assert.equal(esperaDe(f, 'e2', T), 0);
  assert.equal(esperaDe(f, 'e9', T), 0);
  // The text keeps every member's count; a count of an unsafe name is data, not a prototype.
  f = conFalloPin(f, '__proto__', T);
  const leido = fallosPin(textoFallosPin(f));
  assert.deepEqual([...leido], [...f]);
  assert.equal(Object.getPrototypeOf(JSON.parse(textoFallosPin(f))), Object.prototype);
  assert.equal(textoFallosPin(new Map()), null);

  // What is not a count is left out: the device-wide form of before, broken text, odd figures.
  for (const [texto, quedan] of [
    ['{"n":6,"hasta":99}', []], ['no es JSON', []], [null, []], ['[1,2]', []],
    ['{"e1":{"n":0,"hasta":5},"e2":{"n":1.5,"hasta":5},"e3":{"n":2},"e4":{"n":2,"hasta":"x"},"e5":{"n":2,"hasta":5}}', ['e5']],
  ]) assert.deepEqual([...fallosPin(texto).keys()], quedan, String(texto));

  // The clock set back an hour: the end is capped at a full wait from now, and says it moved.
  const atras = T - 3600000;
  const { fallos, movido } = acotarFallosPin(f, atras);
  assert.equal(movido, true);
  assert.equal(fallos.get('e1').hasta, atras + 60000);
  assert.equal(acotarFallosPin(fallos, atras + 1000).movido, false, 'once stored, it counts down');
  assert.equal(esperaDe(fallos, 'e1', atras + 59000), 1000);
  assert.equal(acotarFallosPin(f, T + 5000).movido, false);
});

test('pinValido: four ASCII digits and nothing else', () => {
  for (const [pin, r] of [
    ['0042', true], ['1234', true], [1234, true], ['123', false], ['12345', false], ['12 34', false],
    ['1234\n', false], ['\u0661\u0662\u0663\u0664', false], ['', false], [null, false], ['12a4', false],
  ]) assert.equal(pinValido(pin), r, JSON.stringify(pin));
});

test('telWa: Spanish numbers get 34, 00 is dropped, 11 to 15 digits', () => {
  for (const [tel, r] of [
    ['612 345 678', '34612345678'], ['+34 612-345-678', '34612345678'], ['0034612345678', '34612345678'],
    ['0044 20 7946 0000', '442079460000'], ['12345', null], ['—', null], [null, null], [undefined, null],
    ['912 345 678', '34912345678'], ['1234567890123456', null], [612345678, '34612345678'],
  ]) assert.equal(telWa(tel), r, String(tel));
});

test('csv: quoting, separators, BOM and formulas kept as text', () => {
  const B = '\uFEFF';
  for (const [filas, texto] of [
    [[['a;b']], B + '"a;b"'],
    [[['di "hola"']], B + '"di ""hola"""'],
    [[['12,50']], B + '12,50'],
    // A bare CR ends a row in a spreadsheet: quoted, and a cell that starts with it is text.
    [[['a\r=2+2']], B + '"a\r=2+2"'],
    // A bare CR is quoted and kept, without a mark: no formula follows it.
    [[['\r']], B + '"\r"'],
    [[['\r\r']], B + '"\r\r"'],
    [[['\rHola']], B + '"\rHola"'],
    [[['\tHola']], B + '\tHola'],
    [[['\t\r+1+1']], B + '"\'\t\r+1+1"'],
    [[['\t=1+1']], B + "'\t=1+1"],
    [[['\r=1+1']], B + '"\'\r=1+1"'],
    [[['línea\notra']], B + '"línea\notra"'],
    [[['a', 'b'], ['c', 'd']], B + 'a;b\r\nc;d'],
    [[], B],
    [[['x'], [], ['y']], B + 'x\r\n\r\ny'],
    [[[null, undefined, 0, 21, -3]], B + ';;0;21;-3'],
    // Formulas typed by outsiders stay text; plain amounts and numbers do not change.
    [[['=HYPERLINK("x")']], B + '"\'=HYPERLINK(""x"")"'],
    [[['+34 600'], ['-1+1'], ['@SUM(A1)'], ['=1;2']], B + "'+34 600\r\n'-1+1\r\n'@SUM(A1)\r\n\"'=1;2\""],
    [[['-3,00', '+12', '-1.234,50', '-0.5', 'Ana-María']], B + '-3,00;+12;-1.234,50;-0.5;Ana-María'],
  ]) assert.equal(csv(filas), texto, JSON.stringify(filas));
});
