#include "cierre.hpp"
#include "configuracion.hpp"
#include "escritorio.hpp"
#include "menu.hpp"
#include "primer_clic.hpp"
#include "renovacion.hpp"
#include "vista.hpp"

#include <iostream>
#include <string>

extern "C" void ostrel_iconos_register_resource(void);

namespace ostrel {

namespace {

Escritorio& de(gpointer datos) { return *static_cast<Escritorio*>(datos); }

void editar(Escritorio& e, const char* orden) {
    if (e.vista) webkit_web_view_execute_editing_command(e.vista, orden);
}

// Every menu entry with a meaning on this desktop; hiding the other
// applications and showing them all have none and stay greyed out.
// One entry per line: the formatter would give each empty field a line.
// clang-format off
const GActionEntry ACCIONES[] = {
    {"acerca", [](GSimpleAction*, GVariant*, gpointer d) {
         const std::string nombre(config::NOMBRE), autores(config::AUTORES), derechos(config::DERECHOS);
         const char* lista[] = {autores.c_str(), nullptr};
         gtk_show_about_dialog(de(d).ventana, "program-name", nombre.c_str(), "authors", lista, "copyright",
                               derechos.c_str(), nullptr);
     }, nullptr, nullptr, nullptr, {}},
    {"ocultar", [](GSimpleAction*, GVariant*, gpointer d) {
         if (de(d).ventana) gtk_window_minimize(de(d).ventana);
     }, nullptr, nullptr, nullptr, {}},
    {"salir", [](GSimpleAction*, GVariant*, gpointer d) { g_application_quit(G_APPLICATION(de(d).app)); },
     nullptr, nullptr, nullptr, {}},
    {"deshacer", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_UNDO); },
     nullptr, nullptr, nullptr, {}},
    {"rehacer", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_REDO); },
     nullptr, nullptr, nullptr, {}},
    {"cortar", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_CUT); },
     nullptr, nullptr, nullptr, {}},
    {"copiar", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_COPY); },
     nullptr, nullptr, nullptr, {}},
    {"pegar", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_PASTE); },
     nullptr, nullptr, nullptr, {}},
    {"seleccionar-todo", [](GSimpleAction*, GVariant*, gpointer d) { editar(de(d), WEBKIT_EDITING_COMMAND_SELECT_ALL); },
     nullptr, nullptr, nullptr, {}},
    {"minimizar", [](GSimpleAction*, GVariant*, gpointer d) {
         if (de(d).ventana) gtk_window_minimize(de(d).ventana);
     }, nullptr, nullptr, nullptr, {}},
    {"zoom", [](GSimpleAction*, GVariant*, gpointer d) {
         GtkWindow* w = de(d).ventana;
         if (!w) return;
         if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
         else gtk_window_maximize(w);
     }, nullptr, nullptr, nullptr, {}},
    {"pantalla-completa", [](GSimpleAction*, GVariant*, gpointer d) {
         GtkWindow* w = de(d).ventana;
         if (!w) return;
         if (gtk_window_is_fullscreen(w)) gtk_window_unfullscreen(w);
         else gtk_window_fullscreen(w);
     }, nullptr, nullptr, nullptr, {}},
    {"cerrar-ventana", [](GSimpleAction*, GVariant*, gpointer d) {
         if (de(d).ventana) gtk_window_close(de(d).ventana);
     }, nullptr, nullptr, nullptr, {}},
};
// clang-format on

// Only these keys are the application's; every other key, F1 to F10 among
// them, goes to the page first.
void ponerAtajos(GtkApplication* app) {
    for (const Submenu& s : estructuraMenu())
        for (const Entrada& en : s.entradas)
            if (!en.atajo.empty() && (en.accion == "app.salir" || en.accion == "app.cerrar-ventana" ||
                                      en.accion == "app.pantalla-completa")) {
                const std::string atajo(en.atajo), accion(en.accion);
                const char* atajos[] = {atajo.c_str(), nullptr};
                gtk_application_set_accels_for_action(app, accion.c_str(), atajos);
            }
}

void alIniciar(GApplication* app, gpointer datos) {
    Escritorio& e = de(datos);
    g_action_map_add_action_entries(G_ACTION_MAP(app), ACCIONES, G_N_ELEMENTS(ACCIONES), &e);
    g_autoptr(GMenu) menu = construirMenu();
    gtk_application_set_menubar(GTK_APPLICATION(app), G_MENU_MODEL(menu));
    ponerAtajos(GTK_APPLICATION(app));

    g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
    const std::string regla = "window.ostrel webview { background-color: " + std::string(config::FONDO) + "; }";
    gtk_css_provider_load_from_data(css, regla.c_str(), -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    ostrel_iconos_register_resource();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                     "/es/ostrelstudio/brin/iconos");
    gtk_window_set_default_icon_name(std::string(config::IDENTIFICADOR).c_str());
}

