/*
 * Builds the menu bar's model from constant tables. construirMenu walks MENU, opens a new section
 * at each separator, and takes its texts from etiquetaDe and tituloDe. estructuraMenu hands out
 * the same tables, so both describe one menu.
 */
#include "menu.hpp"

#include "configuracion.hpp"

namespace ostrel {

namespace {

// One entry a line, as in the menus below: the formatter would set these short
// ones in columns and the separators ({}) would no longer show.
// clang-format off
constexpr Entrada PROGRAMA[] = {
    {"Acerca de ", true, "app.acerca", ""},
    {},
    {"Ocultar ", true, "app.ocultar", ""},
    {"Ocultar otros", false, "app.ocultar-otros", ""},
    {"Mostrar todo", false, "app.mostrar-todo", ""},
    {},
    {"Salir de ", true, "app.salir", "<Control>q"},
};
// clang-format on

// The web view answers these keys itself; the menu only shows them.
constexpr Entrada EDICION[] = {
    {"Deshacer", false, "app.deshacer", "<Control>z"},
    {"Rehacer", false, "app.rehacer", "<Shift><Control>z"},
    {},
    {"Cortar", false, "app.cortar", "<Control>x"},
    {"Copiar", false, "app.copiar", "<Control>c"},
    {"Pegar", false, "app.pegar", "<Control>v"},
    {"Seleccionar todo", false, "app.seleccionar-todo", "<Control>a"},
};

constexpr Entrada VENTANA[] = {
    {"Minimizar", false, "app.minimizar", ""},
    {"Zoom", false, "app.zoom", ""},
    {"Pantalla completa", false, "app.pantalla-completa", "F11"},
    {},
    {"Cerrar ventana", false, "app.cerrar-ventana", "<Control>w"},
};

// The spans point into the static arrays above, so they stay valid for the whole run.
constexpr Submenu MENU[] = {
    {"", PROGRAMA},
    {"Edición", EDICION},
    {"Ventana", VENTANA},
};

}  // namespace

std::span<const Submenu> estructuraMenu() { return MENU; }

// The name is joined with no space added, which is why such labels end in one: "Salir de ".
std::string etiquetaDe(const Entrada& e) {
    std::string etiqueta(e.etiqueta);
    if (e.conNombre) etiqueta += config::NOMBRE;
    return etiqueta;
}

std::string tituloDe(const Submenu& s) { return std::string(s.titulo.empty() ? config::NOMBRE : s.titulo); }

GMenu* construirMenu() {
    g_autoptr(GMenu) barra = g_menu_new();
    for (const Submenu& s : MENU) {
        g_autoptr(GMenu) submenu = g_menu_new();
        g_autoptr(GMenu) seccion = g_menu_new();
        for (const Entrada& e : s.entradas) {
            if (e.etiqueta.empty()) {
                // The submenu takes its own reference, so dropping ours keeps the section alive. A
                // fresh menu must follow, or later entries would land in the section already
                // attached.
                g_menu_append_section(submenu, nullptr, G_MENU_MODEL(seccion));
                g_clear_object(&seccion);
                seccion = g_menu_new();
                continue;
            }
            // The views are copied into strings because GLib needs text ending in NUL.
            g_autoptr(GMenuItem) item = g_menu_item_new(etiquetaDe(e).c_str(), std::string(e.accion).c_str());
            if (!e.atajo.empty()) g_menu_item_set_attribute(item, "accel", "s", std::string(e.atajo).c_str());
            g_menu_append_item(seccion, item);
        }
        // No separator follows the last entries, so their section is attached here. PROGRAMA ends
        // up with sections of one, three and one entries.
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(seccion));
        g_menu_append_submenu(barra, tituloDe(s).c_str(), G_MENU_MODEL(submenu));
    }
    // Stealing empties barra, so its automatic release does not drop the reference the caller
    // receives.
    return static_cast<GMenu*>(g_steal_pointer(&barra));
}

}  // namespace ostrel
