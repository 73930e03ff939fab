#include "renovacion.hpp"

#include "memoria.hpp"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

namespace ostrel {

namespace {

// The page's side (frame/reposo.js): whether it is at rest and everything it
// was asked to keep is on the disk; and whether it has drawn its screen again.
constexpr const char* PREGUNTAR =
    "if (typeof window.renovable !== 'function') return false;"
    "return await window.renovable(reposo, fuerte === 1);";
constexpr const char* PINTADA = "return typeof window.pintada === 'function' && window.pintada() === true;";

// The longest the last picture stays up when the new page does not say it has
// drawn: then the page is shown as it is.
constexpr guint PLAZO_PINTADA_MS = 15'000;
constexpr unsigned REPOSO_FUERTE_MS = 3'000;

struct Renovacion {
    Umbrales u;
    bool enCurso = false;  // from the first question to the new page drawn
    GtkWidget* foto = nullptr;
    gint64 desde = 0;  // when the new page began loading
    double mb = 0;
    int caidas = 0;  // ends not asked for, one after another
    gint64 ultimaCaida = 0;
    std::string direccion;  // the page's last address
} r;

std::optional<double> medir() {
    const auto pid = procesoBajo("/proc", static_cast<int>(getpid()), "WebKitWebProces");
    if (!pid) return std::nullopt;
    return memoriaPropiaMb("/proc", *pid);
}

void descongelar(Escritorio& e) {
    if (r.foto && e.capa) gtk_overlay_remove_overlay(e.capa, r.foto);
    r.foto = nullptr;
    if (e.vista) {
        gtk_widget_set_sensitive(GTK_WIDGET(e.vista), TRUE);
        gtk_widget_grab_focus(GTK_WIDGET(e.vista));
    }
    r.enCurso = false;
}

// The page's address as last shown, its screen (#/…) included: a view whose
// web process has ended may no longer say it.
void cargarDeNuevo(WebKitWebView* vista) {
    if (!r.direccion.empty()) webkit_web_view_load_uri(vista, r.direccion.c_str());
    else webkit_web_view_reload(vista);
}

// Asks the page; `siguiente` gets its answer (false when it could not answer).
void preguntar(Escritorio& e, bool fuerte, void (*siguiente)(Escritorio&, bool, bool)) {
    GVariantDict argumentos;
    g_variant_dict_init(&argumentos, nullptr);
    // Past the ceiling an open form or panel does not hold it back, but a
    // moment of rest still does: nobody's press is cut halfway.
    g_variant_dict_insert(&argumentos, "reposo", "u", fuerte ? std::min(r.u.reposoMs, REPOSO_FUERTE_MS) : r.u.reposoMs);
    // WebKit takes no boolean arguments: 0 or 1.
    g_variant_dict_insert(&argumentos, "fuerte", "u", fuerte ? 1u : 0u);
    struct Pregunta {
        Escritorio* e;
        bool fuerte;
        void (*siguiente)(Escritorio&, bool, bool);
    };
    webkit_web_view_call_async_javascript_function(
        e.vista, PREGUNTAR, -1, g_variant_dict_end(&argumentos), nullptr, nullptr, nullptr,
        [](GObject* vista, GAsyncResult* resultado, gpointer d) {
            std::unique_ptr<Pregunta> p(static_cast<Pregunta*>(d));
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) v =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
            p->siguiente(*p->e, p->fuerte, v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v));
        },
        new Pregunta{&e, fuerte, siguiente});
}

