#pragma once

#include "client/model/TrackPoint.h"

#include <string>
#include <vector>

namespace kelpa {

class Group;

// A group's trip as a GPX 1.1 file for other GPX programs: the numbered waypoints, and one
// track per member named by display name, its points in time order (UTC), a new segment
// after a gap of more than five minutes.
class TripGpx {
public:
    static std::string write(const Group& group, const std::vector<TrackPoint>& points);
};

}  // namespace kelpa
