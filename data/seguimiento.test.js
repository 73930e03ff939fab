// The one change tracker of the device's save and the cloud's upload: after a
// walk has handed every record on, which records the next walk compares and
// writes out, and which the check in idle time finds, for each way a list
// can change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { envolver, seguir, olvidar, sinEnvolver } from './marcas.js';
import {
  copiasDe, textoSiCambia, difiere, foto, mismaLista, aComparar,
} from './seguimiento.js';

// Three records that mark their changes and one that cannot ('d'), handed
// on once: `textos` holds what the holder (the store, the cloud) was given.
function montar() {
  const lista = [
    envolver({ id: 'a', puntos: 1 }),
    envolver({ id: 'b', puntos: 2, ninos: [{ n: 'Ana', edad: 4 }] }),
    envolver({ id: 'c', puntos: 3 }),
    { id: 'd', puntos: 4 },
  ];
  const textos = new Map();
  const copias = copiasDe((id) => textos.get(id));
  const p = { lista, textos, copias, marcas: null, f: null };
  for (const r of lista) entregar(p, r);
  p.f = foto(lista.slice());
  p.marcas = seguir();
  return p;
}

// What both users do with a record: hand its text on when it differs.
function entregar(p, r) {
  const id = sinEnvolver(r).id;
  const t = textoSiCambia(r, p.copias.leido(id));
  if (t === undefined) return false;
  if (p.textos.get(id) !== t) p.textos.set(id, t);
  p.copias.poner(id, p.textos.get(id));
  return true;
}

// The next walk: by the marks while the list stands as it did, else whole.
function andar(p) {
  const { lista } = p;
  const misma = mismaLista(p.f, lista);
  const comparados = misma ? [...aComparar(p.f, p.marcas)].map((i) => lista[i]) : lista;
  const escritos = comparados.filter((r) => entregar(p, r)).map((r) => r.id);
  const quitados = [];
  if (!misma) {
    const ids = new Set(lista.map((r) => r.id));
    for (const id of p.textos.keys()) {
      if (ids.has(id)) continue;
      p.textos.delete(id);
      p.copias.quitar(id);
      quitados.push(id);
    }
  }
  return { misma, comparados: comparados.map((r) => r.id).sort(), escritos: escritos.sort(), quitados };
}

// The check in idle time, over the records that mark their changes and have
// no mark (data/marcas.js `revision`).
const enReposo = (p) => p.lista
  .filter((r) => r !== sinEnvolver(r) && !p.marcas.has(r) && difiere(r, p.copias.leido(r.id))).map((r) => r.id);

test('which records a walk compares and writes, and which the idle check finds', () => {
  const CASOS = [
    // [case, change, same list, compared, written, removed, found in idle time]
    ['unchanged', () => {}, true, ['d'], [], [], []],
    ['changed through its mark', (p) => { p.lista[1].ninos[0].edad = 5; }, true, ['b', 'd'], ['b'], [], []],
    ['changed behind its mark', (p) => { sinEnvolver(p.lista[1]).puntos = 20; }, true, ['d'], [], [], ['b']],
    ['a record that cannot mark, changed', (p) => { p.lista[3].puntos = 40; }, true, ['d'], ['d'], [], []],
    ['list reordered', (p) => { p.lista.reverse(); }, false, ['a', 'b', 'c', 'd'], [], [], []],
    ['record removed', (p) => { p.lista.splice(0, 1); }, false, ['b', 'c', 'd'], [], ['a'], []],
    ['record added', (p) => { p.lista.push(envolver({ id: 'e', puntos: 5 })); }, false, ['a', 'b', 'c', 'd', 'e'], ['e'], [], []],
    // The cloud's report replaces a text without telling: the copy of the old one is not used.
    ['its text replaced by the holder', (p) => { p.textos.set('c', JSON.stringify({ id: 'c', puntos: 30 })); }, true, ['d'], [], [], ['c']],
  ];
  for (const [caso, cambiar, misma, comparados, escritos, quitados, hallados] of CASOS) {
    const p = montar();
    try {
      cambiar(p);
      assert.deepEqual(enReposo(p), hallados, caso + ': idle check');
      assert.deepEqual(andar(p), { misma, comparados, escritos, quitados }, caso);
      // What was written is what the records hold now, but for what only
      // the idle check can find.
      if (hallados.length === 0) for (const r of p.lista) assert.deepEqual(JSON.parse(p.textos.get(r.id)), sinEnvolver(r), caso + ': ' + r.id);
    } finally {
      olvidar(p.marcas);
    }
  }
});

test('the change found in idle time is written by the next walk once marked', () => {
  const p = montar();
  sinEnvolver(p.lista[2]).puntos = 33;
  // The idle check marks what it finds (data/marcas.js `revision`).
  p.marcas.add(p.lista[2]);
  assert.deepEqual(andar(p).escritos, ['c']);
  assert.equal(JSON.parse(p.textos.get('c')).puntos, 33);
  olvidar(p.marcas);
});

test('a text that does not parse counts as nothing handed on: the record is written out', () => {
  const textos = new Map([['x', '{roto']]);
  const copias = copiasDe((id) => textos.get(id));
  assert.equal(copias.leido('x'), undefined);
  assert.equal(textoSiCambia({ id: 'x' }, copias.leido('x')), '{"id":"x"}');
  assert.equal(difiere(envolver({ id: 'x' }), copias.leido('x')), false, 'nothing to tell by');
  assert.equal(textoSiCambia({ id: 'x' }, { id: 'x' }), undefined);
  // One that cannot be written out is left alone.
  const ciclo = { id: 'y' };
  ciclo.yo = ciclo;
  assert.equal(textoSiCambia(ciclo, undefined), undefined);
});
