/*
 * Reads the GL renderer string to decide on page compositing and, unless the user's variable is
 * set and not empty, on the window's renderer. A missing string counts the same as a software
 * rasteriser.
 */
#include "renderizador.hpp"

#include <algorithm>
#include <cctype>

namespace ostrel {

bool glPorSoftware(std::string_view renderizador) {
    std::string minusculas(renderizador);
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(minusculas.begin(), minusculas.end(), minusculas.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (minusculas.find(software) != std::string::npos) return true;
    return false;
}

std::optional<std::string> renderizadorElegido(const char* delUsuario, const std::optional<std::string>& gl) {
    if (delUsuario && *delUsuario) return std::nullopt;
    if (!componerPagina(gl)) return "cairo";
    return std::nullopt;
}

bool componerPagina(const std::optional<std::string>& gl) { return gl && !glPorSoftware(*gl); }

}  // namespace ostrel
