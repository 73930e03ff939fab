#include "vista.hpp"

#include "configuracion.hpp"
#include "descargas.hpp"
#include "guiones.hpp"
#include "permisos.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string_view>
#include <string>

namespace ostrel {

namespace {

std::string cadena(const std::string_view v) { return std::string(v); }

// ---- the asset scheme -------------------------------------------------------

void fallar(WebKitURISchemeRequest* peticion, const char* texto) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, texto);
    webkit_uri_scheme_request_finish_error(peticion, error);
}

void servir(WebKitURISchemeRequest* peticion, gpointer datos) {
    auto& e = *static_cast<Escritorio*>(datos);
    const Recurso* r = resolver(e.tabla, webkit_uri_scheme_request_get_uri(peticion));
    if (!r) return fallar(peticion, "no hay página principal");
    auto cuerpo = descomprimir(*r);
    if (!cuerpo) return fallar(peticion, "recurso dañado");

    auto* texto = new std::string(std::move(*cuerpo));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        texto->data(), texto->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, texto);
    g_autoptr(GInputStream) flujo = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) respuesta =
        webkit_uri_scheme_response_new(flujo, static_cast<gint64>(g_bytes_get_size(bytes)));

    const std::string tipo = cadena(tipoDe(r->ruta));
    webkit_uri_scheme_response_set_content_type(respuesta, tipo.c_str());
    webkit_uri_scheme_response_set_status(respuesta, 200, "OK");
    SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const bool esTexto = tipo.starts_with("text/") || tipo == "application/json";
    soup_message_headers_append(cabeceras, "Content-Type", (esTexto ? tipo + "; charset=utf-8" : tipo).c_str());
    if (esPagina(r->ruta)) soup_message_headers_append(cabeceras, "Content-Security-Policy", e.politica.c_str());
    webkit_uri_scheme_response_set_http_headers(respuesta, cabeceras);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(peticion, respuesta);
}

// ---- the bridge ---------------------------------------------------------------

// One pending answer to a page; JS values are made in the caller's context.
struct Respuesta {
    WebKitScriptMessageReply* reply;
    JSCContext* contexto;

    Respuesta(WebKitScriptMessageReply* r, JSCValue* mensaje)
        : reply(webkit_script_message_reply_ref(r)),
          contexto(JSC_CONTEXT(g_object_ref(jsc_value_get_context(mensaje)))) {}
    ~Respuesta() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(contexto);
    }
    Respuesta(const Respuesta&) = delete;
    Respuesta& operator=(const Respuesta&) = delete;

    void nada() {
        g_autoptr(JSCValue) v = jsc_value_new_null(contexto);
        webkit_script_message_reply_return_value(reply, v);
    }
    void texto(std::string_view s) {
        g_autoptr(JSCValue) v = jsc_value_new_string(contexto, cadena(s).c_str());
        webkit_script_message_reply_return_value(reply, v);
    }
    void error(std::string_view s) { webkit_script_message_reply_return_error_message(reply, cadena(s).c_str()); }
};

// The whole text of a string property: a C string would end at the first NUL
// and "version\0x" would pass for "version". Nothing when it is not a string.
std::optional<std::string> propiedad(JSCValue* objeto, const char* nombre) {
    if (!jsc_value_is_object(objeto)) return std::nullopt;
    g_autoptr(JSCValue) v = jsc_value_object_get_property(objeto, nombre);
    if (!jsc_value_is_string(v)) return std::nullopt;
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(v);
    gsize largo = 0;
    const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes, &largo));
    return std::string(datos ? datos : "", largo);
}

std::string etiquetaDe(WebKitWebView* vista) {
    GtkRoot* raiz = gtk_widget_get_root(GTK_WIDGET(vista));
    if (!GTK_IS_WINDOW(raiz)) return {};
    auto* etiqueta = static_cast<const char*>(g_object_get_data(G_OBJECT(raiz), "ostrel-etiqueta"));
    return etiqueta ? etiqueta : "";
}

