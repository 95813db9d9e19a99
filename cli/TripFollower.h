#pragma once

#include "platform/push/PushReceiver.h"

#include <memory>
#include <string>

namespace kelpa {
class TripBoard;
}

namespace kelpa::platform {
class PushService;
}

namespace kelpa::cli {

class Run;

// `trip ID`: the trip board of a group, printed once; with --follow, printed again as the
// members' positions and progress arrive, with a line for each arrival, departure or
// passing (with --json, one object a line), until stopped.
class TripFollower : public platform::PushReceiver, public std::enable_shared_from_this<TripFollower> {
public:
    TripFollower(Run& run, std::unique_ptr<TripBoard> board);
    ~TripFollower() override;
    static void start(Run& run, const std::string& groupID, bool follow);

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotification(const nlohmann::json& payload) override;

private:
    void printBoard();
    void printEvent(const nlohmann::json& push);

    Run& run_;
    std::unique_ptr<TripBoard> board_;
    std::shared_ptr<platform::PushService> push_;
};

}  // namespace kelpa::cli
