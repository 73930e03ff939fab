#pragma once
#include "escritorio.hpp"

namespace ostrel {

// Keeps from the page the button press (and its release) that brings the
// window forward, where the display lets the program tell which one it is.
void retenerClicDeActivacion(Escritorio& e);

}  // namespace ostrel
