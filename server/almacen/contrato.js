// What every storage engine promises the functions. escribir takes a list
// of operations ({ col, id, d, t }, { col, id, borrar }, or { col, id,
// cambiar(actual) → { d, t } | null } run inside the transaction; any of them
// may carry a `marca`: an operation whose mark was applied before, in any
// write of the park, is skipped; a deletion that finds nothing to delete
// calls its `yaBorrado()`), or a plan:
// an async function given a reader of the park that returns that list, run
// with no other write of the park in between. Run it against an engine
// with contratoAlmacen('nombre', abrir), where abrir() resolves to
// { almacen, reabrir, otro? } over a fresh, empty store; reabrir() opens the
// same store again after almacen.cerrar(), and otro(), for an engine shared
// by several processes, opens a second one on it while the first is open.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { opsDePagina } from '../documentos.js';
import { cambiosDe } from '../../rules/fusion.js';

const poner = (col, id, d, t = 0) => ({ col, id, d: JSON.stringify(d), t });

export function contratoAlmacen(nombre, abrir) {
  describe(`almacén ${nombre}`, () => {
    async function con(fn) {
      const { almacen, reabrir, otro } = await abrir();
      try {
        await fn(almacen, reabrir, otro);
      } finally {
        await almacen.cerrar();
      }
    }

    it('guarda documentos por parque y colección, con la hora del servidor y un número de cambio creciente', () => con(async (a) => {
      const r1 = await a.escribir('p1', [poner('fiestas', 'c1', { id: 'c1' }, 5), poner('ventas', 'v1', { id: 'v1' }, 9)], { ahora: 1000 });
      const r2 = await a.escribir('p2', [poner('fiestas', 'c1', { id: 'otro' })], { ahora: 2000 });
      assert.deepEqual([r1.seq, r1.escritos, r2.seq], [2, 2, 1]);
      const doc = await a.documento('p1', 'fiestas', 'c1');
      assert.deepEqual({ d: doc.d, t: doc.t, actualizado: doc.actualizado, seq: doc.seq }, { d: '{"id":"c1"}', t: 5, actualizado: 1000, seq: 1 });
      assert.equal((await a.documento('p2', 'fiestas', 'c1')).d, '{"id":"otro"}');
      assert.equal(await a.documento('p1', 'fiestas', 'nada'), null);
      assert.equal(await a.ultimoSeq('p1'), 2);
      assert.equal(await a.ultimoSeq('sin-datos'), 0);
    }));

    it('un borrado deja rastro en los cambios; borrar lo que no existe no cambia nada', () => con(async (a) => {
      await a.escribir('p', [poner('familias', 'f1', {}), poner('familias', 'f2', {})]);
      const r = await a.escribir('p', [{ col: 'familias', id: 'f1', borrar: true }, { col: 'familias', id: 'nunca', borrar: true }]);
      assert.deepEqual([r.seq, r.escritos], [3, 1]);
      assert.equal(await a.documento('p', 'familias', 'f1'), null);
      const cambios = await a.cambios('p', 2);
      assert.deepEqual(cambios.map((c) => [c.seq, c.id, c.borrado]), [[3, 'f1', true]]);
      assert.equal((await a.escribir('p', [{ col: 'familias', id: 'f1', borrar: true }])).escritos, 0);
    }));

    it('los cambios desde un número dan la última versión de cada documento tocado después, en orden', () => con(async (a) => {
      await a.escribir('p', [poner('ventas', 'a', 1), poner('ventas', 'b', 1)]);
      await a.escribir('p', [poner('ventas', 'a', 2)]);
      await a.escribir('p', [poner('ventas', 'c', 1)]);
      assert.deepEqual((await a.cambios('p', 0)).map((c) => [c.seq, c.id, c.d]), [[2, 'b', '1'], [3, 'a', '2'], [4, 'c', '1']]);
      assert.deepEqual((await a.cambios('p', 3)).map((c) => c.id), ['c']);
      assert.deepEqual((await a.cambios('p', 0, { limite: 2 })).map((c) => c.seq), [2, 3]);
      assert.deepEqual(await a.cambios('p', 4), []);
      const r = await a.escribir('p', [poner('ventas', 'd', 1), poner('ventas', 'd', 2)]);
      assert.deepEqual([r.seq, r.escritos], [6, 2], 'el mismo documento dos veces en un lote: dos cambios');
      assert.deepEqual((await a.cambios('p', 4)).map((c) => [c.seq, c.id, c.d]), [[6, 'd', '2']]);
    }));

    it('un lote de 500 operaciones se guarda entero o no se guarda nada', () => con(async (a) => {
      const ops = Array.from({ length: 500 }, (_, i) => poner('productos', `pr${i}`, { i }, i));
      assert.equal((await a.escribir('p', ops)).escritos, 500);
      const fallido = Array.from({ length: 500 }, (_, i) => (i === 499
        ? { col: 'productos', id: 'x', cambiar() { throw new Error('falla la última'); } }
        : poner('productos', `pr${i}`, { i, otra: true }, i)));
      await assert.rejects(a.escribir('p', fallido), /falla la última/);
      assert.equal(await a.ultimoSeq('p'), 500);
      assert.equal((await a.documento('p', 'productos', 'pr0')).d, '{"i":0}');
      assert.equal((await a.consultar('p', 'productos')).length, 500);
    }));

    it('cambiar lee la copia guardada dentro de la misma escritura', () => con(async (a) => {
      await a.escribir('p', [poner('fiestas', 'c1', { n: 1 }, 7)]);
      const vistos = [];
      await a.escribir('p', [
        { col: 'fiestas', id: 'c1', cambiar(actual) { vistos.push(actual?.d); return { d: JSON.stringify({ n: JSON.parse(actual.d).n + 1 }), t: actual.t }; } },
        { col: 'fiestas', id: 'nueva', cambiar(actual) { vistos.push(actual); return null; } },
      ]);
      assert.deepEqual(vistos, ['{"n":1}', null]);
      assert.equal((await a.documento('p', 'fiestas', 'c1')).d, '{"n":2}');
      assert.equal(await a.documento('p', 'fiestas', 'nueva'), null);
    }));

    it('un plan lee el parque y escribe sin que otra escritura del parque se cuele entre medias', () => con(async (a) => {
      await a.escribir('p', [poner('config', 'contador', { n: 0 })]);
      const sumar = () => a.escribir('p', async (lector) => {
        const { n } = JSON.parse((await lector.documento('config', 'contador')).d);
        await new Promise((r) => setTimeout(r, 5));
        return [poner('config', 'contador', { n: n + 1 })];
      });
      await Promise.all([sumar(), sumar(), a.escribir('p', [poner('ventas', 'v', 1)]), sumar()]);
      assert.equal((await a.documento('p', 'config', 'contador')).d, '{"n":3}');
      assert.deepEqual((await a.consultar('p', 'config')).length, 1);
      const nada = await a.escribir('p', async () => null);
      assert.equal(nada.escritos, 0);
      await assert.rejects(a.escribir('p', async () => { throw new Error('plan roto'); }), /plan roto/);
      assert.equal((await a.escribir('p', [poner('ventas', 'w', 1)])).escritos, 1, 'un plan roto no bloquea el parque');
    }));

    // A booking's idempotency key: whoever stores it stores its booking and
    // its deposit in the same write, and any other request (another process
    // too) that comes with the key finds that record, never a second one.
    it('una clave de reserva: de varias escrituras a la vez con la misma clave, una la guarda con su reserva y las demás ven esa', () => con(async (a, _reabrir, otro) => {
      const b = otro ? await otro() : a;
      try {
        const guardar = (almacen, n) => almacen.escribir('p', async (lector) => {
          if (await lector.documento('privado', 'reserva-k')) return null;
          await new Promise((r) => setTimeout(r, 5));
          return [poner('fiestas', `w${n}`, { n }), poner('privado', 'reserva-k', { id: `w${n}`, senal: 5000 })];
        });
        const rs = await Promise.all([0, 1, 2, 3, 4, 5].map((n) => guardar(n % 2 ? b : a, n)));
        assert.deepEqual(rs.map((r) => r.escritos).sort(), [0, 0, 0, 0, 0, 2]);
        const k = JSON.parse((await b.documento('p', 'privado', 'reserva-k')).d);
        assert.deepEqual((await a.consultar('p', 'fiestas')).map((x) => x.id), [k.id]);
        assert.equal(k.senal, 5000);

        await assert.rejects(a.escribir('p', async (lector) => {
          assert.equal(await lector.documento('privado', 'reserva-otra'), null);
          throw new Error('sin sala');
        }), /sin sala/);
        assert.equal(await b.documento('p', 'privado', 'reserva-otra'), null, 'un plan que falla no deja la clave');
      } finally {
        if (b !== a) await b.cerrar();
      }
    }));

    it('un registro creado solo si falta: pedido a la vez desde varios sitios, se crea uno y todos reciben ese', () => con(async (a, _reabrir, otro) => {
      const b = otro ? await otro() : a;
      try {
        const crear = (almacen, n) => almacen.cambiarRegistro('pago-local', 'cs_k', (x) => (x ? undefined : { parque: 'p', en: n, valor: { n } }));
        const rs = await Promise.all([0, 1, 2, 3, 4, 5].map((n) => crear(n % 2 ? b : a, n)));
        assert.ok(rs.every((r) => r.en === rs[0].en && r.valor.n === rs[0].en), JSON.stringify(rs));
        assert.equal(await b.contarRegistros('pago-local', { parque: 'p' }), 1);
      } finally {
        if (b !== a) await b.cerrar();
      }
    }));

    it('una operación marcada se aplica una vez; un borrado que no encuentra nada lo dice, salvo si es el mismo otra vez', () => con(async (a) => {
      await a.escribir('p', [poner('dentro', '7', { pulsera: 7 }), poner('config', 'n', { n: 0 })]);
      const sumar = (marca) => ({ col: 'config', id: 'n', marca, cambiar: (x) => ({ d: JSON.stringify({ n: JSON.parse(x.d).n + 1 }), t: 0 }) });
      const avisos = [];
      const cerrar = (marca) => ({ col: 'dentro', id: '7', borrar: true, marca, yaBorrado: () => avisos.push(marca) });
      assert.equal((await a.escribir('p', [sumar('m1'), cerrar('c1')])).escritos, 2);
      const otra = await a.escribir('p', [sumar('m1'), sumar('m2'), cerrar('c1')]);
      assert.deepEqual([otra.escritos, avisos], [1, []], 'm1 y c1 otra vez no cuentan');
      await a.escribir('p', [cerrar('c2')]);
      assert.deepEqual(avisos, ['c2'], 'cerrado ya por otra escritura');
      assert.equal((await a.documento('p', 'config', 'n')).d, '{"n":2}');
      await assert.rejects(a.escribir('p', [sumar('m3'), { col: 'x', id: 'y', cambiar() { throw new Error('falla'); } }]), /falla/);
      await a.escribir('p', [sumar('m3')]);
      assert.equal((await a.documento('p', 'config', 'n')).d, '{"n":3}', 'la marca de una escritura fallida no queda');
      await a.escribir('p', [sumar('m4'), sumar('m4')]);
      assert.equal((await a.documento('p', 'config', 'n')).d, '{"n":4}', 'dos veces en el mismo lote: una');
    }));

    // Balances sent as changes, from several connections at once (several
    // server processes on an engine that has them), each change sent twice
    // as a queue does when an answer is lost: every change counts once.
    it('cambios a la vez sobre un saldo desde varias conexiones suman exactamente', () => con(async (a, _reabrir, otro) => {
      const b = otro ? await otro() : a;
      try {
        const casos = [
          // [balance field, start, change per write, writes]
          ['bonoEntradas', 5, -1, 7],
          ['puntos', 0, 5, 12],
          ['visitas', 2, 1, 9],
          ['bonoMin', 60, -15, 6],
        ];
        for (const [campo, inicio, paso, veces] of casos) {
          const id = `f-${campo}`;
          await a.escribir('p', [poner('familias', id, { id, tel: '600', [campo]: inicio })]);
          const base = { id, tel: '600', [campo]: inicio };
          const lote = (i) => opsDePagina([{
            op: 'set', col: 'familias', id, t: 0, marca: `${campo}-${i}`,
            d: JSON.stringify({ ...base, [campo]: inicio + paso }),
            cambios: cambiosDe('familias', base, { ...base, [campo]: inicio + paso }),
          }]);
          await Promise.all(Array.from({ length: veces * 2 }, (_, i) => (i % 2 ? b : a).escribir('p', lote(i % veces))));
          const f = JSON.parse((await b.documento('p', 'familias', id)).d);
          assert.equal(f[campo], inicio + paso * veces, campo);
          assert.equal(f.tel, '600');
        }
      } finally {
        if (b !== a) await b.cerrar();
      }
    }));

    it('un evento ya aplicado no vuelve a escribir nada', () => con(async (a) => {
      const ev = { tipo: 'evento', id: 'evt_1', valor: { tipo: 'pago' } };
      assert.equal((await a.escribir('p', [poner('ventas', 'v1', 1)], { evento: ev })).repetido, false);
      const r = await a.escribir('p', [poner('ventas', 'v2', 1)], { evento: ev });
      assert.deepEqual([r.repetido, r.escritos], [true, 0]);
      assert.equal(await a.documento('p', 'ventas', 'v2'), null);
      assert.deepEqual((await a.registro('evento', 'evt_1')).valor, { tipo: 'pago' });
    }));

    it('consulta una colección por su número de orden, límites incluidos', () => con(async (a) => {
      await a.escribir('p', [poner('ventas', 'a', 1, 100), poner('ventas', 'b', 1, 200), poner('ventas', 'c', 1, 300), poner('cierres', 'z', 1, 200)]);
      await a.escribir('p', [{ col: 'ventas', id: 'b', borrar: true }, poner('ventas', 'd', 1, 200)]);
      assert.deepEqual((await a.consultar('p', 'ventas', { desde: 100, hasta: 200 })).map((x) => x.id), ['a', 'd']);
      assert.deepEqual((await a.consultar('p', 'ventas', { desde: 150 })).map((x) => x.id), ['d', 'c']);
      assert.deepEqual((await a.consultar('p', 'ventas')).map((x) => x.id), ['a', 'd', 'c']);
    }));

    it('avisa a quien escucha un parque después de guardar, y deja de avisar al quitarlo', () => con(async (a) => {
      const oidos = [];
      const quitar = a.alCambiar('p', async (seq) => { oidos.push([seq, (await a.documento('p', 'ventas', 'v'))?.d]); });
      a.alCambiar('otro', () => oidos.push('no debería'));
      await a.escribir('p', [poner('ventas', 'v', 1)]);
      // An engine over a network answers the listener's read later, not never.
      for (let i = 0; i < 300 && oidos.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
      await new Promise((r) => setTimeout(r, 5));
      quitar();
      await a.escribir('p', [poner('ventas', 'v', 2)]);
      await new Promise((r) => setTimeout(r, 5));
      assert.deepEqual(oidos, [[1, '1']]);
    }));

    it('cuentas con correo único, sesiones y cambios de campos', () => con(async (a) => {
      const c = { uid: 'u1', correo: 'ana@x.es', nombre: 'Ana', sal: 's', hash: 'h', papel: 'parque', creado: 1, activo: 1 };
      assert.equal(await a.crearCuenta(c), true);
      assert.equal(await a.crearCuenta({ ...c, uid: 'u2' }), false);
      assert.equal(await a.crearCuenta({ ...c, correo: 'otra@x.es' }), false);
      await a.cambiarCuenta('u1', { hash: 'h2', activo: 5, uid: 'no-se-cambia', correo: 'tampoco' });
      assert.deepEqual(await a.cuentaPorCorreo('ana@x.es'), { ...c, hash: 'h2', activo: 5 });
      assert.equal(await a.cuenta('u2'), null);
      assert.equal((await a.cuentas()).length, 1);
      await a.crearSesion({ hash: 'k1', uid: 'u1', caduca: 100, tocada: 1 });
      await a.crearSesion({ hash: 'k2', uid: 'u1', caduca: 50, tocada: 1 });
      await a.tocarSesion('k1', 200, 2);
      assert.deepEqual(await a.sesion('k1'), { hash: 'k1', uid: 'u1', caduca: 200, tocada: 2 });
      assert.equal(await a.borrarCaducadas(60), 1);
      await a.cambiarClave('u1', { sal: 's3', hash: 'h3' });
      assert.equal(await a.sesion('k1'), null, 'otra contraseña cierra las sesiones');
      assert.deepEqual([(await a.cuenta('u1')).sal, (await a.cuenta('u1')).hash], ['s3', 'h3']);
      await a.crearSesion({ hash: 'k3', uid: 'u1', caduca: 500, tocada: 1 });
      await a.borrarSesiones('u1');
      assert.equal(await a.sesion('k3'), null);
    }));

    it('registros: poner, cambiar dentro de una transacción, listar y contar por parque y fecha', () => con(async (a) => {
      await a.ponerRegistro('consulta', 'q1', { parque: 'p', en: 10, valor: { asunto: 'a' } });
      await a.ponerRegistro('consulta', 'q2', { parque: 'p', en: 30, valor: { asunto: 'b' } });
      await a.ponerRegistro('consulta', 'q3', { parque: 'otro', en: 20, valor: { asunto: 'c' } });
      const r = await a.cambiarRegistro('consulta', 'q1', (actual) => ({ en: 40, valor: { ...actual.valor, leido: true } }));
      assert.deepEqual(r, { tipo: 'consulta', id: 'q1', parque: 'p', en: 40, valor: { asunto: 'a', leido: true } });
      assert.equal(await a.cambiarRegistro('consulta', 'q9', () => undefined), null);
      assert.deepEqual((await a.registros('consulta', { parque: 'p' })).map((x) => x.id), ['q1', 'q2']);
      assert.deepEqual((await a.registros('consulta', { limite: 2 })).map((x) => x.id), ['q1', 'q2']);
      assert.equal(await a.contarRegistros('consulta', { desde: 20 }), 3);
      assert.equal(await a.contarRegistros('consulta', { parque: 'p', hasta: 35 }), 1);
      await a.cambiarRegistro('consulta', 'q2', () => null);
      assert.equal(await a.registro('consulta', 'q2'), null);
      await assert.rejects(a.cambiarRegistro('consulta', 'q1', () => { throw new Error('no'); }), /no/);
      assert.equal((await a.registro('consulta', 'q1')).en, 40);
    }));

    it('límites por dirección: cuenta en su ventana, empieza otra al acabar, suma lo contado a la vez desde varios sitios y barre lo caducado', () => con(async (a, _reabrir, otro) => {
      const b = otro ? await otro() : a;
      try {
        const casos = [
          // [key, now, expected { n, hasta }]
          ['POST /fn/webReservar\n1.2.3.4', 1000, { n: 1, hasta: 61_000 }],
          ['POST /fn/webReservar\n1.2.3.4', 30_000, { n: 2, hasta: 61_000 }],
          ['POST /fn/webDatos\n1.2.3.4', 30_000, { n: 1, hasta: 90_000 }],
          ['POST /fn/webReservar\n1.2.3.4', 60_999, { n: 3, hasta: 61_000 }],
          ['POST /fn/webReservar\n1.2.3.4', 61_000, { n: 1, hasta: 121_000 }],
        ];
        for (const [clave, ahora, esperado] of casos) assert.deepEqual({ ...(await a.contarLimite(clave, 60_000, ahora)) }, esperado, `${clave} ${ahora}`);
        const rs = await Promise.all(Array.from({ length: 10 }, (_, i) => (i % 2 ? b : a).contarLimite('x', 60_000, 5000)));
        assert.deepEqual(rs.map((r) => r.n).sort((x, y) => x - y), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
        assert.equal(await a.borrarLimitesCaducados(90_000), 2, 'caducados: x y webDatos');
        assert.deepEqual({ ...(await b.contarLimite('POST /fn/webReservar\n1.2.3.4', 60_000, 90_000)) }, { n: 2, hasta: 121_000 });
      } finally {
        if (b !== a) await b.cerrar();
      }
    }));

    it('lo guardado sigue ahí al abrir de nuevo', async () => {
      const { almacen, reabrir } = await abrir();
      await almacen.escribir('p', [poner('config', 'parque', { nombre: 'Saltos' })]);
      await almacen.crearCuenta({ uid: 'u', correo: 'a@b.es', nombre: '', sal: 's', hash: 'h', papel: 'parque', creado: 1, activo: 1 });
      await almacen.cerrar();
      const otra = await reabrir();
      try {
        assert.equal((await otra.documento('p', 'config', 'parque')).d, '{"nombre":"Saltos"}');
        assert.equal(await otra.ultimoSeq('p'), 1);
        assert.equal((await otra.cuenta('u')).correo, 'a@b.es');
      } finally {
        await otra.cerrar();
      }
    });
  });
}