void abrirEnlace(const std::string& url, std::unique_ptr<Respuesta> r) {
    g_autoptr(GdkAppLaunchContext) contexto = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(
        url.c_str(), G_APP_LAUNCH_CONTEXT(contexto), nullptr,
        [](GObject*, GAsyncResult* resultado, gpointer datos) {
            std::unique_ptr<Respuesta> r(static_cast<Respuesta*>(datos));
            g_autoptr(GError) error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(resultado, &error)) r->nada();
            else r->error(error->message);
        },
        r.release());
}

// Prints the page as displayed through the system's print dialog. The answer
// goes when the print has finished or failed, or at once when it is cancelled.
struct Impresion {
    std::unique_ptr<Respuesta> r;
    WebKitPrintOperation* operacion;
    ~Impresion() {
        g_signal_handlers_disconnect_by_data(operacion, this);
        g_object_unref(operacion);
    }
};

void imprimir(WebKitWebView* vista, std::unique_ptr<Respuesta> r) {
    GtkRoot* raiz = gtk_widget_get_root(GTK_WIDGET(vista));
    if (!GTK_IS_WINDOW(raiz)) return r->error("la vista que llama no es la de una ventana");
    auto* imp = new Impresion{std::move(r), webkit_print_operation_new(vista)};
    g_signal_connect(imp->operacion, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer d) {
                         auto* imp = static_cast<Impresion*>(d);
                         if (imp->r) imp->r->error(error->message);
                         imp->r.reset();
                     }),
                     imp);
    g_signal_connect(imp->operacion, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer d) {
                         auto* imp = static_cast<Impresion*>(d);
                         if (imp->r) imp->r->nada();
                         imp->r.reset();
                         g_idle_add_once([](gpointer d) { delete static_cast<Impresion*>(d); }, imp);
                     }),
                     imp);
    if (webkit_print_operation_run_dialog(imp->operacion, GTK_WINDOW(raiz)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        imp->r->nada();
        delete imp;
    }
}

// The call may arrive after the button was let go; a move begun then would
// glue the window to the pointer until the next click.
bool sigueApretada(GdkSurface* superficie, const Escritorio::Pulsacion& p) {
    if (!p.dispositivo || p.boton < 1 || p.boton > 5) return false;
    GdkModifierType estado{};
    gdk_surface_get_device_position(superficie, p.dispositivo, nullptr, nullptr, &estado);
    return (estado & (GDK_BUTTON1_MASK << (p.boton - 1))) != 0;
}

gboolean alMensaje(WebKitUserContentManager*, JSCValue* mensaje, WebKitScriptMessageReply* reply, gpointer datos) {
    auto& e = *static_cast<Escritorio*>(datos);
    auto r = std::make_unique<Respuesta>(reply, mensaje);
    const std::string clave = propiedad(mensaje, "clave").value_or(""),
                      orden = propiedad(mensaje, "orden").value_or("");
    const char* uri = webkit_web_view_get_uri(e.vista);
    const std::string pagina = uri ? uri : "", ventana = etiquetaDe(e.vista);
    Veredicto v = comprobar({clave, orden, pagina, ventana}, e.clave);
    if (!v.orden) {
        r->error(v.rechazo);
        return TRUE;
    }
    GtkWindow* w = e.ventana;
    switch (*v.orden) {
    case Orden::Version:
        r->texto(config::VERSION);
        return TRUE;
    case Orden::Minimizar:
        gtk_window_minimize(w);
        break;
    case Orden::AlternarMaximizar:
        if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
        else gtk_window_maximize(w);
        break;
    case Orden::Cerrar:
        // After the answer has left: closing takes the page with it.
        g_idle_add_once(
            [](gpointer w) {
                gtk_window_close(GTK_WINDOW(w));
                g_object_unref(w);
            },
            g_object_ref(w));
        break;
    case Orden::Arrastrar: {
        const auto& p = e.pulsacion;
        GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(w));
        if (GDK_IS_TOPLEVEL(superficie) && sigueApretada(superficie, p))
            gdk_toplevel_begin_move(GDK_TOPLEVEL(superficie), p.dispositivo, static_cast<int>(p.boton), p.x, p.y,
                                    p.tiempo);
        break;
    }
    case Orden::AbrirEnlace: {
        const auto url = propiedad(mensaje, "datos");
        if (!url || !enlacePermitido(*url)) r->error(rechazo("enlace fuera de alcance"));
        else abrirEnlace(*url, std::move(r));
        return TRUE;
    }
    case Orden::Imprimir:
        imprimir(e.vista, std::move(r));
        return TRUE;
    }
    r->nada();
    return TRUE;
}

