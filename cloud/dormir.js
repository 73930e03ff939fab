// A waiting loop's sleep with its own wake-up: each loop of the client (the
// feed, the write queue) holds one, so waking one never robs the other.
export const ESPERA_MIN = 1000;
export const ESPERA_MAX = 30_000;

// `ms` spread by a quarter either way: devices that lost the backend at the
// same moment do not all come back at the same moment.
export const conHolgura = (ms, azar = Math.random) => Math.round(ms * (0.75 + azar() / 2));

export function crearSueno() {
  let despertar = null;
  let intentos = 0;
  return {
    // Waits `ms`, or until woken when null; gives true when it was woken.
    dormir(ms) {
      return new Promise((r) => {
        const t = ms === null ? null : setTimeout(fin, ms);
        function fin(despierto = false) { clearTimeout(t); if (despertar === fin) despertar = null; r(despierto === true); }
        despertar = fin;
      });
    },
    // Waits the back-off of one more failed attempt: 1 s, doubling, up to 30 s.
    fallo() {
      intentos++;
      return this.dormir(Math.min(ESPERA_MAX, ESPERA_MIN * 2 ** Math.min(5, intentos - 1)));
    },
    // The other side answered: the next failure starts the back-off again.
    bien() { intentos = 0; },
    despertar() { despertar?.(true); },
    get durmiendo() { return despertar !== null; },
  };
}
