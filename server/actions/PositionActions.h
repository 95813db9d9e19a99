#pragma once

namespace kelpa::server {

class Dispatcher;

// Positions, tracks and waypoints (200 to 204, 400, 401).
class PositionActions {
public:
    static void install(Dispatcher& dispatcher);
};

}  // namespace kelpa::server
