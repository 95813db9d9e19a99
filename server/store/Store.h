#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/store/Credential.h"
#include "server/store/GroupRow.h"
#include "server/store/MemberRow.h"
#include "server/store/MessageRow.h"
#include "server/store/PositionRow.h"
#include "server/store/ShareLinkRow.h"
#include "server/store/TrackRow.h"
#include "server/store/UserRow.h"
#include "server/store/WaypointRow.h"

namespace kelpa::server {

// Everything the actions read and write. Calls run inside the transaction the DbWorker
// opened; an exception undoes the calling action's changes. Times are civil seconds.
class Store {
public:
    virtual ~Store() = default;

    // Accounts
    virtual std::optional<Credential> credentialByEmail(const std::string& email) = 0;
    virtual std::optional<std::int64_t> createEmailUser(const std::string& email,
                                                        const std::string& passwordHash,
                                                        const std::string& displayName,
                                                        std::int64_t now) = 0;
    virtual std::optional<std::int64_t> userBySocial(int type, const std::string& socialId) = 0;
    virtual std::optional<std::int64_t> createSocialUser(int type, const std::string& socialId,
                                                         const std::string& displayName,
                                                         std::int64_t now) = 0;

    // Users
    virtual std::optional<UserRow> user(std::int64_t id) = 0;
    virtual std::vector<UserRow> users(std::int64_t limit) = 0;
    // Users whose verified phone number is this one.
    virtual std::vector<UserRow> usersByPhone(const std::string& number) = 0;
    virtual void setDisplayName(std::int64_t user, const std::string& name) = 0;
    // Saves a number its owner proved with the texted code.
    virtual void setVerifiedPhoneNumber(std::int64_t user, const std::string& number) = 0;
    virtual bool hasVerifiedPhone(std::int64_t user) = 0;
    virtual void setRegistrationCompleted(std::int64_t user, bool completed) = 0;

    // Devices: identified by a keyed hash of the installation identifier.
    virtual std::int64_t ensureDevice(const std::string& deviceKey) = 0;
    virtual std::optional<std::int64_t> deviceByKey(const std::string& deviceKey) = 0;
    // Binds the device to the user and makes the user the device's current user; beyond
    // maxDevices the least recently used bindings of the user are dropped.
    virtual void bindDevice(std::int64_t user, std::int64_t device, std::int64_t now,
                            int maxDevices) = 0;
    // What every signed-in request checks, in one lookup: the device row of this key if it is
    // bound to the user, and how many failures were recorded under failureKey since `since`.
    struct BindingCheck {
        std::optional<std::int64_t> device;
        std::int64_t recentFailures = 0;
    };
    virtual BindingCheck checkBinding(std::int64_t user, const std::string& deviceKey,
                                      const std::string& failureKey, std::int64_t since) = 0;
    virtual void setPushToken(std::int64_t device, const std::string& token) = 0;
    virtual std::optional<std::string> pushToken(std::int64_t device) = 0;
    virtual std::vector<std::int64_t> pushDevicesOf(const std::vector<std::int64_t>& users) = 0;

    // Contacts and chat
    virtual void addContact(std::int64_t user, std::int64_t contact) = 0;
    virtual void removeContact(std::int64_t user, std::int64_t contact) = 0;
    virtual std::vector<UserRow> contacts(std::int64_t user) = 0;
    // True when either lists the other as a contact or both are in one group.
    virtual bool acquainted(std::int64_t user, std::int64_t other) = 0;
    virtual std::int64_t addMessage(std::int64_t from, std::int64_t to, const std::string& text,
                                    std::int64_t now) = 0;
    virtual std::vector<MessageRow> conversation(std::int64_t user, std::int64_t other,
                                                 std::int64_t limit) = 0;

    // Text messages
    // Records an attempt (it counts towards the limits at once) and returns its row.
    virtual std::int64_t logSms(std::int64_t user, const std::string& target, std::int64_t now) = 0;
    // Drops an attempt the gateway did not take: the number was not sent a code.
    virtual void forgetSms(std::int64_t attempt) = 0;
    virtual std::int64_t smsCountByUser(std::int64_t user, std::int64_t since) = 0;
    virtual std::int64_t smsCountByTarget(const std::string& target, std::int64_t since) = 0;
    // Keeps the hash of the code texted to the number for the user, replacing an earlier one.
    virtual void savePhoneCode(std::int64_t user, const std::string& target, const std::string& codeHash,
                               std::int64_t now) = 0;
    // Counts one try against the code texted since `since` and returns its hash; none when no
    // such code exists or its tries are used up.
    virtual std::optional<std::string> tryPhoneCode(std::int64_t user, const std::string& target,
                                                    std::int64_t since, std::int64_t maxTries) = 0;
    virtual void forgetPhoneCode(std::int64_t user, const std::string& target) = 0;

