#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelpa::server {

// The last position a device reported.
struct PositionRow {
    std::int64_t deviceId = 0;
    double lati = 0;
    double longi = 0;
    std::int64_t synchronized = 0;
    // The member's progress along the waypoints as the device reported it last (JSON text),
    // kept and relayed as it came.
    std::optional<std::string> trip;
};

}  // namespace kelpa::server
