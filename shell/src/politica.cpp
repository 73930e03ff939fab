/*
 * Turns script text into hash sources and splices them into a policy string. fuenteHash gives one
 * source, quotes included, in the form politicaServida appends after a single space. Neither
 * function keeps state.
 */
#include "politica.hpp"

#include <glib.h>

#include <array>
#include <memory>

namespace ostrel {

std::string fuenteHash(std::string_view guion) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> suma(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    g_checksum_update(suma.get(), reinterpret_cast<const guchar*>(guion.data()), static_cast<gssize>(guion.size()));
    std::array<guint8, 32> digest{};
    // Goes in as the buffer's room and comes back as the bytes written, which the encoder then
    // reads.
    gsize largo = digest.size();
    g_checksum_get_digest(suma.get(), digest.data(), &largo);
    std::unique_ptr<gchar, decltype(&g_free)> b64(g_base64_encode(digest.data(), largo), &g_free);
    return "'sha256-" + std::string(b64.get()) + "'";
}

std::string politicaServida(std::string_view politica, std::span<const std::string> fuentes) {
    std::string fuera;
    std::size_t inicio = 0;
    while (inicio <= politica.size()) {
        std::size_t fin = politica.find(';', inicio);
        if (fin == std::string_view::npos) fin = politica.size();
        std::string_view directiva = politica.substr(inicio, fin - inicio);
        fuera += directiva;
        std::string_view nombre = directiva.substr(directiva.find_first_not_of(' ') == std::string_view::npos
                                                       ? directiva.size()
                                                       : directiva.find_first_not_of(' '));
        // "script-src" is 10 characters long, so index 10 must be a space or past the end:
        // "script-src-elem 'self'" has '-' there and gets no sources. The size test comes first to
        // keep the index in range.
        if (nombre.starts_with("script-src") && (nombre.size() == 10 || nombre[10] == ' '))
            for (const std::string& f : fuentes) fuera += " " + f;
        if (fin == politica.size()) break;
        fuera += ';';
        inicio = fin + 1;
    }
    return fuera;
}

}  // namespace ostrel
