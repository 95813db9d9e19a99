#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace kelpa::server {

class Store;

// Tells the group's other joined members what a member's device reported happening at a
// waypoint (push 305, one for each arrival, departure or passing), inside the report's
// transaction.
class TripEvents {
public:
    static void publish(Store& store, std::int64_t group, std::int64_t user, const nlohmann::json& events,
                        std::int64_t now);
};

}  // namespace kelpa::server
