// The group half of SqlStore: groups, members, positions, tracks and waypoints.
#include "server/store/SqlStore.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace kelpa::server {
namespace {

using I = std::int64_t;

// groupFrom reads these columns by position, so any change here must be matched there.
constexpr const char* kGroupColumns =
    "g.id, g.description, g.created, g.group_type, g.start_time, g.end_time, g.word_one, g.word_two";

// The braces fill GroupRow's members in declaration order, so they must line up with
// kGroupColumns.
GroupRow groupFrom(const SqlRow& r) {
    return {r.integer(0), r.text(1), r.integer(2), static_cast<int>(r.integer(3)),
            r.integer(4), r.integer(5), r.text(6), r.text(7)};
}

// $2 is the time at which the group's window must be open for positions to be read.
constexpr const char* kMemberSelect =
    "SELECT u.id, u.display_name, u.phone_number, u.registration_completed, u.social_type, "
    "u.social_id, m.group_id, m.is_leader, m.joined, m.device_id, m.lati, m.longi, "
    "CASE WHEN g.start_time <= $2 AND g.end_time >= $2 THEN m.synchronized END, m.trip "
    "FROM members m JOIN users u ON u.id = m.user_id JOIN travel_groups g ON g.id = m.group_id "
    "WHERE m.group_id = $1";

// Columns 0 to 5 repeat userFrom's layout for the member's user. A position is attached only when
// a device is set and column 12 is not NULL, which the CASE in kMemberSelect allows only while the
// group's window contains $2.
MemberRow memberFrom(const SqlRow& r) {
    MemberRow m;
    m.user.id = r.integer(0);
    m.user.displayName = r.text(1);
    m.user.phoneNumber = r.text(2);
    m.user.registrationCompleted = r.integer(3) != 0;
    if (!r.isNull(4)) m.user.socialType = static_cast<int>(r.integer(4));
    m.user.socialId = r.text(5);
    m.groupId = r.integer(6);
    m.isLeader = r.integer(7) != 0;
    m.joined = r.optionalInteger(8);
    m.deviceId = r.optionalInteger(9);
    if (m.deviceId && !r.isNull(12))
        m.position = PositionRow{*m.deviceId, r.real(10), r.real(11), r.integer(12), r.optionalText(13)};
    return m;
}

// Builds a std::string from a const char* and more text, since two C strings cannot be joined with
// +.
std::string with(std::string_view head, std::string_view tail = {}) {
    std::string out(head);
    out += tail;
    return out;
}

}  // namespace

// A pair of words stays taken until its group's end_time passes, including before the group
// starts.
bool SqlStore::wordsInUse(const std::string& one, const std::string& two, I now) {
    return !db_.query("SELECT 1 FROM travel_groups WHERE word_one = $1 AND word_two = $2 AND "
                      "end_time >= $3",
                      {one, two, now})
                .empty();
}

// g.id is ignored: the id comes from the shared newObjectId counter and is read back from the
// insert.
std::int64_t SqlStore::createGroup(const GroupRow& g) {
    return db_
        .query("INSERT INTO travel_groups (id, description, created, group_type, start_time, end_time, "
               "word_one, word_two) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
               {newObjectId(), g.description, g.created, I{g.groupType}, g.startTime, g.endTime, g.wordOne,
                g.wordTwo})
        .at(0)
        .integer(0);
}

