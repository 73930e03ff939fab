// The one short hash of the pages: FNV-1a, 32 bits, over the text's UTF-16
// code units. Not for secrets. Each fingerprint built on it keeps its own
// written form, and those forms are stored (a PIN's first form, the mark of
// the joined local snapshot, an imported record's mark): the hash and each
// form stay as they are, or stored values stop matching.

// Unsigned 32-bit FNV-1a of `texto`.
export function fnv1a(texto) {
  let h = 0x811c9dc5;
  for (let i = 0; i < texto.length; i++) h = Math.imul(h ^ texto.charCodeAt(i), 0x01000193);
  return h >>> 0;
}
