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
//
// A container with `claves` (one text per child, in order) matches its
// children by key instead of by place: each child's markup carries its key as
// data-k, so one child leaving or coming in makes or removes just that one,
// and the others keep their elements wherever they now stand.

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

// Notes that `el` shows part `p`. Also for a field whose typed text is now
// what the state holds: compared later with the markup of that state, it stays.
export function anotar(el, p) {
  if (!compuesta(p)) {
    dibujado.set(el, { html: p });
    return;
  }
  dibujado.set(el, { abre: p.abre });
  const hijos = p.hijos.filter((x) => x !== '');
  const ya = el.children ?? [];
  for (let i = 0; i < hijos.length && i < ya.length; i++) anotar(ya[i], hijos[i]);
}

// A view given as parts, drawn whole: its markup at once, each element noted
// with the part it came from, so the next drawing in place compares with what
// was drawn and not with what the page shows since (a clock's texts).
export function dibujarPartes(el, partes) {
  el.innerHTML = partes.map(marcado).join('');
  const hijos = partes.filter((x) => x !== '');
  const ya = el.children ?? [];
  for (let i = 0; i < hijos.length && i < ya.length; i++) anotar(ya[i], hijos[i]);
}

function crear(p) {
  const t = document.createElement('template');
  t.innerHTML = marcado(p);
  const el = t.content.firstElementChild;
  anotar(el, p);
  return el;
}

function mismosAtributos(a, b) {
  if (a.tagName !== b.tagName || a.attributes.length !== b.attributes.length) return false;
  for (const { name, value } of a.attributes) if (b.getAttribute(name) !== value) return false;
  return true;
}

// Makes `hijo` show part `p` when the new element `nuevo` is the same element
// with other contents (a header's count, a row of chips): only its contents
// are replaced. Taking an element out and putting another in flips the
// siblings' :first-child and sibling selectors, and the browser then restyles
// the whole of their subtrees (every card of the entries screen after a
// charge). False when it is another element.
function enSuSitio(hijo, nuevo, p) {
  if (compuesta(p) || !mismosAtributos(hijo, nuevo)) return false;
  hijo.replaceChildren(...nuevo.childNodes);
  anotar(hijo, p);
  return true;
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
      if (compuesta(p)) ponerHijos(hijo, p);
    } else if (hijo) {
      const nuevo = crear(p);
      if (!enSuSitio(hijo, nuevo, p)) hijo.replaceWith(nuevo);
    } else {
      el.appendChild(crear(p));
    }
    i++;
  }
  while (el.children.length > i) el.lastElementChild.remove();
}

function ponerHijos(el, p) {
  if (p.claves) ponerPorClave(el, p.hijos, p.claves);
  else ponerPartes(el, p.hijos);
}

// The children of `el` matched by their data-k: those whose key is gone are
// removed, a kept one that shows another markup is made again, new ones are
// made, and all are put in the order of `claves` (moving only what moved).
export function ponerPorClave(el, hijos, claves) {
  const quedan = new Set(claves.map(String));
  const previos = new Map();
  for (const h of [...el.children]) {
    const k = h.getAttribute('data-k');
    if (k !== null && quedan.has(k) && !previos.has(k)) previos.set(k, h);
    else h.remove();
  }
  let sitio = el.firstElementChild;
  hijos.forEach((p, i) => {
    const k = String(claves[i]);
    let h = previos.get(k);
    previos.delete(k);
    if (h && muestra(h, p)) {
      if (compuesta(p)) ponerHijos(h, p);
    } else {
      const nuevo = crear(p);
      if (!h || !enSuSitio(h, nuevo, p)) {
        if (h) {
          if (h === sitio) sitio = sitio.nextElementSibling;
          h.remove();
        }
        h = nuevo;
      }
    }
    if (h === sitio) sitio = sitio.nextElementSibling;
    else el.insertBefore(h, sitio);
  });
  while (sitio) {
    const siguiente = sitio.nextElementSibling;
    sitio.remove();
    sitio = siguiente;
  }
}