// ---- navigation, downloads, input ----------------------------------------------

// WebKit does not say which frame a navigation is for, only whether a response
// is the main frame's document: the main frame's own rule is applied there.
// Downloads are not held back, as they end before any response is decided.
gboolean alDecidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo, gpointer) {
    const char* uri = nullptr;
    Marco marco = Marco::Interior;
    switch (tipo) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);  // one window; outside links leave through the link facility
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* accion =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
        break;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* respuesta = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(respuesta)) return FALSE;
        uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(respuesta));
        marco = Marco::Principal;
        break;
    }
    default:
        return FALSE;
    }
    if (uri && navegacionPermitida(uri, marco)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// A blank page has no response to refuse, so the main frame may still show
// one: it is taken back at once to the page it came from, which the page cache
// usually still holds as it was, or else to the main page.
void alCargar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer) {
    if (evento != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(vista);
    if (uri && navegacionPermitida(uri, Marco::Principal)) return;
    g_idle_add_once(
        [](gpointer v) {
            auto* vista = WEBKIT_WEB_VIEW(v);
            WebKitBackForwardListItem* anterior =
                webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(vista));
            if (anterior && paginaPropia(webkit_back_forward_list_item_get_uri(anterior)))
                webkit_web_view_go_back(vista);
            else webkit_web_view_load_uri(vista, cadena(config::PAGINA_INICIAL).c_str());
            g_object_unref(vista);
        },
        g_object_ref(vista));
}

std::string carpetaDescargas() {
    const char* carpeta = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string c = carpeta ? carpeta : g_get_home_dir();
    g_mkdir_with_parents(c.c_str(), 0700);
    return c;
}

// Takes the name by creating the file, so that two downloads started together
// never pick the same one. Only an existing file makes a name taken: any other
// error leaves the name to the download, which then fails and says why.
bool tomado(const std::string& fichero) {
    const int fd = g_open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        g_close(fd, nullptr);
        return false;
    }
    return errno == EEXIST;
}

gboolean alDestino(WebKitDownload* descarga, const char* sugerido, gpointer) {
    const std::string destino = destinoLibre(carpetaDescargas(), sugerido ? sugerido : "", tomado);
    // The empty file there is this download's own.
    webkit_download_set_allow_overwrite(descarga, TRUE);
    webkit_download_set_destination(descarga, destino.c_str());
    return TRUE;
}

void alDescargar(WebKitNetworkSession*, WebKitDownload* descarga, gpointer) {
    g_signal_connect(descarga, "decide-destination", G_CALLBACK(alDestino), nullptr);
    g_signal_connect(descarga, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer) {
                         std::cerr << "ostrel-brin: la descarga falló: " << error->message << "\n";
                         // Leave no empty file behind for a download that never came.
                         const char* destino = webkit_download_get_destination(d);
                         GStatBuf estado;
                         if (destino && g_stat(destino, &estado) == 0 && estado.st_size == 0) g_remove(destino);
                     }),
                     nullptr);
}

// Remembers each press on the page without taking it from the page.
gboolean alEvento(GtkEventControllerLegacy*, GdkEvent* evento, gpointer datos) {
    if (gdk_event_get_event_type(evento) != GDK_BUTTON_PRESS) return FALSE;
    auto& p = static_cast<Escritorio*>(datos)->pulsacion;
    p.dispositivo = gdk_event_get_device(evento);
    p.boton = gdk_button_event_get_button(evento);
    gdk_event_get_position(evento, &p.x, &p.y);
    p.tiempo = gdk_event_get_time(evento);
    return FALSE;
}