std::optional<GroupRow> SqlStore::group(I id) {
    const auto rows = db_.query(
        with("SELECT ", kGroupColumns) + " FROM travel_groups g WHERE g.id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return groupFrom(rows[0]);
}

// Open here means only that end_time has not passed; when several such groups share the words, the
// one with the highest id wins.
std::optional<std::int64_t> SqlStore::openGroupByWords(const std::string& one,
                                                       const std::string& two, I now) {
    const auto found = ids("SELECT id FROM travel_groups WHERE word_one = $1 AND word_two = $2 AND "
                           "end_time >= $3 ORDER BY id DESC LIMIT 1",
                           {one, two, now});
    if (found.empty()) return std::nullopt;
    return found[0];
}

// Every group the user is a member of, whether joined or not, ordered by id.
std::vector<GroupRow> SqlStore::groupsOf(I user) {
    std::vector<GroupRow> out;
    for (const auto& r : db_.query(with("SELECT ", kGroupColumns) +
                                       " FROM travel_groups g JOIN members m ON m.group_id = g.id "
                                       "WHERE m.user_id = $1 ORDER BY g.id",
                                   {user}))
        out.push_back(groupFrom(r));
    return out;
}

// The group row goes last, after every table whose rows name it.
void SqlStore::deleteGroup(I id) {
    // Explicit deletes keep the engines alike even where cascading is switched off.
    db_.query("DELETE FROM members WHERE group_id = $1", {id});
    db_.query("DELETE FROM waypoints WHERE group_id = $1", {id});
    db_.query("DELETE FROM tracks WHERE group_id = $1", {id});
    db_.query("DELETE FROM share_links WHERE group_id = $1", {id});
    db_.query("DELETE FROM travel_groups WHERE id = $1", {id});
}

std::optional<MemberRow> SqlStore::member(I group, I user) {
    // Only the membership itself is wanted here: no time is open, so no position is read.
    const auto rows = db_.query(with(kMemberSelect, " AND m.user_id = $3"), {group, I{-1}, user});
    if (rows.empty()) return std::nullopt;
    return memberFrom(rows[0]);
}

// Leaders come first, then the rest by user id; passing now as $2 lets positions through only
// while the window is open.
std::vector<MemberRow> SqlStore::members(I group, I now) {
    std::vector<MemberRow> out;
    for (const auto& r : db_.query(with(kMemberSelect, " ORDER BY m.is_leader DESC, u.id"), {group, now}))
        out.push_back(memberFrom(r));
    return out;
}

std::vector<std::int64_t> SqlStore::memberIds(I group) {
    return ids("SELECT user_id FROM members WHERE group_id = $1 ORDER BY user_id", {group});
}

// Only joined members, and only while the window contains now, so outside it the list is empty
// even though joined is still set.
std::vector<std::int64_t> SqlStore::joinedMemberIds(I group, I now) {
    return ids("SELECT m.user_id FROM members m JOIN travel_groups g ON g.id = m.group_id WHERE m.group_id = $1 "
               "AND m.joined IS NOT NULL AND g.start_time <= $2 AND g.end_time >= $2 ORDER BY m.user_id",
               {group, now});
}

std::vector<std::int64_t> SqlStore::leaderIds(I group) {
    return ids("SELECT user_id FROM members WHERE group_id = $1 AND is_leader = 1 ORDER BY user_id",
               {group});
}

// A second add leaves the existing membership, including its leader flag, unchanged.
void SqlStore::addMember(I group, I user, bool leader) {
    db_.query("INSERT INTO members (group_id, user_id, is_leader) VALUES ($1, $2, $3) "
              "ON CONFLICT (group_id, user_id) DO NOTHING",
              {group, user, I{leader ? 1 : 0}});
}

void SqlStore::removeMember(I group, I user) {
    db_.query("DELETE FROM members WHERE group_id = $1 AND user_id = $2", {group, user});
}

// Takes the first joined membership in whatever order the statement returns them; no ordering is
// imposed.
std::optional<std::int64_t> SqlStore::joinedGroupOf(I user) {
    const auto found = ids("SELECT group_id FROM members WHERE user_id = $1 AND joined IS NOT NULL",
                           {user});
    if (found.empty()) return std::nullopt;
    return found[0];
}

// Joining resets the stored position, time and trip, so a fix from an earlier session is not shown
// for the new device; watching_until is kept, unlike in clearJoined.
void SqlStore::setJoined(I group, I user, I device, I now) {
    db_.query("UPDATE members SET joined = $3, device_id = $4, lati = NULL, longi = NULL, synchronized = NULL, "
              "trip = NULL WHERE group_id = $1 AND user_id = $2",
              {group, user, now, device});
}

// Clears everything setJoined sets, plus the watch, and leaves the user a member of the group.
void SqlStore::clearJoined(I group, I user) {
    db_.query("UPDATE members SET joined = NULL, device_id = NULL, lati = NULL, longi = NULL, "
              "synchronized = NULL, trip = NULL, watching_until = NULL WHERE group_id = $1 AND user_id = $2",
              {group, user});
}

// The update accepts a fix as new as or newer than the kept one, and COALESCE keeps the stored
// trip when none is given. The track insert runs whether or not the update matched, so an older
// fix can still reach the track. When nothing moved, a third query tells a stale fix (false) from
// a missing membership (nullopt).
std::optional<Store::Report> SqlStore::reportPosition(I user, I device, double lati, double longi, I at, I now,
                                                      const std::optional<std::string>& trip) {
    // The membership must be joined with this device in a group open now; the fix goes into
    // the track only when it was made inside the window.
    const auto moved = ids(
        "UPDATE members SET lati = $3, longi = $4, synchronized = $5, trip = COALESCE($7, trip) WHERE user_id = $1 "
        "AND device_id = $2 AND joined IS NOT NULL AND (synchronized IS NULL OR synchronized <= $5) AND EXISTS "
        "(SELECT 1 FROM travel_groups g WHERE g.id = members.group_id AND g.start_time <= $6 AND g.end_time >= $6) "
        "RETURNING group_id",
        {user, device, lati, longi, at, now, trip ? SqlParam(*trip) : SqlParam(nullptr)});
    // Checks the window against both now and the fix time: with a window from 100 to 200 and now
    // at 150, a fix at 90 may update the position but adds no track row. A repeated group, device
    // and time is skipped.
    db_.execute("INSERT INTO tracks (group_id, user_id, device_id, at, lati, longi) SELECT m.group_id, m.user_id, "
                "m.device_id, $5, $3, $4 FROM members m JOIN travel_groups g ON g.id = m.group_id WHERE m.user_id = "
                "$1 AND m.device_id = $2 AND m.joined IS NOT NULL AND g.start_time <= $6 AND g.end_time >= $6 AND "
                "g.start_time <= $5 AND g.end_time >= $5 ON CONFLICT (group_id, device_id, at) DO NOTHING",
                {user, device, lati, longi, at, now});
    // Reports the first group the update returned, with true for a moved position.
    if (!moved.empty()) return Report{moved[0], true};
    // Not moved: an older fix than the position kept, or no such membership at all.
    const auto joined = ids("SELECT m.group_id FROM members m JOIN travel_groups g ON g.id = m.group_id WHERE "
                            "m.user_id = $1 AND m.device_id = $2 AND m.joined IS NOT NULL AND g.start_time <= $3 "
                            "AND g.end_time >= $3",
                            {user, device, now});
    if (joined.empty()) return std::nullopt;
    return Report{joined[0], false};
}

// Positions of joined members that have a device and a stored time, ordered by user id.
std::vector<PositionRow> SqlStore::positions(I group, I now) {
    std::vector<PositionRow> out;
    // The window is checked here too, so nothing is served between its end and the purge.
    for (const auto& r : db_.query(
             "SELECT m.device_id, m.lati, m.longi, m.synchronized, m.trip FROM members m JOIN travel_groups g "
             "ON g.id = m.group_id WHERE m.group_id = $1 AND m.joined IS NOT NULL AND m.device_id IS NOT NULL "
             "AND m.synchronized IS NOT NULL AND g.start_time <= $2 AND g.end_time >= $2 ORDER BY m.user_id",
             {group, now}))
        out.push_back({r.integer(0), r.real(1), r.real(2), r.integer(3), r.optionalText(4)});
    return out;
}

// Counts the member rows cleared through RETURNING; rows that are already clear are skipped, so an
// immediate second run returns 0.
std::int64_t SqlStore::purgeEndedPositions(I now) {
    return static_cast<I>(
        db_.query("UPDATE members SET lati = NULL, longi = NULL, synchronized = NULL, trip = NULL WHERE "
                  "synchronized IS NOT NULL AND group_id IN (SELECT id FROM travel_groups WHERE end_time < $1) RETURNING group_id",
                  {now})
            .size());
}

// Unlike reportPosition, this targets one group, requires at to be strictly newer than the kept
// time, leaves trip as it is and writes no track row.
bool SqlStore::movePosition(I group, I user, I device, double lati, double longi, I at, I now) {
    return !ids("UPDATE members SET lati = $4, longi = $5, synchronized = $6 WHERE group_id = $1 AND user_id = $2 "
                "AND device_id = $3 AND joined IS NOT NULL AND (synchronized IS NULL OR synchronized < $6) AND EXISTS "
                "(SELECT 1 FROM travel_groups g WHERE g.id = members.group_id AND g.start_time <= $7 AND "
                "g.end_time >= $7) RETURNING group_id",
                {group, user, device, lati, longi, at, now})
                .empty();
}

// With 123 fixes the loop runs one 100-row statement, two 10-row statements and three single-row
// ones, covering 100 + 20 + 3. The result adds up what execute returns for each statement.
std::int64_t SqlStore::addFixes(const std::vector<TrackRow>& fixes) {
    // A few statements of fixed sizes rather than one per fix or one per batch size: each
    // size is prepared once and kept.
    static const std::vector<std::pair<std::size_t, std::string>> statements = [] {
        std::vector<std::pair<std::size_t, std::string>> out;
        // Sizes run largest first, and the final size of 1 covers any remainder.
        for (const std::size_t rows : {100, 10, 1}) {
            std::string text = "INSERT INTO tracks (group_id, user_id, device_id, at, lati, longi) VALUES ";
            for (std::size_t r = 0; r < rows; ++r) {
                // Row r uses $(6r+1) to $(6r+6), so row 1 gets $7 to $12, matching the six values
                // pushed for each fix below.
                const auto p = r * 6;
                text += fmt::format("{}(${}, ${}, ${}, ${}, ${}, ${})", r ? ", " : "", p + 1, p + 2, p + 3, p + 4,
                                    p + 5, p + 6);
            }
            out.emplace_back(rows, text + " ON CONFLICT (group_id, device_id, at) DO NOTHING");
        }
        return out;
    }();
    I stored = 0;
    std::size_t next = 0;
    for (const auto& [rows, text] : statements) {
        // next never exceeds fixes.size(), so the unsigned subtraction cannot wrap.
        for (; fixes.size() - next >= rows; next += rows) {
            std::vector<SqlParam> params;
            params.reserve(rows * 6);
            for (std::size_t i = next; i < next + rows; ++i) {
                const auto& f = fixes[i];
                // This order must match the column list: group, user, device, at, lati, longi.
                params.insert(params.end(), {f.groupId, f.userId, f.deviceId, f.at, f.lati, f.longi});
            }
            stored += db_.execute(text, params);
        }
    }
    return stored;
}

// Pages by id: passing the last id of one page as after gives the next page of up to limit fixes.
std::vector<TrackRow> SqlStore::track(I group, I after, I since, I endedSince, I limit) {
    std::vector<TrackRow> out;
    // Fixes of members who left the group stay out; the end is checked here too, so nothing
    // is served between the retention's end and the purge.
    for (const auto& r : db_.query(
             "SELECT t.id, t.group_id, t.user_id, t.device_id, t.at, t.lati, t.longi FROM tracks t JOIN "
             "travel_groups g ON g.id = t.group_id JOIN members m ON m.group_id = t.group_id AND m.user_id = "
             "t.user_id WHERE t.group_id = $1 AND t.id > $2 AND t.at >= $3 AND g.end_time >= $4 ORDER BY t.id "
             "LIMIT $5",
             {group, after, since, endedSince, limit}))
        out.push_back({r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.integer(4), r.real(5), r.real(6)});
    return out;
}

// Removes the fixes of groups whose end_time is before endedBefore and returns what execute
// reports.
std::int64_t SqlStore::purgeTracks(I endedBefore) {
    return db_.execute("DELETE FROM tracks WHERE group_id IN (SELECT id FROM travel_groups WHERE end_time < $1)",
                       {endedBefore});
}

// Only a joined membership is updated, so false means there is no joined member row for this group
// and user; nullopt stores NULL and ends the watch.
bool SqlStore::setWatching(I group, I user, std::optional<I> until) {
    return !db_.query("UPDATE members SET watching_until = $3 WHERE group_id = $1 AND user_id = $2 AND joined IS "
                      "NOT NULL RETURNING user_id",
                      {group, user, until ? SqlParam(*until) : SqlParam(nullptr)})
                .empty();
}

// nullopt both when the user is not watching and when the user is not joined.
std::optional<std::int64_t> SqlStore::watchingUntil(I group, I user) {
    const auto rows = db_.query(
        "SELECT watching_until FROM members WHERE group_id = $1 AND user_id = $2 AND joined IS NOT NULL AND "
        "watching_until IS NOT NULL",
        {group, user});
    if (rows.empty()) return std::nullopt;
    return rows[0].integer(0);
}

// A NULL watching_until fails the comparison, so only watches ending at or after now count.
std::vector<std::int64_t> SqlStore::viewerIds(I group, I now) {
    return ids("SELECT user_id FROM members WHERE group_id = $1 AND joined IS NOT NULL AND watching_until >= $2 "
               "ORDER BY user_id",
               {group, now});
}

// One row comes back per expired membership, so a group can appear several times; sort and unique
// leave each group once, in ascending order.
std::vector<std::int64_t> SqlStore::expireWatching(I now) {
    auto groups = ids("UPDATE members SET watching_until = NULL WHERE watching_until IS NOT NULL AND "
                      "watching_until < $1 RETURNING group_id",
                      {now});
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

std::int64_t SqlStore::addWaypoint(const WaypointRow& w) {
    return db_
        .query("INSERT INTO waypoints (group_id, lati, longi, number) VALUES ($1, $2, $3, $4) "
               "RETURNING id",
               {w.groupId, w.lati, w.longi, w.number})
        .at(0)
        .integer(0);
}

// Ordered by number, with id breaking ties between equal numbers.
std::vector<WaypointRow> SqlStore::waypoints(I group) {
    std::vector<WaypointRow> out;
    for (const auto& r : db_.query("SELECT id, group_id, lati, longi, number FROM waypoints WHERE "
                                   "group_id = $1 ORDER BY number, id",
                                   {group}))
        out.push_back({r.integer(0), r.integer(1), r.real(2), r.real(3), r.integer(4)});
    return out;
}

std::int64_t SqlStore::waypointCount(I group) {
    return db_.query("SELECT COUNT(*) FROM waypoints WHERE group_id = $1", {group}).at(0).integer(0);
}

}  // namespace kelpa::server
