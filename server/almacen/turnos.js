// Writes of one park go one after another within this process: a plan that
// reads the park (is the room still free?) sees nothing change before its
// write, and a burst on one park waits here instead of holding the database
// (with PostgreSQL, a pool connection waiting on the park's row). Parks do
// not wait for one another; a failed write still lets the next one go.
export function turnosPorParque() {
  const turnos = new Map();
  return async function enTurno(parque, fn) {
    const antes = turnos.get(parque) ?? Promise.resolve();
    let soltar;
    const turno = new Promise((r) => { soltar = r; });
    const cola = antes.then(() => turno);
    turnos.set(parque, cola);
    try {
      await antes;
      return await fn();
    } finally {
      soltar();
      if (turnos.get(parque) === cola) turnos.delete(parque);
    }
  };
}
