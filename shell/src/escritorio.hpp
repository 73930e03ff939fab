#pragma once
// The desktop shell: one GtkApplication, one window, one web view.
#include "recursos.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

struct Escritorio {
    Tabla tabla;
    std::string clave;     // this start's invoke key
    std::string canal;     // the bridge's channel script with the key written in
    std::string politica;  // the policy as served with the HTML pages
    bool componer = true;  // whether WebKit composites the page (renderizador.hpp)

    GtkApplication* app = nullptr;
    GtkWindow* ventana = nullptr;
    WebKitWebView* vista = nullptr;
    GtkOverlay* capa = nullptr;  // the window's child: the view, and over it a picture while the page is renewed

    // The last button press on the page: where a window move starts from.
    struct Pulsacion {
        GdkDevice* dispositivo = nullptr;
        guint boton = 0;
        double x = 0, y = 0;
        guint32 tiempo = 0;
    } pulsacion;

    // When the window last turned active, in the display server's time, and the
    // button whose press was kept from the page because it brought the window forward.
    std::optional<guint32> activadaEn;
    guint botonRetenido = 0;

    // The F10 press last handed to the page, only compared. It is held so that
    // its address cannot come back as a later press's.
    std::unique_ptr<GdkEvent, decltype(&gdk_event_unref)> teclaDevuelta{nullptr, &gdk_event_unref};

    // Called once the window exists, and when a later start presents it.
    std::function<void(Escritorio&)> alCrearVentana, alPresentar;

    Escritorio() = default;
    Escritorio(const Escritorio&) = delete;
    Escritorio& operator=(const Escritorio&) = delete;
};

// Creates the web view (kept in `e.vista`, owned by `e` until a window takes
// it) and starts loading the main page; no page script runs before `ejecutar`
// turns the event loop.
void empezarCarga(Escritorio& e);

// Builds the application around `e` and runs it; returns the exit status.
int ejecutar(Escritorio& e);

}  // namespace ostrel
