#pragma once
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

// A policy hash source: "'sha256-" + base64 of the SHA-256 digest + "'".
std::string fuenteHash(std::string_view guion);

// The policy as served: only its script-src directive gets the sources appended;
// every other directive goes out byte for byte. style-src above all: a hash
// there would make browsers ignore its 'unsafe-inline'.
std::string politicaServida(std::string_view politica, std::span<const std::string> fuentes);

}  // namespace ostrel
