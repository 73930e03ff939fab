#pragma once
#include "escritorio.hpp"
#include "recursos.hpp"

namespace ostrel {

// The packed pages; each executable links the table it is built with.
Tabla tablaDePaginas();

#ifdef OSTREL_SONDA
// Test and measurement builds only: a line channel on standard input and output.
void instalarSonda(Escritorio& e);
#endif

}  // namespace ostrel
