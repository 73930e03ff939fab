// A large park for benchmarks: 2,000 families, 150 children inside and 60
// days of sales, as the demo snapshot of today. The same park every run for
// the same day (seeded draws). Other benchmarks load it with `cargarParque`.
import { crearParque } from '../data/datos.js';
import { totalTicket } from '../rules/tarifas.js';
import { abrirNavegador } from '../tools/navegador.mjs';
import { prepararArnes } from '../frame/arnes.test-helper.js';

const NOMBRES = ['Lucía', 'Martín', 'Íñigo', 'Nerea', 'Álex', 'Sofía', 'Hugo', 'Noa', 'Mateo', 'Aitana',
  'Pau', 'Úrsula', 'Leo', 'Vega', 'Dani', 'Zoe', 'Gael', 'Chloé', 'Iker', 'Martina'];
const APELLIDOS = ['García', 'Pérez', 'López', 'Sánchez', 'Núñez', 'Muñoz', 'Gil', 'Ibáñez', 'Ortega', 'Castaño',
  'Rubio', 'Marín', 'Peña', 'Serrano', 'Domínguez', 'Vázquez', 'Ramos', 'Cruz', 'Díez', 'Fuentes'];

function azar(semilla) {
  let s = semilla;
  return () => { s = (s * 16807) % 2147483647; return s / 2147483647; };
}

// The page's day in the park's time zone.
export function diaDe(ahora = Date.now(), zona = 'Europe/Madrid') {
  return new Intl.DateTimeFormat('sv-SE', { timeZone: zona, year: 'numeric', month: '2-digit', day: '2-digit' }).format(ahora);
}

export function parqueGrande({ ahora = Date.now(), familias = 2000, dentro = 150, dias = 60, ventasDia = 110 } = {}) {
  const r = azar(20261216);
  const elige = (l) => l[Math.floor(r() * l.length)];
  const base = crearParque(ahora);

  const fams = [];
  for (let i = 0; i < familias; i++) {
    const ninos = Array.from({ length: 1 + Math.floor(r() * 3) }, () => ({ n: elige(NOMBRES), edad: 2 + Math.floor(r() * 10) }));
    if (r() < 0.1) ninos[0].alergia = 'Frutos secos';
    fams.push({
      id: 'g' + i, tutor: `${elige(NOMBRES)} ${elige(APELLIDOS)} ${elige(APELLIDOS)}`,
      tel: `6${String(10000000 + Math.floor(r() * 89999999)).replace(/(\d{2})(\d{3})(\d{3})/, '$1 $2 $3')}`,
      puntos: Math.floor(r() * 300), bonoMin: 0, visitas: 1 + Math.floor(r() * 30), ultima: 'hoy',
      ninos, autorizados: [], fotos: r() < 0.5,
    });
  }

  const pulseras = [];
  for (let i = 0; i < dentro; i++) {
    const f = fams[i * 7 % fams.length];
    pulseras.push({ pulsera: i + 1, familia: f.id, nino: f.ninos[0].n, entrada: ahora - Math.floor(r() * 170) * 60000, consumo: [], avisoWa: true });
  }

  const cafe = base.productos.filter((p) => p.cat !== 'Tienda');
  const ventas = [];
  const hoy = new Date(ahora);
  for (let d = dias - 1; d >= 0; d--) {
    const medianoche = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - d).getTime();
    for (let i = 0; i < ventasDia; i++) {
      const hora = medianoche + (10 + r() * 10) * 3600000;
      if (hora > ahora) continue;
      const lineas = [];
      const modulo = r() < 0.5 ? 'Entradas' : 'Cafetería';
      if (modulo === 'Entradas') lineas.push({ nombre: 'Estancia ' + elige(NOMBRES), precio: 900, iva: 21, cantidad: 1 });
      for (let k = Math.floor(r() * 3); k > 0; k--) {
        const p = elige(cafe);
        lineas.push({ nombre: p.nombre, precio: p.precio, iva: p.iva ?? 10, cantidad: 1 + Math.floor(r() * 2), cat: p.cat });
      }
      if (!lineas.length) continue;
      const { total, desglose } = totalTicket(lineas);
      const metodo = elige(['tarjeta', 'tarjeta', 'efectivo', 'bizum']);
      ventas.push({
        id: `v${d}-${i}`, hora, cajero: 'Marta', total, metodo, modulo, quien: modulo === 'Entradas' ? elige(NOMBRES) : 'Barra',
        iva: desglose, lineas: lineas.map((l) => ({ n: l.nombre, c: l.cantidad, t: l.precio * l.cantidad, iva: l.iva, ...(l.cat ? { cat: l.cat } : {}) })),
      });
    }
  }

  return {
    dia: diaDe(ahora), numTicket: 2381, dentro: pulseras, fiestas: base.fiestas, ventas, ticket: [],
    familias: fams, tarifas: base.tarifas, productos: base.productos,
    catalogo: { salas: base.salas, paquetes: base.paquetes, premios: base.premios, mesas: base.mesas, proveedores: base.proveedores },
    cuentas: [], comandas: [], cierres: [], equipo: [], fondo: 15000, campamentos: base.campamentos,
  };
}

