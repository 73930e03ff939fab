// A screen drawn again in place: its markup given as parts, and only the parts
// whose markup changed are replaced. What did not change keeps its elements,
// so the browser lays out and paints only the new ones, and a list keeps its
// scroll. Views still return plain markup (`marcado` of the same parts).
//
// A part is the markup of exactly one element (or '' for nothing there), or a
// container { abre, hijos, cierra } whose children are parts of their own and
// are compared one by one. A container's children must all be elements. In
// ponerPartes a part may also be null: the element there stays as it is (a
// field being typed in, whose text is already what the state holds).

// Element → the markup it was made from (a container: its opening tag).
const dibujado = new WeakMap();

const compuesta = (p) => typeof p !== 'string';

export function marcado(p) {
  if (!compuesta(p)) return p;
  let h = p.abre;
  for (const x of p.hijos) h += marcado(x);
  return h + p.cierra;
}

// Whether `el` already shows part `p`. An element this module did not draw
// (a whole view drawn with innerHTML) is compared once through its
// serialised markup; where that is written differently it is simply redrawn.
function muestra(el, p) {
  const visto = dibujado.get(el);
  if (visto !== undefined) return compuesta(p) ? visto.abre === p.abre : visto.html === p;
  const html = el.outerHTML;
  if (compuesta(p)) {
    // Only the container itself: its children are compared next, one by one.
    if (!html.startsWith(p.abre)) return false;
    dibujado.set(el, { abre: p.abre });
    return true;
  }
  if (html !== p) return false;
  dibujado.set(el, { html: p });
  return true;
}

function anotar(el, p) {
  if (!compuesta(p)) {
    dibujado.set(el, { html: p });
    return;
  }
  dibujado.set(el, { abre: p.abre });
  const hijos = p.hijos.filter((x) => x !== '');
  for (let i = 0; i < hijos.length && i < el.children.length; i++) anotar(el.children[i], hijos[i]);
}

function crear(p) {
  const t = document.createElement('template');
  t.innerHTML = marcado(p);
  const el = t.content.firstElementChild;
  anotar(el, p);
  return el;
}

// Makes the element children of `el` show `partes`, in order: a child that
// already shows its part stays (a container has its own children compared),
// any other is replaced; missing ones are added and extra ones removed.
export function ponerPartes(el, partes) {
  let i = 0;
  for (const p of partes) {
    if (p === '') continue;
    const hijo = el.children[i];
    if (p === null) {
      if (hijo) i++;
      continue;
    }
    if (hijo && muestra(hijo, p)) {
      if (compuesta(p)) ponerPartes(hijo, p.hijos);
    } else if (hijo) {
      el.replaceChild(crear(p), hijo);
    } else {
      el.appendChild(crear(p));
    }
    i++;
  }
  while (el.children.length > i) el.lastElementChild.remove();
}
