#pragma once

#include <cstdint>

namespace kelpa::server {

// One fix of a member's track in a group: where the device was at `at` (civil seconds, the
// device's time of the fix). `id` orders the entries as they arrived, not by time.
struct TrackRow {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    std::int64_t userId = 0;
    std::int64_t deviceId = 0;
    std::int64_t at = 0;
    double lati = 0;
    double longi = 0;
};

}  // namespace kelpa::server
