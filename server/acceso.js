// Who may touch what. A park account reads and writes only its own park's
// record collections and reads the server-written collection; the maker's
// role opens the maker's endpoints; an unknown role grants nothing.

// The synced record collections, in upload order.
export const COLECCIONES = ['config', 'productos', 'cuentas', 'comandas', 'cierres', 'dentro',
  'campamentos', 'fiestas', 'familias', 'ventas'];
// Written only by the backend (holds `cobros`); the page may read it.
export const COL_SERVIDOR = 'servidor';
// The backend's own per-park data (payment account); never leaves the server.
export const COL_PRIVADA = 'privado';

const PAPELES = new Map([
  ['parque', { parque: true, creador: false }],
  ['creador', { parque: false, creador: true }],
]);

function papel(llamante) {
  return (llamante && PAPELES.get(llamante.papel)) || null;
}

// accion: 'parque' (the park's own account, whatever the collection), 'leer' |
// 'escribir' (a collection of a park), 'llamar' (a callable that needs an
// account), 'creador' (the maker's endpoints).
export function puede(llamante, accion, parque, col) {
  const p = papel(llamante);
  if (!p) return false;
  switch (accion) {
    case 'parque':
      return p.parque && llamante.uid === parque;
    case 'leer':
      return p.parque && llamante.uid === parque && (COLECCIONES.includes(col) || col === COL_SERVIDOR);
    case 'escribir':
      return p.parque && llamante.uid === parque && COLECCIONES.includes(col);
    case 'llamar':
      return p.parque;
    case 'creador':
      return p.creador;
    default:
      return false;
  }
}
