// Serving throughput of the packed tree: every asset resolved by its address
// and decompressed, as the scheme does per request. Prints one JSON line.
#include "recursos.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace ostrel { Tabla tablaDePaginas(); }

int main() {
    using namespace ostrel;
    const Tabla tabla = tablaDePaginas();
    std::size_t porVuelta = 0, comprimido = 0;
    for (const Recurso& r : tabla) porVuelta += r.tamano, comprimido += r.comprimido;
    if (porVuelta == 0) {
        std::printf("{\"ficheros\":0}\n");
        return 0;
    }
    std::size_t servidos = 0;
    int vueltas = 0;
    const auto inicio = std::chrono::steady_clock::now();
    auto pasado = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(); };
    while (vueltas < 3 || pasado() < 2.0) {
        for (const Recurso& r : tabla) {
            const Recurso* hallado = resolver(tabla, "ostrel://brin" + std::string(r.ruta));
            auto cuerpo = descomprimir(*hallado);
            if (!cuerpo) return 1;
            servidos += cuerpo->size();
        }
        ++vueltas;
    }
    const double segundos = pasado();
    std::printf("{\"ficheros\":%zu,\"servidos\":%zu,\"guardados\":%zu,\"vueltas\":%d,\"mb_s\":%.1f}\n", tabla.size(),
                porVuelta, comprimido, vueltas, servidos / 1e6 / segundos);
    return 0;
}
