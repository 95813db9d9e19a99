/*
 * Maps each event kind to its wire name and its reader-facing verb through one table, so name,
 * verb and kindNamed stay consistent with each other.
 */
#include "client/trip/TripEvent.h"

namespace kelpa {

namespace {
struct Words {
    TripEvent::Kind kind;
    const char* name;
    const char* verb;
};
constexpr Words kWords[] = {{TripEvent::Kind::arrived, "arrived", "arrived at"},
                            {TripEvent::Kind::departed, "departed", "left"},
                            {TripEvent::Kind::passed, "passed", "passed"}};

const Words& wordsFor(TripEvent::Kind kind) {
    for (const auto& w : kWords)
        if (w.kind == kind) return w;
    // A kind missing from the table falls back to the first entry, so name and verb never return
    // null.
    return kWords[0];
}
}  // namespace

const char* TripEvent::name(Kind kind) { return wordsFor(kind).name; }

const char* TripEvent::verb(Kind kind) { return wordsFor(kind).verb; }

// Matching is exact and case-sensitive, and an unknown name gives none rather than a default kind.
std::optional<TripEvent::Kind> TripEvent::kindNamed(const std::string& name) {
    for (const auto& w : kWords)
        if (name == w.name) return w.kind;
    return std::nullopt;
}

}  // namespace kelpa
