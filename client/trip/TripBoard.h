#pragma once

#include "client/trip/TripStatus.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelpa {

class Group;

// One joined member on the trip board: who, the progress the member's device reported last
// and when the member's position was last seen.
struct TripBoardRow {
    std::string userID;
    std::string name;
    std::optional<TripStatus> trip;  // none before the member's device reported any
    std::optional<std::chrono::system_clock::time_point> seen;
};

// Where each joined member of a group is along its waypoints, as their devices report:
// sorted by arrival time at the next waypoint, then those without one by distance, then
// those that reported no progress, each by name. Kept up to date from the pushes.
class TripBoard {
public:
    explicit TripBoard(const Group& group);

    const std::string& groupID() const { return groupID_; }
    // The group's waypoint numbers, in order.
    const std::vector<int>& waypoints() const { return waypoints_; }
    const std::vector<TripBoardRow>& rows() const { return rows_; }

    // Takes a push of this group: positions (303) bring the members' progress, an arrival,
    // departure or passing (305) marks the waypoint. Whether the board changed.
    bool take(const nlohmann::json& push);

    // "850 m", "12.4 km"; "-" without a distance.
    static std::string distanceText(const std::optional<double>& metres);
    // One mark a waypoint: "✓" reached, "●" there now, "○" ahead, each with its number.
    std::string marks(const TripBoardRow& row) const;

private:
    TripBoardRow* rowOf(const std::string& userID);
    bool takeEvent(const nlohmann::json& push);
    void sort();

    std::string groupID_;
    std::vector<int> waypoints_;
    std::vector<TripBoardRow> rows_;
};

}  // namespace kelpa
