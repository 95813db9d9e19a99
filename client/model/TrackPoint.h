#pragma once

#include "client/service/DateFormat.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kelpa {

// One fix of a member's track in a group, as the service keeps it.
struct TrackPoint {
    std::string userID;
    std::string deviceID;
    double lati = 0;
    double longi = 0;
    Date time;

    // None for an entry without coordinates or time.
    static std::optional<TrackPoint> fromJSON(const nlohmann::json& json);
    bool operator==(const TrackPoint&) const = default;
};

}  // namespace kelpa
