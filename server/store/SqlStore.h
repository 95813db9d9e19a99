/*
 * Declares the Store implementation that runs every operation as SQL statements on one Database.
 * Its only member is the db_ reference, and the private helpers share row mapping and identifier
 * allocation among the methods.
 */
#pragma once

#include "server/store/Database.h"
#include "server/store/Store.h"

namespace kelpa::server {

// The Store on any SQL engine behind Database; the statements are written in the common
// subset of SQLite and PostgreSQL.
class SqlStore : public Store {
public:
    // The Database is held by reference and must outlive the store.
    explicit SqlStore(Database& db);

    std::optional<Credential> credentialByEmail(const std::string& email) override;
    // Returns the new user's id, or nullopt when the insert conflicts with an existing row.
    std::optional<std::int64_t> createEmailUser(const std::string& email,
                                                const std::string& passwordHash,
                                                const std::string& displayName,
                                                std::int64_t now) override;
    std::optional<std::int64_t> userBySocial(int type, const std::string& socialId) override;
    std::optional<std::int64_t> createSocialUser(int type, const std::string& socialId,
                                                 const std::string& displayName,
                                                 std::int64_t now) override;
    std::optional<UserRow> user(std::int64_t id) override;
    std::vector<UserRow> users(std::int64_t limit) override;
    std::vector<UserRow> usersByPhone(const std::string& number) override;
    void setDisplayName(std::int64_t user, const std::string& name) override;
    void setVerifiedPhoneNumber(std::int64_t user, const std::string& number) override;
    bool hasVerifiedPhone(std::int64_t user) override;
    void setRegistrationCompleted(std::int64_t user, bool completed) override;

    // Returns the device's id and creates the device row when the key is new.
    std::int64_t ensureDevice(const std::string& deviceKey) override;
    std::optional<std::int64_t> deviceByKey(const std::string& deviceKey) override;
    // Makes user the device's current user and keeps only the user's maxDevices most recently used
    // bindings.
    void bindDevice(std::int64_t user, std::int64_t device, std::int64_t now,
                    int maxDevices) override;
    // Tells whether the key names a device bound to this user, and how many failures under
    // failureKey occurred at or after since.
    BindingCheck checkBinding(std::int64_t user, const std::string& deviceKey, const std::string& failureKey,
                              std::int64_t since) override;
    void setPushToken(std::int64_t device, const std::string& token) override;
    std::optional<std::string> pushToken(std::int64_t device) override;
    // Devices that have a push token and whose current user is one of users, grouped in the order
    // of users.
    std::vector<std::int64_t> pushDevicesOf(const std::vector<std::int64_t>& users) override;

    void addContact(std::int64_t user, std::int64_t contact) override;
    void removeContact(std::int64_t user, std::int64_t contact) override;
    std::vector<UserRow> contacts(std::int64_t user) override;
    // True for contacts in either direction, or for members of a common group.
    bool acquainted(std::int64_t user, std::int64_t other) override;
    std::int64_t addMessage(std::int64_t from, std::int64_t to, const std::string& text,
                            std::int64_t now) override;
    // Messages both ways between the two users, newest first, at most limit.
    std::vector<MessageRow> conversation(std::int64_t user, std::int64_t other,
                                         std::int64_t limit) override;

    std::int64_t logSms(std::int64_t user, const std::string& target, std::int64_t now) override;
    void forgetSms(std::int64_t attempt) override;
    std::int64_t smsCountByUser(std::int64_t user, std::int64_t since) override;
    std::int64_t smsCountByTarget(const std::string& target, std::int64_t since) override;
    void savePhoneCode(std::int64_t user, const std::string& target, const std::string& codeHash,
                       std::int64_t now) override;
    // Counts a try and returns the stored hash while the code is recent enough and under maxTries;
    // otherwise returns nullopt.
    std::optional<std::string> tryPhoneCode(std::int64_t user, const std::string& target, std::int64_t since,
                                            std::int64_t maxTries) override;
    void forgetPhoneCode(std::int64_t user, const std::string& target) override;

    std::int64_t failuresSince(const std::string& key, std::int64_t since) override;
    // Also deletes every failure older than forgetBefore; the returned id is for forgetFailure.
    std::int64_t recordFailure(const std::string& key, std::int64_t now, std::int64_t forgetBefore) override;
    void forgetFailure(std::int64_t record) override;
    // Serializes transactions on the same key under PostgreSQL and does nothing on other dialects.
    void lockKey(const std::string& key) override;

