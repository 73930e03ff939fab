// A channel for the window tests and the benchmark, built only into their
// executables. It prints events and answers commands, one line each:
//   <id> js <base64 body> [world]   runs the body as an async function in the
//                                   page, in the named script world if given
//   <id> cerrar             asks the window to close as the window manager does
//   <id> foto <file.png>    saves what the window shows
//   <id> acerca             opens the about box as its menu entry does and
//                           answers what it shows
// Events: {"evento":"clave","clave":…} (this start's invoke key)
//         {"evento":"cargada","uri":…} {"evento":"presentada"}
//         {"evento":"renderizador","tipo":…} (GTK's renderer of the window, by type name)
//         {"evento":"estado","maximizada":…,"minimizada":…,"completa":…}
#include "tabla.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <gio/gunixinputstream.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace ostrel {

namespace {

// Quotes a string as JSON. Quotes and backslashes get a backslash, and control bytes a four-digit
// escape built from their two hex digits: a newline, 0x0a, gives 0 and a. Bytes from 0x20 up,
// UTF-8 sequences included, pass unchanged.
std::string json(std::string_view s) {
    std::ostringstream o;
    o << '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') o << '\\' << c;
        else if (c < 0x20)
            o << "\\u00"
              << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        else o << c;
    }
    o << '"';
    return o.str();
}

// std::endl flushes each line, so a reader on a pipe gets it at once.
void decir(const std::string& linea) { std::cout << linea << std::endl; }

// Carries a command's id across the asynchronous call. atender allocates it and alEvaluar frees
// it.
struct Peticion {
    Escritorio* e;
    std::string id;
};

void alEvaluar(GObject* vista, GAsyncResult* resultado, gpointer datos) {
    std::unique_ptr<Peticion> p(static_cast<Peticion*>(datos));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) valor =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
    // No value means the script threw or could not run, and the error holds the reason.
    if (!valor) return decir("{\"id\":" + p->id + ",\"ok\":false,\"error\":" + json(error->message) + "}");
    // A body that returns nothing gives undefined, which JSON cannot express; it is answered as
    // null.
    g_autofree char* texto = jsc_value_is_undefined(valor) ? nullptr : jsc_value_to_json(valor, 0);
    decir("{\"id\":" + p->id + ",\"ok\":true,\"valor\":" + (texto ? texto : "null") + "}");
}

// Sends the window the WM_DELETE_WINDOW message a window manager would send, so GTK goes through
// its usual close request instead of the window being destroyed outright. It needs a realized
// window on an X11 display.
void cerrarComoGestor(GtkWindow* w) {
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(w));
    Display* pantalla = gdk_x11_display_get_xdisplay(gdk_surface_get_display(s));
    Window xid = gdk_x11_surface_get_xid(s);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = XInternAtom(pantalla, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(pantalla, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(pantalla, xid, False, NoEventMask, &ev);
    // XSendEvent only queues the message; the flush puts it on the wire now.
    XFlush(pantalla);
}

// Runs one command line. Fields are split at white space, so a picture's file name cannot contain
// any, and absent fields stay empty. The id goes back unquoted and must itself be valid JSON, such
// as a number: "7 js cmV0dXJuIDE=" runs "return 1" and answers id 7 with valor 1. A known command
// whose view, window or application is not there yet ends in the unknown-command answer.
void atender(Escritorio& e, const std::string& linea) {
    std::istringstream in(linea);
    std::string id, orden, carga, mundo;
    in >> id >> orden >> carga >> mundo;
    if (orden == "js" && e.vista) {
        gsize largo = 0;
        g_autofree guchar* cuerpo = g_base64_decode(carga.c_str(), &largo);
        // The copy adds the closing null that the length of -1 below relies on.
        const std::string codigo(reinterpret_cast<char*>(cuerpo), largo);
        // The answer comes later, from alEvaluar, and other commands may be answered before it;
        // the id tells which is which.
        webkit_web_view_call_async_javascript_function(e.vista, codigo.c_str(), -1, nullptr,
                                                       mundo.empty() ? nullptr : mundo.c_str(), nullptr, nullptr,
                                                       alEvaluar, new Peticion{&e, id});
    } else if (orden == "foto" && e.ventana) {
        GtkWidget* w = GTK_WIDGET(e.ventana);
        // The window is drawn again into a render node and from there into a texture, so the
        // picture does not depend on what covers it on the screen.
        g_autoptr(GdkPaintable) pintura = gtk_widget_paintable_new(w);
        g_autoptr(GtkSnapshot) foto = gtk_snapshot_new();
        gdk_paintable_snapshot(pintura, foto, gtk_widget_get_width(w), gtk_widget_get_height(w));
        // Turning the snapshot into a node consumes it, so the pointer is given up here; otherwise
        // it would be released twice. The node is null when nothing was drawn.
        g_autoptr(GskRenderNode) nodo = gtk_snapshot_free_to_node(g_steal_pointer(&foto));
        g_autoptr(GdkTexture) textura =
            nodo ? gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(w)), nodo, nullptr) : nullptr;
        const bool bien = textura && gdk_texture_save_to_png(textura, carga.c_str());
        decir("{\"id\":" + id + (bien ? ",\"ok\":true,\"valor\":null}" : ",\"ok\":false,\"error\":\"sin foto\"}"));
    } else if (orden == "acerca" && e.app) {
        g_action_group_activate_action(G_ACTION_GROUP(e.app), "acerca", nullptr);
        GtkAboutDialog* acerca = nullptr;
        // Deleting each link gives the next one, so the list is freed as it is walked. The box
        // must already exist when the action returns, or none is found.
        for (GList* w = gtk_window_list_toplevels(); w; w = g_list_delete_link(w, w))
            if (GTK_IS_ABOUT_DIALOG(w->data)) acerca = GTK_ABOUT_DIALOG(w->data);
        if (!acerca) return decir("{\"id\":" + id + ",\"ok\":false,\"error\":\"sin diálogo\"}");
        auto texto = [](const char* s) { return s ? json(s) : std::string("null"); };
        std::string autores = "[";
        const char* const* lista = gtk_about_dialog_get_authors(acerca);
        for (int i = 0; lista && lista[i]; ++i) autores += (i ? "," : "") + json(lista[i]);
        autores += "]";
        decir("{\"id\":" + id +
              ",\"ok\":true,\"valor\":{\"nombre\":" + texto(gtk_about_dialog_get_program_name(acerca)) +
              ",\"autores\":" + autores + ",\"derechos\":" + texto(gtk_about_dialog_get_copyright(acerca)) + "}}");
        // Destroyed only after its strings are read, as they belong to the dialog; the next search
        // then does not meet it.
        gtk_window_destroy(GTK_WINDOW(acerca));
    } else if (orden == "cerrar" && e.ventana) {
        cerrarComoGestor(e.ventana);
        // Says that the request was sent, not that the window has closed.
        decir("{\"id\":" + id + ",\"ok\":true,\"valor\":null}");
    } else {
        decir("{\"id\":" + id + ",\"ok\":false,\"error\":" + json("orden desconocida: " + orden) + "}");
    }
}

