/*
 * Compares two wrapping millisecond clock readings by the sign of their 32-bit difference.
 */
#include "activacion.hpp"

namespace ostrel {

bool pulsacionDeActivacion(std::optional<std::uint32_t> activadaEn, std::uint32_t tiempo) {
    if (!activadaEn || tiempo == 0) return false;
    return static_cast<std::int32_t>(tiempo - *activadaEn) <= 0;
}

}  // namespace ostrel
