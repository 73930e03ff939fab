#include "primer_clic.hpp"

#include "activacion.hpp"

#include <gdk/x11/gdkx.h>

namespace ostrel {

namespace {

// A click-to-focus window manager on X11 focuses the window and only then
// hands it the press, so the window is already active when the press arrives.
// Focus changes carry no time stamp: the server's time read as the window turns
// active is no earlier than the activation, while the press that caused it
// carries an earlier one. Other displays give nothing to compare, and there
// every press goes to the page, as it always did.
void alCambiarActiva(GtkWindow* w, GParamSpec*, gpointer datos) {
    auto& e = *static_cast<Escritorio*>(datos);
    if (!gtk_window_is_active(w)) return;
    GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(w));
    if (superficie && GDK_IS_X11_SURFACE(superficie)) e.activadaEn = gdk_x11_get_server_time(superficie);
}

gboolean alPulsar(GtkEventControllerLegacy*, GdkEvent* evento, gpointer datos) {
    auto& e = *static_cast<Escritorio*>(datos);
    switch (gdk_event_get_event_type(evento)) {
    case GDK_BUTTON_PRESS:
        if (!pulsacionDeActivacion(e.activadaEn, gdk_event_get_time(evento))) return FALSE;
        e.botonRetenido = gdk_button_event_get_button(evento);
        return TRUE;
    case GDK_BUTTON_RELEASE:
        // Its release goes too: the page would see a button let go that was never pressed.
        if (e.botonRetenido == 0 || gdk_button_event_get_button(evento) != e.botonRetenido) return FALSE;
        e.botonRetenido = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void retenerClicDeActivacion(Escritorio& e) {
    g_signal_connect(e.ventana, "notify::is-active", G_CALLBACK(alCambiarActiva), &e);
    GtkEventController* control = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(control, GTK_PHASE_CAPTURE);
    g_signal_connect(control, "event", G_CALLBACK(alPulsar), &e);
    gtk_widget_add_controller(GTK_WIDGET(e.ventana), control);
}

}  // namespace ostrel
