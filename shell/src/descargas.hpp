#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// Where a download goes inside `carpeta`: the suggested name's base name,
// numbered "nombre (2).csv", "nombre (3).csv"… while `tomado` says taken.
// `tomado` may claim a free name as it answers; the name returned is the one
// it last found free.
std::string destinoLibre(std::string_view carpeta, std::string_view sugerido,
                         const std::function<bool(const std::string&)>& tomado);

}  // namespace ostrel
