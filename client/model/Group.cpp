/*
 * Builds groups from service JSON, answers membership questions from the loaded members list, and
 * sends the group requests. Each request runs through runInBackground or ModelRequest, with the
 * current user ID taken on the calling side. The file also holds the process-wide joined group in
 * the environment's ProcessValues. setJoinedGroup stores it and keeps at most one announcement
 * pending on the main queue, while replaceJoinedGroup also counts local replacements; join and
 * unjoin go through replaceJoinedGroup. Pushed positions update the members' devices in place.
 */
#include "client/model/Group.h"

#include "client/model/Device.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/ModelRequest.h"
#include "client/model/ProcessValues.h"
#include "client/model/RecordMapping.h"
#include "client/model/User.h"
#include "client/model/Waypoint.h"
#include "client/service/JSONConversion.h"
#include "platform/Async.h"
#include "platform/Environment.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace kelpa {

using C = JSONConversion;

std::shared_ptr<Group> Group::initWithJSON(const nlohmann::json& json) {
    auto group = std::make_shared<Group>();
    group->groupID = C::text(json, "groupID");
    group->jDescription = C::unchangedText(json, "description");
    group->created = C::date(json, "created");
    group->GroupType = C::integer(json, "groupType");
    group->startTime = C::date(json, "startTime");
    group->endTime = C::date(json, "endTime");
    // Members and waypoints come from the capitalised keys, the other fields from lower-case ones.
    group->members = RecordMapping::list<Member>(json, "Members");
    group->waypoints = RecordMapping::list<Waypoint>(json, "Waypoints");
    return group;
}

std::shared_ptr<Group> Group::getJoinedGroup() {
    return platform::Environment::current()->local<ProcessValues>().joinedGroup;
}

void Group::setJoinedGroup(std::shared_ptr<Group> group) {
    auto env = platform::Environment::current();
    auto& values = env->local<ProcessValues>();
    values.joinedGroup = std::move(group);
    // Announced once the current task is over, so settling the joined group in several steps
    // (none, then each joined group in turn) is one change, or none when it ends as it began.
    if (values.joinedGroupAnnouncementPending || !env->mainQueue || !env->notifications) return;
    values.joinedGroupAnnouncementPending = true;
    // Only a weak reference to the environment is captured, so a task that runs after the
    // environment is gone does nothing.
    env->mainQueue->post([weak = std::weak_ptr(env)] {
        auto env = weak.lock();
        if (!env) return;
        auto& settled = env->local<ProcessValues>();
        settled.joinedGroupAnnouncementPending = false;
        // Example: A has been announced, then within one task the group is set to none and back to
        // A; the single queued task sees A on both sides and posts nothing.
        if (settled.announcedJoinedGroup == settled.joinedGroup) return;
        settled.announcedJoinedGroup = settled.joinedGroup;
        env->notifications->post(kJoinedGroupChangedNotification);
    });
}

void Group::replaceJoinedGroup(std::shared_ptr<Group> group) {
    // The count rises before the change, so it has already moved by the time the new group is
    // stored.
    ++platform::Environment::current()->local<ProcessValues>().joinedGroupReplacements;
    setJoinedGroup(std::move(group));
}

std::uint64_t Group::joinedGroupReplacements() {
    return platform::Environment::current()->local<ProcessValues>().joinedGroupReplacements;
}

namespace {
bool sameUser(const Member& member, const User& user) {
    // Both user IDs must be present, so two users without IDs never match.
    return member.user && member.user->userID && user.userID && *member.user->userID == *user.userID;
}
}  // namespace

std::shared_ptr<Member> Group::getMemberFromUser(const User& user) const {
    if (!members) return nullptr;
    for (const auto& member : *members) {
        if (member && sameUser(*member, user)) return member;
    }
    return nullptr;
}

bool Group::takePushedPositions(const nlohmann::json& push) {
    const auto* group = JSONConversion::member(push, "groupID");
    const auto* entries = JSONConversion::member(push, "positions");
    // The push must name this group and carry a positions array, and the group must have a members
    // list; otherwise nothing changes and false is returned.
    if (!group || !groupID || JSONConversion::valueText(*group) != *groupID || !entries || !entries->is_array() ||
        !members)
        return false;
    bool moved = false;
    for (const auto& entry : *entries) {
        const auto* user = JSONConversion::member(entry, "userID");
        auto position = Position::initWithJSON(entry);
        // Entries without a user, a readable position or both coordinates are skipped.
        if (!user || !position || !position->lati || !position->longi) continue;
        for (const auto& member : *members) {
            if (!member || !member->joined || !member->device || !member->user) continue;
            if (member->user->userID != std::optional(JSONConversion::valueText(*user))) continue;
            if (member->device->deviceID != position->deviceID) continue;
            const auto& held = member->device->position;
            // A position is refused only when both sides carry a sync time and the pushed one is
            // earlier; an equal time replaces the held position.
            if (held && held->synchronized && position->synchronized && *position->synchronized < *held->synchronized)
                continue;
            member->device->position = position;
            // Every matching member is updated, and one update is enough to return true.
            moved = true;
        }
    }
    return moved;
}

