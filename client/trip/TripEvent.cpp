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

const char* TripEvent::verb(Kind kind) {
    switch (kind) {
    case Kind::arrived: return "arrived at";
    case Kind::departed: return "left";
    case Kind::passed: return "passed";
    }
    return "arrived at";
}

std::optional<TripEvent::Kind> TripEvent::kindNamed(const std::string& name) {
    for (const auto kind : {Kind::arrived, Kind::departed, Kind::passed})
        if (name == TripEvent::name(kind)) return kind;
    return std::nullopt;
}

}  // namespace kelpa
