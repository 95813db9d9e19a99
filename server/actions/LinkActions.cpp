/*
 * Registers three actions on share links to a group: make one, list them, and revoke one. Each
 * action first takes the signed-in user and the group, and requires that the user is a member.
 * Making a link stores only a hash of a fresh token. The plain token appears once, in the reply,
 * inside a URL built from the configured public address or the request's origin. Revoking accepts
 * either the link's identifier or that URL; a URL is found through the hash of its token. A link's
 * end never passes the end of the group's window.
 */
#include "server/actions/LinkActions.h"

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"
#include "server/WallClock.h"
#include "server/web/ShareToken.h"

#include <algorithm>
#include <string>

namespace kelpa::server {
namespace {

// Upper bound on the characters read from the "link" field when revoking by URL.
constexpr std::size_t kMaxLink = 300;

// The lifetimes a link can be made for, in seconds; "window" lasts until the window ends.
std::int64_t lifetimeSeconds(const std::string& lifetime) {
    if (lifetime == "15m") return 15 * 60;
    if (lifetime == "1h") return 3600;
    if (lifetime == "8h") return 8 * 3600;
    // Zero stands for "window": createLink then uses the group's end time itself instead of now
    // plus a span.
    if (lifetime == "window") return 0;
    throw Refusal("Malformed field lifetime");
}

std::string linkBase(ActionContext& c) {
    const auto& configured = c.services().limits.publicUrl;
    // An empty configured public URL falls back to the request's origin, so the link points
    // wherever the client reached the service.
    return configured.empty() ? c.request().origin() : configured;
}

Step createLink(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto groupId = c.request().id("groupID");
    // The lifetime is parsed before the membership check, so a malformed value is refused even for
    // a non-member.
    const auto lifetime = lifetimeSeconds(c.request().text("lifetime", 10));
    c.requireMember(groupId, me);
    const auto group = c.store().group(groupId);
    // Both ends of the window are inclusive, so a link can be made at the exact end second.
    // Passing this check also guarantees that group is non-null for the dereferences below.
    if (!group || group->startTime > c.now() || group->endTime < c.now())
        throw Refusal("The group's time window is not open");
    // The rate limit is keyed on the user's identifier as text, and is checked only once the
    // window is open.
    if (c.services().linksByUser.exhausted(c.store(), std::to_string(me), c.now()))
        throw Refusal("Too many share links, try again later");
    ShareLinkRow link;
    link.groupId = groupId;
    const auto token = ShareToken::make();
    // Only the hash is stored, so the plain token cannot be recovered after this reply.
    link.tokenHash = ShareToken::hash(token);
    link.createdBy = me;
    link.createdAt = c.now();
    // Never past the window's end.
    link.endsAt = lifetime == 0 ? group->endTime : std::min(group->endTime, c.now() + lifetime);
    link.id = c.store().createShareLink(link);
    return Step::reply({{"code", 0},
                        {"linkID", std::to_string(link.id)},
                        {"link", linkBase(c) + "/s/" + token},
                        {"ends", WallClock::format(link.endsAt)}});
}

Step listLinks(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto groupId = c.request().id("groupID");
    c.requireMember(groupId, me);
    auto list = nlohmann::json::array();
    for (const auto& link : c.store().shareLinks(groupId, c.now()))
        list.push_back({{"linkID", std::to_string(link.id)},
                        {"groupID", std::to_string(link.groupId)},
                        {"createdBy", std::to_string(link.createdBy)},
                        {"created", WallClock::format(link.createdAt)},
                        {"ends", WallClock::format(link.endsAt)}});
    return Step::reply(std::move(list));
}

// The link to revoke: its identifier, or the whole link (whose token is looked up by hash).
std::int64_t linkToRevoke(ActionContext& c, std::int64_t groupId) {
    // When "linkID" is present it wins and the "link" field is not read.
    if (c.request().has("linkID")) return c.request().id("linkID");
    const auto link = c.request().text("link", kMaxLink);
    const auto slash = link.rfind('/');
    // The token is the text after the last slash, or the whole text when there is no slash, so
    // both a full URL and a bare token are accepted: ".../s/abc" gives "abc".
    const auto token = slash == std::string::npos ? link : link.substr(slash + 1);
    if (ShareToken::wellFormed(token)) {
        // A link that belongs to another group is refused exactly like one that does not exist.
        if (const auto found = c.store().shareLinkByHash(ShareToken::hash(token), c.now());
            found && found->groupId == groupId)
            return found->id;
    }
    throw Refusal("No such link");
}

Step revokeLink(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto groupId = c.request().id("groupID");
    c.requireMember(groupId, me);
    // Viewers are pushed only after a successful revoke; a false result, such as for a link
    // outside this group, is refused.
    if (!c.store().revokeShareLink(groupId, linkToRevoke(c, groupId), c.now())) throw Refusal("No such link");
    c.pushShareViewers(groupId);
    return Replies::ok();
}

}  // namespace

void LinkActions::install(Dispatcher& d) {
    d.add(320, createLink);
    d.add(321, listLinks);
    d.add(322, revokeLink);
}

}  // namespace kelpa::server
