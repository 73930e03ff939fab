import { test } from 'node:test';
import assert from 'node:assert/strict';
import { D, CAT, CATALOGO_NUEVO, clon, ponerCatalogo, estadoInicial, vistaInicial, modo, usuario, ponerModo, ponerUsuario, V } from './estado.js';
import * as datos from './datos.js';

function copiaCatalogo() {
  return { salas: [...CAT.salas], paquetes: [...CAT.paquetes], premios: [...CAT.premios], mesas: CAT.mesas, proveedores: [...CAT.proveedores] };
}
function restaurar(c) {
  ponerCatalogo(c);
}

test('D is the demo module\'s own records and CAT shares D\'s lists', () => {
  for (const k of ['parque', 'tarifas', 'familias', 'productos', 'salas', 'paquetes', 'premios', 'proveedores']) {
    assert.equal(D[k], datos[k], k);
  }
  for (const k of ['salas', 'paquetes', 'premios', 'proveedores']) assert.equal(CAT[k], D[k], k);
  assert.deepEqual(Object.keys(CAT), ['salas', 'paquetes', 'premios', 'mesas', 'proveedores']);
  assert.equal(CAT.mesas, 8);
});

test('ponerCatalogo replaces contents in place and keeps what the record lacks', () => {
  const antes = copiaCatalogo();
  const listas = { salas: D.salas, paquetes: D.paquetes, premios: D.premios, proveedores: D.proveedores };
  const casos = [
    // [record, expected tables, lists changed]
    [undefined, 8, []],
    [{ mesas: 0 }, 0, []],
    [{ mesas: '6' }, 0, []],
    [{ mesas: Infinity }, 0, []],
    [{ mesas: 1e9 }, 60, []], // a stored count is kept within the settings' range
    [{ mesas: -3 }, 0, []],
    [{ mesas: 7.8 }, 7, []],
    [{ mesas: 12, salas: 'no es lista', premios: null }, 12, []],
    [{ salas: [{ id: 's9', nombre: 'Sala Cometa', color: '#123456', capacidad: 9 }] }, 12, ['salas']],
  ];
  for (const [c, mesas, cambian] of casos) {
    const previo = copiaCatalogo();
    ponerCatalogo(c);
    assert.equal(CAT.mesas, mesas, JSON.stringify(c));
    for (const [k, lista] of Object.entries(listas)) {
      assert.equal(CAT[k], lista, 'never rebound');
      assert.equal(D[k], lista);
      if (cambian.includes(k)) assert.deepEqual(lista, c[k]);
      else assert.deepEqual(lista, previo[k], `${k} untouched by ${JSON.stringify(c)}`);
    }
  }
  // Same element records, not copies; every reader of D.salas sees the new room.
  const sala = { id: 's7', nombre: 'Sala Eclipse', color: '#abcdef', capacidad: 4 };
  ponerCatalogo({ salas: [sala] });
  assert.equal(D.salas[0], sala);
  // Passing CAT itself changes nothing.
  ponerCatalogo(CAT);
  assert.deepEqual(D.salas, [sala]);
  restaurar(antes);
  assert.deepEqual(copiaCatalogo(), antes);
});

test('starting from CATALOGO_NUEVO keeps the suppliers and takes the rewards of that moment', () => {
  const antes = copiaCatalogo();
  assert.equal('proveedores' in CATALOGO_NUEVO, false);
  assert.equal(CATALOGO_NUEVO.premios, D.premios);
  D.premios.push({ puntos: 50, nombre: 'Pegatina' });
  const copia = clon(CATALOGO_NUEVO);
  ponerCatalogo(copia);
  assert.deepEqual(D.proveedores, antes.proveedores);
  assert.deepEqual(D.salas, [{ id: 's1', nombre: 'Sala de fiestas', color: '#ff5b3d', capacidad: 20 }]);
  assert.deepEqual(D.paquetes.map((p) => [p.id, p.precio]), [['p1', 1200], ['p2', 1600]]);
  assert.equal(CAT.mesas, 6);
  assert.equal(D.premios.at(-1).nombre, 'Pegatina');
  restaurar({ ...antes, premios: antes.premios });
});

test('clon makes a deep, independent copy through JSON', () => {
  const x = { a: [1, { b: 2 }], c: 'd' };
  const y = clon(x);
  assert.deepEqual(y, x);
  y.a[1].b = 3;
  assert.equal(x.a[1].b, 2);
  assert.equal(clon(undefined), undefined);
  assert.equal(clon(null), null);
});

test('the state starts from its defaults, screen state included, on every load', () => {
  const e = estadoInicial();
  const v = vistaInicial();
  assert.deepEqual(e, {
    dentro: [], fiestas: [], cuentas: [], comandas: [], cierres: [], equipo: [], turno: null, cobros: null,
    fondo: 15000, ventas: [], ticket: [], webColor: '#ff5b3d', canales: { fiestas: true },
    web: { franjas: [['11:00', '13:00'], ['17:00', '19:00']], senal: 5000, antelacion: 2, hasta: 90 },
    importaciones: [], campamentos: [], pedidos: [],
    ajustes: { wa5: true, recordatorio: true, imprimirAuto: false, imprimirEntrada: false },
  }, 'only park data: the screens keep their passing state apart');
  const pantalla = {
    destino: 'barra', catTpv: 'Todo', cafeTab: 'vender', qInv: '', filtro: 'todos', famSel: null, qFam: '',
    nuevaFam: false, avisoWa: true, qFamilias: '', contado: '', tarifaEdit: 'finde', simMin: 75,
    fiestasTab: 'cumples', diaLista: null, ordenarTpv: false, cajaTab: 'hoy', informe: null,
  };
  for (const [k, x] of Object.entries(pantalla)) assert.deepEqual(v[k], x, k);
  assert.ok(v.ninosSel instanceof Set && v.ninosSel.size === 0);
  assert.equal('vistaFiestas' in v, false);
  assert.match(v.diaFiestas, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(e.web.franjas, [['11:00', '13:00'], ['17:00', '19:00']]);
  assert.notEqual(e.web, estadoInicial().web, 'each state has its own copy of the web settings');
  assert.equal(V.ninosSel instanceof Set, true);
});

test('mode and account are live bindings changed through their setters', () => {
  assert.equal(modo, null);
  assert.equal(usuario, null);
  ponerModo('nube');
  ponerUsuario({ uid: 'u1', email: 'a@b.es', displayName: 'Ana' });
  assert.equal(modo, 'nube');
  assert.equal(usuario.uid, 'u1');
  ponerModo(undefined);
  ponerUsuario(undefined);
  assert.equal(modo, null);
  assert.equal(usuario, null);
});
