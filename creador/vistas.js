// The console's views as markup strings. Every outside text goes through
// `esc`, attributes too; actions ride on data-* attributes read by creador.js.
import { esc, hace, fecha, enlaceCorreo } from './reglas.js';

const SEMANA = 7 * 86_400_000;

export const sinLeer = (R) => (R?.soporte ?? []).filter((h) => h.noLeidoOstrel === true).length;
export const abiertas = (R) => (R?.incidencias ?? []).filter((g) => g.estado !== 'resuelta').length;

const pill = (texto, tono = '') => `<span class="pill ${tono}">${esc(texto)}</span>`;

function pillEstado(estado) {
  if (estado === 'abierto') return pill('Pendiente', 'acento');
  if (estado === 'respondido') return pill('Contestada', 'bien');
  if (estado === 'cerrado') return pill('Cerrada');
  return pill(estado);
}

export function filaHilo(h, elegido, ahora) {
  return `<button type="button" class="fila-hilo${h.id === elegido ? ' elegido' : ''}" data-hilo="${esc(h.id)}">`
    + (h.noLeidoOstrel ? '<span class="punto" title="Sin leer"></span>' : '<span class="punto vacio"></span>')
    + `<span class="hilo-texto"><b>${esc(h.asunto)}</b><small>${esc(h.parque || h.correo)} · ${esc(hace(h.actualizado, ahora))}</small></span>`
    + `${pillEstado(h.estado)}</button>`;
}

function tarjeta(titulo, cifra, pie, tono = '') {
  return `<div class="tarjeta ${tono}"><small>${esc(titulo)}</small><strong>${esc(cifra)}</strong><span>${pie}</span></div>`;
}

const lugar = (g) => (g.origen === 'servidor' ? `Servidor · ${g.donde ?? ''}` : `${g.plataforma || 'Programa'} · ${g.donde ?? ''}`);
const veces = (n) => `${n} ${n === 1 ? 'vez' : 'veces'}`;

export function vistaResumen(R, ahora) {
  const s = R.salud ?? {};
  const reales = R.parques.filter((p) => !p.ejemplo);
  const activos = reales.filter((p) => Number.isFinite(p.activo) && ahora - p.activo <= SEMANA).length;
  const e24 = Number(s.errores24h) || 0;
  const eServ = Number(s.erroresServidor24h) || 0;
  const sinLeerN = Number(s.soporteSinLeer) || 0;
  let h = '<h1>Estado de Ostrel Brincamo</h1><p class="sub">Todo lo que pasa en el programa, en tiempo real. Se actualiza solo cada minuto.</p>';
  h += '<div class="tarjetas">';
  h += tarjeta('Servidor', '✓', 'Responde ahora mismo', 'bien');
  h += tarjeta('Stripe', s.stripe ? '✓' : '✗', esc(s.stripe ? 'La llave funciona' : 'La llave no responde: revisa en Stripe'), s.stripe ? 'bien' : 'mal');
  h += tarjeta('Último aviso de Stripe', s.ultimoWebhook ? hace(s.ultimoWebhook, ahora) : '—',
    esc(s.ultimoWebhook ? s.ultimoWebhookTipo : 'Todavía ninguno (normal hasta el primer pago)'));
  h += tarjeta('Errores (24 h)', String(e24), esc(eServ ? `${eServ} del servidor` : 'del programa y del servidor'), e24 ? 'mal' : 'bien');
  h += tarjeta('Soporte sin leer', String(sinLeerN), 'consultas de los parques', sinLeerN ? 'mal' : '');
  h += tarjeta('Parques', String(reales.length), esc(`${activos} activos esta semana`));
  h += '</div><div class="dos">';
  h += '<section class="caja"><h2>Últimas consultas</h2>';
  h += R.soporte.length ? R.soporte.slice(0, 6).map((x) => filaHilo(x, null, ahora)).join('') : '<p class="nada">Nadie ha escrito todavía.</p>';
  h += '</section><section class="caja"><h2>Últimos errores</h2>';
  h += R.incidencias.length
    ? R.incidencias.slice(0, 6).map((g) => `<button type="button" class="fila-error" data-tab="errores"><span class="hilo-texto"><b>${esc(g.mensaje)}</b>`
      + `<small>${esc(lugar(g))} · ${esc(veces(g.veces))} · ${esc(hace(g.ultima, ahora))}</small></span>`
      + `${g.estado === 'resuelta' ? pill('Resuelto', 'bien') : pill('Abierto', 'mal')}</button>`).join('')
    : '<p class="nada">Sin errores. 👌</p>';
  return `${h}</section></div>`;
}

