/*
 * Turns a suggested name into a free path in a folder by stripping it to a base name, then
 * numbering it until the callback accepts.
 */
#include "descargas.hpp"

namespace ostrel {

namespace {

std::string nombreBase(std::string_view sugerido) {
    // Either slash cuts, so "a\b/c.csv" gives "c.csv"; a name ending in one becomes empty and
    // falls back to "descarga".
    if (auto barra = sugerido.find_last_of("/\\"); barra != std::string_view::npos)
        sugerido = sugerido.substr(barra + 1);
    std::string nombre;
    for (char c : sugerido)
        if (static_cast<unsigned char>(c) >= 0x20) nombre += c;
    if (nombre.empty() || nombre == "." || nombre == "..") return "descarga";
    return nombre;
}

}  // namespace

std::string destinoLibre(std::string_view carpeta, std::string_view sugerido,
                         const std::function<bool(const std::string&)>& tomado) {
    const std::string nombre = nombreBase(sugerido);
    std::string base = std::string(carpeta);
    if (!base.ends_with('/')) base += '/';
    std::string destino = base + nombre;
    // The extension stays last; a leading dot is a hidden name, not an extension.
    auto punto = nombre.find_last_of('.');
    // With no extension the suffix is empty: ".perfil" gives ".perfil (2)", while "a.tar.gz" gives
    // "a.tar (2).gz".
    if (punto == 0 || punto == std::string::npos) punto = nombre.size();
    for (int n = 2; tomado(destino); ++n)
        destino = base + nombre.substr(0, punto) + " (" + std::to_string(n) + ")" + nombre.substr(punto);
    return destino;
}

}  // namespace ostrel
