/*
 * Finds the packed asset that answers a request address and unpacks it. resolver normalises the
 * address with rutaDe and tries candidate paths through buscar, a linear scan of the table;
 * descomprimir then expands a found entry. Pointers returned point into the caller's table, so
 * they last only as long as its entries.
 */
#include "recursos.hpp"

#include <brotli/decode.h>

namespace ostrel {

const Recurso* buscar(Tabla tabla, std::string_view ruta) {
    for (const Recurso& r : tabla)
        if (r.ruta == ruta) return &r;
    return nullptr;
}

std::string rutaDe(std::string_view direccion) {
    // Cut first, so that a "://" or a "/" inside the query is not taken for part of the address.
    if (auto corte = direccion.find_first_of("?#"); corte != std::string_view::npos)
        direccion = direccion.substr(0, corte);
    if (auto esquema = direccion.find("://"); esquema != std::string_view::npos) {
        auto resto = direccion.substr(esquema + 3);
        auto barra = resto.find('/');
        direccion = barra == std::string_view::npos ? std::string_view{} : resto.substr(barra);
    }
    if (direccion.ends_with('/')) direccion.remove_suffix(1);
    if (direccion.empty()) return "/index.html";
    std::string ruta(direccion);
    if (!ruta.starts_with('/')) ruta.insert(ruta.begin(), '/');
    return ruta;
}

const Recurso* resolver(Tabla tabla, std::string_view direccion) {
    const std::string ruta = rutaDe(direccion);
    for (const std::string& intento : {ruta, ruta + ".html", ruta + "/index.html", std::string("/index.html")})
        if (const Recurso* r = buscar(tabla, intento)) return r;
    return nullptr;
}

std::string_view tipoDe(std::string_view ruta) {
    struct Tipo {
        std::string_view extension, tipo;
    };
    static constexpr Tipo TIPOS[] = {
        {".html", "text/html"},   {".css", "text/css"},          {".js", "text/javascript"}, {".png", "image/png"},
        {".woff2", "font/woff2"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
    };
    for (const Tipo& t : TIPOS)
        if (ruta.ends_with(t.extension)) return t.tipo;
    return "application/octet-stream";
}

bool esPagina(std::string_view ruta) { return ruta.ends_with(".html"); }

std::optional<std::string> descomprimir(const Recurso& r) {
    std::string fuera(r.tamano, '\0');
    std::size_t escritos = fuera.size();
    // The size goes in as room and comes back as bytes written. A longer stream fails for lack of
    // room; a shorter one is caught by the comparison.
    auto resultado =
        BrotliDecoderDecompress(r.comprimido, r.datos, &escritos, reinterpret_cast<uint8_t*>(fuera.data()));
    if (resultado != BROTLI_DECODER_RESULT_SUCCESS || escritos != r.tamano) return std::nullopt;
    return fuera;
}

}  // namespace ostrel
