/*
 * Serves trip ID by loading the group and building a TripBoard from it. Without --follow it
 * completes the run with the board once. With --follow it keeps a follower in the run, which
 * listens to pushes; each push the board takes reprints the board, preceded by an event line when
 * the push's action number is 305.
 */
#include "cli/TripFollower.h"

#include "cli/Console.h"
#include "cli/GroupCommands.h"
#include "cli/PushConnection.h"
#include "cli/Run.h"
#include "cli/TripTable.h"
#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/service/JSONConversion.h"
#include "client/trip/TripBoard.h"

#include <fmt/format.h>

namespace kelpa::cli {

TripFollower::TripFollower(Run& run, std::unique_ptr<TripBoard> board) : run_(run), board_(std::move(board)) {}

TripFollower::~TripFollower() = default;

void TripFollower::start(Run& run, const std::string& groupID, bool follow) {
    // The group's record carries its waypoints and its members with their positions.
    GroupCommands::loadGroup(run, groupID, [&run, follow](std::shared_ptr<Group> group) {
        auto board = std::make_unique<TripBoard>(*group);
        // Without --follow the run completes right away. In this file, only a failed push
        // registration ends a following run.
        if (!follow) return run.succeed(TripTable::json(*board), TripTable::text(*board, run.now()));
        auto follower = std::make_shared<TripFollower>(run, std::move(board));
        // The run keeps the follower alive, so the weak reference handed to the push connection
        // stays valid.
        run.keep(follower);
        follower->printBoard();
        // Pushes need the installation's token at the service; the stream then opens by itself.
        follower->push_ = PushConnection::open(follower->weak_from_this());
    });
}

void TripFollower::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) {
    Device::updateDeviceToken(tokenBytes);
}

void TripFollower::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    // A failed push registration ends the run here, because following depends entirely on pushes.
    run_.fail("no push connection: " + error);
}

void TripFollower::didReceiveRemoteNotification(const nlohmann::json& payload) {
    // Pushes the board does not take are ignored without printing anything.
    if (!board_->take(payload)) return;
    if (JSONConversion::integer(payload, "acme-action") == 305) printEvent(payload);
    printBoard();
}

void TripFollower::printBoard() {
    if (run_.json()) return run_.console().print(TripTable::json(*board_).dump() + "\n");
    run_.console().print(TripTable::text(*board_, run_.now()) + "\n");
}

void TripFollower::printEvent(const nlohmann::json& push) {
    const auto user = JSONConversion::valueText(push.at("userID"));
    // The fallback is "user ID" until a board row with that ID has a non-empty name.
    std::string name = "user " + user;
    for (const auto& row : board_->rows())
        if (row.userID == user && !row.name.empty()) name = row.name;
    if (run_.json()) {
        auto line = push;
        // The JSON line is the push itself, without the action key and with the resolved name
        // added.
        line.erase("acme-action");
        line["displayName"] = name;
        return run_.console().print(line.dump() + "\n");
    }
    // An event name the code does not know is printed as arrived.
    const auto kind = TripEvent::kindNamed(push.value("event", "")).value_or(TripEvent::Kind::arrived);
    run_.console().print(
        fmt::format("{} {} {} {}\n", push.value("time", ""), name, TripEvent::verb(kind), push.value("waypoint", 0)));
}

}  // namespace kelpa::cli
