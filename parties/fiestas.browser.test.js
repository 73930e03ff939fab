import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from '../tools/navegador.mjs';

let n;
before(async () => { n = await abrirNavegador(); });
after(async () => { await n?.cerrar(); });

test('a party booked from the calendar with a deposit, on the strip and the week, then paid in full', async () => {
  const page = await n.pagina();
  // The demo chosen earlier on this device: no login overlay.
  await page.addInitScript(() => localStorage.setItem('ostrel-brin:modo', 'ejemplo'));
  await page.goto(n.url + '/index.html#/fiestas');
  await page.waitForSelector('#carga', { state: 'detached' });
  const aviso = page.locator('#aviso');

  // Three days from today: no demo party on it.
  const dia = page.locator('#vista [data-accion="dia"]').nth(3);
  const fecha = await dia.getAttribute('data-d');
  await dia.click();
  await page.getByText('Ese día no hay fiestas todavía.').waitFor();
  await page.locator('.cabeza [data-accion="nueva-fiesta"]').click();

  const panel = page.locator('#panel');
  await panel.getByText('Nueva fiesta').first().waitFor();
  const nombre = panel.locator('[data-ficha="c0:nombre"]');
  await nombre.fill('Vera');
  assert.equal(await nombre.evaluate((el) => el === document.activeElement), true, 'typing keeps the focus');
  await panel.locator('[data-ficha="inicio"]').fill('10:00');
  await panel.locator('[data-ficha="fin"]').fill('12:00');
  await panel.locator('[data-ficha="ninos"]').fill('15');
  await panel.locator('[data-ficha="senal"]').fill('50');
  await panel.locator('[data-ficha="metodo"]').selectOption('efectivo');
  const total = (await panel.locator('#ficha-total').textContent()).trim();
  await panel.getByRole('button', { name: 'Guardar fiesta' }).click();
  await assert.doesNotReject(aviso.getByText('Fiesta de Vera guardada').waitFor());

  // On the strip (marked, chosen) and as a card of that day.
  const enTira = page.locator(`#vista [data-accion="dia"][data-d="${fecha}"]`);
  assert.equal(await enTira.getAttribute('aria-pressed'), 'true');
  assert.equal(await enTira.locator('.marca').count(), 1);
  const tarjeta = page.locator('#vista .fiesta', { hasText: 'Vera' });
  await tarjeta.waitFor();
  assert.match(await tarjeta.textContent(), /Pagado\s*50,00 €/);

  // In the week: deposit paid, the rest due.
  await page.locator('[data-accion="vista-fiestas"][data-v="semana"]').click();
  const enSemana = page.locator('#vista .sem-fiesta', { hasText: 'Vera' });
  assert.match(await enSemana.getAttribute('class'), /est-senal/);
  assert.match(await enSemana.textContent(), /Señal pagada/);

  // The panel: deposit listed; charge the rest in cash with change.
  await enSemana.click();
  await panel.getByText('Pagos a cuenta').waitFor();
  assert.match(await panel.textContent(), /efectivo[^€]*50,00 €/);
  assert.match(await panel.textContent(), new RegExp(`Total de la fiesta\\s*${total}`));
  await panel.locator('[data-accion="cobrar-fiesta"]').click();
  await panel.getByText('Cobrar la fiesta de Vera').waitFor();
  await panel.locator('[data-accion="metodo-pago"][data-m="efectivo"]').click();
  await panel.locator('#pg-entregado').fill('500');
  await panel.locator('[data-cobrar]').click();
  await panel.getByText('fiesta de Vera pagada').waitFor();
  assert.match(await panel.textContent(), /Cambio/);

  await panel.locator('[data-accion="cerrar-panel"]').last().click();
  assert.match(await enSemana.getAttribute('class'), /est-pagada/);
  await enSemana.click();
  await panel.getByRole('button', { name: 'Todo pagado' }).waitFor();
  assert.deepEqual(page.errores, []);
});
