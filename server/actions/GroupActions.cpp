/*
 * Registers the group actions: creating, listing, leaving and deleting groups, joining by secret
 * words, loading a group and asking to join. Every stage resolves the signed-in user first, and
 * membership and leadership come from the store through requireMember or member. Membership
 * changes are pushed with pushMembersChanged, which also reaches the group's open share pages, and
 * join requests are pushed to the leaders.
 */
#include "server/actions/GroupActions.h"

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/actions/RecordJson.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"
#include "server/push/GroupViewers.h"
#include "server/WallClock.h"
#include "server/WordList.h"

namespace kelpa::server {
namespace {

constexpr std::size_t kMaxDescription = 200;
constexpr std::size_t kMaxWord = 40;

std::int64_t date(const Request& r, const std::string& field) {
    // At most 19 characters are read before WallClock::parse; text it cannot parse gives a refusal
    // naming the field.
    const auto value = WallClock::parse(r.text(field, 19));
    if (!value) throw Refusal("Malformed field " + field);
    return *value;
}

Step createGroup(ActionContext& c) {
    const auto me = c.signedInUser();
    GroupRow g;
    g.description = c.request().text("description", kMaxDescription);
    g.startTime = date(c.request(), "startTime");
    g.endTime = date(c.request(), "endTime");
    // integer bounds the type to 1 through 3.
    g.groupType = static_cast<int>(c.request().integer("groupType", 1, 3));
    g.created = c.now();
    if (g.endTime < g.startTime) throw Refusal("The group ends before it starts");
    if (g.endTime < c.now()) throw Refusal("The group's time window has already closed");
    // The words must identify one open group; with 2,000+ words a clash is rare.
    for (int attempt = 0;; ++attempt) {
        std::tie(g.wordOne, g.wordTwo) = WordList::shared().randomPair();
        if (!c.store().wordsInUse(g.wordOne, g.wordTwo, c.now())) break;
        // attempt counts from 0, so 51 pairs are tried before giving up.
        if (attempt == 50) throw Refusal("No free secret words, please try again");
    }
    g.id = c.store().createGroup(g);
    c.store().addMember(g.id, me, true);
    return Step::reply({{"code", 0},
                        {"groupID", std::to_string(g.id)},
                        {"wordOne", g.wordOne},
                        {"wordTwo", g.wordTwo}});
}

Step myGroups(ActionContext& c) {
    const auto me = c.signedInUser();
    auto list = nlohmann::json::array();
    for (const auto& g : c.store().groupsOf(me))
        list.push_back(RecordJson::group(g, c.store().members(g.id, c.now()), c.store().waypoints(g.id), me));
    return Step::reply(std::move(list));
}

Step leaveGroup(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    // requireMember refuses outsiders before the leader check.
    if (c.requireMember(group, me).isLeader)
        throw Refusal("The group's leader deletes the group instead of leaving it");
    GroupViewers::watch(c.store(), group, me, false, c.now());
    c.store().removeMember(group, me);
    // Called after the removal, so the leaver is not among the users told; except stays at its
    // default.
    c.pushMembersChanged(group, c.store().memberIds(group));
    return Replies::ok();
}

Step deleteGroup(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    if (!c.requireMember(group, me).isLeader) throw Refusal("Only the group's leader can delete it");
    // The member ids are read before the delete, while the group still has them; the leader is
    // left out of the push.
    const auto members = c.store().memberIds(group);
    c.store().deleteGroup(group);
    c.pushMembersChanged(group, members, me);
    return Replies::ok();
}

Step quickJoin(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto one = WordList::normalise(c.request().text("wordOne", kMaxWord));
    const auto two = WordList::normalise(c.request().text("wordTwo", kMaxWord));
    const auto& byUser = c.services().wordGuesses;
    const auto& byAddress = c.services().wordGuessesByAddress;
    const auto& address = c.request().clientAddress();
    // limited only checks. A guess counts only when it misses, through the keys handed to the
    // refusal below, so right words cost nothing.
    if (byUser.limited(c.store(), std::to_string(me), c.now()) || byAddress.limited(c.store(), address, c.now()))
        throw Refusal("Too many wrong words, try again later");
    const auto group = c.store().openGroupByWords(one, two, c.now());
    // Recorded right after the rollback, in this transaction: the next guess already counts it.
    if (!group)
        throw Refusal("No open group has these words", 1, {byUser.key(std::to_string(me)), byAddress.key(address)});
    // For a user who is already a member nothing changes, and the reply is still ok.
    if (!c.store().member(*group, me)) {
        c.store().addMember(*group, me, false);
        c.pushMembersChanged(*group, c.store().memberIds(*group), me);
    }
    return Replies::ok();
}

Step loadGroup(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.store().group(c.request().id("loadID"));
    if (!group) throw Refusal("No such group");
    // Outsiders learn what the group is, not who is in it or where they are.
    if (!c.store().member(group->id, me)) return Step::reply(RecordJson::group(*group, {}, {}, me));
    return Step::reply(RecordJson::group(*group, c.store().members(group->id, c.now()),
                                         c.store().waypoints(group->id), me));
}

Step requestJoin(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.store().group(c.request().id("groupID"));
    if (!group) throw Refusal("No such group");
    // A group that has already ended takes no requests; one that has not yet started still does.
    if (group->endTime < c.now()) throw Refusal("The group's time window has closed");
    if (c.store().member(group->id, me)) throw Refusal("Already a member of this group");
    // The leader is asked each time: a requester gets a few prompts per group, not a flood.
    if (c.services().joinRequests.exhausted(c.store(), std::to_string(me) + ":" + std::to_string(group->id), c.now()))
        throw Refusal("Too many join requests for this group, try again later");
    c.push(c.store().leaderIds(group->id),
           {{"acme-action", 302}, {"acme-objectID", std::to_string(me)}});
    return Replies::ok();
}

}  // namespace

void GroupActions::install(Dispatcher& d) {
    d.add(300, createGroup);
    d.add(301, myGroups);
    d.add(302, leaveGroup);
    d.add(303, deleteGroup);
    d.add(311, quickJoin);
    d.add(312, loadGroup);
    d.add(313, requestJoin);
}

}  // namespace kelpa::server
