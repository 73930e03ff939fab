#pragma once
// Closing without cutting a write: before the window (and its web view) goes,
// the page is asked to finish its pending writes, for a short while at most.
#include "escritorio.hpp"

namespace ostrel {

// How long the page gets to finish its writes before the window goes anyway.
inline constexpr guint PLAZO_CIERRE_MS = 3000;

// A close request on the window (its button, the window manager, the page's
// own close button) first lets the page finish its writes.
void cerrarConCuidado(Escritorio& e, GtkWindow* ventana);

// SIGTERM and SIGINT end the program the same way, through GLib's main loop.
void atenderSenales(Escritorio& e);

}  // namespace ostrel
