#pragma once

#include "platform/location/Location.h"

#include <chrono>
#include <deque>
#include <optional>

namespace kelpa {

// How fast the member has been going lately, from the device's fixes of the last five
// minutes: the moving speed leaves out the stretches spent standing, so a stop at a light
// does not make the arrival time jump; standing still is less than 30 m in the last minute.
class RecentSpeed {
public:
    static constexpr std::chrono::minutes kWindow{5};
    static constexpr std::chrono::seconds kStandWindow{60};
    static constexpr double kStandDistance = 30;  // metres in kStandWindow
    static constexpr double kMovingSpeed = 0.5;   // metres a second
    static constexpr std::chrono::seconds kStretch{15};

    void add(const platform::Location& fix);

    // Metres a second over the moving stretches of the window; none before there are any.
    std::optional<double> movingSpeed() const;
    // Whether the member has stayed within 30 m for the last minute.
    bool standing() const;

private:
    std::deque<platform::Location> fixes_;
};

}  // namespace kelpa
