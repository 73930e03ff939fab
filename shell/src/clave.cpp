/*
 * Makes a random key from the kernel's entropy and spells it as printable text through z85, and
 * compares two keys byte by byte.
 */
#include "clave.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace ostrel {

std::string z85(std::span<const std::uint8_t> bytes) {
    static constexpr char ALFABETO[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::string fuera;
    fuera.reserve(bytes.size() / 4 * 5);
    // Bytes left over after the last whole group of four are dropped, so the caller keeps the
    // count a multiple of 4.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t palabra = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char grupo[5];
        // Filled from the end because the remainder gives the lowest digit first: the word 86
        // becomes "00011". Five digits always suffice, since 85^5 is above 2^32.
        for (int j = 4; j >= 0; --j) {
            grupo[j] = ALFABETO[palabra % 85];
            palabra /= 85;
        }
        fuera.append(grupo, 5);
    }
    return fuera;
}

std::optional<std::string> nuevaClave(std::string& error) {
    std::array<std::uint8_t, 16> azar{};
    std::size_t leidos = 0;
    while (leidos < azar.size()) {
        ssize_t n = getrandom(azar.data() + leidos, azar.size() - leidos, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return std::nullopt;
        }
        leidos += static_cast<std::size_t>(n);
    }
    return z85(azar);
}

bool mismaClave(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diferencia = 0;
    // Differing bits pile up with no early exit; the equal sizes checked above make b[i] valid.
    for (std::size_t i = 0; i < a.size(); ++i) diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

}  // namespace ostrel
