#pragma once
// Which of GTK's renderers draws the window, and whether WebKit composites the
// page. GTK's GL renderer on a software rasteriser spends most of a start
// compiling its shaders on the CPU and keeps large buffers in memory; its cairo
// renderer draws the same page sooner and with less. WebKit's compositing on a
// software rasteriser paints through Skia on that GL and keeps part of every
// drawing for good (about half a megabyte a section change, never given back):
// there the page is painted without it. With a real GPU, both stay.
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

// Whether WebKit should composite the page: only on a GL that is not a
// software rasteriser (`gl` as above).
bool componerPagina(const std::optional<std::string>& gl);

// Sets GSK_RENDERER as chosen above, from the display's GL; after gtk_init,
// before the first window. Answers componerPagina for the same GL.
bool elegirRenderizador();

}  // namespace ostrel
