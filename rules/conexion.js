// What the staff read when a call to the backend fails, in the same words
// whichever part made it: the cloud's sync and accounts, or a button's call
// through the frame (which may not import the cloud).
export const SIN_CONEXION = 'No se ha podido conectar con el servidor. Mira la conexión y vuelve a probar.';
export const NO_SE_HA_PODIDO = 'No se ha podido. Vuelve a intentarlo.';
