#include "cierre.hpp"

#include <glib-unix.h>

#include <csignal>
#include <iostream>

namespace ostrel {

namespace {

// The page's side: resolves once what it has to write is on the disk.
constexpr const char* TERMINAR =
    "if (typeof window.terminarEscrituras !== 'function') return true;"
    "return await window.terminarEscrituras();";

// The one close under way: whichever comes first, the page's answer or the
// deadline, ends it.
struct Cierre {
    bool esperando = false;  // the page has been asked
    bool cerrando = false;   // the window is going: a close request passes
    bool salir = false;      // a signal: the application ends, not only the window
    guint plazo = 0;
} cierre;

void acabar(Escritorio& e) {
    if (cierre.cerrando) return;
    cierre.cerrando = true;
    if (cierre.plazo) g_source_remove(cierre.plazo);
    cierre.plazo = 0;
    if (e.ventana) gtk_window_destroy(e.ventana);
    if (cierre.salir && e.app) g_application_quit(G_APPLICATION(e.app));
}

void pedirALaPagina(Escritorio& e, bool salir) {
    cierre.salir = cierre.salir || salir;
    if (!e.vista || cierre.cerrando) {
        if (salir && e.app) g_application_quit(G_APPLICATION(e.app));
        return;
    }
    // A second request while waiting (a signal after the button) only widens
    // what ends: the application too.
    if (cierre.esperando) return;
    cierre.esperando = true;
    cierre.plazo = g_timeout_add_once(
        PLAZO_CIERRE_MS,
        [](gpointer d) {
            cierre.plazo = 0;
            std::cerr << "ostrel-brin: la página no terminó de guardar a tiempo\n";
            acabar(*static_cast<Escritorio*>(d));
        },
        &e);
    webkit_web_view_call_async_javascript_function(
        e.vista, TERMINAR, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* vista, GAsyncResult* resultado, gpointer d) {
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) v =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
            if (cierre.cerrando) return;
            if (!v) std::cerr << "ostrel-brin: la página no pudo terminar de guardar: " << error->message << "\n";
            else if (!jsc_value_to_boolean(v)) std::cerr << "ostrel-brin: la página no pudo guardarlo todo\n";
            acabar(*static_cast<Escritorio*>(d));
        },
        &e);
}

}  // namespace

void cerrarConCuidado(Escritorio& e, GtkWindow* ventana) {
    g_signal_connect(ventana, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer d) -> gboolean {
                         if (cierre.cerrando) return FALSE;
                         pedirALaPagina(*static_cast<Escritorio*>(d), false);
                         return TRUE;  // closed once the page has finished
                     }),
                     &e);
}

void atenderSenales(Escritorio& e) {
    for (int senal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            senal,
            [](gpointer d) -> gboolean {
                pedirALaPagina(*static_cast<Escritorio*>(d), true);
                return G_SOURCE_CONTINUE;
            },
            &e);
    }
}

}  // namespace ostrel
