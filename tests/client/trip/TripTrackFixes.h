#pragma once

#include "platform/location/Location.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace kelpa::testing {

using Clock = std::chrono::system_clock;
inline const Clock::time_point kTripStart = Clock::from_time_t(1'800'000'000);

// A fix `north` and `east` metres from 48.0,11.0, `seconds` after the start.
inline platform::Location tripFix(double north, double east, double seconds, double accuracy = 5) {
    platform::Location fix;
    fix.coordinate = {48.0 + north / 111'195.0, 11.0 + east / (111'195.0 * std::cos(48.0 * M_PI / 180.0))};
    fix.horizontalAccuracy = accuracy;
    fix.timestamp = kTripStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return fix;
}

// A receiver's wander: the same numbers on every run and every machine.
class Wander {
public:
    explicit Wander(std::uint32_t seed) : state_(seed) {}
    // Metres, evenly between -spread and +spread.
    double next(double spread) {
        state_ = state_ * 1664525u + 1013904223u;
        return spread * (2.0 * (state_ >> 8) / double(1u << 24) - 1.0);
    }

private:
    std::uint32_t state_;
};

}  // namespace kelpa::testing
