// What many tests share: the demo park's two tariffs and a hostile text that
// must never run when a screen shows it. Never change these in place.
export const TARIFAS = Object.freeze({
  laborable: Object.freeze({
    nombre: 'Tarde de diario', cortesia: 5, minimo: 500,
    tramos: Object.freeze([Object.freeze({ hasta: 60, precio: 550 }), Object.freeze({ hasta: 120, precio: 900 })]),
    extraCada: 30, extraPrecio: 250,
  }),
  finde: Object.freeze({
    nombre: 'Fin de semana', cortesia: 5, minimo: 600,
    tramos: Object.freeze([Object.freeze({ hasta: 60, precio: 650 }), Object.freeze({ hasta: 120, precio: 1050 })]),
    extraCada: 30, extraPrecio: 300,
  }),
});

// Markup, an attribute break-out and the characters esc must turn into entities.
export const HOSTIL = '<img src=x onerror="window.__pwned=1">"\'&';
