// Reads a JSON text that may have been cut short or damaged at one point.
// Everything that closed before that point is kept; a list left open keeps the
// elements that closed, a record (object) left open is dropped whole, since
// a member of it may be missing or cut (a number at the very end may be cut
// too, and so is one run into by the damage). The outermost value is kept
// even when open. `entera` is true only for a complete, well-formed text.

const SIMPLE = /(?:true|false|null|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?)/y;
const FUERA = Symbol('fuera');

export function rescatar(texto) {
  if (typeof texto !== 'string') return { valor: null, entera: false };
  try {
    return { valor: JSON.parse(texto), entera: true };
  } catch { /* read what closed */ }

  const n = texto.length;
  let i = 0;
  // Set once the text stops making sense: the rest is not read.
  let roto = false;

  const saltar = () => {
    while (i < n) {
      const c = texto.charCodeAt(i);
      if (c !== 32 && c !== 9 && c !== 10 && c !== 13) break;
      i++;
    }
  };

  // Returns the value read, or FUERA when it did not close.
  function valor(raiz) {
    saltar();
    if (i >= n) { roto = true; return FUERA; }
    const c = texto[i];
    if (c === '{') return objeto(raiz);
    if (c === '[') return lista();
    if (c === '"') return cadena();
    SIMPLE.lastIndex = i;
    const m = SIMPLE.exec(texto);
    // A number that reaches the cut may be missing digits.
    if (!m || i + m[0].length >= n || !/[\s,\]}]/.test(texto[i + m[0].length])) { roto = true; return FUERA; }
    i += m[0].length;
    return JSON.parse(m[0]);
  }

  function cadena() {
    let j = i + 1;
    while (j < n && texto[j] !== '"') j += texto[j] === '\\' ? 2 : 1;
    if (j >= n) { roto = true; return FUERA; }
    try {
      const s = JSON.parse(texto.slice(i, j + 1));
      i = j + 1;
      return s;
    } catch { roto = true; return FUERA; }
  }

  function lista() {
    i++;
    const fuera = [];
    saltar();
    if (texto[i] === ']') { i++; return fuera; }
    while (!roto) {
      const v = valor(false);
      if (v === FUERA) break;
      fuera.push(v);
      saltar();
      if (texto[i] === ',') { i++; continue; }
      if (texto[i] === ']') { i++; return fuera; }
      roto = true;
    }
    return fuera;
  }

  function objeto(raiz) {
    i++;
    const fuera = {};
    saltar();
    if (texto[i] === '}') { i++; return fuera; }
    while (!roto) {
      saltar();
      const k = texto[i] === '"' ? cadena() : (roto = true, FUERA);
      if (k === FUERA) break;
      saltar();
      if (texto[i] !== ':') { roto = true; break; }
      i++;
      const v = valor(false);
      if (v === FUERA) break;
      // An own data member whatever the key: "__proto__" never becomes the prototype.
      Object.defineProperty(fuera, k, { value: v, enumerable: true, writable: true, configurable: true });
      saltar();
      if (texto[i] === ',') { i++; continue; }
      if (texto[i] === '}') { i++; return fuera; }
      roto = true;
    }
    return raiz ? fuera : FUERA;
  }

  const v = valor(true);
  return { valor: v === FUERA ? null : v, entera: false };
}
