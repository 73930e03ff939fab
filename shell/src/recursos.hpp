#pragma once
// The page assets packed into the executable and the scheme's path rules.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

struct Recurso {
    std::string_view ruta;       // "/scripts/app.js": path below the pages' root
    const unsigned char* datos;  // one Brotli stream
    std::size_t comprimido;      // bytes of the stream
    std::size_t tamano;          // bytes once decompressed
};

using Tabla = std::span<const Recurso>;

// Exact, byte-for-byte lookup (case matters).
const Recurso* buscar(Tabla tabla, std::string_view ruta);

// The path a request address names: cut at "?" or "#", scheme and host dropped,
// one trailing "/" dropped, empty meaning "/index.html", a leading "/" ensured.
std::string rutaDe(std::string_view direccion);

// The asset that answers an address: the path, then path + ".html", then
// path + "/index.html", then "/index.html". Null only if the table has no main page.
const Recurso* resolver(Tabla tabla, std::string_view direccion);

// Media type by the found path's file kind.
std::string_view tipoDe(std::string_view ruta);

// HTML pages carry the security policy header; nothing else does.
bool esPagina(std::string_view ruta);

// The asset's bytes, or nothing when its stream is damaged.
std::optional<std::string> descomprimir(const Recurso& r);

}  // namespace ostrel
