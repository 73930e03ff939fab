import { test } from 'node:test';
import assert from 'node:assert/strict';
import { navegadorConArnes, abrirPrueba } from '../frame/arnes.test-helper.js';

const h = navegadorConArnes();

test('a camp created, a child enrolled from a family and paid in two goes, the roll call ticked', async () => {
  const page = await abrirPrueba(h.n, '#/fiestas');
  const aviso = page.locator('#aviso');
  const panel = page.locator('#panel');
  const hoy = await page.evaluate(() => window.prueba.estado.diaPagina);
  const [y, m, d] = hoy.split('-').map(Number);
  const semana = new Date(y, m - 1, d + 6, 12);
  const fin = `${semana.getFullYear()}-${String(semana.getMonth() + 1).padStart(2, '0')}-${String(semana.getDate()).padStart(2, '0')}`;

  await page.locator('[data-accion="fiestas-tab"][data-t="campamentos"]').click();
  await page.locator('.cabeza [data-accion="camp-nuevo"]').click();
  await panel.getByText('Nuevo campamento o taller').waitFor();
  await panel.locator('#cp-nombre').fill('Campus de invierno');
  await panel.locator('#cp-fin').fill(fin);
  await panel.locator('#cp-precio').fill('45,5');
  await panel.locator('#cp-plazas').fill('10');
  await panel.getByRole('button', { name: 'Guardar' }).click();
  await aviso.getByText('Guardado').waitFor();
  await panel.getByText('Aún no hay nadie inscrito.').waitFor();
  assert.match(await panel.textContent(), /Plazas libres\s*10 de 10/);

  // Enrolled from a family on file, 20 € now by Bizum.
  await panel.locator('[data-accion="camp-inscribir"]').click();
  await panel.getByText('Inscribir · Campus de invierno').waitFor();
  assert.equal(await panel.locator('#ci-paga').inputValue(), '45,50');
  await panel.locator('#ci-fam').selectOption('f1|Martina');
  assert.equal(await panel.locator('#ci-nino').inputValue(), 'Martina');
  assert.equal(await panel.locator('#ci-alergia').inputValue(), 'Frutos secos');
  await panel.locator('#ci-paga').fill('20');
  await panel.locator('#ci-metodo').selectOption('bizum');
  await panel.locator('[data-accion="camp-inscribir-ya"]').click();
  await aviso.getByText('Martina inscrito · 20,00 € cobrados').waitFor();

  // The rest by card from the enrolee's row.
  await panel.getByRole('button', { name: 'Cobrar 25,50 €' }).click();
  await panel.getByText('Cobrar · Martina').waitFor();
  assert.equal(await panel.locator('#pc-importe').inputValue(), '25,50');
  await panel.locator('[data-accion="pc-metodo"][data-m="tarjeta"]').click();
  await panel.locator('[data-accion="camp-cobrar-ya"]').click();
  await aviso.getByText('25,50 € cobrados').waitFor();
  await panel.getByText('Pagado', { exact: true }).waitFor();

  // The roll call, ticked.
  await panel.locator('[data-accion="camp-lista"]').click();
  await panel.getByText('Lista · Campus de invierno').waitFor();
  assert.match(await panel.locator('.panel-sub').textContent(), / · 0 de 1$/);
  await panel.locator('[data-accion="lista-marca"]').click();
  await panel.locator('[data-accion="lista-marca"][aria-pressed="true"]').waitFor();
  assert.match(await panel.locator('.panel-sub').textContent(), / · 1 de 1$/);

  const { ventas, camp } = await page.evaluate(() => {
    const { E } = window.prueba.estado;
    return { ventas: E.ventas.filter((v) => v.modulo === 'Campamentos'), camp: E.campamentos.find((c) => c.nombre === 'Campus de invierno') };
  });
  assert.deepEqual(ventas.map((v) => [v.total, v.metodo, v.quien]), [[2000, 'bizum', 'Campus de invierno · Martina'], [2550, 'tarjeta', 'Campus de invierno · Martina']]);
  const [i] = camp.inscritos;
  assert.deepEqual([i.familia, i.pagado, i.pagos.map((p) => p.metodo), Object.keys(i.asistencia).length], ['f1', 4550, ['bizum', 'tarjeta'], 1]);

  const tarjeta = page.locator('#vista .campamento', { hasText: 'Campus de invierno' });
  assert.match(await tarjeta.textContent(), /1 de 10 plazas/);
  assert.match(await tarjeta.textContent(), /Cobrado\s*45,50 €\s*Falta\s*Nada/);
  assert.deepEqual(page.errores, []);
});

// The editor puts the caret in the name a moment after it opens; a member of
// staff quicker than that, already typing the price, must keep their field.
test('the price typed before the name takes the focus stays in the price', async () => {
  const page = await abrirPrueba(h.n, '#/fiestas', { reloj: true });
  const panel = page.locator('#panel');
  await page.locator('[data-accion="fiestas-tab"][data-t="campamentos"]').click();
  await page.locator('.cabeza [data-accion="camp-nuevo"]').click();
  await panel.locator('#cp-precio').click();
  await page.keyboard.press('ControlOrMeta+A');
  await page.clock.runFor(1000);
  await page.keyboard.type('45,5');
  assert.equal(await panel.locator('#cp-precio').inputValue(), '45,5');
  await panel.locator('#cp-nombre').fill('Taller de pintura');
  await panel.getByRole('button', { name: 'Guardar' }).click();
  await page.locator('#aviso').getByText('Guardado').waitFor();
  const camp = await page.evaluate(() => window.prueba.estado.E.campamentos.find((c) => c.nombre === 'Taller de pintura'));
  assert.equal(camp?.precio, 4550);
  assert.deepEqual(page.errores, []);
});
