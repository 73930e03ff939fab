/*
 * Decides which page calls, navigations and outside links are let through, refusing whatever no
 * rule accepts. comprobar checks a call's key, page, window and order name in turn, and the first
 * failure gives the message. paginaPropia is the shared test of origin, used for calls and for
 * navigation. No state is kept, so each answer depends only on the arguments and the constants.
 */
#include "permisos.hpp"

#include "clave.hpp"
#include "configuracion.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace ostrel {

namespace {

struct Concedida {
    std::string_view nombre;
    Orden orden;
};

// Only what the pages call.
constexpr Concedida CONCEDIDAS[] = {
    {"version", Orden::Version},   {"minimizar", Orden::Minimizar}, {"alternarMaximizar", Orden::AlternarMaximizar},
    {"cerrar", Orden::Cerrar},     {"arrastrar", Orden::Arrastrar}, {"abrirEnlace", Orden::AbrirEnlace},
    {"imprimir", Orden::Imprimir},
};

using Uri = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

// Null when the text does not parse, so callers test it before reading a part. The encoded flag
// leaves percent escapes in the parts as written.
Uri leerUri(std::string_view texto) {
    return Uri(g_uri_parse(std::string(texto).c_str(), G_URI_FLAGS_ENCODED, nullptr), &g_uri_unref);
}

// No NUL or other control character, no space, no DEL.
bool sinControles(std::string_view texto) {
    // Compared unsigned so that bytes of accented UTF-8 letters, negative in a signed char, are
    // not taken for controls.
    return std::none_of(texto.begin(), texto.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// GUri gives null for an absent part, which matches nothing. The sizes are compared because the
// counted comparison alone would accept a longer text with the same start.
bool igualSinCaso(const char* a, std::string_view b) {
    return a != nullptr && std::string_view(a).size() == b.size() && g_ascii_strncasecmp(a, b.data(), b.size()) == 0;
}

}  // namespace

std::string rechazo(std::string_view motivo) { return "Llamada rechazada por Ostrel Brincamo: " + std::string(motivo); }

// The match is exact, case included: "Cerrar" is not "cerrar".
std::optional<Orden> ordenDe(std::string_view nombre) {
    for (const Concedida& c : CONCEDIDAS)
        if (c.nombre == nombre) return c.orden;
    return std::nullopt;
}

bool paginaPropia(std::string_view direccion) {
    Uri uri = leerUri(direccion);
    if (!uri) return false;
    // A port of -1 means none was written, so any explicit port is refused, as is user
    // information. The path and query play no part.
    return igualSinCaso(g_uri_get_scheme(uri.get()), config::ESQUEMA) &&
           igualSinCaso(g_uri_get_host(uri.get()), config::ANFITRION) && g_uri_get_port(uri.get()) == -1 &&
           g_uri_get_userinfo(uri.get()) == nullptr;
}

bool navegacionPermitida(std::string_view direccion, Marco marco) {
    if (paginaPropia(direccion)) return true;
    // The main frame stops here; blank, srcdoc and blob documents are for inner frames only.
    if (marco == Marco::Principal) return false;
    if (direccion == "about:blank" || direccion == "about:srcdoc") return true;
    // A blob address carries its creator's origin after these five characters, so that remainder
    // is what gets tested.
    return direccion.starts_with("blob:") && paginaPropia(direccion.substr(5));
}

bool enlacePermitido(std::string_view url) {
    // Controls are ruled out before parsing, because leerUri passes a C string that would end at a
    // NUL.
    if (url.size() > LARGO_MAXIMO_ENLACE || !sinControles(url)) return false;
    Uri uri = leerUri(url);
    if (!uri) return false;
    const char* esquema = g_uri_get_scheme(uri.get());
    if (igualSinCaso(esquema, "mailto") || igualSinCaso(esquema, "tel")) return true;
    if (igualSinCaso(esquema, "http") || igualSinCaso(esquema, "https")) {
        const char* anfitrion = g_uri_get_host(uri.get());
        return anfitrion != nullptr && *anfitrion != '\0';
    }
    return false;
}

Veredicto comprobar(const Llamada& llamada, std::string_view clave) {
    if (!mismaClave(llamada.clave, clave)) return {std::nullopt, rechazo("clave no válida")};
    if (!paginaPropia(llamada.pagina)) return {std::nullopt, rechazo("página ajena")};
    if (llamada.ventana != config::VENTANA) return {std::nullopt, rechazo("ventana ajena")};
    // Said without the name: it is not fit to be shown.
    if (!sinControles(llamada.orden)) return {std::nullopt, rechazo("orden no válida")};
    auto orden = ordenDe(llamada.orden);
    if (!orden) return {std::nullopt, rechazo("orden «" + std::string(llamada.orden) + "» no permitida")};
    // An accepted call carries its order and an empty message; a refused one has no order.
    return {orden, {}};
}

}  // namespace ostrel
