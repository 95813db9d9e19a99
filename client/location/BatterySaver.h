#pragma once

#include "platform/location/Location.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace kelpa {

// Which fixes a device saving its battery reports. While nobody else looks at the group's
// map it reports a fix only when the device moved at least max(50 m, the fix's accuracy)
// since the last report, turned by 30 degrees or more while going faster than 2 m/s, or
// 2 minutes passed, and never a fix less accurate than 100 m. While somebody else looks,
// every fix goes out, so a watched member stays live.
class BatterySaver {
public:
    static constexpr double kMinDistance = 50;                       // metres
    static constexpr double kWorstAccuracy = 100;                    // metres
    static constexpr double kTurn = 30;                              // degrees
    static constexpr double kTurnSpeed = 2;                          // metres a second
    static constexpr std::chrono::seconds kLongest{120};

    // Whether this fix is reported; a fix that is counts as the last report.
    bool shouldReport(const platform::Location& fix);

    bool watched() const { return watched_; }
    void setWatched(bool watched) { watched_ = watched; }
    // Forgets the fixes seen, for another group.
    void reset();

    // What a push naming the viewers of a group (304) says for this user in this group:
    // whether somebody else looks; none for any other push or group.
    static std::optional<bool> watchedByOthers(const nlohmann::json& push, const std::string& groupID,
                                               const std::string& userID);

private:
    // Which way the device went from the fix before to this one, in degrees from north; none
    // while it stands.
    static std::optional<double> heading(const platform::Location& from, const platform::Location& to);
    static double turnBetween(double from, double to);
    bool due(const platform::Location& fix, const std::optional<double>& heading, double speed) const;

    bool watched_ = false;
    std::optional<platform::Location> lastReported_;
    std::optional<double> reportedHeading_;
    std::optional<platform::Location> previous_;  // the fix before, reported or not
};

}  // namespace kelpa
