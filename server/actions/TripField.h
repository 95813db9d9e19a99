#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kelpa::server {

// The progress along the waypoints that a device reports with its position (field `trip`
// of 200, JSON text). The device works it out; the service checks its shape, keeps it and
// relays it, and computes nothing from it.
struct TripField {
    static constexpr std::size_t kMaxChars = 8000;

    nlohmann::json status = nlohmann::json::object();  // kept and relayed: all but the events
    nlohmann::json events = nlohmann::json::array();   // each {"event", "waypoint", "time"}

    // Throws a refusal naming the field when the text is not such a progress.
    static TripField parse(const std::string& text);
};

}  // namespace kelpa::server
