#pragma once
// Keeps the page's web process from growing through the day (memoria.hpp
// says why): measured every so often and, past a size, renewed with the page
// on the same screen. The window shows the last picture of the page meanwhile
// and takes no input, so nothing typed or pressed goes to a page that is
// going. A web process that ends by itself (a crash, the system short of
// memory) is also started again at once: the window never stays blank.
#include "escritorio.hpp"

namespace ostrel {

// For each new view; the measuring starts with the first.
void vigilarMemoria(Escritorio& e);

}  // namespace ostrel
