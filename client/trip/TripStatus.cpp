/*
 * Converts a member's trip progress to and from wire JSON. toJSON always writes next, distance,
 * eta, reached and at, using null for missing values, and writes events only when there are some.
 * fromJSON rejects the whole object when a main field has the wrong type, but skips malformed
 * events one by one.
 */
#include "client/trip/TripStatus.h"

#include "client/service/DateFormat.h"

#include <cmath>

namespace kelpa {

namespace {

using json = nlohmann::json;

json optionalInt(const std::optional<int>& value) { return value ? json(*value) : json(nullptr); }

bool readInt(const json& object, const char* key, std::optional<int>& out) {
    // A missing or null key leaves out untouched and succeeds; only a present non-integer value
    // fails.
    if (!object.contains(key) || object[key].is_null()) return true;
    if (!object[key].is_number_integer()) return false;
    out = object[key].get<int>();
    return true;
}

}  // namespace

json TripStatus::toJSON() const {
    json out{{"next", optionalInt(next)},
             {"distance", distance ? json(std::round(*distance)) : json(nullptr)},
             {"eta", eta ? json(DateFormat::formatWire(*eta)) : json(nullptr)},
             {"reached", reached},
             {"at", optionalInt(at)}};
    if (!events.empty()) {
        auto list = json::array();
        for (const auto& e : events)
            list.push_back({{"event", TripEvent::name(e.kind)}, {"waypoint", e.waypoint},
                            {"time", DateFormat::formatWire(e.time)}});
        out["events"] = std::move(list);
    }
    return out;
}

std::optional<TripStatus> TripStatus::fromJSON(const json& object) {
    if (!object.is_object()) return std::nullopt;
    TripStatus s;
    if (!readInt(object, "next", s.next) || !readInt(object, "at", s.at)) return std::nullopt;
    if (object.contains("distance") && !object["distance"].is_null()) {
        if (!object["distance"].is_number()) return std::nullopt;
        s.distance = object["distance"].get<double>();
    }
    if (object.contains("eta") && !object["eta"].is_null()) {
        if (!object["eta"].is_string()) return std::nullopt;
        // An eta string that cannot be parsed leaves eta empty and does not reject the object.
        s.eta = DateFormat::parseWire(object["eta"].get<std::string>());
    }
    if (object.contains("reached")) {
        if (!object["reached"].is_array()) return std::nullopt;
        for (const auto& n : object["reached"]) {
            if (!n.is_number_integer()) return std::nullopt;
            s.reached.push_back(n.get<int>());
        }
    }
    // An events field that is not an array is ignored rather than rejecting the status.
    if (object.contains("events") && object["events"].is_array()) {
        for (const auto& e : object["events"]) {
            if (!e.is_object() || !e.contains("event") || !e["event"].is_string()) continue;
            const auto kind = TripEvent::kindNamed(e["event"].get<std::string>());
            std::optional<int> waypoint;
            // Events with an unknown kind, or without an integer waypoint, are skipped.
            if (!kind || !readInt(e, "waypoint", waypoint) || !waypoint) continue;
            const auto time = e.contains("time") && e["time"].is_string()
                                  ? DateFormat::parseWire(e["time"].get<std::string>())
                                  : std::nullopt;
            // A missing or unreadable time becomes the clock's epoch.
            s.events.push_back({*kind, *waypoint, time.value_or(Clock::time_point{})});
        }
    }
    return s;
}

}  // namespace kelpa