void leer(GDataInputStream* entrada, Escritorio* e);

void alLeer(GObject* fuente, GAsyncResult* resultado, gpointer datos) {
    auto* entrada = G_DATA_INPUT_STREAM(fuente);
    g_autofree char* linea = g_data_input_stream_read_line_finish_utf8(entrada, resultado, nullptr, nullptr);
    // End of input or a failed read: no further read is asked for, and commands stop here.
    if (!linea) return;
    atender(*static_cast<Escritorio*>(datos), linea);
    // Asked for only after the command is handled, so a single read is pending at a time and
    // commands start in the order they came.
    leer(entrada, static_cast<Escritorio*>(datos));
}

void leer(GDataInputStream* entrada, Escritorio* e) {
    g_data_input_stream_read_line_async(entrada, G_PRIORITY_DEFAULT, nullptr, alLeer, e);
}

}  // namespace

// Prints the key at once and hooks up the rest. The view must exist already, and the Escritorio
// must outlive the callbacks that keep its address.
void instalarSonda(Escritorio& e) {
    decir("{\"evento\":\"clave\",\"clave\":" + json(e.clave) + "}");
    // The page is already loading; none of it is served before the event loop turns.
    g_signal_connect(e.vista, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev, gpointer) {
                         if (ev == WEBKIT_LOAD_FINISHED)
                             decir("{\"evento\":\"cargada\",\"uri\":" +
                                   json(webkit_web_view_get_uri(v) ? webkit_web_view_get_uri(v) : "") + "}");
                     }),
                     nullptr);
    // The renderer and the surface exist only once the window is realized, so this part waits for
    // the window. Commands are read from here on; earlier ones wait in standard input.
    e.alCrearVentana = [](Escritorio& e) {
        decir(std::string("{\"evento\":\"renderizador\",\"tipo\":") +
              json(G_OBJECT_TYPE_NAME(gtk_native_get_renderer(GTK_NATIVE(e.ventana)))) + "}");
        GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(e.ventana));
        g_signal_connect(superficie, "notify::state", G_CALLBACK(+[](GdkToplevel* t, GParamSpec*, gpointer) {
                             const GdkToplevelState s = gdk_toplevel_get_state(t);
                             auto si = [&](GdkToplevelState b) { return (s & b) ? "true" : "false"; };
                             decir(std::string("{\"evento\":\"estado\",\"maximizada\":") +
                                   si(GDK_TOPLEVEL_STATE_MAXIMIZED) +
                                   ",\"minimizada\":" + si(GDK_TOPLEVEL_STATE_MINIMIZED) +
                                   ",\"completa\":" + si(GDK_TOPLEVEL_STATE_FULLSCREEN) + "}");
                         }),
                         nullptr);
        // FALSE leaves descriptor 0 open when the stream goes. The data stream holds its own
        // reference, so releasing this one is harmless.
        g_autoptr(GInputStream) fd = g_unix_input_stream_new(0, FALSE);
        GDataInputStream* entrada = g_data_input_stream_new(fd);  // lives as long as the process
        leer(entrada, &e);
    };
    e.alPresentar = [](Escritorio&) { decir("{\"evento\":\"presentada\"}"); };
}

}  // namespace ostrel
