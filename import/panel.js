// The side panel "Traer mis datos": the file or pasted text, what the import
// will do with it, the kind and column choices, saving one batch and undoing
// it on the day. Reading and conversion are the module script's; this file
// holds the import under way and the park's records.
import { D, E, CAT, reemplazar } from '../data/estado.js';
import { diaLocal, euros } from '../rules/tarifas.js';
import { cifra, contar, segun } from '../rules/cifras.js';
import { fnv1a } from '../rules/huella.js';
import { paquete } from '../data/consultas.js';
import { $, esc, avisar, abrirPanel, cabPanel, cerrarPanel } from '../frame/util.js';
import { pintar } from '../frame/rutas.js';
import {
  CAMPOS, NOMBRES_CAMPO, TIPOS, avisoClase, claseArchivo, convertir, detectar, leerArchivo, leerCSV, mapear,
} from './importar.js';

export const SIN_DATOS = 'No hay datos: hace falta la fila de títulos y al menos una fila';
export const DESHECHA = 'Importación deshecha';

// The counts' words, in singular and plural, agreeing with each kind.
const PALABRA = {
  familias: { nuevos: ['familia nueva', 'familias nuevas'], importados: ['familia importada', 'familias importadas'] },
  fiestas: { nuevos: ['fiesta nueva', 'fiestas nuevas'], importados: ['fiesta importada', 'fiestas importadas'] },
  productos: { nuevos: ['producto nuevo', 'productos nuevos'], importados: ['producto importado', 'productos importados'] },
};

// Where each kind lives. Families and products are the park data's own lists,
// shared with the catalogue and the screens, so they change in place. The
// parties are the state's list (D's parties are the demo park's, never the
// park's), which any sync or load may replace: it is looked up each time and
// replaced whole.
const LISTAS = {
  familias: { leer: () => D.familias, poner: (l) => reemplazar(D.familias, l) },
  fiestas: {
    leer: () => {
      if (!Array.isArray(E.fiestas)) E.fiestas = [];
      return E.fiestas;
    },
    poner: (l) => { E.fiestas = l; },
  },
  productos: { leer: () => D.productos, poner: (l) => reemplazar(D.productos, l) },
};

// The import being prepared, or null.
let IMP = null;
export const importEnCurso = () => IMP;

// ---------------------------------------------------------------- the record's fingerprint

// A short hash of a record as imported. Undo compares it with the record as
// it is now, so a party that took a payment or a family that visited is kept:
// their sales are already in the till.
// Keys sorted, so a copy that comes back from storage with its keys in
// another order is still the same record.
const ordenado = (x) => JSON.stringify(x ?? null, (k, v) => (v && typeof v === 'object' && !Array.isArray(v)
  ? Object.fromEntries(Object.keys(v).sort().map((c) => [c, v[c]])) : v));

// Stored with the import (`huellas` of its entry): its form stays.
export function huellaImportado(x) {
  const t = ordenado(x);
  return fnv1a(t).toString(36) + '.' + t.length.toString(36);
}

// ---------------------------------------------------------------- starting

export function abrirImportar() {
  IMP = null;
  abrirPanel(cabPanel('Traer mis datos', 'En tu programa de antes: Exportar → Excel o CSV. Luego suéltalo aquí.')
    + '<div class="panel-cuerpo">'
    + '<label class="imp-zona" tabindex="0">'
    + '<input type="file" id="imp-archivo" accept=".xlsx,.csv,.txt">'
    + '<b>Suelta aquí el archivo</b><span>o toca para buscarlo · Excel (.xlsx) o CSV</span></label>'
    + '<div class="campo"><label for="imp-texto">O pega lo que copiaste del otro programa</label>'
    + '<textarea id="imp-texto" rows="4" placeholder="Copia la lista (con su fila de títulos) y pégala aquí"></textarea></div>'
    + '<button type="button" class="boton boton-linea" data-accion="imp-pegado">Leer lo pegado</button>'
    + '</div>');
}

// fecha1904: the file is a workbook whose serial dates count from 1904.
export function prepararImportar(filas, nombre = 'pegado', { fecha1904 = false } = {}) {
  if (!Array.isArray(filas) || filas.length < 2) return { error: SIN_DATOS };
  const { tipo, mapa } = detectar(filas[0]);
  IMP = { filas, nombre: String(nombre ?? 'pegado'), tipo, mapa, lote: '', res: null, fecha1904: fecha1904 === true };
  pintarImportar();
  return IMP;
}

