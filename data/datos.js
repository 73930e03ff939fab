// The demo park: an invented park that the program can be tried with, the
// starting data of every new park, fixed sample figures and a generator of
// one month of invented sales. No page and no program state: its records are
// made once at load with times relative to that moment, and the main page
// uses them as its live park data.
import { totalTicket, redondear, diaLocal } from '../rules/tarifas.js';

const MIN = 60000;
const HORA = 3600000;
const DIA = 86400000;

// Local calendar day `n` days after the load day (never 24-hour steps).
function diaDesde(ahora, n) {
  const d = new Date(ahora);
  return diaLocal(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
}
function cumpleDe(ahora, edad, mes, dia) {
  return diaLocal(new Date(new Date(ahora).getFullYear() - edad, mes - 1, dia));
}
function linea(nombre, precio, cat) {
  return { nombre, base: nombre, precio, iva: 10, cantidad: 1, cat };
}
function producto(n, cat, nombre, precio, mas = {}) {
  return {
    id: 'pr' + n, cat, nombre, precio, iva: mas.iva ?? 10,
    stock: mas.stock ?? null, minimo: mas.minimo ?? 0, cocina: cat === 'Comida',
    ...(mas.proveedor ? { proveedor: mas.proveedor, pedir: mas.pedir } : {}),
    ...(mas.extras ? { extras: mas.extras } : {}),
    ...(mas.componentes ? { componentes: mas.componentes } : {}),
  };
}

// Builds the whole demo park for the moment `ahora` (milliseconds).
export function crearParque(ahora = Date.now()) {
  const hace = (dias) => ahora - dias * DIA;
  const hoy = diaDesde(ahora, 0);

  const parque = { nombre: 'Rora Vadora', ciudad: 'Valencia', aforo: 60 };

  const tarifas = {
    laborable: {
      nombre: 'Tarde de diario', cortesia: 5, minimo: 500,
      tramos: [{ hasta: 60, precio: 550 }, { hasta: 120, precio: 900 }],
      extraCada: 30, extraPrecio: 250,
    },
    finde: {
      nombre: 'Fin de semana', cortesia: 5, minimo: 600,
      tramos: [{ hasta: 60, precio: 650 }, { hasta: 120, precio: 1050 }],
      extraCada: 30, extraPrecio: 300,
    },
  };

  const familias = [
    {
      id: 'f1', tutor: 'Lucía Ferrando', tel: '612 480 315', puntos: 340, bonoMin: 120,
      visitas: 18, ultima: 'hace 3 días',
      ninos: [
        { n: 'Martina', edad: 6, alergia: 'Frutos secos', cumple: cumpleDe(ahora, 6, 11, 22) },
        { n: 'Pau', edad: 3 },
      ],
      autorizados: ['Amparo (abuela)', 'Vicent (padre)'], fotos: false,
    },
    {
      id: 'f2', tutor: 'Javier Soler', tel: '655 219 740', puntos: 120, bonoMin: 0,
      visitas: 6, ultima: 'hoy',
      ninos: [{ n: 'Hugo', edad: 7, cumple: cumpleDe(ahora, 7, 11, 15) }],
      autorizados: ['Elena (madre)'], fotos: true,
    },
    {
      id: 'f3', tutor: 'Carmen Pastor', tel: '634 702 118', puntos: 610, bonoMin: 300,
      bonoEntradas: 8, visitas: 31, ultima: 'hoy',
      ninos: [{ n: 'Vera', edad: 5 }, { n: 'Leo', edad: 5 }],
      autorizados: ['Rosa (tía)'], fotos: true,
    },
    {
      id: 'f4', tutor: 'Marcos Ribes', tel: '699 134 562', puntos: 45, bonoMin: 0,
      visitas: 2, ultima: 'hoy',
      ninos: [{ n: 'Daniela', edad: 8, alergia: 'Gluten' }],
      autorizados: [], fotos: false,
    },
    {
      id: 'f5', tutor: 'Nuria Climent', tel: '617 845 903', puntos: 210, bonoMin: 60,
      bonoDias: 3, visitas: 12, ultima: 'hoy',
      ninos: [{ n: 'Álex', edad: 4, cumple: cumpleDe(ahora, 4, 11, 29) }],
      autorizados: ['Tomás (abuelo)'], fotos: true,
    },
    {
      id: 'f6', tutor: 'Raquel Moll', tel: '688 503 227', puntos: 90, bonoMin: 0,
      visitas: 4, ultima: 'hace 2 semanas',
      ninos: [{ n: 'Irene', edad: 6 }, { n: 'Bruno', edad: 9 }],
      autorizados: ['Sergio (padre)'], fotos: true,
    },
    {
      id: 'f7', tutor: 'Andrea Gil', tel: '622 971 046', puntos: 15, bonoMin: 0,
      visitas: 1, ultima: 'hoy',
      ninos: [{ n: 'Mía', edad: 2, alergia: 'Lactosa' }],
      autorizados: [], fotos: false,
    },
    {
      id: 'f8', tutor: 'Pablo Esteve', tel: '641 388 905', puntos: 480, bonoMin: 180,
      visitas: 25, ultima: 'hoy',
      ninos: [{ n: 'Carla', edad: 7, cumple: cumpleDe(ahora, 7, 12, 3) }, { n: 'Nico', edad: 4 }],
      autorizados: ['Maite (madre)'], fotos: true,
    },
  ];

  const pulsera = (n, familia, i, minutos, consumo = []) => ({
    pulsera: n, familia, nino: familias.find((f) => f.id === familia).ninos[i].n,
    entrada: ahora - minutos * MIN, consumo, avisoWa: true,
  });
  const dentro = [
    pulsera(14, 'f1', 0, 112, [linea('Zumo de naranja', 250, 'Bebidas')]),
    pulsera(15, 'f1', 1, 112),
    pulsera(21, 'f3', 0, 58, [linea('Agua', 150, 'Bebidas')]),
    pulsera(22, 'f3', 1, 58),
    pulsera(27, 'f4', 0, 31),
    pulsera(30, 'f5', 0, 126, [linea('Gofre con chocolate', 380, 'Comida')]),
    pulsera(33, 'f7', 0, 9),
    pulsera(36, 'f8', 0, 74),
    pulsera(37, 'f8', 1, 74, [linea('Batido', 320, 'Bebidas')]),
    pulsera(41, 'f2', 0, 2),
  ];

  const salas = [
    { id: 's1', nombre: 'Sala Órbita', color: '#ff5b3d', capacidad: 25 },
    { id: 's2', nombre: 'Sala Nebulosa', color: '#9fb3ff', capacidad: 18 },
    { id: 's3', nombre: 'Zona Luna', color: '#7fd1a1', capacidad: 12 },
  ];

  const paquetes = [
    { id: 'p1', nombre: 'Despegue', precio: 1200, incluye: '2 h de juego · merienda · invitaciones digitales' },
    { id: 'p2', nombre: 'Órbita', precio: 1500, incluye: '2 h · merienda · animador · piñata' },
    { id: 'p3', nombre: 'Galaxia', precio: 1900, incluye: '2,5 h · merienda premium · animador · tarta · fotos' },
    { id: 'p4', nombre: 'Mínimo 10 niños', precio: 0, fijo: 11000, hasta: 10, grupo: 'cumple', incluye: '2 h · merienda · hasta 10 niños' },
    { id: 'p5', nombre: 'Estándar', precio: 1090, desde: 11, grupo: 'cumple', semi: 500, incluye: '2 h · merienda · desde 11 niños' },
  ];

  const fiestas = [
    {
      id: 'c1',
      cumpleaneros: [{ nombre: 'Hugo', edad: 8 }, { nombre: 'Leo', edad: 6 }],
      cumple: 'Hugo y Leo', edad: 8, dia: hoy, inicio: '17:00', fin: '19:00', sala: 's1', paquete: 'p2',
      ninos: 18, semi: 0, confirmados: 15, tutor: 'Javier Soler', tel: '655 219 740', familia: 'f2',
      bar: 'Tarta a las 18:15 · zumos y agua en jarras', notas: 'Traen velas de número',
      alergias: ['Un invitado celíaco'], tarta: 'Chocolate y galleta',
      tareas: [['Enviar invitaciones', true], ['Pedir tarta', true], ['Decoración', true], ['Confirmar animador', false]],
      senal: 5000, pagado: 5000,
      pagos: [{ en: hace(2), metodo: 'online', importe: 5000, quien: 'Reserva web', nota: 'Señal' }],
      origen: 'web',
    },
    {
      id: 'c2', cumple: 'Olivia', edad: 5, dia: hoy, inicio: '17:30', fin: '20:00', sala: 's2', paquete: 'p3',
      ninos: 14, semi: 0, confirmados: 14, tutor: 'Sonia Navarro', tel: '663 190 874', familia: null,
      bar: 'Pizza a las 18:30 · tarta de fresa al final', notas: '', alergias: [], tarta: 'Fresa y nata',
      tareas: [['Enviar invitaciones', true], ['Pedir tarta', true], ['Decoración', false]],
      senal: 6000, pagado: 6000, origen: 'teléfono',
    },
    {
      id: 'c3', cumple: 'Gael', edad: 4, dia: hoy, inicio: '11:00', fin: '13:00', sala: 's3', paquete: 'p1',
      ninos: 10, semi: 0, confirmados: 9, tutor: 'Inés Bosch', tel: '679 452 031', familia: null,
      bar: '', notas: '', alergias: ['Huevo'], tarta: 'Bizcocho de yogur',
      tareas: [['Enviar invitaciones', true]],
      senal: 3000, pagado: 12000, origen: 'web', terminada: true,
    },
    {
      id: 'c4', cumple: 'Martina', edad: 7, dia: diaDesde(ahora, 7), inicio: '17:00', fin: '19:00', sala: 's1', paquete: 'p3',
      ninos: 20, semi: 0, confirmados: 11, tutor: 'Lucía Ferrando', tel: '612 480 315', familia: 'f1',
      bar: '', notas: '', alergias: ['Frutos secos'], tarta: 'Tres chocolates',
      tareas: [['Enviar invitaciones', true], ['Pedir tarta', false]],
      senal: 6000, pagado: 6000, origen: 'web',
    },
    {
      id: 'c5', cumple: 'Álex', edad: 5, dia: diaDesde(ahora, 13), inicio: '12:00', fin: '14:00', sala: 's2', paquete: 'p2',
      ninos: 12, semi: 0, confirmados: 4, tutor: 'Nuria Climent', tel: '617 845 903', familia: 'f5',
      bar: '', notas: '', alergias: [], tarta: 'Por decidir',
      tareas: [['Enviar invitaciones', false]],
      senal: 0, pagado: 0, origen: 'web',
    },
  ];

  // The workshop runs from the Monday of the load week to the Sunday after.
  const cargada = new Date(ahora);
  const lunes = (cargada.getDay() + 6) % 7;
  const inscrito = (id, familia, i, pagos) => {
    const f = familias.find((x) => x.id === familia);
    const nino = f.ninos[i];
    return {
      id, nino: nino.n, edad: nino.edad, tutor: f.tutor, tel: f.tel, alergia: nino.alergia ?? '',
      familia, pagado: pagos.reduce((s, p) => s + p.importe, 0), pagos, asistencia: {},
    };
  };
  const campamentos = [
    {
      id: 'k1', nombre: 'Taller de ciencia loca', tipo: 'taller',
      inicio: diaDesde(ahora, -lunes), fin: diaDesde(ahora, 13 - lunes),
      dias: [1, 2, 3, 4, 5, 6, 7], horario: '17:30 – 19:00', precio: 4500, plazas: 12,
      inscritos: [
        inscrito('i1', 'f1', 0, [{ en: hace(6), metodo: 'tarjeta', importe: 4500 }]),
        inscrito('i2', 'f3', 0, [{ en: hace(5), metodo: 'bizum', importe: 2000 }]),
        inscrito('i3', 'f6', 1, []),
      ],
    },
    {
      id: 'k2', nombre: 'Campamento de Navidad', tipo: 'campamento',
      inicio: `${cargada.getFullYear()}-12-22`, fin: `${cargada.getFullYear() + 1}-01-02`,
      dias: [1, 2, 3, 4, 5], horario: '9:00 – 14:00', precio: 9500, plazas: 25,
      inscritos: [inscrito('i4', 'f8', 0, [{ en: hace(2), metodo: 'efectivo', importe: 3000 }])],
    },
  ];

  const productos = [
    producto(1, 'Bebidas', 'Agua', 150, { stock: 22, minimo: 12, proveedor: 'v1', pedir: 48 }),
    producto(2, 'Bebidas', 'Zumo de naranja', 250, { stock: 14, minimo: 6, proveedor: 'v1', pedir: 24 }),
    producto(3, 'Bebidas', 'Batido', 320),
    producto(4, 'Bebidas', 'Café', 140),
    producto(5, 'Bebidas', 'Café con leche', 170),
    producto(6, 'Bebidas', 'Refresco', 230, { stock: 9, minimo: 10, proveedor: 'v1', pedir: 24 }),
    producto(7, 'Comida', 'Gofre con chocolate', 380, {
      extras: [{ nombre: 'Nata', precio: 50 }, { nombre: 'Fresas', precio: 80 }, { nombre: 'Sin gluten', precio: 0 }],
    }),
    producto(8, 'Comida', 'Sándwich mixto', 350),
    producto(9, 'Comida', 'Palomitas', 200),
    producto(10, 'Comida', 'Croissant', 180, { stock: 8, minimo: 4, proveedor: 'v2', pedir: 12 }),
    producto(11, 'Comida', 'Fruta troceada', 260),
    producto(12, 'Comida', 'Tostada', 220),
    producto(13, 'Menús', 'Menú infantil', 590, {
      componentes: [['Sándwich mixto', 'Tostada'], ['Zumo de naranja', 'Agua', 'Batido'], ['Fruta troceada', 'Palomitas']],
    }),
    producto(14, 'Tienda', 'Calcetines antideslizantes', 300, { iva: 21, stock: 31, minimo: 10, proveedor: 'v3', pedir: 50 }),
    producto(15, 'Tienda', 'Globo de helio', 450, { iva: 21, stock: 4, minimo: 5, proveedor: 'v3', pedir: 20 }),
    producto(16, 'Tienda', 'Bono 10 h', 6000, { iva: 21 }),
  ];

  const proveedores = [
    { id: 'v1', nombre: 'Bebidas del Turia', contacto: 'Ramón', tel: '961 234 567', email: 'pedidos@bebidasturia.example' },
    { id: 'v2', nombre: 'Horno La Espiga', contacto: 'Pilar', tel: '963 876 512', email: '' },
    { id: 'v3', nombre: 'Globos y Tienda Fantasía', contacto: '', tel: '654 321 987', email: 'hola@globosfantasia.example' },
  ];

  const premios = [
    { puntos: 100, nombre: 'Batido gratis' },
    { puntos: 300, nombre: '1 hora de juego gratis' },
    { puntos: 600, nombre: '20 € de descuento en su fiesta' },
  ];

  const ventasHora = [
    ['10', 4200], ['11', 9800], ['12', 12600], ['13', 7400], ['14', 3100],
    ['15', 6900], ['16', 15800], ['17', 24400], ['18', 21000],
  ];
  const caja = { efectivo: 41250, tarjeta: 68900, bizum: 9600, bono: 8700 };

  return {
    parque, tarifas, familias, productos, salas, paquetes, premios, proveedores, mesas: 8,
    dentro, fiestas, campamentos, caja, ventasHora,
  };
}

// The untouched demo copy of a park: parties with no café extras yet, the
// account holder's name and the demo mark.
export function copiaEjemplo(p) {
  const c = JSON.parse(JSON.stringify({
    dentro: p.dentro, campamentos: p.campamentos, fiestas: p.fiestas, familias: p.familias,
    tarifas: p.tarifas, parque: p.parque, ventas: [], productos: p.productos,
    catalogo: { salas: p.salas, paquetes: p.paquetes, mesas: p.mesas, premios: p.premios, proveedores: p.proveedores },
  }));
  for (const f of c.fiestas) f.extras = 0;
  Object.assign(c.parque, { persona: 'Marta', ejemplo: true });
  return c;
}

// Park–Miller minimal standard generator; exact in doubles (s < 2^31, × 16807 < 2^53).
function aleatorio(semilla) {
  let s = semilla;
  return () => {
    s = (s * 16807) % 2147483647;
    return s / 2147483647;
  };
}

// A generated sale of one line, with the VAT entry of that line.
function ventaDeUnaLinea(hora, metodo, modulo, quien, unica) {
  const { total, desglose } = totalTicket([{ precio: unica.t, cantidad: 1, iva: unica.iva }]);
  return { hora, total, metodo, modulo, quien, iva: desglose, lineas: [unica] };
}

// One invented sale of a day: its time, its method, then an entry or a café
// product. Without café products the café draws are still taken (so the rest
// of the month stays the same) but make no sale.
function ventaInventada(azar, medianoche, finde, cafe) {
  const hora = medianoche + (16 + 5 * azar()) * HORA;
  const metodo = azar() < 0.55 ? 'tarjeta' : (azar() < 0.75 ? 'efectivo' : 'bizum');
  if (azar() < 0.5) {
    const total = finde ? 1050 : 900;
    return ventaDeUnaLinea(hora, metodo, 'Entradas', 'Entrada', { n: 'Estancia', c: 1, t: total, iva: 21 });
  }
  const rp = azar();
  const rc = azar();
  if (cafe.length === 0) return null;
  const p = cafe[Math.floor(rp * cafe.length)];
  const c = 1 + Math.floor(2 * rc);
  const vendida = { n: p.nombre, c, t: p.precio * c, iva: p.iva || 10 };
  if (p.cat) vendida.cat = p.cat;
  return ventaDeUnaLinea(hora, metodo, 'Cafetería', 'Barra', vendida);
}

// One month of invented sales, those with `hora` in [desde, hasta]. The same
// for a given day and product list.
export function generarVentas(desde, hasta, ahora, lista) {
  const azar = aleatorio(7);
  const cafe = lista.filter((p) => p && p.cat !== 'Tienda');
  const hoy = new Date(ahora);
  const fuera = [];
  for (let d = 30; d >= 1; d--) {
    // Calendar-day steps: the day after a summer-time change is a full day too.
    const dia = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - d);
    const medianoche = dia.getTime();
    const finde = dia.getDay() === 0 || dia.getDay() === 6;
    const n = redondear((finde ? 26 : 12) * (0.75 + 0.5 * azar()));
    for (let i = 0; i < n; i++) {
      const venta = ventaInventada(azar, medianoche, finde, cafe);
      if (venta) fuera.push(venta);
    }
    if (finde) {
      fuera.push({ hora: medianoche + 19 * HORA, total: 22000, metodo: 'tarjeta', modulo: 'Fiestas', quien: 'Fiesta' });
    }
  }
  return fuera.filter((v) => v.hora >= desde && v.hora <= hasta);
}

// The park of this page load: these very records are the live park data.
const P = crearParque(Date.now());
export const parque = P.parque;
export const tarifas = P.tarifas;
export const familias = P.familias;
export const productos = P.productos;
export const salas = P.salas;
export const paquetes = P.paquetes;
export const premios = P.premios;
export const proveedores = P.proveedores;
export const mesas = P.mesas;
export const dentro = P.dentro;
export const fiestas = P.fiestas;
export const campamentos = P.campamentos;
export const caja = P.caja;
export const ventasHora = P.ventasHora;

// Taken before anything can change the live records.
export const EJEMPLO = copiaEjemplo(P);

// The generated month over the current product list, as of `ahora`.
export function historialVentas(desde, hasta, ahora = Date.now()) {
  return generarVentas(desde, hasta, ahora, productos);
}

// Whether sample figures are added: in demo mode only. A cloud park seeded
// with the demo data keeps the `ejemplo` mark on its park record for good, and
// its real till would count the sample money every day.
export function conEjemplo(modo) {
  return modo === 'ejemplo';
}