    // Failures (and counted attempts) that throttle guessing, by key; recording also forgets
    // those before `forgetBefore` and returns the new record.
    virtual std::int64_t failuresSince(const std::string& key, std::int64_t since) = 0;
    virtual std::int64_t recordFailure(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;
    virtual void forgetFailure(std::int64_t record) = 0;
    // Until the transaction ends, other transactions that lock the same key wait: a count
    // and the record it leads to then happen as one, across server processes too.
    virtual void lockKey(const std::string& key) = 0;

    // Groups
    virtual bool wordsInUse(const std::string& one, const std::string& two, std::int64_t now) = 0;
    virtual std::int64_t createGroup(const GroupRow& group) = 0;
    virtual std::optional<GroupRow> group(std::int64_t id) = 0;
    virtual std::optional<std::int64_t> openGroupByWords(const std::string& one,
                                                         const std::string& two,
                                                         std::int64_t now) = 0;
    virtual std::vector<GroupRow> groupsOf(std::int64_t user) = 0;
    virtual void deleteGroup(std::int64_t id) = 0;

    // Members
    virtual std::optional<MemberRow> member(std::int64_t group, std::int64_t user) = 0;
    // The group's members; their positions only while the group's window is open at `now`.
    virtual std::vector<MemberRow> members(std::int64_t group, std::int64_t now) = 0;
    virtual std::vector<std::int64_t> memberIds(std::int64_t group) = 0;
    // The members joined now, while the group's window is open at `now` (else none).
    virtual std::vector<std::int64_t> joinedMemberIds(std::int64_t group, std::int64_t now) = 0;
    virtual std::vector<std::int64_t> leaderIds(std::int64_t group) = 0;
    virtual void addMember(std::int64_t group, std::int64_t user, bool leader) = 0;
    virtual void removeMember(std::int64_t group, std::int64_t user) = 0;
    virtual std::optional<std::int64_t> joinedGroupOf(std::int64_t user) = 0;
    virtual void setJoined(std::int64_t group, std::int64_t user, std::int64_t device,
                           std::int64_t now) = 0;
    virtual void clearJoined(std::int64_t group, std::int64_t user) = 0;
    // Positions belong to the membership they were reported in: a member joining (again)
    // starts without one, leaving forgets it.
    // What a report did: the group of the membership it went to, and whether the fix became
    // the member's position (one older than the position kept does not).
    struct Report {
        std::int64_t group = 0;
        bool moved = false;
    };
    // Takes a fix made at `at` by the user's membership joined with this device in a group
    // whose window is open at `now`: into the track when `at` lies inside the window (once per
    // device and time), and as the position unless the position kept is newer. None (and
    // nothing kept) when there is no such membership. With `trip`, the progress along the
    // waypoints the device reported with it (JSON text) goes with the position; without, the
    // progress kept stays.
    virtual std::optional<Report> reportPosition(std::int64_t user, std::int64_t device, double lati, double longi,
                                                 std::int64_t at, std::int64_t now,
                                                 const std::optional<std::string>& trip = std::nullopt) = 0;
    // The positions reported in the group by members joined now, while its window is open.
    virtual std::vector<PositionRow> positions(std::int64_t group, std::int64_t now) = 0;
    // Forgets the positions of groups whose window has ended; returns how many.
    virtual std::int64_t purgeEndedPositions(std::int64_t now) = 0;
    // Makes a fix the position of the user's membership in the group if it is joined with
    // this device, the window is open at `now` and no position as new or newer is kept.
    virtual bool movePosition(std::int64_t group, std::int64_t user, std::int64_t device, double lati, double longi,
                              std::int64_t at, std::int64_t now) = 0;

    // Tracks: every fix of the members in a group, kept until a retention after its end.
    // Keeps the fixes as given, skipping those held already (same group, device and time);
    // returns how many were new.
    virtual std::int64_t addFixes(const std::vector<TrackRow>& fixes) = 0;
    // The group's track entries after the entry `after` made at `since` or later, in the order
    // they arrived, at most `limit`; those of members only, and none when the group ended
    // before `endedSince`.
    virtual std::vector<TrackRow> track(std::int64_t group, std::int64_t after, std::int64_t since,
                                        std::int64_t endedSince, std::int64_t limit) = 0;
    // Deletes the tracks of the groups that ended before `endedBefore`; returns how many fixes.
    virtual std::int64_t purgeTracks(std::int64_t endedBefore) = 0;
    // Who has the group's live map open: a joined membership holds a lease until a time.
    // Sets (or with none ends) the lease of the user's joined membership; false when the
    // user is not joined to the group.
    virtual bool setWatching(std::int64_t group, std::int64_t user, std::optional<std::int64_t> until) = 0;
    virtual std::optional<std::int64_t> watchingUntil(std::int64_t group, std::int64_t user) = 0;
    // The joined members whose lease runs at `now`.
    virtual std::vector<std::int64_t> viewerIds(std::int64_t group, std::int64_t now) = 0;
    // Ends the leases that ran out before `now`; returns their groups, each once.
    virtual std::vector<std::int64_t> expireWatching(std::int64_t now) = 0;

    // Waypoints
    virtual std::int64_t addWaypoint(const WaypointRow& waypoint) = 0;
    virtual std::vector<WaypointRow> waypoints(std::int64_t group) = 0;
    virtual std::int64_t waypointCount(std::int64_t group) = 0;

    // Share links: view-only links to a group's live map, found by the hash of their token.
    virtual std::int64_t createShareLink(const ShareLinkRow& link) = 0;
    // The group's links that neither ended before `now` nor were revoked, soonest end first.
    virtual std::vector<ShareLinkRow> shareLinks(std::int64_t group, std::int64_t now) = 0;
    // Ends one of the group's live links at `now`; false when it has no such live link.
    virtual bool revokeShareLink(std::int64_t group, std::int64_t link, std::int64_t now) = 0;
    // The live link with this token hash, none when unknown, revoked or ended.
    virtual std::optional<ShareLinkRow> shareLinkByHash(const std::string& tokenHash, std::int64_t now) = 0;

    // Pushes: delivered to the devices only if the transaction commits.
    virtual void publishPush(const std::vector<std::int64_t>& devices,
                             const std::string& payload) = 0;

    // Service settings kept with the data, such as the device-key secret.
    virtual std::string setting(const std::string& name, const std::string& valueIfAbsent) = 0;
};

}  // namespace kelpa::server
