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

const DIA_MS = 86400000;

// The index among the range's days of an instant, or -1 outside them. The
// midnights are worked out once per range, so a year of sales needs no date
// per sale: a local day lasts 23, 24 or 25 hours, so counting whole 24-hour
// days from the first midnight lands on the right day or next to it, and the
// neighbouring midnights settle which.
function indiceDelRango(dias) {
  const n = dias.length;
  if (!n) return () => -1;
  const inicios = dias.map(msDia);
  inicios.push(msFinDia(dias[n - 1]) + 1);
  const primero = inicios[0];
  const fin = inicios[n];
  return (ms) => {
    if (!(ms >= primero && ms < fin)) return -1;
    let i = Math.min(n - 1, Math.floor((ms - primero) / DIA_MS));
    while (inicios[i] > ms) i--;
    while (inicios[i + 1] <= ms) i++;
    return i;
  };
}

export function resumen(ventas, desde, hasta) {
  const dias = diasEntre(desde, hasta);
  const indice = indiceDelRango(dias);
  const porDia = new Array(dias.length).fill(0);
  const porModulo = new Map();
  const porCategoria = new Map();
  const productos = new Map();
  const iva = new Map();
  let total = 0;

  for (const v of ventas) {
    const t = num(v.total);
    total += t;
    const i = indice(v.hora);
    if (i >= 0) porDia[i] += t;
    sumar(porModulo, v.modulo || 'Otros', t);
    const cafe = v.modulo === 'Cafetería';
    if (Array.isArray(v.lineas)) {
      for (const l of v.lineas) {
        const importe = num(l.t);
        if (cafe) sumar(porCategoria, l.cat || 'Otros', importe);
        let p = productos.get(l.n);
        if (!p) productos.set(l.n, (p = { nombre: l.n, cantidad: 0, importe: 0 }));
        p.cantidad += num(l.c);
        p.importe += importe;
      }
    }
    for (const e of desgloseVenta(v)) {
      let x = iva.get(e.iva);
      if (!x) iva.set(e.iva, (x = { iva: e.iva, base: 0, cuota: 0 }));
      x.base += num(e.base);
      x.cuota += num(e.cuota);
    }
  }

  return {
    total,
    tickets: ventas.length,
    medio: ventas.length ? redondear(total / ventas.length) : 0,
    porDia: Object.fromEntries(dias.map((d, i) => [d, porDia[i]])),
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
