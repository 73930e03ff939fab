/*
 * Measures a process's private memory and rates it against two thresholds. procesoBajo finds the
 * pid, memoriaPropiaMb reads its figure and renovarSegun turns that into a decision, using the
 * limits from umbralesDe. Nothing is kept between calls, so each one reads the proc tree afresh.
 */
#include "memoria.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace ostrel {

namespace {

// The whole text must be digits within the range. Null, empty, signed, spaced or overflowing text
// gives nothing, which leaves the caller's default in place.
std::optional<unsigned> entero(const char* texto, unsigned minimo, unsigned maximo) {
    if (!texto || !*texto) return std::nullopt;
    unsigned v = 0;
    const char* fin = texto + std::strlen(texto);
    auto [p, ec] = std::from_chars(texto, fin, v);
    if (ec != std::errc() || p != fin || v < minimo || v > maximo) return std::nullopt;
    return v;
}

// A file that cannot be opened reads as empty text, so a process that ends midway looks like one
// without data.
std::string leer(const std::filesystem::path& ruta) {
    std::ifstream f(ruta);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

}  // namespace

Umbrales umbralesDe(const char* mb, const char* techoMb, const char* sondeoMs, const char* reposoMs) {
    Umbrales u;
    // Read before techoMb because it also moves the ceiling: "300" alone gives 300 and 600, and a
    // techoMb of "100" is then raised to 300.
    if (auto v = entero(mb, 1, 1'000'000)) {
        u.suaveMb = *v;
        u.techoMb = 2.0 * *v;
    }
    if (auto v = entero(techoMb, 1, 2'000'000)) u.techoMb = std::max<double>(*v, u.suaveMb);
    if (auto v = entero(sondeoMs, 100, 3'600'000)) u.sondeoMs = *v;
    if (auto v = entero(reposoMs, 0, 3'600'000)) u.reposoMs = *v;
    return u;
}

Renovar renovarSegun(double mb, const Umbrales& u) {
    // The ceiling is tested first, since a size past it is past suaveMb too. Both limits are
    // inclusive: by default 200 gives EnReposo and 400 YaMismo.
    if (mb >= u.techoMb) return Renovar::YaMismo;
    if (mb >= u.suaveMb) return Renovar::EnReposo;
    return Renovar::No;
}

std::optional<double> memoriaPropiaMb(std::string_view texto) {
    double kb = 0;
    int hallados = 0;
    // A missing or unreadable field is skipped and the other still counts: 1024 kB clean and 2048
    // kB dirty give 3.0.
    for (std::string_view campo : {"Private_Clean:", "Private_Dirty:"}) {
        const auto i = texto.find(campo);
        if (i == std::string_view::npos) continue;
        const auto inicio = texto.find_first_not_of(' ', i + campo.size());
        if (inicio == std::string_view::npos) continue;
        unsigned long long v = 0;
        auto [p, ec] = std::from_chars(texto.data() + inicio, texto.data() + texto.size(), v);
        if (ec != std::errc() || p == texto.data() + inicio) continue;
        kb += static_cast<double>(v);
        hallados++;
    }
    if (hallados == 0) return std::nullopt;
    return kb / 1024.0;
}

std::optional<double> memoriaPropiaMb(const std::string& proc, int pid) {
    return memoriaPropiaMb(leer(std::filesystem::path(proc) / std::to_string(pid) / "smaps_rollup"));
}

std::optional<int> procesoBajo(const std::string& proc, int raiz, std::string_view nombre) {
    namespace fs = std::filesystem;
    // Parent to child pids, gathered in one pass so that the search below can go down from raiz.
    std::multimap<int, int> hijos;
    std::error_code ec;
    for (const auto& d : fs::directory_iterator(proc, ec)) {
        const std::string n = d.path().filename().string();
        int pid = 0;
        auto [p, e] = std::from_chars(n.data(), n.data() + n.size(), pid);
        if (e != std::errc() || p != n.data() + n.size()) continue;
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const std::string stat = leer(d.path() / "stat");
        const auto cierra = stat.rfind(')');
        if (cierra == std::string::npos) continue;
        std::istringstream resto(stat.substr(cierra + 1));
        std::string estado;
        int padre = 0;
        if (resto >> estado >> padre) hijos.emplace(padre, pid);
    }
    // Depth first from raiz, whose own name is not tested; a child is tested before its own
    // children are queued.
    std::vector<int> pendientes{raiz};
    while (!pendientes.empty()) {
        const int p = pendientes.back();
        pendientes.pop_back();
        for (auto [i, fin] = hijos.equal_range(p); i != fin; ++i) {
            std::string comm = leer(fs::path(proc) / std::to_string(i->second) / "comm");
            if (comm.starts_with(nombre)) return i->second;
            pendientes.push_back(i->second);
        }
    }
    return std::nullopt;
}

}  // namespace ostrel
