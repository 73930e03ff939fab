#pragma once
// The click that brings an inactive window forward is meant for the window, not
// for the page under the pointer (a "Cobrar" there must not be pressed by it).
#include <cstdint>
#include <optional>

namespace ostrel {

// Whether a button press made at `tiempo` (display server time in ms, 0 when
// unknown) is the one that activated the window, which became active no later
// than the server time `activadaEn`: a press made before that moment was made
// on a window that was not active yet. The clock wraps every 49 days.
bool pulsacionDeActivacion(std::optional<std::uint32_t> activadaEn, std::uint32_t tiempo);

}  // namespace ostrel