void sinTransicionesDeVista(WebKitSettings* ajustes) {
    WebKitFeatureList* lista = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(lista); i++) {
        WebKitFeature* f = webkit_feature_list_get(lista, i);
        const std::string_view id = webkit_feature_get_identifier(f);
        if (id == "ViewTransitions" || id == "CrossDocumentViewTransitions")
            webkit_settings_set_feature_enabled(ajustes, f, FALSE);
    }
    webkit_feature_list_unref(lista);
}

std::string carpetaDe(const char* base) { return std::string(base) + "/" + cadena(config::IDENTIFICADOR); }

}  // namespace

void registrarEsquema(Escritorio& e) {
    WebKitWebContext* contexto = webkit_web_context_get_default();
    const std::string esquema = cadena(config::ESQUEMA);
    webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), servir, &e, nullptr);
    WebKitSecurityManager* seguridad = webkit_web_context_get_security_manager(contexto);
    webkit_security_manager_register_uri_scheme_as_secure(seguridad, esquema.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, esquema.c_str());
}

WebKitWebView* crearVista(Escritorio& e) {
    const std::string datos = carpetaDe(g_get_user_data_dir()), cache = carpetaDe(g_get_user_cache_dir());
    g_autoptr(WebKitNetworkSession) sesion = webkit_network_session_new(datos.c_str(), cache.c_str());
    g_signal_connect(sesion, "download-started", G_CALLBACK(alDescargar), nullptr);

    // WebKit does not say which frame sent a message, so the channel lives in a
    // script world of the shell's own that only the top frame's bridge uses.
    const std::string mundo = cadena(config::MUNDO_PUENTE);
    g_autoptr(WebKitUserContentManager) contenido = webkit_user_content_manager_new();
    g_signal_connect(contenido, "script-message-with-reply-received::escritorio", G_CALLBACK(alMensaje), &e);
    webkit_user_content_manager_register_script_message_handler_with_reply(contenido, "escritorio", mundo.c_str());
    constexpr auto MARCO = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    constexpr auto INICIO = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    g_autoptr(WebKitUserScript) canal =
        webkit_user_script_new_for_world(e.canal.c_str(), MARCO, INICIO, mundo.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(contenido, canal);
    for (std::string_view guion : {guiones::PUENTE, guiones::ENLACES}) {
        g_autoptr(WebKitUserScript) s = webkit_user_script_new(cadena(guion).c_str(), MARCO, INICIO, nullptr, nullptr);
        webkit_user_content_manager_add_script(contenido, s);
    }

    g_autoptr(WebKitSettings) ajustes = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(ajustes, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
    // This WebKit keeps what each view transition held in the web process,
    // about 10 MB a section change, and never gives it back: a day of use
    // would fill the machine. Without them the page draws a new section at
    // once, as it does in any web view that lacks them.
    sinTransicionesDeVista(ajustes);
    // On a software rasteriser WebKit's compositing keeps part of each drawing
    // of a section in the web process for good; painted without it, the page
    // looks the same and the process levels off far lower.
    if (!e.componer)
        webkit_settings_set_hardware_acceleration_policy(ajustes, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    auto* vista =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", sesion, "user-content-manager", contenido,
                                     "settings", ajustes, "web-context", webkit_web_context_get_default(), nullptr));
    GdkRGBA fondo;
    gdk_rgba_parse(&fondo, cadena(config::FONDO).c_str());
    webkit_web_view_set_background_color(vista, &fondo);
    g_signal_connect(vista, "decide-policy", G_CALLBACK(alDecidir), nullptr);
    g_signal_connect(vista, "load-changed", G_CALLBACK(alCargar), nullptr);
    // The page is shown at its own size; no zoom by keys or gestures.
    g_signal_connect(vista, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                         if (webkit_web_view_get_zoom_level(v) != 1.0) webkit_web_view_set_zoom_level(v, 1.0);
                     }),
                     nullptr);

    GtkEventController* pulsaciones = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pulsaciones, GTK_PHASE_CAPTURE);
    g_signal_connect(pulsaciones, "event", G_CALLBACK(alEvento), &e);
    gtk_widget_add_controller(GTK_WIDGET(vista), pulsaciones);
    return vista;
}

}  // namespace ostrel