void esperarPintada(Escritorio& e) {
    g_timeout_add(
        100,
        [](gpointer d) -> gboolean {
            auto& e = *static_cast<Escritorio*>(d);
            if (!r.enCurso || !e.vista) return G_SOURCE_REMOVE;
            if (g_get_monotonic_time() - r.desde > PLAZO_PINTADA_MS * 1000) {
                std::cerr << "ostrel-brin: la página renovada no dijo que estaba dibujada; se muestra como está\n";
                descongelar(e);
                return G_SOURCE_REMOVE;
            }
            webkit_web_view_call_async_javascript_function(
                e.vista, PINTADA, -1, nullptr, nullptr, nullptr, nullptr,
                [](GObject* vista, GAsyncResult* resultado, gpointer d) {
                    auto& e = *static_cast<Escritorio*>(d);
                    g_autoptr(JSCValue) v = webkit_web_view_call_async_javascript_function_finish(
                        WEBKIT_WEB_VIEW(vista), resultado, nullptr);
                    if (r.enCurso && r.foto && v && jsc_value_to_boolean(v)) descongelar(e);
                },
                &e);
            return r.enCurso ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &e);
}

// The page confirmed with the picture up: nothing can reach it any more.
void renovar(Escritorio& e, bool, bool si) {
    if (!si || !e.vista) return descongelar(e);
    std::cerr << "ostrel-brin: se renueva el proceso de la página (" << static_cast<int>(r.mb) << " MB)\n";
    r.desde = g_get_monotonic_time();
    webkit_web_view_terminate_web_process(e.vista);
    cargarDeNuevo(e.vista);
    esperarPintada(e);
}

// The page is asked again once the picture is on the screen: before that the
// window could show, for a frame, a view whose process has gone. A window
// that is not shown goes on at once; one that draws no frame (minimised),
// after a moment.
void trasDibujarla(Escritorio& e, bool fuerte) {
    GdkFrameClock* reloj = e.ventana && gtk_widget_get_mapped(GTK_WIDGET(e.ventana))
                               ? gtk_widget_get_frame_clock(GTK_WIDGET(e.ventana))
                               : nullptr;
    if (!reloj) return preguntar(e, fuerte, renovar);
    struct Espera {
        Escritorio* e;
        bool fuerte;
        GdkFrameClock* reloj;
        gulong senal = 0;
        guint plazo = 0;
        static void seguir(Espera* w) {
            g_signal_handler_disconnect(w->reloj, w->senal);
            if (w->plazo) g_source_remove(w->plazo);
            preguntar(*w->e, w->fuerte, renovar);
            delete w;
        }
    };
    auto* w = new Espera{&e, fuerte, reloj};
    w->senal = g_signal_connect_swapped(reloj, "after-paint", G_CALLBACK(+[](Espera* w) { Espera::seguir(w); }), w);
    // A frame that never comes does not hold the renewal for good.
    w->plazo = g_timeout_add_once(
        500,
        [](gpointer d) {
            auto* w = static_cast<Espera*>(d);
            w->plazo = 0;
            Espera::seguir(w);
        },
        w);
    gtk_widget_queue_draw(GTK_WIDGET(e.capa));
}

// The last picture of the page over it, and the page out of reach; then the
// page is asked once more, as an input may have reached it in between.
void congelar(Escritorio& e, bool fuerte, bool si) {
    if (!si || !e.vista || !e.capa) {
        r.enCurso = false;
        return;
    }
    struct Foto {
        Escritorio* e;
        bool fuerte;
    };
    webkit_web_view_get_snapshot(
        e.vista, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* vista, GAsyncResult* resultado, gpointer d) {
            std::unique_ptr<Foto> f(static_cast<Foto*>(d));
            auto& e = *f->e;
            g_autoptr(GdkTexture) textura =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(vista), resultado, nullptr);
            if (!textura || !e.capa || !e.vista) {
                r.enCurso = false;
                return;
            }
            r.foto = gtk_picture_new_for_paintable(GDK_PAINTABLE(textura));
            gtk_picture_set_content_fit(GTK_PICTURE(r.foto), GTK_CONTENT_FIT_FILL);
            gtk_overlay_add_overlay(e.capa, r.foto);
            gtk_widget_set_sensitive(GTK_WIDGET(e.vista), FALSE);
            trasDibujarla(e, f->fuerte);
        },
        new Foto{&e, fuerte});
}

gboolean alSondear(gpointer d) {
    auto& e = *static_cast<Escritorio*>(d);
    if (r.enCurso || !e.vista || !e.ventana) return G_SOURCE_CONTINUE;
    const auto mb = medir();
    if (!mb) return G_SOURCE_CONTINUE;
    const Renovar que = renovarSegun(*mb, r.u);
    if (que == Renovar::No) return G_SOURCE_CONTINUE;
    r.enCurso = true;
    r.mb = *mb;
    preguntar(e, que == Renovar::YaMismo, congelar);
    return G_SOURCE_CONTINUE;
}

// A web process that ended without being asked: the page is loaded again,
// at once the first time, then after a wait that grows while it keeps ending
// (1 s, 2 s, … 30 s at most).
void alTerminar(WebKitWebView* vista, WebKitWebProcessTerminationReason motivo, gpointer d) {
    auto& e = *static_cast<Escritorio*>(d);
    // The shell's own ending, in a renewal: the page is being loaded already.
    if (motivo == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const gint64 ahora = g_get_monotonic_time();
    r.caidas = ahora - r.ultimaCaida < 60 * G_USEC_PER_SEC ? r.caidas + 1 : 0;
    r.ultimaCaida = ahora;
    std::cerr << "ostrel-brin: el proceso de la página terminó ("
              << (motivo == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "sin memoria" : "fallo")
              << "); se vuelve a cargar\n";
    if (r.enCurso) descongelar(e);
    const guint espera = r.caidas == 0 ? 0 : std::min(30'000u, 1000u << std::min(r.caidas - 1, 5));
    g_timeout_add_once(
        espera,
        [](gpointer v) {
            cargarDeNuevo(WEBKIT_WEB_VIEW(v));
            g_object_unref(v);
        },
        g_object_ref(vista));
}

}  // namespace

void vigilarMemoria(Escritorio& e) {
    g_signal_connect(e.vista, "web-process-terminated", G_CALLBACK(alTerminar), &e);
    g_signal_connect(e.vista, "notify::uri", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                         const char* uri = webkit_web_view_get_uri(v);
                         if (uri && *uri) r.direccion = uri;
                     }),
                     nullptr);
    static bool sondeando = false;
    if (sondeando) return;
    sondeando = true;
    r.u = umbralesDe(g_getenv("OSTREL_RENOVAR_MB"), g_getenv("OSTREL_RENOVAR_TECHO_MB"),
                     g_getenv("OSTREL_RENOVAR_SONDEO_MS"), g_getenv("OSTREL_RENOVAR_REPOSO_MS"));
    g_timeout_add(r.u.sondeoMs, alSondear, &e);
}

}  // namespace ostrel
