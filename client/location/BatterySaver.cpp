/*
 * Decides which location fixes a battery-saving device reports. Between calls it keeps the fix
 * before, the last reported fix and the heading at that report; shouldReport must be fed the fixes
 * in order. due applies the accuracy, distance, time and turn limits, and heading and turnBetween
 * measure the turn. reset forgets the fixes and the heading but leaves the watched flag.
 * watchedByOthers reads a viewers push independently of any instance.
 */
#include "client/location/BatterySaver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelpa {

namespace {
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
}  // namespace

bool BatterySaver::shouldReport(const platform::Location& fix) {
    std::optional<double> direction;
    double speed = 0;
    if (previous_) {
        direction = heading(*previous_, fix);
        // Speed is the straight distance over the time between consecutive fixes; a zero or
        // backward timestamp leaves it 0, so no turn can make that fix due.
        const double seconds = std::chrono::duration<double>(fix.timestamp - previous_->timestamp).count();
        if (seconds > 0) speed = fix.distanceFromLocation(*previous_) / seconds;
    }
    previous_ = fix;
    // While watched, due is not consulted, so even inaccurate fixes are reported.
    const bool report = watched_ || due(fix, direction, speed);
    if (report) lastReported_ = fix;
    // Turns are measured from the way the device went at the last report, or, when it stood
    // then, from the way it set off after it.
    if (direction && (report || !reportedHeading_)) reportedHeading_ = direction;
    return report;
}

bool BatterySaver::due(const platform::Location& fix, const std::optional<double>& direction, double speed) const {
    // Accuracy comes first: a fix worse than kWorstAccuracy is never due, however far or long ago.
    if (fix.horizontalAccuracy > kWorstAccuracy) return false;
    if (!lastReported_) return true;
    // A move smaller than the fix's own accuracy does not count: with 80 m accuracy, a 60 m move
    // is not enough.
    if (fix.distanceFromLocation(*lastReported_) >= std::max(kMinDistance, fix.horizontalAccuracy)) return true;
    if (fix.timestamp - lastReported_->timestamp >= kLongest) return true;
    return speed > kTurnSpeed && direction && reportedHeading_ && turnBetween(*reportedHeading_, *direction) >= kTurn;
}

std::optional<bool> BatterySaver::watchedByOthers(const nlohmann::json& push, const std::string& groupID,
                                                  const std::string& userID) {
    if (!push.is_object() || push.value("acme-action", nlohmann::json()) != 304) return std::nullopt;
    if (push.value("groupID", nlohmann::json()) != nlohmann::json(groupID)) return std::nullopt;
    const auto viewers = push.find("viewers");
    if (viewers == push.end() || !viewers->is_array()) return std::nullopt;
    return std::any_of(viewers->begin(), viewers->end(), [&](const nlohmann::json& viewer) {
        // A list holding only this user, or nothing, means nobody else looks; any other string
        // entry means somebody does.
        return viewer.is_string() && viewer.get<std::string>() != userID;
    });
}

void BatterySaver::reset() {
    lastReported_.reset();
    reportedHeading_.reset();
    previous_.reset();
}

std::optional<double> BatterySaver::heading(const platform::Location& from, const platform::Location& to) {
    // Steps under a metre give no heading, so jitter while standing is not taken for a turn.
    if (to.distanceFromLocation(from) < 1) return std::nullopt;
    const double phi1 = radians(from.coordinate.latitude), phi2 = radians(to.coordinate.latitude);
    const double dLambda = radians(to.coordinate.longitude - from.coordinate.longitude);
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    // The initial bearing; atan2 gives -180..180, and adding 360 before fmod maps it to 0..360,
    // e.g. -90 becomes 270.
    return std::fmod(std::atan2(y, x) * 180.0 / std::numbers::pi + 360.0, 360.0);
}

double BatterySaver::turnBetween(double from, double to) {
    // The smaller angle between two headings, 0..180: from 350 to 10 gives fmod(-340 + 540, 360) =
    // 200, minus 180 is 20.
    const double turn = std::fabs(std::fmod(to - from + 540.0, 360.0) - 180.0);
    return turn;
}

}  // namespace kelpa