export function leerPegado() {
  const t = $('#imp-texto')?.value ?? '';
  return prepararImportar(leerCSV(t), 'pegado');
}

// A chosen or dropped file. Refusals come back as { error } for the toast.
export async function leerArchivoImportar(archivo) {
  if (!archivo) return undefined;
  const nombre = String(archivo.name ?? '');
  const aviso = avisoClase(claseArchivo(nombre));
  if (aviso) return { error: aviso };
  let leido;
  try {
    leido = await leerArchivo(nombre, new Uint8Array(await archivo.arrayBuffer()));
  } catch (err) {
    return { error: 'No se pudo leer: ' + (err?.message ?? String(err)) };
  }
  return prepararImportar(leido.filas, nombre, { fecha1904: leido.fecha1904 });
}

// ---------------------------------------------------------------- preview

export function calcularImportar() {
  if (!IMP) return null;
  if (!IMP.lote) IMP.lote = 'imp' + Date.now();
  IMP.res = convertir(IMP.tipo, IMP.filas.slice(1), IMP.mapa, {
    hoy: diaLocal(new Date()),
    lote: IMP.lote,
    salas: CAT.salas,
    paquetes: CAT.paquetes,
    fecha1904: IMP.fecha1904,
    existentes: { familias: LISTAS.familias.leer(), fiestas: LISTAS.fiestas.leer(), productos: LISTAS.productos.leer() },
  });
  return IMP.res;
}

const opcion = (valor, texto, elegida) => `<option value="${esc(valor)}"${elegida ? ' selected' : ''}>${esc(texto)}</option>`;

function selectorColumna(campo) {
  const cab = IMP.filas[0] ?? [];
  const col = Object.hasOwn(IMP.mapa, campo) ? IMP.mapa[campo] : null;
  let h = opcion('', '—', col === null);
  cab.forEach((t, i) => {
    const texto = String(t ?? '').trim() ? String(t) : 'Columna ' + (i + 1);
    h += opcion(String(i), texto, col === i);
  });
  const muestra = col === null ? '' : IMP.filas.slice(1, 3)
    .map((f) => String((Array.isArray(f) ? f[col] : '') ?? '').trim()).filter(Boolean).join(' · ');
  return `<div class="campo"><label>${esc(NOMBRES_CAMPO[campo])}</label>`
    + `<select data-imp-campo="${esc(campo)}">${h}</select>`
    + `<small class="imp-muestra">${esc(muestra)}</small></div>`;
}

function lineaNuevo(tipo, x) {
  if (tipo === 'familias') {
    const ninos = (x.ninos ?? []).map((n) => n.n + (n.edad ? ` (${n.edad})` : '')).join(', ');
    return [x.tutor, [x.tel, ninos]];
  }
  if (tipo === 'fiestas') {
    const p = paquete(x.paquete);
    let resto = `${contar(x.ninos, 'niño', 'niños')} · ${p?.nombre ?? 'Paquete borrado'}`;
    if (x.pagado > 0) resto += ` · ${euros(x.pagado)} a cuenta`;
    return [`${x.dia} ${x.inicio}`, [x.cumple, resto]];
  }
  let resto = `${euros(x.precio)} · IVA ${x.iva} %`;
  if (x.stock !== null && x.stock !== undefined) resto += ` · ${x.stock} uds.`;
  return [x.nombre, [x.cat, resto]];
}

