import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { reiniciarPagina, textoVista, vista, aviso, impreso } from '../frame/pagina.test-helper.js';

await import('../frame/areas.test-helper.js'); // the areas registered, as the page has them
const { E, D, V, ponerModo } = await import('../data/estado.js');
const { ejecutar } = await import('../frame/acciones.js');
const { reiniciarEstado } = await import('../data/estado.test-helper.js');
const { vCaja, informeZ } = await import('./caja.js');

const en = (h, m = 0) => new Date(2026, 2, 14, h, m).getTime();
const venta = (h, total, metodo, extra = {}) => ({ id: `v${h}`, hora: en(h), cajero: 'Marta', total, metodo, modulo: 'Cafetería', quien: 'Barra', ...extra });

beforeEach(() => {
  mock.timers.enable({ apis: ['Date'], now: en(18) });
  reiniciarPagina('#/caja');
  reiniciarEstado();
  D.parque.ejemplo = false;
  D.parque.persona = 'Marta';
  D.parque.nombre = 'Rora Vadora';
});
afterEach(() => mock.timers.reset());

test('a day without sales or closings reads zero everywhere', () => {
  const t = vCaja().replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  assert.match(t, /Caja 1 · Marta · 0 tickets hoy/);
  assert.match(t, /Total de hoy 0,00 € desde las 00:00/);
  assert.match(t, /Entradas 0,00 € 0 % del día Cafetería 0,00 € 0 % del día Fiestas 0,00 € 0 % del día/);
  assert.match(t, /Tarjeta 0,00 € Efectivo 0,00 € Bizum 0,00 € Bonos 0,00 €/);
  assert.doesNotMatch(t, /Online \(Stripe\)|Cierres de hoy/);
  assert.match(t, /Cierre de caja Fondo al abrir/); // no closing yet: no tag
  assert.match(t, /Todavía no hay tickets hoy\./);
  assert.match(t, /VeriFactu/);
});

test('today\'s tickets and an online payment show; the share of each module', () => {
  E.ventas.push(
    venta(10, 2000, 'online', { modulo: 'Fiestas', quien: 'Pago online', cajero: undefined }),
    venta(11, 1200, 'mixto', { partes: { efectivo: 500, tarjeta: 700 }, modulo: 'Entradas', quien: 'Ana y Leo' }),
    venta(12, 300, 'efectivo', { modulo: 'Campamentos', quien: 'Taller · Eva' }),
  );
  const t = vCaja().replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  assert.match(t, /Caja 1 · Marta · 3 tickets hoy/);
  assert.match(t, /Total de hoy 35,00 €/);
  assert.match(t, /Entradas 12,00 € 34 % del día Cafetería 0,00 € 0 % del día Fiestas 20,00 € 57 % del día Campamentos 3,00 € 9 % del día/);
  assert.match(t, /Tarjeta 7,00 € Efectivo 8,00 € Bizum 0,00 € Online \(Stripe\) 20,00 € Bonos 0,00 €/);
  // Expected cash leaves the online payment out.
  assert.match(t, /Ventas en efectivo 8,00 € Debería haber en el cajón 158,00 €/);
  assert.match(t, /Taller · Eva 12:00 · Campamentos · efectivo · Marta 3,00 € Ana y Leo 11:00 · Entradas · efectivo 5,00 € \+ tarjeta 7,00 € · Marta 12,00 € Pago online 10:00 · Fiestas · online 20,00 €/);
});

test('one ticket today reads in the singular', () => {
  E.ventas.push(venta(11, 300, 'efectivo', { modulo: 'Entradas', quien: 'Leo' }));
  const t = vCaja().replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  assert.match(t, /Caja 1 · Marta · 1 ticket hoy/);
});

test('sample figures: the demo amounts, trend and sample tickets are added', () => {
  ponerModo('ejemplo');
  const t = vCaja().replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  assert.match(t, /147 tickets hoy/);
  assert.match(t, /Total de hoy 1284,50 € ▲ 18 % que el sábado pasado/);
  assert.match(t, /Entradas 518,00 € 40 % del día Cafetería 416,50 € 32 % del día Fiestas 350,00 € 27 % del día/);
  assert.match(t, /Debería haber en el cajón 562,50 €/);
});

test('the closing needs a readable count and the right to charge', () => {
  const casos = [
    // [typed, staff, closes]
    ['', [], false],
    ['mucho', [], false],
    ['150', [{ id: 'e1', nombre: 'Dueña', papel: 'duena' }, { id: 'e2', nombre: 'Coci', papel: 'cocina' }], false],
    ['150', [], true],
  ];
  for (const [contado, equipo, cierra] of casos) {
    Object.assign(E, { equipo, turno: equipo.length ? 'e2' : null, cierres: [] });
    V.contado = contado;
    const boton = /data-accion="cerrar-caja"( disabled)?>/.exec(vCaja());
    assert.equal(!boton[1], cierra, `button for ${JSON.stringify(contado)}`);
    ejecutar('cerrar-caja');
    assert.equal(E.cierres.length, cierra ? 1 : 0, contado);
  }
  assert.equal(V.contado, '');
  assert.match(aviso(), /^Caja cerrada · cuadra al céntimo$/);
  assert.match(impreso(), /CIERRE DE CAJA \(Z\)/);
  assert.match(textoVista(), /Cierres de hoy 18:00 · Marta 0,00 € · cuadró/);
});

test('the Z report escapes names and signs the difference', () => {
  D.parque.nombre = 'Parque <b>"Uno"</b>';
  const z = informeZ({ id: 'z', hora: en(21, 5), quien: '<img src=x>', tickets: 3,
    metodos: { Efectivo: 1000, Tarjeta: 500, Bizum: 0, Online: 0 }, total: 1500, fondo: 15000, esperado: 16000, contado: 15950, descuadre: -50 });
  assert.doesNotMatch(z, /<img|<b>"/);
  assert.match(z, /PARQUE &lt;B&gt;&quot;UNO&quot;&lt;\/B&gt;/);
  assert.match(z, /CIERRE DE CAJA \(Z\)<br>14\/03\/26, 21:05 · &lt;img src=x&gt;/);
  assert.match(z, /<b>Descuadre<\/b><b>−0,50 €<\/b>/);
  assert.match(z, /TOTAL<\/span><span>15,00 €/);
  // A reprint of a closing that is gone prints nothing.
  ejecutar('reimprimir-z', { id: 'nada' });
  assert.equal(impreso(), '');
});

test('names from sales, staff and closings stay text on the till', () => {
  const malo = '<img src=x onerror=alert(1)>';
  E.equipo = [{ id: 'e1', nombre: malo, papel: 'duena' }];
  E.turno = 'e1';
  E.ventas.push(venta(10, 500, 'efectivo', { quien: malo, modulo: malo, cajero: malo }));
  E.cierres.push({ id: '"x', hora: en(11), quien: malo, tickets: 1, metodos: {}, total: 500, descuadre: 0 });
  const h = vCaja();
  assert.doesNotMatch(h, /<img/);
  assert.match(h, /Caja 1 · &lt;img/);
  assert.match(h, /data-id="&quot;x"/);
});

test('the reports tab keeps the two tab buttons', () => {
  ejecutar('caja-tab', { t: 'informes' });
  assert.equal(V.cajaTab, 'informes');
  assert.match(vista(), /data-t="informes" aria-pressed="true">Informes/);
  ejecutar('caja-tab', { t: '__proto__' });
  assert.equal(V.cajaTab, 'informes');
});
