#include "server/actions/PositionActions.h"

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/actions/RecordJson.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"
#include "server/actions/TripField.h"
#include "server/push/GroupViewers.h"
#include "server/push/TripEvents.h"
#include "server/WallClock.h"

namespace kelpa::server {
namespace {

constexpr std::int64_t kMaxWaypoints = 200;

Step reportPosition(ActionContext& c) {
    const auto me = c.signedInUser();
    const double lati = c.request().number("lati", -90, 90);
    const double longi = c.request().number("longi", -180, 180);
    const auto trip = c.request().has("trip")
                          ? std::optional(TripField::parse(c.request().text("trip", TripField::kMaxChars)))
                          : std::nullopt;
    const auto device = c.device();
    const auto group = c.store().reportPosition(me, device, lati, longi, c.now(),
                                                trip ? std::optional(trip->status.dump()) : std::nullopt);
    if (!group) throw Refusal("Not joined to an open group on this device");
    nlohmann::json entry{{"userID", std::to_string(me)},
                         {"deviceID", std::to_string(device)},
                         {"lati", lati},
                         {"longi", longi},
                         {"synchronized", WallClock::format(c.now())}};
    if (trip) {
        entry["trip"] = trip->status;
        TripEvents::publish(c.store(), *group, me, trip->events, c.now());
    }
    c.services().positions.reported(c.store(), *group, std::move(entry), c.now());
    // A reporter saving its battery reports every fix while somebody else looks.
    return Step::reply({{"code", 0}, {"watched", GroupViewers::watchedByOthers(c.store(), *group, me, c.now())}});
}

Step watching(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    c.requireMember(group, me);
    const bool watching = c.request().integer("watching", 0, 1) == 1;
    if (!GroupViewers::watch(c.store(), group, me, watching, c.now())) throw Refusal("Not joined to this group");
    return Step::reply({{"code", 0}, {"watched", GroupViewers::watchedByOthers(c.store(), group, me, c.now())}});
}

Step positions(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    c.requireMember(group, me);
    // Downloading the positions is looking at the map.
    GroupViewers::renew(c.store(), group, me, c.now());
    auto list = nlohmann::json::array();
    for (const auto& p : c.store().positions(group, c.now())) list.push_back(RecordJson::position(p));
    return Step::reply(std::move(list));
}

Step addWaypoint(ActionContext& c) {
    const auto me = c.signedInUser();
    WaypointRow w;
    w.groupId = c.request().id("groupID");
    w.lati = c.request().number("lati", -90, 90);
    w.longi = c.request().number("longi", -180, 180);
    c.requireMember(w.groupId, me);
    const auto count = c.store().waypointCount(w.groupId);
    if (count >= kMaxWaypoints) throw Refusal("The group has too many waypoints");
    // Older clients do not send the order; such a waypoint goes last.
    w.number = c.request().has("number") ? c.request().integer("number", 0, 10000) : count + 1;
    c.store().addWaypoint(w);
    return Replies::ok();
}

Step waypoints(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    c.requireMember(group, me);
    auto list = nlohmann::json::array();
    for (const auto& w : c.store().waypoints(group)) list.push_back(RecordJson::waypoint(w));
    return Step::reply(std::move(list));
}

}  // namespace

void PositionActions::install(Dispatcher& d) {
    d.add(200, reportPosition);
    d.add(201, positions);
    d.add(202, watching);
    d.add(400, addWaypoint);
    d.add(401, waypoints);
}

}  // namespace kelpa::server
