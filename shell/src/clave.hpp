#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

// Z85 text of bytes whose count is a multiple of 4: each big-endian 32-bit
// word becomes five characters.
std::string z85(std::span<const std::uint8_t> bytes);

// The per-start invoke key: 16 bytes from the system's entropy source as 20
// Z85 characters. Nothing when the source fails; `error` then says why.
std::optional<std::string> nuevaClave(std::string& error);

// Compares keys in time that does not depend on where they differ.
bool mismaClave(std::string_view a, std::string_view b);

}  // namespace ostrel
