// Sales reports over ranges of local days. Pure: the caller hands in the
// sales, parties and camps; nothing here reads the page or the state.
import { sumarPorMetodo } from '../rules/negocio.js';
import { diaLocal, redondear } from '../rules/tarifas.js';

// Year, month and day of a day text; the constructor of Date normalises
// overflowing days and months in the local calendar, so adding days this
// way is immune to 23- and 25-hour days.
function partes(dia) {
  const [a, m, d] = String(dia).split('-').map(Number);
  return [a, m - 1, d];
}
const fecha = (a, m, d) => new Date(a, m, d);

export const msDia = (dia) => fecha(...partes(dia)).getTime();

export function msFinDia(dia) {
  const [a, m, d] = partes(dia);
  return fecha(a, m, d + 1).getTime() - 1;
}

export const RANGOS = {
  hoy: 'Hoy',
  ayer: 'Ayer',
  semana: 'Esta semana',
  mes: 'Este mes',
  mesPasado: 'El mes pasado',
};

export function rango(clave, hoy) {
  const [a, m, d] = partes(hoy);
  switch (clave) {
    case 'ayer': {
      const ayer = diaLocal(fecha(a, m, d - 1));
      return { desde: ayer, hasta: ayer };
    }
    case 'semana': {
      const atras = (fecha(a, m, d).getDay() + 6) % 7;
      return { desde: diaLocal(fecha(a, m, d - atras)), hasta: hoy };
    }
    case 'mes':
      return { desde: diaLocal(fecha(a, m, 1)), hasta: hoy };
    case 'mesPasado':
      // Day 0 of this month is the last day of the one before.
      return { desde: diaLocal(fecha(a, m - 1, 1)), hasta: diaLocal(fecha(a, m, 0)) };
    default:
      return { desde: hoy, hasta: hoy };
  }
}

const MAX_DIAS = 400;

export function diasEntre(desde, hasta) {
  const [a, m, d] = partes(desde);
  const dias = [];
  for (let i = 0; i < MAX_DIAS; i++) {
    const dia = diaLocal(fecha(a, m, d + i));
    if (dia > hasta) break;
    dias.push(dia);
  }
  return dias;
}

const num = (x) => (Number.isFinite(Number(x)) ? Number(x) : 0);

// A sale without its own breakdown (deposits, payments on account, camp
// payments, old sales) counts whole at 21 %.
export function desgloseVenta(v) {
  if (Array.isArray(v?.iva) && v.iva.length) return v.iva;
  const total = num(v?.total);
  const base = redondear((total * 100) / 121);
  return [{ iva: 21, base, cuota: total - base }];
}

// Keys come from user data (module, category, product names): Map first,
// then Object.fromEntries, so a name like "__proto__" stays a plain key.
function sumar(mapa, clave, cant) {
  mapa.set(clave, (mapa.get(clave) ?? 0) + cant);
}

// The entry of a key, made on first sight.
function entrada(mapa, clave, nueva) {
  let e = mapa.get(clave);
  if (!e) mapa.set(clave, (e = nueva()));
  return e;
}

// The range's day of an instant, or null outside the range: a search among
// the days' midnights, so a year of sales does not build a date per sale.
function diaDelRango(dias) {
  const inicios = dias.map(msDia);
  const fin = dias.length ? msFinDia(dias[dias.length - 1]) : -Infinity;
  return (ms) => {
    if (!(ms >= inicios[0] && ms <= fin)) return null;
    let a = 0;
    let b = inicios.length - 1;
    while (a < b) {
      const m = (a + b + 1) >> 1;
      if (inicios[m] <= ms) a = m; else b = m - 1;
    }
    return dias[a];
  };
}