    bool wordsInUse(const std::string& one, const std::string& two, std::int64_t now) override;
    std::int64_t createGroup(const GroupRow& group) override;
    std::optional<GroupRow> group(std::int64_t id) override;
    // The highest group id with these words whose end_time has not passed.
    std::optional<std::int64_t> openGroupByWords(const std::string& one, const std::string& two,
                                                 std::int64_t now) override;
    std::vector<GroupRow> groupsOf(std::int64_t user) override;
    void deleteGroup(std::int64_t id) override;

    std::optional<MemberRow> member(std::int64_t group, std::int64_t user) override;
    // now decides whether positions are included: they appear only while the group's window
    // contains now.
    std::vector<MemberRow> members(std::int64_t group, std::int64_t now) override;
    std::vector<std::int64_t> memberIds(std::int64_t group) override;
    std::vector<std::int64_t> joinedMemberIds(std::int64_t group, std::int64_t now) override;
    std::vector<std::int64_t> leaderIds(std::int64_t group) override;
    void addMember(std::int64_t group, std::int64_t user, bool leader) override;
    void removeMember(std::int64_t group, std::int64_t user) override;
    std::optional<std::int64_t> joinedGroupOf(std::int64_t user) override;
    void setJoined(std::int64_t group, std::int64_t user, std::int64_t device,
                   std::int64_t now) override;
    void clearJoined(std::int64_t group, std::int64_t user) override;
    // Returns the group and whether the kept position moved, or nullopt when this device has no
    // joined membership in a group open now; a given trip replaces the stored one.
    std::optional<Report> reportPosition(std::int64_t user, std::int64_t device, double lati, double longi,
                                         std::int64_t at, std::int64_t now,
                                         const std::optional<std::string>& trip = std::nullopt) override;
    std::vector<PositionRow> positions(std::int64_t group, std::int64_t now) override;
    // Clears the positions of groups that have ended and returns how many memberships were
    // cleared.
    std::int64_t purgeEndedPositions(std::int64_t now) override;
    // Like reportPosition for one named group, but needs a strictly newer at and leaves trip
    // alone; true when the position changed.
    bool movePosition(std::int64_t group, std::int64_t user, std::int64_t device, double lati, double longi,
                      std::int64_t at, std::int64_t now) override;
    // Inserts fixes in batches and skips duplicates of group, device and time.
    std::int64_t addFixes(const std::vector<TrackRow>& fixes) override;
    // Fixes with id above after, taken at or after since, from groups ending at or after
    // endedSince, at most limit, ordered by id.
    std::vector<TrackRow> track(std::int64_t group, std::int64_t after, std::int64_t since, std::int64_t endedSince,
                                std::int64_t limit) override;
    std::int64_t purgeTracks(std::int64_t endedBefore) override;
    // Sets the watch end, or clears it with nullopt; false when the user is not joined to the
    // group.
    bool setWatching(std::int64_t group, std::int64_t user, std::optional<std::int64_t> until) override;
    std::optional<std::int64_t> watchingUntil(std::int64_t group, std::int64_t user) override;
    std::vector<std::int64_t> viewerIds(std::int64_t group, std::int64_t now) override;
    // Clears expired watches and returns each affected group once.
    std::vector<std::int64_t> expireWatching(std::int64_t now) override;

    std::int64_t addWaypoint(const WaypointRow& waypoint) override;
    std::vector<WaypointRow> waypoints(std::int64_t group) override;
    std::int64_t waypointCount(std::int64_t group) override;

    std::int64_t createShareLink(const ShareLinkRow& link) override;
    std::vector<ShareLinkRow> shareLinks(std::int64_t group, std::int64_t now) override;
    bool revokeShareLink(std::int64_t group, std::int64_t link, std::int64_t now) override;
    std::optional<ShareLinkRow> shareLinkByHash(const std::string& tokenHash, std::int64_t now) override;

    void publishPush(const std::vector<std::int64_t>& devices, const std::string& payload) override;
    // Stores valueIfAbsent for a new name and returns the stored value.
    std::string setting(const std::string& name, const std::string& valueIfAbsent) override;

private:
    // The next identifier for a user or a group: one counter for both, so they never coincide.
    std::int64_t newObjectId();
    std::vector<std::int64_t> ids(std::string_view sql, const std::vector<SqlParam>& params);
    std::vector<UserRow> userList(std::string_view sql, const std::vector<SqlParam>& params);
    std::vector<ShareLinkRow> linkList(std::string_view sql, const std::vector<SqlParam>& params);

    Database& db_;
};

}  // namespace kelpa::server