const FILTROS_SOPORTE = [['pendientes', 'Pendientes', 'abierto'], ['respondido', 'Contestadas', 'respondido'], ['cerrado', 'Cerradas', 'cerrado'], ['todas', 'Todas', null]];

function filtros(lista, actual, atributo) {
  return `<div class="filtros">${lista.map(([k, t]) => `<button type="button" class="filtro${k === actual ? ' activo' : ''}" data-${atributo}="${k}">${esc(t)}</button>`).join('')}</div>`;
}

function vistaHilo(h) {
  if (!h) return '<p class="nada">Elige una consulta.</p>';
  let x = `<h2>${esc(h.asunto)}</h2><dl class="ficha">`;
  x += `<dt>Parque</dt><dd>${esc(h.parque || '—')}</dd>`;
  x += `<dt>Correo</dt><dd><a href="${esc(enlaceCorreo(h.correo, h.asunto))}">${esc(h.correo)}</a>${h.uid ? '' : ` ${pill('sin cuenta: contesta por correo', 'aviso')}`}</dd>`;
  x += `<dt>Programa</dt><dd>${esc(h.plataforma || '—')} · versión ${esc(h.version || '—')}${h.ruta ? ` · ${esc(h.ruta)}` : ''}</dd>`;
  x += `<dt>Escrita</dt><dd>${esc(fecha(h.creado))}</dd></dl><div class="conversacion">`;
  for (const m of h.mensajes ?? []) {
    const nuestro = m.de === 'ostrel';
    x += `<div class="mensaje${nuestro ? ' nuestro' : ''}"><small>${esc(nuestro ? 'Ostrel Studio' : (h.parque || 'Parque'))} · ${esc(fecha(m.en))}</small>`
      + `<p>${esc(m.texto)}</p></div>`;
  }
  x += '</div>';
  const tecnico = Array.isArray(h.tecnico) ? h.tecnico : [];
  if (tecnico.length) {
    x += `<details class="tecnico"><summary>Errores que tenía el programa al escribir (${tecnico.length})</summary>`
      + tecnico.map((e) => `<div>${esc(fecha(e.en))} · ${esc(e.mensaje)}  [${esc(e.donde)}]</div>`).join('') + '</details>';
  }
  if (h.estado !== 'cerrado' && h.uid) {
    x += '<textarea id="respuesta" rows="4" placeholder="Escribe la respuesta: le saldrá en su programa, en Ayuda"></textarea>'
      + `<button type="button" class="boton" data-accion="responder" data-id="${esc(h.id)}">Responder</button>`;
  }
  x += h.estado === 'cerrado'
    ? `<button type="button" class="boton linea" data-accion="reabrir" data-id="${esc(h.id)}">Reabrir</button>`
    : `<button type="button" class="boton linea" data-accion="cerrar" data-id="${esc(h.id)}">Cerrar consulta</button>`;
  return x;
}

export function vistaSoporte(R, S, ahora) {
  const [, , estado] = FILTROS_SOPORTE.find(([k]) => k === S.filtroSoporte) ?? FILTROS_SOPORTE[0];
  const lista = R.soporte.filter((h) => estado === null || h.estado === estado);
  const elegido = R.soporte.find((h) => h.id === S.hilo) ?? null;
  let h = '<h1>Soporte</h1><p class="sub">Lo que escriben los parques desde «Ayuda» en el programa. Lo que contestes aquí les sale en su programa.</p>';
  h += filtros(FILTROS_SOPORTE, S.filtroSoporte, 'filtro-soporte');
  h += '<div class="dos"><section class="caja lista">';
  h += lista.length ? lista.map((x) => filaHilo(x, S.hilo, ahora)).join('') : '<p class="nada">Nada aquí.</p>';
  return `${h}</section><section class="caja hilo">${vistaHilo(elegido)}</section></div>`;
}

