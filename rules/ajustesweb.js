// The web booking settings a park starts with, shared by the park's data,
// the web bookings screen, the public booking page and the server.

// Frozen all the way down: the server keeps one copy for every park, so a
// caller that wants to edit takes its own copy (ajustesWeb or a deep clone).
export const WEB_POR_DEFECTO = Object.freeze({
  franjas: Object.freeze([Object.freeze(['11:00', '13:00']), Object.freeze(['17:00', '19:00'])]),
  senal: 5000,
  antelacion: 2,
  hasta: 90,
});

export const CANALES_POR_DEFECTO = Object.freeze({ fiestas: true });
export const COLOR_WEB_POR_DEFECTO = '#ff5b3d';

