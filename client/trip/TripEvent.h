#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kelpa {

// Something a member did at a waypoint: arrived (stayed near it), departed (left it after
// arriving) or passed (went on to the next one without stopping).
struct TripEvent {
    enum class Kind { arrived, departed, passed };

    Kind kind = Kind::arrived;
    int waypoint = 0;
    std::chrono::system_clock::time_point time;

    // "arrived", "departed", "passed": the names on the wire.
    static const char* name(Kind kind);
    static std::optional<Kind> kindNamed(const std::string& name);
    // What a person reads before the waypoint's number: "arrived at", "left", "passed".
    static const char* verb(Kind kind);

    bool operator==(const TripEvent&) const = default;
};

}  // namespace kelpa