// Puts the park into a page's local storage before its scripts run, in demo mode.
export async function cargarParque(page, parque = parqueGrande()) {
  await page.addInitScript((texto) => {
    localStorage.setItem('ostrel-brin:datos:v1', texto);
    localStorage.setItem('ostrel-brin:modo', 'ejemplo');
  }, JSON.stringify(parque));
}

// ---- shared by the benchmarks ---------------------------------------------

export function percentil(ms, p) {
  const o = [...ms].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor((p / 100) * o.length))];
}

export const fila = (accion, ms) => ({ accion, n: ms.length, p50: percentil(ms, 50), p95: percentil(ms, 95) });

// Rows for measures of { cuadro, trabajo }: to the next painted frame, and the
// handler's own synchronous work.
export const filas = (accion, medidas) => [
  fila(accion, medidas.map((m) => m.cuadro ?? m)),
  ...(medidas[0]?.trabajo !== undefined ? [fila(accion + ' · trabajo', medidas.map((m) => m.trabajo))] : []),
];

// In the page: runs an action, waits until `listo()` holds (at once by default)
// and then for the next painted frame; resolves to the milliseconds taken.
function instalarMedidor() {
  window.medir = (accion, listo = () => true) => new Promise((resolve) => {
    const t0 = performance.now();
    accion();
    const trabajo = performance.now() - t0;
    const tras = () => {
      const c = new MessageChannel();
      c.port1.onmessage = () => resolve({ cuadro: performance.now() - t0, trabajo });
      c.port2.postMessage(0);
    };
    const mira = () => (listo() ? requestAnimationFrame(tras) : requestAnimationFrame(mira));
    mira();
  });
}

// The main page with the large park loaded in demo mode and its modules
// exposed as window.prueba. Resolves to { page, cerrar }.
export async function abrirParqueGrande() {
  const arnes = await prepararArnes();
  const n = await abrirNavegador({ raiz: arnes.raiz });
  const page = await n.pagina();
  await cargarParque(page);
  await page.addInitScript(instalarMedidor);
  await page.goto(n.url + '/prueba.html#/hoy');
  await page.waitForFunction(() => window.prueba && document.querySelector('#menu a') && !document.querySelector('#carga'), null, { timeout: 20000 });
  return {
    page,
    // The empty action measured in this same run: the goals are ratios of its
    // p95, which a loaded machine moves together with the actions themselves.
    async conVacia(filas, vueltas = 40) {
      const ms = await page.evaluate(async (n) => {
        const r = [];
        for (let i = 0; i < n; i++) r.push((await window.medir(() => {})).cuadro);
        return r;
      }, vueltas);
      const vacia = fila('acción vacía', ms);
      const razon = (x) => (x.accion.endsWith('· trabajo') || !vacia.p95 ? undefined : +(x.p95 / vacia.p95).toFixed(2));
      return [vacia, ...filas.map((x) => ({ ...x, 'p95 / vacía': razon(x) }))];
    },
    async cerrar() {
      if (page.errores.length) console.error('errores de la página:', page.errores);
      await n.cerrar();
      await arnes.borrar();
    },
  };
}
