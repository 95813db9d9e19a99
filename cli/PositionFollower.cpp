/*
 * Follows a group's positions. start creates a follower that Run keeps; the follower loads the
 * members, prints the current positions, then opens a push connection and prints each pushed
 * position for the group. Members come first because the initial positions carry device
 * identifiers: users_ maps these to users, and names_ then gives display names. Handlers capture
 * shared_from_this, while the push service gets only a weak pointer.
 */
#include "cli/PositionFollower.h"

#include "cli/Console.h"
#include "cli/PushConnection.h"
#include "cli/RecordJson.h"
#include "cli/RecordText.h"
#include "cli/Run.h"
#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "client/service/JSONConversion.h"

#include <fmt/format.h>

namespace kelpa::cli {

PositionFollower::PositionFollower(Run& run, std::string groupID)
    : run_(run), groupID_(std::move(groupID)), group_(std::make_shared<Group>()) {
    group_->groupID = groupID_;
}

void PositionFollower::start(Run& run, const std::string& groupID) {
    auto follower = std::make_shared<PositionFollower>(run, groupID);
    // run.keep holds the follower, since the push service is given only a weak pointer to it.
    run.keep(follower);
    follower->loadMembers();
}

void PositionFollower::loadMembers() {
    group_->loadMembersWithCompletitionHandler([self = shared_from_this()](std::optional<RecordList<Member>> members,
                                                                          Info error) {
        if (!members) return self->run_.fail(error.value_or("loading the members failed"));
        for (const auto& member : *members) {
            // Members without a user identifier are skipped; a member without a device still gets
            // a name.
            if (!member || !member->user || !member->user->userID) continue;
            self->names_[*member->user->userID] = member->user->displayName.value_or("");
            if (member->device) self->users_[member->device->deviceID] = *member->user->userID;
        }
        self->printInitialPositions();
    });
}

void PositionFollower::printInitialPositions() {
    group_->loadPositionsWithCompletitionHandler([self = shared_from_this()](std::optional<RecordList<Position>> positions,
                                                                            Info error) {
        if (!positions) return self->run_.fail(error.value_or("loading the positions failed"));
        for (const auto& position : *positions) {
            if (!position) continue;
            const auto user = self->users_.find(position->deviceID);
            // A position from an unknown device is printed with an empty user identifier.
            self->print(user == self->users_.end() ? std::string() : user->second, *position);
        }
        // Pushes need the installation's token at the service; the stream then opens by itself.
        self->push_ = PushConnection::open(self->weak_from_this());
        // The service pushes only to joined members; say so rather than wait silently.
        if (self->run_.json()) return;
        // The hint goes through progress and only in text mode, so JSON output stays one object
        // per line.
        self->run_.progress(fmt::format("following group {} (positions of joined members arrive as they are reported)",
                                        self->groupID_));
    });
}

void PositionFollower::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) {
    Device::updateDeviceToken(tokenBytes);
}

void PositionFollower::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    // A failed registration ends the whole run, not only the follow.
    run_.fail("no push connection: " + error);
}

void PositionFollower::didReceiveRemoteNotification(const nlohmann::json& payload) {
    // Payloads are ignored unless their integer action value is 303, their groupID text equals
    // this group's, and positions is an array.
    if (JSONConversion::integer(payload, "acme-action") != 303) return;
    const auto* group = JSONConversion::member(payload, "groupID");
    const auto* entries = JSONConversion::member(payload, "positions");
    if (!group || JSONConversion::valueText(*group) != groupID_ || !entries || !entries->is_array()) return;
    for (const auto& entry : *entries) {
        const auto* user = JSONConversion::member(entry, "userID");
        auto position = Position::initWithJSON(entry);
        // Pushed entries name the user directly, so no device lookup is needed. Entries without a
        // user, or with an unparseable position, are skipped.
        if (!user || !position) continue;
        print(JSONConversion::valueText(*user), *position);
    }
}

void PositionFollower::print(const std::string& userID, const Position& position) {
    const auto name = names_.find(userID);
    const std::string displayName = name == names_.end() ? std::string() : name->second;
    // JSON mode prints one object per line, adding the group, user and display name to the
    // position's fields.
    if (run_.json()) {
        auto line = RecordJson::position(position);
        line["groupID"] = groupID_;
        line["userID"] = userID;
        line["displayName"] = displayName;
        return run_.console().print(line.dump() + "\n");
    }
    // Without a display name the user shows as "user " plus the identifier, for example "user u7".
    run_.console().print(RecordText::position(position, displayName.empty() ? "user " + userID : displayName) + "\n");
}

}  // namespace kelpa::cli
