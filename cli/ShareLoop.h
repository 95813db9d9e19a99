#pragma once

#include "client/location/BatterySaver.h"
#include "client/trip/TripTracker.h"
#include "platform/location/ReplayStep.h"
#include "platform/push/PushService.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelpa {
class Group;
class User;
}  // namespace kelpa

namespace kelpa::platform {
class Timer;
}

namespace kelpa::cli {

class Run;

// The sharing loop of `share`: reports the track's fixes as this device's position at the
// track's pace, and downloads the group's positions on the travel mode's interval, like the
// live map does while a group is joined. Everything runs on the main queue and its timers,
// so a virtual clock replays a whole track at once. With the battery saver the fixes go
// through its rules, and a push connection tells when somebody else looks at the map. The
// progress along the group's waypoints goes with each report, and a fix that arrives at or
// leaves a waypoint is always reported.
class ShareLoop : public platform::PushReceiver, public std::enable_shared_from_this<ShareLoop> {
public:
    struct Settings {
        std::vector<platform::ReplayStep> steps;
        // Report the first fix, download once, and end.
        bool once = false;
        // End after this span; without it the loop ends after the last fix and one download.
        std::optional<std::chrono::nanoseconds> duration;
        // Report only what the battery saver lets through.
        bool saver = false;
    };

    ShareLoop(Run& run, std::shared_ptr<Group> group, std::shared_ptr<User> user, Settings settings);

    void start();

    // Car 10 s, bike 20 s, pedestrian 30 s; none for any other travel mode.
    static std::optional<std::chrono::nanoseconds> downloadInterval(std::int32_t groupType);

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotification(const nlohmann::json& payload) override;

private:
    void report(std::size_t index);
    void reported(std::size_t index, std::int32_t code, const std::optional<std::string>& info);
    // After a fix was reported or held back: the last one (or the only one, with --once)
    // ends the loop after one more download.
    void stepDone(std::size_t index);
    void download(std::function<void()> then);
    void end();
    std::string clock() const;
    std::optional<std::string> ownerOf(const std::string& deviceID) const;

    Run& run_;
    const std::shared_ptr<Group> group_;
    const std::shared_ptr<User> user_;
    const Settings settings_;
    std::shared_ptr<platform::Timer> stepTimer_;
    std::shared_ptr<platform::Timer> downloadTimer_;
    std::shared_ptr<platform::Timer> endTimer_;
    nlohmann::json reports_ = nlohmann::json::array();
    nlohmann::json downloads_ = nlohmann::json::array();
    BatterySaver saver_;
    std::unique_ptr<TripTracker> trip_;
    std::shared_ptr<platform::PushService> push_;
    std::size_t heldBack_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace kelpa::cli