export function resumen(ventas, desde, hasta) {
  const dias = diasEntre(desde, hasta);
  const diaDe = diaDelRango(dias);
  const porDia = new Map(dias.map((d) => [d, 0]));
  const porModulo = new Map();
  const porCategoria = new Map();
  const productos = new Map();
  const iva = new Map();
  let total = 0;

  for (const v of ventas) {
    const t = num(v.total);
    total += t;
    const dia = diaDe(v.hora);
    if (dia !== null) porDia.set(dia, porDia.get(dia) + t);
    sumar(porModulo, v.modulo || 'Otros', t);
    for (const l of Array.isArray(v.lineas) ? v.lineas : []) {
      if (v.modulo === 'Cafetería') sumar(porCategoria, l.cat || 'Otros', num(l.t));
      const p = entrada(productos, l.n, () => ({ nombre: l.n, cantidad: 0, importe: 0 }));
      p.cantidad += num(l.c);
      p.importe += num(l.t);
    }
    for (const e of desgloseVenta(v)) {
      const x = entrada(iva, e.iva, () => ({ iva: e.iva, base: 0, cuota: 0 }));
      x.base += num(e.base);
      x.cuota += num(e.cuota);
    }
  }

  return {
    total,
    tickets: ventas.length,
    medio: ventas.length ? redondear(total / ventas.length) : 0,
    porDia: Object.fromEntries(porDia),
    porMetodo: sumarPorMetodo(ventas),
    porModulo: Object.fromEntries(porModulo),
    porCategoria: Object.fromEntries(porCategoria),
    productos: [...productos.values()].sort((a, b) => b.importe - a.importe),
    iva: [...iva.values()]
      .sort((a, b) => b.iva - a.iva)
      .map((e) => ({ ...e, total: e.base + e.cuota })),
  };
}

const lista = (x) => (Array.isArray(x) ? x : []);

export function cobrosACuenta({ fiestas = [], campamentos = [], totalFiesta, desde, hasta, hoy }) {
  const ini = msDia(desde);
  const fin = msFinDia(hasta);
  // Imported and older payments carry no time and never count.
  const dentro = (p) => typeof p?.en === 'number' && p.en >= ini && p.en <= fin;

  const cobrados = [];
  for (const f of lista(fiestas)) {
    for (const p of lista(f.pagos)) {
      if (dentro(p)) cobrados.push({ en: p.en, importe: num(p.importe), metodo: p.metodo, que: `Fiesta de ${f.cumple ?? ''}`, dia: f.dia });
    }
  }
  for (const c of lista(campamentos)) {
    for (const i of lista(c.inscritos)) {
      for (const p of lista(i.pagos)) {
        if (dentro(p)) cobrados.push({ en: p.en, importe: num(p.importe), metodo: p.metodo, que: `${c.nombre} · ${i.nino}`, dia: c.inicio });
      }
    }
  }
  cobrados.sort((a, b) => b.en - a.en);

  const pendientes = [];
  for (const f of lista(fiestas)) {
    if (!(f.dia >= hoy) || f.cancelada) continue;
    const pagado = num(f.pagado);
    pendientes.push({ que: `Fiesta de ${f.cumple ?? ''}`, dia: f.dia, falta: Math.max(0, num(totalFiesta(f)) - pagado), pagado });
  }
  for (const c of lista(campamentos)) {
    if (!(c.fin >= hoy)) continue;
    for (const i of lista(c.inscritos)) {
      if (i.baja) continue;
      const pagado = num(i.pagado);
      pendientes.push({ que: `${c.nombre} · ${i.nino}`, dia: c.inicio, falta: Math.max(0, num(c.precio) - pagado), pagado });
    }
  }
  const debidos = pendientes.filter((p) => p.falta > 0).sort((a, b) => (a.dia < b.dia ? -1 : a.dia > b.dia ? 1 : 0));

  return {
    cobrados,
    totalCobrado: cobrados.reduce((s, p) => s + p.importe, 0),
    pendientes: debidos,
    totalPendiente: debidos.reduce((s, p) => s + p.falta, 0),
  };
}
