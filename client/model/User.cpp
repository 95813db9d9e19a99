/*
 * Builds user records from service JSON and runs the user-level requests. The current user lives
 * in the environment's shared values. The groups list is cached on the user and settles the joined
 * group when a fetched reply arrives. Profile updates go through the shared status request and
 * change the record only after the service accepts them.
 */
#include "client/model/User.h"

#include "client/model/Group.h"
#include "client/model/Message.h"
#include "client/model/ModelRequest.h"
#include "client/model/ProcessValues.h"
#include "client/service/JSONConversion.h"
#include "platform/Async.h"
#include "platform/Environment.h"

namespace kelpa {

using C = JSONConversion;

std::shared_ptr<User> User::initWithJSON(const nlohmann::json& json) {
    auto user = std::make_shared<User>();
    user->userID = C::unchangedText(json, "userID");
    user->displayName = C::unchangedText(json, "displayName");
    user->phoneNumber = C::unchangedText(json, "phoneNumber");
    user->registrationFromSocial = C::boolean(json, "registrationFromSocial");
    user->registrationCompleted = C::boolean(json, "registrationCompleted");
    // The social identifier and type are read only for a social registration; otherwise they keep
    // their defaults.
    if (user->registrationFromSocial) {
        user->socialID = C::unchangedText(json, "socialID");
        user->socialType = C::integer(json, "socialType");
    }
    return user;
}

std::shared_ptr<User> User::getCurrentUser() {
    // The current user is kept per environment, so each environment starts with none until one is
    // set.
    return platform::Environment::current()->local<ProcessValues>().currentUser;
}

void User::setCurrentUser(std::shared_ptr<User> user) {
    platform::Environment::current()->local<ProcessValues>().currentUser = std::move(user);
}

void User::getGroupsWithCompletitionHandler(ListHandler<Group> handler) {
    getGroupsWithCompletitionHandler(std::move(handler), false);
}

void User::getGroupsWithCompletitionHandler(ListHandler<Group> handler, bool withReloading) {
    // The callback below runs only after a fetched reply has replaced the cached list, and before
    // the handler sees it. A cached answer without reloading never touches the joined group.
    ModelRequest::cachedList(shared_from_this(), &User::groups, "getGroups", Parameters(Action::getGroups), nullptr,
                             withReloading, std::move(handler),
                             [asked = Group::joinedGroupReplacements()](const RecordList<Group>& groups) {
                                 // A join or leave made since the list was asked for is newer
                                 // than what the list says.
                                 if (Group::joinedGroupReplacements() != asked) return;
                                 // The reply settles the joined group: none, then each group the
                                 // signed-in user is joined to in turn, so the last one wins.
                                 auto current = getCurrentUser();
                                 // Clearing first means a reply listing no joined group leaves
                                 // none. Example: joined to A and B, in that order in the list,
                                 // settles on B.
                                 Group::setJoinedGroup(nullptr);
                                 for (const auto& group : groups) {
                                     // Null entries are skipped, and with nobody signed in no
                                     // group is chosen.
                                     if (current && group && group->userIsJoined(*current)) Group::setJoinedGroup(group);
                                 }
                             });
}

void User::getAllAvailableUsers(ListHandler<User> handler) {
    auto userID = ModelRequest::currentUserID();
    platform::runInBackground(
        "getAllAvailableUsers",
        [userID] {
            // The list is fetched on every call and not cached; no reply or any other shape
            // reports the unknown error.
            return ModelRequest::records<User>(
                API::requestWithDictionary(Parameters(Action::getAllAvailableUsers), userID));
        },
        [handler](std::optional<RecordList<User>> users) {
            if (!handler) return;
            if (users) {
                handler(std::move(users), std::nullopt);
            } else {
                handler(std::nullopt, std::string(Reply::kUnknownError));
            }
        });
}

void User::getUserFromID(const std::string& userID, RecordHandler<User> handler) {
    auto currentID = ModelRequest::currentUserID();
    platform::runInBackground(
        "getUserFromID",
        [userID, currentID] {
            // The wanted user goes under "loadID", while the caller's own identifier travels
            // separately with the request.
            auto reply = API::requestWithDictionary(Parameters(Action::getUserFromID).add("loadID", userID), currentID);
            // A refusal passes on the service's info; no reply or an unexpected shape gives the
            // unknown error.
            return ModelRequest::record<User>(reply);
        },
        [handler](ModelRequest::Loaded<User> loaded) {
            if (handler) handler(std::move(loaded.record), std::move(loaded.error));
        });
}

void User::getMessagesWithUser(std::shared_ptr<User> user, ListHandler<Message> andCompletitionHandler) {
    auto userID = ModelRequest::currentUserID();
    // A null user, or one without an identifier, sends an empty "toUserID".
    auto parameters = Parameters(Action::getMessages).add("toUserID", user && user->userID ? *user->userID : "");
    platform::runInBackground(
        "getMessages",
        [parameters, userID] {
            return ModelRequest::records<Message>(API::requestWithDictionary(parameters, userID));
        },
        [handler = std::move(andCompletitionHandler)](std::optional<RecordList<Message>> messages) {
            if (!handler) return;
            if (messages) {
                handler(std::move(messages), std::nullopt);
            } else {
                handler(std::nullopt, std::string("Unknown error"));
            }
        });
}

void User::updateDisplayName(const std::string& displayName, StatusHandler handler) {
    // The record takes the new name only after the service accepts it.
    ModelRequest::status(
        "updateDisplayName", Parameters(Action::updateDisplayName).add("displayName", displayName),
        [self = shared_from_this(), displayName] { self->displayName = displayName; }, std::move(handler));
}

void User::updatePhoneNumber(const std::string& phoneNumber, StatusHandler handler) {
    ModelRequest::status(
        "updatePhoneNumber", Parameters(Action::updatePhoneNumber).add("phoneNumber", phoneNumber),
        [self = shared_from_this(), phoneNumber] { self->phoneNumber = phoneNumber; }, std::move(handler));
}

// The same as the overload above, and the request also carries "code".
void User::updatePhoneNumber(const std::string& phoneNumber, const std::string& code, StatusHandler handler) {
    ModelRequest::status(
        "updatePhoneNumber", Parameters(Action::updatePhoneNumber).add("phoneNumber", phoneNumber).add("code", code),
        [self = shared_from_this(), phoneNumber] { self->phoneNumber = phoneNumber; }, std::move(handler));
}

// The flag is sent as the integer 1 or 0, and the record changes only on success.
void User::updateRegistrationCompleted(bool completed, StatusHandler handler) {
    // The service reads the flag under "toUserID".
    ModelRequest::status(
        "updateRegistrationCompleted",
        Parameters(Action::updateRegistrationCompleted).add("toUserID", std::int32_t(completed ? 1 : 0)),
        [self = shared_from_this(), completed] { self->registrationCompleted = completed; }, std::move(handler));
}

// The three known codes map to names, and any other value maps to "UNDEFINED".
std::string User::getSocialTypeAsString() const {
    switch (socialType) {
        case -1: return "email";
        case 0: return "facebook";
        case 1: return "twitter";
        default: return "UNDEFINED";
    }
}

}  // namespace kelpa
