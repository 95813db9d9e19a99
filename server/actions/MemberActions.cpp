/*
 * Registers the actions that change and list a group's members: join, invite, remove, unjoin and
 * list. Each action takes the signed-in user and the group and requires that the user is a member.
 * Every change to membership or joined state is followed by pushMembersChanged, with the members
 * to tell. A user can be joined to only one group at a time, and only inside that group's window.
 * Removing a member or unjoining first turns off that user's watching through GroupViewers::watch,
 * then changes the rows.
 */
#include "server/actions/MemberActions.h"

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/actions/RecordJson.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"
#include "server/push/GroupViewers.h"

namespace kelpa::server {
namespace {

Step join(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    c.requireMember(group, me);
    const auto row = c.store().group(group);
    // Both window ends are inclusive; a missing group is refused with the same message.
    if (!row || c.now() < row->startTime || c.now() > row->endTime)
        throw Refusal("The group can only be joined during its time window");
    // Joining the same group again is allowed and records the current device and time anew.
    if (const auto joined = c.store().joinedGroupOf(me); joined && *joined != group)
        throw Refusal("Already joined to another group, leave it first");
    c.store().setJoined(group, me, c.device(), c.now());
    c.pushMembersChanged(group, c.store().memberIds(group), me);
    return Replies::ok();
}

Step invite(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    const auto invited = c.request().id("inviteID");
    c.requireMember(group, me);
    if (!c.store().user(invited)) throw Refusal("No such user");
    // Inviting someone who is already a member answers ok without changing anything or pushing.
    if (!c.store().member(group, invited)) {
        c.store().addMember(group, invited, false);
        c.pushMembersChanged(group, c.store().memberIds(group), me);
    }
    return Replies::ok();
}

Step removeMember(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    const auto removed = c.request().id("removeID");
    // requireMember returns the caller's member row, and its isLeader flag decides.
    if (!c.requireMember(group, me).isLeader) throw Refusal("Only the group's leader can remove members");
    if (removed == me) throw Refusal("The leader cannot remove themselves");
    if (!c.store().member(group, removed)) throw Refusal("Not a member of this group");
    GroupViewers::watch(c.store(), group, removed, false, c.now());
    c.store().removeMember(group, removed);
    auto told = c.store().memberIds(group);
    // The removed user is no longer in memberIds, so they are added back to the recipients to
    // learn of their removal.
    told.push_back(removed);
    c.pushMembersChanged(group, told, me);
    return Replies::ok();
}

Step unjoin(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    // A member who is not joined gets ok, and nothing changes.
    if (c.requireMember(group, me).joined) {
        GroupViewers::watch(c.store(), group, me, false, c.now());
        c.store().clearJoined(group, me);
        c.pushMembersChanged(group, c.store().memberIds(group), me);
    }
    return Replies::ok();
}

Step members(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    c.requireMember(group, me);
    auto list = nlohmann::json::array();
    // The caller is passed as viewer, so only their own private fields are filled.
    for (const auto& m : c.store().members(group, c.now())) list.push_back(RecordJson::member(m, me));
    return Step::reply(std::move(list));
}

}  // namespace

void MemberActions::install(Dispatcher& d) {
    d.add(305, join);
    d.add(306, invite);
    d.add(307, removeMember);
    d.add(308, unjoin);
    d.add(309, members);
}

}  // namespace kelpa::server
