#include "client/trip/RecentSpeed.h"

namespace kelpa {

namespace {
double seconds(std::chrono::system_clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

void RecentSpeed::add(const platform::Location& fix) {
    // A fix older than the last one (a receiver's hiccup) says nothing about speed.
    if (!fixes_.empty() && fix.timestamp <= fixes_.back().timestamp) return;
    fixes_.push_back(fix);
    while (fixes_.size() > 2 && fix.timestamp - fixes_.front().timestamp > kWindow) fixes_.pop_front();
}

std::optional<double> RecentSpeed::movingSpeed() const {
    // Stretches of at least 15 s: over one second, a standing receiver's wander of a few
    // metres would look like walking.
    double metres = 0, time = 0;
    std::size_t from = 0;
    for (std::size_t i = 1; i < fixes_.size(); ++i) {
        const double t = seconds(fixes_[i].timestamp - fixes_[from].timestamp);
        if (t < kStretch.count()) continue;
        const double d = fixes_[i].distanceFromLocation(fixes_[from]);
        if (d / t >= kMovingSpeed) metres += d, time += t;
        from = i;
    }
    if (time <= 0) return std::nullopt;
    return metres / time;
}

bool RecentSpeed::standing() const {
    if (fixes_.size() < 2) return false;
    const auto& last = fixes_.back();
    // Only a full minute of fixes tells a stop from a slow start.
    if (last.timestamp - fixes_.front().timestamp < kStandWindow) return false;
    for (auto it = fixes_.rbegin(); it != fixes_.rend() && last.timestamp - it->timestamp <= kStandWindow; ++it)
        if (last.distanceFromLocation(*it) >= kStandDistance) return false;
    return true;
}

}  // namespace kelpa
