export const listo = () => 'módulo cargado';
