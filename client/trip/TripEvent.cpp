#include "client/trip/TripEvent.h"

namespace kelpa {

const char* TripEvent::name(Kind kind) {
    switch (kind) {
    case Kind::arrived: return "arrived";
    case Kind::departed: return "departed";
    case Kind::passed: return "passed";
    }
    return "arrived";
}

std::optional<TripEvent::Kind> TripEvent::kindNamed(const std::string& name) {
    for (const auto kind : {Kind::arrived, Kind::departed, Kind::passed})
        if (name == TripEvent::name(kind)) return kind;
    return std::nullopt;
}

}  // namespace kelpa
