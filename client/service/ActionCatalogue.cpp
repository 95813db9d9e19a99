/*
 * Holds one constant row per Action, pairing the enumerator with its operation name, the shape its
 * reply is read in, and whether it goes out with the anonymous user identifier. All three lookups
 * walk the same table: all hands it out whole, info finds an enumerator's row, and fromCode turns
 * a raw integer from outside into an Action only when some row carries that code.
 */
#include "client/service/Action.h"

#include <array>
#include <cstdlib>

namespace kelpa {

namespace {
using enum Action;
using R = ReplyKind;

// The array size must equal the row count: 42 rows, one per enumerator of Action. leaveGroup and
// deleteGroup both carry the name removeGroup, so they share one operation name and one background
// queue label while keeping distinct codes. Only the social-ID and email sign-in and registration
// rows and updateDeviceToken are marked anonymous.
constexpr std::array<ActionInfo, 42> kActions{{
    {registerNewUserWithSocialID, "registerNewUserWithSocialID", R::account, true},
    {loginUserWithUserID, "loginUserWithUserID", R::account, false},
    {loginUserWithSocialID, "loginUserWithSocialID", R::account, true},
    {updateDisplayName, "updateDisplayName", R::status, false},
    {loginUserWithEmail, "loginUserWithEmail", R::account, true},
    {registerNewUserWithEmail, "registerNewUserWithEmail", R::account, true},
    {updateDeviceToken, "updateDeviceToken", R::none, true},
    {getAllAvailableUsers, "getAllAvailableUsers", R::list, false},
    {setProfileImage, "setProfileImage", R::status, false},
    {deleteProfileImage, "deleteProfileImage", R::status, false},
    {sendSMS, "sendSMS", R::codeOnly, false},
    {getContactsUsingKelpa, "getContactsUsingKelpa", R::list, false},
    {updatePhoneNumber, "updatePhoneNumber", R::status, false},
    {updateRegistrationCompleted, "updateRegistrationCompleted", R::status, false},
    {getUserFromID, "getUserFromID", R::object, false},
    {updatePosition, "updatePosition", R::status, false},
    {loadPositions, "loadPositions", R::list, false},
    {watchMap, "watchMap", R::status, false},
    {sendFixes, "sendFixes", R::status, false},
    {loadTracks, "loadTracks", R::list, false},
    {newGroup, "newGroup", R::status, false},
    {getGroups, "getGroups", R::list, false},
    {leaveGroup, "removeGroup", R::status, false},
    {deleteGroup, "removeGroup", R::status, false},
    {join, "join", R::status, false},
    {inviteUser, "inviteUser", R::status, false},
    {removeMemberFromGroup, "removeMemberFromGroup", R::status, false},
    {unjoin, "unjoin", R::status, false},
    {loadMembers, "loadMembers", R::list, false},
    {quickJoin, "quickJoin", R::status, false},
    {getGroupFromID, "getGroupFromID", R::object, false},
    {requestGroupJoin, "requestGroupJoin", R::infoOnly, false},
    {createShareLink, "createShareLink", R::status, false},
    {loadShareLinks, "loadShareLinks", R::list, false},
    {revokeShareLink, "revokeShareLink", R::status, false},
    {addWaypoint, "addWaypoint", R::status, false},
    {loadWaypoints, "loadWaypoints", R::list, false},
    {addContact, "addContact", R::status, false},
    {getContacts, "getContacts", R::list, false},
    {removeContact, "removeContact", R::status, false},
    {sendMessage, "sendMessage", R::status, false},
    {getMessages, "getMessages", R::list, false},
}};
}  // namespace

std::span<const ActionInfo> ActionCatalogue::all() { return kActions; }

// Linear search over the table where the first row with the enumerator wins; reaching the end
// aborts the process instead of returning a row.
const ActionInfo& ActionCatalogue::info(Action action) {
    for (const auto& entry : kActions) {
        if (entry.action == action) return entry;
    }
    std::abort();  // every enumerator has a row
}

// Codes in the gaps of the numbering find no row: 304 or 310, for example, yield nullopt, as does
// any code below 100 or above 601.
std::optional<Action> ActionCatalogue::fromCode(std::int32_t code) {
    for (const auto& entry : kActions) {
        if (static_cast<std::int32_t>(entry.action) == code) return entry.action;
    }
    return std::nullopt;
}

}  // namespace kelpa
