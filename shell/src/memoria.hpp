#pragma once
// When the page's web process is renewed. This WebKit keeps a little of every
// drawing of a section in its web process (about 0.1 to 0.4 MB a change, even
// painted without compositing) and neither its caches' release nor its memory
// pressure handler gives it back: over a day at the till that is gigabytes.
// A new web process starts from nothing, and the page loses nothing by it,
// since the day is on disk; so past a size the shell renews it, at a moment
// when nobody is using the page, or past a ceiling at the first moment with
// nothing on its way to the disk.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

struct Umbrales {
    // The process starts at 60 to 110 MB: past 200, about a hundred of them
    // kept from drawings, it is renewed at the next rest, some hours into a
    // day; past the ceiling even at a short one.
    double suaveMb = 200;        // past it: renewed when the page is at rest
    double techoMb = 400;        // past it: renewed as soon as nothing is being written
    unsigned sondeoMs = 30'000;  // how often the process is measured
    unsigned reposoMs = 60'000;  // how long without input makes the page at rest
};

// The defaults, each changed by its environment variable when that holds a
// sensible whole number: OSTREL_RENOVAR_MB, OSTREL_RENOVAR_TECHO_MB (twice the
// first unless given; never below it), OSTREL_RENOVAR_SONDEO_MS,
// OSTREL_RENOVAR_REPOSO_MS.
Umbrales umbralesDe(const char* mb, const char* techoMb, const char* sondeoMs, const char* reposoMs);

enum class Renovar { No, EnReposo, YaMismo };
Renovar renovarSegun(double mb, const Umbrales& u);

// The process's own memory (the pages only it holds), in MB, from the text of
// /proc/<pid>/smaps_rollup; nothing when the text has neither figure.
std::optional<double> memoriaPropiaMb(std::string_view smapsRollup);

// The same for process `pid` of the proc tree at `proc`.
std::optional<double> memoriaPropiaMb(const std::string& proc, int pid);

// The first process under `raiz` (any depth) whose name starts with `nombre`,
// read from the proc tree at `proc`.
std::optional<int> procesoBajo(const std::string& proc, int raiz, std::string_view nombre);

}  // namespace ostrel
