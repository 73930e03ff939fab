// Parties on the large park with 1,500 more parties (240 days back, 60 ahead,
// each with a payment and tasks), from the action to the next painted frame:
// choosing a day of the strip, opening a party panel, moving by weeks and
// typing the children in the party form; and the day view's markup alone, since
// every drawing also saves the whole park. Goal: p95 within 16 ms.
import { abrirParqueGrande, filas as medidas } from './parque-grande.mjs';

const VUELTAS = 40;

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
    const ms = await page.evaluate(async (vueltas) => {
      const clic = (sel, i) => { const b = document.querySelectorAll(sel); b[i % b.length].click(); };
      const r = { dia: [], vista: [], panel: [], semana: [], ninos: [] };
      const vFiestas = window.prueba.registro.VISTAS.get('fiestas');
      for (let i = 0; i < vueltas; i++) r.dia.push(await window.medir(() => clic('#vista [data-accion="dia"]', i)));
      for (let i = 0; i < vueltas; i++) r.vista.push(await window.medir(() => vFiestas()));
      for (let i = 0; i < vueltas; i++) r.panel.push(await window.medir(() => clic('#vista [data-accion="fiesta"]', i)));
      document.querySelector('[data-accion="vista-fiestas"][data-v="semana"]').click();
      for (let i = 0; i < vueltas; i++) r.semana.push(await window.medir(() => clic('[aria-label="Semana siguiente"]', 0)));
      document.querySelector('.cabeza [data-accion="nueva-fiesta"]').click();
      for (let i = 0; i < vueltas; i++) {
        const c = document.querySelector('[data-ficha="ninos"]');
        r.ninos.push(await window.medir(() => { c.value = String(5 + (i % 20)); c.dispatchEvent(new Event('input', { bubbles: true })); }));
      }
      return r;
    }, VUELTAS);
    if (page.errores.length) throw new Error(page.errores.join('\n'));
    return [
      ...medidas('fiestas: elegir un día de la tira', ms.dia),
      ...medidas('fiestas: la vista del día, solo su marcado', ms.vista),
      ...medidas('fiestas: abrir el panel de una fiesta', ms.panel),
      ...medidas('fiestas: semana siguiente', ms.semana),
      ...medidas('ficha: teclear el número de niños', ms.ninos),
    ];
  } finally {
    await cerrar();
  }
}