bool Group::userIsAlreadyInGroup(const User& user) const { return getMemberFromUser(user) != nullptr; }

bool Group::userIsJoined(const User& user) const {
    if (!members) return false;
    for (const auto& member : *members) {
        if (member && sameUser(*member, user) && member->joined) return true;
    }
    return false;
}

bool Group::isLeadingUser(const User& user) const {
    if (!members) return false;
    for (const auto& member : *members) {
        if (member && sameUser(*member, user) && member->isLeader) return true;
    }
    return false;
}

std::string Group::getStringFromType() const {
    switch (GroupType) {
        case 1: return "Car";
        case 2: return "Bike";
        case 3: return "Pedestrian";
        default: return "UNDEFINED";
    }
}

namespace {
// A group without an ID sends an empty groupID.
std::string idOf(const std::optional<std::string>& groupID) { return groupID.value_or(""); }
}  // namespace

void Group::getGroupFromID(const std::string& groupID, RecordHandler<Group> handler) {
    // The user ID is read here, before the work moves to the background.
    auto userID = ModelRequest::currentUserID();
    platform::runInBackground(
        "getGroupFromID",
        [groupID, userID] {
            auto reply =
                API::requestWithDictionary(Parameters(Action::getGroupFromID).add("loadID", groupID), userID);
            return ModelRequest::record<Group>(reply);
        },
        [handler](ModelRequest::Loaded<Group> loaded) {
            // The handler may be empty, in which case the loaded record is dropped.
            if (handler) handler(std::move(loaded.record), std::move(loaded.error));
        });
}

void Group::quickJoinWithWordOne(const std::string& wordOne, const std::string& andWordTwo, StatusHandler handler) {
    // The words go out exactly as typed; joining by words does not change the joined group.
    ModelRequest::status("quickJoin", Parameters(Action::quickJoin).add("wordOne", wordOne).add("wordTwo", andWordTwo),
                         nullptr, std::move(handler));
}

// Always none.
ImagePtr Group::getLeaderImage() { return nullptr; }

void Group::joinWithCompletitionHandler(StatusHandler handler) {
    // The action given to ModelRequest::status makes this group the joined one through
    // replaceJoinedGroup, so the counter moves too.
    ModelRequest::status(
        "join", Parameters(Action::join).add("groupID", idOf(groupID)),
        [self = shared_from_this()] { replaceJoinedGroup(self); }, std::move(handler));
}

void Group::unjoinWithCompletitionHandler(StatusHandler handler) {
    ModelRequest::status(
        "unjoin", Parameters(Action::unjoin).add("groupID", idOf(groupID)),
        [self = shared_from_this()] {
            // Leaving this group ends the sharing for it, not for a group joined since.
            auto joined = getJoinedGroup();
            // The group is cleared when there is no joined group, when it is this very object, or
            // when it is another object with the same groupID; a different group joined since
            // stays.
            if (!joined || joined == self || (joined->groupID && joined->groupID == self->groupID))
                replaceJoinedGroup(nullptr);
        },
        std::move(handler));
}

void Group::watchMapWithCompletionHandler(bool watching, ModelRequest::FlagHandler handler) {
    ModelRequest::statusWithFlag("watchMap",
                                 Parameters(Action::watchMap).add("groupID", idOf(groupID)).add("watching", watching ? 1 : 0),
                                 "watched", {}, std::move(handler));
}

void Group::removeGroupWithCompletitionHandler(StatusHandler handler) {
    // A leader deletes the group, anybody else leaves it; leadership counts as it is now.
    auto current = User::getCurrentUser();
    // Decided before the request, from the members list as it stands now.
    const bool leads = current && isLeadingUser(*current);
    ModelRequest::status(
        "removeGroup", Parameters(leads ? Action::deleteGroup : Action::leaveGroup).add("groupID", idOf(groupID)),
        [] {
            // Afterwards the current user's groups are reloaded with reloading on, and the result
            // is ignored.
            if (auto user = User::getCurrentUser()) user->getGroupsWithCompletitionHandler([](auto, auto) {}, true);
        },
        std::move(handler));
}

void Group::requestGroupJoin(JoinRequestHandler handler) {
    auto userID = ModelRequest::currentUserID();
    auto parameters = Parameters(Action::requestGroupJoin).add("groupID", idOf(groupID));
    platform::runInBackground(
        "requestGroupJoin",
        [parameters, userID]() -> Info {
            // Only "info" is read. No reply at all is no success either.
            auto reply = API::requestWithDictionary(parameters, userID);
            // Example: a reply that is missing or is an array gives Reply::kUnknownError rather
            // than none.
            if (!reply || !reply->is_object()) return std::string(Reply::kUnknownError);
            return Reply::info(*reply);
        },
        [handler](Info info) {
            if (handler) handler(std::move(info));
        });
}

}  // namespace kelpa
