#pragma once
// Which of GTK's renderers draws the window. GTK's GL renderer on a software
// rasteriser spends most of a start compiling its shaders on the CPU and keeps
// large buffers in memory; its cairo renderer draws the same page sooner and
// with less. With a real GPU, GL stays.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Whether a GL renderer string names a software rasteriser.
bool glPorSoftware(std::string_view renderizador);

// The value to give GSK_RENDERER, or nothing to leave GTK's own choice. `delUsuario`
// is GSK_RENDERER as found (the user's choice always stands); `gl` the GL
// renderer string, nothing when no GL context could be made.
std::optional<std::string> renderizadorElegido(const char* delUsuario, const std::optional<std::string>& gl);

// Sets GSK_RENDERER as chosen above, from the display's GL; after gtk_init,
// before the first window.
void elegirRenderizador();

}  // namespace ostrel
