// Parties on the large park with 1,500 more parties (240 days back, 60 ahead,
// each with a payment and tasks), with real input from the input event to the
// first frame drawn with its effect, each round beside an empty action:
// choosing a day of the strip, opening a party panel, moving by weeks and
// typing the children in the party form; and the day view's markup alone, since
// every drawing also saves the whole park. Goal: p95 within 16 ms.
import { abrirParqueGrande, filas as medidas, vueltasHasta, clicConVacia, teclaConVacia } from './parque-grande.mjs';

const VUELTAS = vueltasHasta(40);

// In the page: five parties a day, in the catalogue's rooms and packages.
function sumarFiestas() {
  const { E, CAT } = window.prueba.estado;
  const hoy = new Date();
  const dos = (x) => String(x).padStart(2, '0');
  for (let i = 0; i < 1500; i++) {
    const d = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - 240 + Math.floor(i / 5), 12);
    const h = 10 + (i % 5) * 2;
    E.fiestas.push({
      id: `cb${i}`, cumpleaneros: [{ nombre: `Niño ${i}`, edad: 3 + (i % 8) }], cumple: `Niño ${i}`, edad: 3 + (i % 8),
      dia: `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`, inicio: `${dos(h)}:00`, fin: `${dos(h + 2)}:00`,
      sala: CAT.salas[i % CAT.salas.length].id, paquete: CAT.paquetes[i % CAT.paquetes.length].id,
      ninos: 8 + (i % 15), semi: i % 3, confirmados: i % 8, familia: null, tutor: 'Tutor', tel: '600000000',
      bar: '', notas: '', alergias: i % 4 ? [] : ['gluten'], tarta: 'Por decidir',
      tareas: [['Enviar invitaciones', true], ['Pedir tarta', false], ['Decoración', false]],
      pagado: 5000, pagos: [{ en: Date.now(), metodo: 'tarjeta', importe: 5000, quien: 'Marta', nota: 'Señal' }],
      origen: i % 2 ? 'web' : 'teléfono', extras: 0,
    });
  }
  location.hash = '#/fiestas';
}

export default async function () {
  const { page, cerrar } = await abrirParqueGrande();
  try {
    await page.evaluate(sumarFiestas);
    await page.locator('#vista .dias').waitFor();
    const r = { dia: [], vista: [], panel: [], semana: [], ninos: [] };
    for (let i = 0; i < VUELTAS; i++) {
      const dias = page.locator('#vista [data-accion="dia"]');
      r.dia.push(await clicConVacia(page, dias.nth(i % await dias.count())));
    }
    r.vista = await page.evaluate(async (vueltas) => {
      const vFiestas = window.prueba.registro.VISTAS.get('fiestas');
      const ms = [];
      for (let i = 0; i < vueltas; i++) ms.push(await window.medirPar(() => vFiestas()));
      return ms;
    }, VUELTAS);
    for (let i = 0; i < VUELTAS; i++) {
      await page.keyboard.press('Escape');
      const fiestas = page.locator('#vista [data-accion="fiesta"]');
      r.panel.push(await clicConVacia(page, fiestas.nth(i % await fiestas.count()), () => document.querySelector('#panel.abierto')));
    }
    await page.keyboard.press('Escape');
    await page.locator('[data-accion="vista-fiestas"][data-v="semana"]').click();
    for (let i = 0; i < VUELTAS; i++) r.semana.push(await clicConVacia(page, page.locator('[aria-label="Semana siguiente"]').first()));
    await page.locator('.cabeza [data-accion="nueva-fiesta"]').click();
    // One key a round into the number of children, its text selected first
    // (unmeasured), so that each key replaces it.
    const ninos = page.locator('[data-ficha="ninos"]');
    for (let i = 0; i < VUELTAS; i++) {
      await ninos.selectText();
      r.ninos.push(await teclaConVacia(page, String(1 + (i % 9)), 'input'));
    }
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return [
      ...medidas('fiestas: elegir un día de la tira', r.dia),
      ...medidas('fiestas: la vista del día, solo su marcado', r.vista),
      ...medidas('fiestas: abrir el panel de una fiesta', r.panel),
      ...medidas('fiestas: semana siguiente', r.semana),
      ...medidas('ficha: teclear el número de niños', r.ninos),
    ];
  } finally {
    await cerrar();
  }
}
