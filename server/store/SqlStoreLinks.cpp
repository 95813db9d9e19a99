// The share-link part of SqlStore.
#include "server/store/SqlStore.h"

namespace kelpa::server {
namespace {
using I = std::int64_t;

// A link is live until its end, unless revoked, and only while its group's window is open.
constexpr const char* kLinkColumns =
    "l.id, l.group_id, l.token_hash, l.created_by, l.created_at, l.ends_at, l.revoked_at FROM share_links l "
    "JOIN travel_groups g ON g.id = l.group_id";
// Every query that uses kLive must pass `now` as $2. A link whose ends_at equals now still counts
// as live. A link whose group's end_time has passed is hidden even when it is not revoked.
constexpr const char* kLive = "l.revoked_at IS NULL AND l.ends_at >= $2 AND g.end_time >= $2";
}  // namespace

// Reads columns by position in the order kLinkColumns lists them. Column 6 is revoked_at, which is
// NULL for unrevoked links, so it is read as an optional.
std::vector<ShareLinkRow> SqlStore::linkList(std::string_view sql, const std::vector<SqlParam>& params) {
    std::vector<ShareLinkRow> out;
    for (const auto& r : db_.query(sql, params))
        out.push_back({r.integer(0), r.integer(1), r.text(2), r.integer(3), r.integer(4), r.integer(5),
                       r.optionalInteger(6)});
    return out;
}

// revoked_at is left unset, so a new link starts live; its id comes from the first row that
// RETURNING gives back.
I SqlStore::createShareLink(const ShareLinkRow& link) {
    return db_
        .query("INSERT INTO share_links (group_id, token_hash, created_by, created_at, ends_at) VALUES "
               "($1, $2, $3, $4, $5) RETURNING id",
               {link.groupId, link.tokenHash, link.createdBy, link.createdAt, link.endsAt})
        .at(0)
        .integer(0);
}

std::vector<ShareLinkRow> SqlStore::shareLinks(I group, I now) {
    return linkList(std::string("SELECT ") + kLinkColumns + " WHERE l.group_id = $1 AND " + kLive +
                        " ORDER BY l.ends_at, l.id",
                    {group, now});
}

// Matches only an unrevoked link that has not ended, so revoking the same link twice returns false
// the second time. Unlike kLive, this does not check the group's window.
bool SqlStore::revokeShareLink(I group, I link, I now) {
    return !ids("UPDATE share_links SET revoked_at = $3 WHERE group_id = $1 AND id = $2 AND revoked_at IS NULL AND "
                "ends_at >= $3 RETURNING id",
                {group, link, now})
                .empty();
}

std::optional<ShareLinkRow> SqlStore::shareLinkByHash(const std::string& tokenHash, I now) {
    // There is no ORDER BY, so if several live rows shared a hash, the database decides which one
    // comes first and is returned.
    auto found = linkList(std::string("SELECT ") + kLinkColumns + " WHERE l.token_hash = $1 AND " + kLive,
                          {tokenHash, now});
    if (found.empty()) return std::nullopt;
    return found[0];
}

}  // namespace kelpa::server
