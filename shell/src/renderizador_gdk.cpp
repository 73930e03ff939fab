// Asks the display's own GL, as GTK's GL renderer would get it, which
// rasteriser draws: GTK reads GSK_RENDERER only when the first window gets its
// renderer, so setting it here, after gtk_init and before any window, holds.
// The probe runs also when the user chose GTK's renderer: WebKit's compositing
// depends on the same answer.
#include "renderizador.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

namespace ostrel {

namespace {

std::optional<std::string> glDeLaPantalla() {
    GdkDisplay* pantalla = gdk_display_get_default();
    g_autoptr(GError) error = nullptr;
    if (!pantalla || !gdk_display_prepare_gl(pantalla, &error)) return std::nullopt;
    g_autoptr(GdkGLContext) contexto = gdk_display_create_gl_context(pantalla, &error);
    if (!contexto || !gdk_gl_context_realize(contexto, &error)) return std::nullopt;
    gdk_gl_context_make_current(contexto);
    const auto* texto = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::optional<std::string> nombre;
    if (texto) nombre = texto;
    gdk_gl_context_clear_current();
    return nombre;
}

}  // namespace

bool elegirRenderizador() {
    const auto gl = glDeLaPantalla();
    if (auto elegido = renderizadorElegido(g_getenv("GSK_RENDERER"), gl))
        g_setenv("GSK_RENDERER", elegido->c_str(), TRUE);
    return componerPagina(gl);
}

}  // namespace ostrel
