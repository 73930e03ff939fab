// In-process notice board of committed changes, per park. An engine shared by
// several server processes replaces it with its own notices (LISTEN/NOTIFY);
// the feed only relies on "something changed in this park, up to seq".
export class Avisos {
  #oyentes = new Map();

  escuchar(parque, fn) {
    let set = this.#oyentes.get(parque);
    if (!set) this.#oyentes.set(parque, (set = new Set()));
    set.add(fn);
    return () => {
      set.delete(fn);
      if (set.size === 0 && this.#oyentes.get(parque) === set) this.#oyentes.delete(parque);
    };
  }

  avisar(parque, seq) {
    for (const fn of this.#oyentes.get(parque) ?? []) {
      // One broken listener must not keep the others from hearing.
      try { fn(seq); } catch { /* the listener reports its own failures */ }
    }
  }

  // Parks someone is listening to.
  parques() {
    return [...this.#oyentes.keys()];
  }

  cerrar() {
    this.#oyentes.clear();
  }
}
