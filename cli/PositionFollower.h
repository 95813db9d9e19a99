#pragma once

#include "platform/push/PushReceiver.h"

#include <map>
#include <memory>
#include <string>

namespace kelpa {
class Group;
class Position;
}

namespace kelpa::platform {
class PushService;
}

namespace kelpa::cli {

class Run;

// `positions ID --follow`: prints the group's positions, then each position the service
// pushes for the group as it arrives, one line (or one JSON object) each, until stopped.
class PositionFollower : public platform::PushReceiver, public std::enable_shared_from_this<PositionFollower> {
public:
    PositionFollower(Run& run, std::string groupID);
    static void start(Run& run, const std::string& groupID);

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override;
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void didReceiveRemoteNotification(const nlohmann::json& payload) override;

private:
    void loadMembers();
    void printInitialPositions();
    void print(const std::string& userID, const Position& position);

    Run& run_;
    std::string groupID_;
    std::shared_ptr<Group> group_;  // a record standing for the group, known by its identifier
    std::map<std::string, std::string> names_;  // display names by user
    std::map<std::string, std::string> users_;  // users by device
    std::shared_ptr<platform::PushService> push_;
};

}  // namespace kelpa::cli