const FILTROS_ERRORES = [['abiertos', 'Abiertos'], ['resueltos', 'Resueltos'], ['todos', 'Todos']];

export function vistaErrores(R, S, ahora) {
  const lista = R.incidencias.filter((g) => (S.filtroErrores === 'abiertos' ? g.estado !== 'resuelta'
    : S.filtroErrores === 'resueltos' ? g.estado === 'resuelta' : true));
  let h = '<h1>Errores</h1><p class="sub">Los fallos del programa (Windows, Mac, web y móvil) y del servidor. Los iguales se juntan y se cuentan.</p>';
  h += filtros(FILTROS_ERRORES, S.filtroErrores, 'filtro-errores');
  if (!lista.length) return `${h}<p class="nada">Sin errores aquí. 👌</p>`;
  h += '<table><thead><tr><th>Error</th><th>Dónde</th><th>Veces</th><th>Última</th><th>Parques</th><th></th></tr></thead><tbody>';
  for (const g of lista) {
    const origen = g.origen === 'servidor' ? 'Servidor' : (g.plataforma || 'Programa');
    h += `<tr><td><b>${esc(g.mensaje)}</b><small>${esc(origen)}${g.version ? ` · v${esc(g.version)}` : ''}${g.reabierta ? ' · ha vuelto a pasar' : ''}</small>`
      + `${g.pila ? `<details><summary>Detalle</summary><pre>${esc(g.pila)}</pre></details>` : ''}</td>`
      + `<td>${esc(g.donde || '—')}${g.ruta ? `<small>${esc(g.ruta)}</small>` : ''}</td>`
      + `<td>${esc(g.veces)}</td>`
      + `<td>${esc(hace(g.ultima, ahora))}<small>desde ${esc(fecha(g.primera))}</small></td>`
      + `<td>${esc(Array.isArray(g.uids) ? g.uids.length : 0)}</td>`
      + `<td>${g.estado === 'resuelta'
        ? `<button type="button" class="boton linea" data-accion="abrir" data-huella="${esc(g.huella)}">Reabrir</button>`
        : `<button type="button" class="boton" data-accion="resolver" data-huella="${esc(g.huella)}">Resuelto</button>`}</td></tr>`;
  }
  return `${h}</tbody></table>`;
}

export function vistaParques(R, ahora) {
  let h = '<h1>Parques</h1><p class="sub">Cada cuenta del programa, con su alta y su último uso.</p>';
  if (!R.parques.length) return `${h}<p class="nada">Todavía no hay parques.</p>`;
  h += '<table><thead><tr><th>Parque</th><th>Correo</th><th>Alta</th><th>Último uso</th><th>Cobros online</th></tr></thead><tbody>';
  for (const p of R.parques) {
    const cobros = p.cobros?.listo ? pill('Conectado', 'bien') : p.cobros?.conectado ? pill('A medias', 'aviso') : '—';
    h += `<tr><td><b>${esc(p.nombre || 'Sin nombre')}</b><small>${esc(p.ciudad)}${p.ejemplo ? ' · con datos de ejemplo' : ''}</small></td>`
      + `<td>${esc(p.correo)}</td><td>${esc(fecha(p.creado))}</td><td>${esc(hace(p.activo, ahora))}</td><td>${cobros}</td></tr>`;
  }
  return `${h}</tbody></table>`;
}

export function cajaSinSesion(sitio) {
  return `<div class="error-caja">Ábrelo desde <b>${esc(sitio)}/admin → Portal de creador</b> con la sesión del panel.</div>`;
}

export function cajaFallo(texto) {
  return `<div class="error-caja">No se ha podido cargar (${esc(texto)}). Vuelve a probar con «Actualizar».</div>`;
}