function htmlVistaPrevia() {
  const res = calcularImportar();
  const { tipo } = IMP;
  const datos = IMP.filas.length - 1;
  let h = cabPanel('Traer mis datos', `${esc(IMP.nombre)} · ${contar(datos, 'fila', 'filas')}`) + '<div class="panel-cuerpo">';
  h += '<div class="campo"><label>Es una lista de</label><select data-imp="tipo">'
    + Object.entries(TIPOS).map(([k, t]) => opcion(k, t, k === tipo)).join('') + '</select></div>';
  h += '<section class="tarjeta"><h3>Qué columna es cada cosa</h3><div class="imp-columnas">'
    + Object.keys(CAMPOS[tipo]).map(selectorColumna).join('') + '</div></section>';
  h += '<div class="imp-cuentas">'
    + `<div class="bien"><b>${cifra(res.nuevos.length)}</b> ${segun(res.nuevos.length, ...PALABRA[tipo].nuevos)}</div>`
    + `<div><b>${cifra(res.repetidos)}</b> ${segun(res.repetidos, 'ya estaba', 'ya estaban')}</div>`
    + (tipo === 'fiestas' ? `<div><b>${cifra(res.pasadas)}</b> ${segun(res.pasadas, 'ya pasada', 'ya pasadas')}</div>` : '')
    + `<div${res.fallos.length > 0 ? ' class="mal"' : ''}><b>${cifra(res.fallos.length)}</b> con fallos</div></div>`;
  if (res.fallos.length) {
    h += '<ul class="imp-fallos">'
      + res.fallos.slice(0, 5).map((f) => `<li>Fila ${esc(f.fila)}: ${esc(f.motivo)}</li>`).join('')
      + (res.fallos.length > 5 ? `<li>y ${res.fallos.length - 5} más</li>` : '') + '</ul>';
  }
  if (res.nuevos.length) {
    h += '<section class="tarjeta"><h3>Así quedará</h3><div class="mini-lista">'
      + res.nuevos.slice(0, 6).map((x) => {
        const [titulo, dos] = lineaNuevo(tipo, x);
        return `<div><div class="ml-texto"><b>${esc(titulo)}</b><small>${esc(dos.join(' · '))}</small></div></div>`;
      }).join('')
      + (res.nuevos.length > 6 ? `<div>y ${res.nuevos.length - 6} más</div>` : '') + '</div></section>';
  }
  h += '</div><div class="panel-pie"><div class="fila-h">'
    + `<button type="button" class="boton boton-acento" data-accion="imp-guardar"${res.nuevos.length ? '' : ' disabled'}>Importar ${res.nuevos.length}</button>`
    + '<button type="button" class="boton boton-linea" data-accion="importar">Elegir otro archivo</button></div></div>';
  return h;
}

export function pintarImportar() {
  if (!IMP) return;
  abrirPanel(htmlVistaPrevia());
}

// ---------------------------------------------------------------- choices

export function elegirTipo(tipo) {
  if (!IMP || !Object.hasOwn(TIPOS, tipo)) return;
  IMP.tipo = tipo;
  IMP.mapa = mapear(tipo, IMP.filas[0]);
  IMP.lote = '';
  pintarImportar();
}

export function elegirColumna(campo, valor) {
  if (!IMP || !Object.hasOwn(CAMPOS[IMP.tipo], campo)) return;
  const col = valor === '' ? NaN : Number(valor);
  if (Number.isInteger(col) && col >= 0 && col < (IMP.filas[0]?.length ?? 0)) IMP.mapa[campo] = col;
  else delete IMP.mapa[campo];
  pintarImportar();
}

// ---------------------------------------------------------------- saving and undoing

export function guardarImportar() {
  if (!IMP) return undefined;
  const res = calcularImportar();
  if (!res.nuevos.length) return undefined;
  const { tipo, lote, nombre } = IMP;
  const lista = LISTAS[tipo].leer();
  const huellas = {};
  for (const x of res.nuevos) huellas[x.id] = huellaImportado(x);
  for (const x of res.nuevos) lista.push(x);
  if (!Array.isArray(E.importaciones)) E.importaciones = [];
  E.importaciones.push({ id: lote, tipo, n: res.nuevos.length, en: Date.now(), archivo: nombre, huellas });
  IMP = null;
  cerrarPanel();
  pintar();
  avisar(`${contar(res.nuevos.length, ...PALABRA[tipo].importados)}. Si algo no cuadra, en Ajustes puedes deshacerlo hoy.`);
  return undefined;
}

// Removes the batch's records that are still as imported; gives the number
// removed and the number kept, or null when there is nothing to undo.
export function deshacerImportar(id) {
  const lote = (E.importaciones ?? []).find((x) => x && x.id === id);
  if (!lote || lote.deshecha || !Object.hasOwn(LISTAS, lote.tipo)) return null;
  const huellas = lote.huellas && typeof lote.huellas === 'object' ? lote.huellas : null;
  const lista = LISTAS[lote.tipo].leer();
  let quitados = 0;
  let guardados = 0;
  const quedan = lista.filter((x) => {
    if (!x || x.importacion !== id) return true;
    // A batch logged without fingerprints (an older program) goes whole.
    const igual = !huellas || (Object.hasOwn(huellas, x.id) && huellas[x.id] === huellaImportado(x));
    if (igual) quitados++;
    else guardados++;
    return !igual;
  });
  LISTAS[lote.tipo].poner(quedan);
  lote.deshecha = true;
  pintar();
  avisar(guardados
    ? `${DESHECHA}. ${segun(guardados, 'Se queda', 'Se quedan')} ${cifra(guardados)} ${segun(guardados, 'que se cambió', 'que se cambiaron')} después`
    : DESHECHA);
  return { quitados, guardados };
}