// GTK keeps F10 for the menu bar and takes it before the page. The page's own
// F10 goes to the page first; only when the page leaves it unhandled does the
// web view hand it back, and then GTK's use applies.
gboolean alTecla(GtkEventControllerKey* control, guint tecla, guint, GdkModifierType, gpointer datos) {
    Escritorio& e = de(datos);
    if (tecla != GDK_KEY_F10 || !e.vista) return FALSE;
    GdkEvent* evento = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(control));
    if (evento == e.teclaDevuelta.get()) return FALSE;
    e.teclaDevuelta.reset(gdk_event_ref(evento));
    return gtk_event_controller_key_forward(control, GTK_WIDGET(e.vista));
}

GtkWindow* crearVentana(Escritorio& e) {
    auto* w = GTK_WINDOW(gtk_application_window_new(e.app));
    g_object_set_data(G_OBJECT(w), "ostrel-etiqueta", const_cast<char*>(config::VENTANA.data()));
    gtk_widget_add_css_class(GTK_WIDGET(w), "ostrel");
    gtk_window_set_title(w, std::string(config::NOMBRE).c_str());
    gtk_window_set_default_size(w, config::ANCHO, config::ALTO);
    gtk_widget_set_size_request(GTK_WIDGET(w), config::ANCHO_MINIMO, config::ALTO_MINIMO);
    // No system title bar: the page draws its own. An empty title bar keeps the
    // client-side frame, so the edges still resize the window.
    GtkWidget* sinBarra = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_visible(sinBarra, FALSE);
    gtk_window_set_titlebar(w, sinBarra);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(w), TRUE);

    GtkEventController* teclas = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(teclas, GTK_PHASE_CAPTURE);
    g_signal_connect(teclas, "key-pressed", G_CALLBACK(alTecla), &e);
    gtk_widget_add_controller(GTK_WIDGET(w), teclas);
    e.capa = GTK_OVERLAY(gtk_overlay_new());
    gtk_overlay_set_child(e.capa, GTK_WIDGET(e.vista));
    gtk_window_set_child(w, GTK_WIDGET(e.capa));
    g_object_unref(e.vista);  // the window holds it now
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         de(d).ventana = nullptr;
                         de(d).vista = nullptr;
                         de(d).capa = nullptr;
                     }),
                     &e);
    cerrarConCuidado(e, w);
    return w;
}

void cargarVista(Escritorio& e) {
    e.vista = WEBKIT_WEB_VIEW(g_object_ref_sink(crearVista(e)));
    vigilarMemoria(e);
    webkit_web_view_load_uri(e.vista, std::string(config::PAGINA_INICIAL).c_str());
}

// A later start lands here too: it shows the running window instead of a second one.
void alActivar(GApplication*, gpointer datos) {
    Escritorio& e = de(datos);
    if (e.ventana) {
        gtk_window_present(e.ventana);
        if (e.alPresentar) e.alPresentar(e);
        return;
    }
    if (!e.vista) cargarVista(e);  // a start after the window had gone, the application still ending
    e.ventana = crearVentana(e);
    retenerClicDeActivacion(e);
    gtk_window_maximize(e.ventana);
    gtk_window_present(e.ventana);
    gtk_widget_grab_focus(GTK_WIDGET(e.vista));
    if (e.alCrearVentana) e.alCrearVentana(e);
}

}  // namespace

void empezarCarga(Escritorio& e) {
    registrarEsquema(e);
    cargarVista(e);
}

int ejecutar(Escritorio& e) {
    g_autoptr(GtkApplication) app =
        gtk_application_new(std::string(config::IDENTIFICADOR).c_str(), G_APPLICATION_DEFAULT_FLAGS);
    e.app = app;
    g_signal_connect(app, "startup", G_CALLBACK(alIniciar), &e);
    g_signal_connect(app, "activate", G_CALLBACK(alActivar), &e);
    atenderSenales(e);
    g_autoptr(GError) error = nullptr;
    const bool registrada = g_application_register(G_APPLICATION(app), nullptr, &error);
    // A later start only hands over to the running one. Its page, already
    // loading, goes before the event loop could serve it a single file: no
    // script of a second copy ever runs against the same store.
    if (!registrada || g_application_get_is_remote(G_APPLICATION(app))) g_clear_object(&e.vista);
    if (!registrada) {
        std::cerr << "no se pudo abrir " << config::NOMBRE << ": " << error->message << "\n";
        return 1;
    }
    return g_application_run(G_APPLICATION(app), 0, nullptr);
}

}  // namespace ostrel
