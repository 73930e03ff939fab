#pragma once
// The native menu: three Spanish submenus of the platform's standard actions.
#include <gio/gio.h>

#include <span>
#include <string>
#include <string_view>

namespace ostrel {

struct Entrada {
    std::string_view etiqueta;  // empty: a separator
    bool conNombre = false;     // the product name follows the label
    std::string_view accion;    // "app.salir"
    std::string_view atajo;     // shown beside the label; "" for none
};

struct Submenu {
    std::string_view titulo;  // empty: the product name
    std::span<const Entrada> entradas;
};

std::span<const Submenu> estructuraMenu();

std::string etiquetaDe(const Entrada& e);
std::string tituloDe(const Submenu& s);

// The menu bar's model; separators become section breaks. The caller owns it.
GMenu* construirMenu();

}  // namespace ostrel
