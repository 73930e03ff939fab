// Serving throughput of the packed tree against Brotli alone: every asset
// resolved by its address and decompressed, as the scheme does per request,
// and the same streams decoded into a ready buffer with nothing else. The two
// alternate round by round, so a busy machine slows both alike. Prints one
// JSON line.
#include "recursos.hpp"

#include <brotli/decode.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ostrel {
Tabla tablaDePaginas();
}

int main() {
    using namespace ostrel;
    using Reloj = std::chrono::steady_clock;
    const Tabla tabla = tablaDePaginas();
    std::size_t porVuelta = 0, comprimido = 0, mayor = 0;
    for (const Recurso& r : tabla) porVuelta += r.tamano, comprimido += r.comprimido, mayor = std::max(mayor, r.tamano);
    if (porVuelta == 0) {
        std::printf("{\"ficheros\":0}\n");
        return 0;
    }
    std::vector<uint8_t> buzon(mayor);
    double servir = 0, brotli = 0;
    std::size_t servidos = 0, decodificados = 0;
    int vueltas = 0;
    const auto inicio = Reloj::now();
    auto segundos = [](Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); };
    while (vueltas < 5 || segundos(inicio) < 4.0) {
        auto t = Reloj::now();
        for (const Recurso& r : tabla) {
            const Recurso* hallado = resolver(tabla, "ostrel://brin" + std::string(r.ruta));
            auto cuerpo = descomprimir(*hallado);
            if (!cuerpo) return 1;
            servidos += cuerpo->size();
        }
        servir += segundos(t);
        t = Reloj::now();
        for (const Recurso& r : tabla) {
            std::size_t escritos = buzon.size();
            if (BrotliDecoderDecompress(r.comprimido, r.datos, &escritos, buzon.data()) !=
                BROTLI_DECODER_RESULT_SUCCESS)
                return 1;
            decodificados += escritos;
        }
        brotli += segundos(t);
        ++vueltas;
    }
    std::printf(
        "{\"ficheros\":%zu,\"servidos\":%zu,\"guardados\":%zu,\"vueltas\":%d,\"mb_s\":%.1f,\"brotli_mb_s\":%.1f}\n",
        tabla.size(), porVuelta, comprimido, vueltas, servidos / 1e6 / servir, decodificados / 1e6 / brotli);
    return 0;
}
