#include "server/actions/PositionActions.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/actions/FixBatch.h"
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
// How far ahead of the service's clock a device's clock may run.
constexpr std::int64_t kFixAheadSeconds = 5 * 60;
constexpr std::int64_t kMaxTrackEntries = 5000;

// A date in the wire's format; whatever else the field holds is malformed.
std::int64_t dateField(const Request& request, const std::string& name) {
    std::optional<std::int64_t> value;
    try {
        value = WallClock::parse(request.text(name, 19));
    } catch (const Refusal&) {
    }
    if (!value) throw Refusal("Malformed field " + name);
    return *value;
}

// A position in push 303: as 201 lists it, with the member's user.
nlohmann::json pushEntry(std::int64_t user, std::int64_t device, double lati, double longi, std::int64_t at) {
    auto entry = RecordJson::position(PositionRow{device, lati, longi, at, std::nullopt});
    entry["userID"] = std::to_string(user);
    return entry;
}

Step reportPosition(ActionContext& c) {
    const auto me = c.signedInUser();
    const double lati = c.request().number("lati", -90, 90);
    const double longi = c.request().number("longi", -180, 180);
    // A device that could not reach the service sends its newest fix with the time it was made.
    // A fix cannot be made after it arrives: a device clock running ahead counts as now, so
    // that its live position still goes through.
    const auto at = c.request().has("time") ? std::min(dateField(c.request(), "time"), c.now()) : c.now();
    const auto trip = c.request().has("trip")
                          ? std::optional(TripField::parse(c.request().text("trip", TripField::kMaxChars)))
                          : std::nullopt;
    const auto device = c.device();
    const auto report = c.store().reportPosition(me, device, lati, longi, at, c.now(),
                                                 trip ? std::optional(trip->status.dump()) : std::nullopt);
    if (!report) throw Refusal("Not joined to an open group on this device");
    // The events happened even when a newer fix got here first.
    if (trip) TripEvents::publish(c.store(), report->group, me, trip->events, c.now());
    if (report->moved) {
        auto entry = pushEntry(me, device, lati, longi, at);
        if (trip) entry["trip"] = trip->status;
        c.services().positions.reported(c.store(), report->group, std::move(entry), c.now());
    }
    // A reporter saving its battery reports every fix while somebody else looks.
    return Step::reply(
        {{"code", 0}, {"watched", GroupViewers::watchedByOthers(c.store(), report->group, me, c.now())}});
}

// Fixes a device kept while offline. A member who left since still sends the fixes made
// before; the newest becomes the position only while joined with this device.
Step reportFixes(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto groupId = c.request().id("groupID");
    auto batch = FixBatch::parse(c.request().text("fixes", FixBatch::kMaxChars));
    c.requireMember(groupId, me);
    const auto group = c.store().group(groupId);
    if (!group) throw Refusal("Not a member of this group");
    const auto device = c.device();
    std::vector<TrackRow> fixes;
    // Once the retention after the end has passed, a track is neither kept nor served.
    if (group->endTime >= c.now() - c.services().limits.trackRetentionSeconds) {
        for (auto& fix : batch.fixes) {
            if (fix.at < group->startTime || fix.at > group->endTime || fix.at > c.now() + kFixAheadSeconds) continue;
            fix.groupId = groupId;
            fix.userId = me;
            fix.deviceId = device;
            fixes.push_back(fix);
        }
    }
    if (fixes.empty()) return Step::reply({{"code", 0}, {"stored", 0}});
    const auto stored = c.store().addFixes(fixes);
    const auto& newest = *std::max_element(fixes.begin(), fixes.end(),
                                           [](const TrackRow& a, const TrackRow& b) { return a.at < b.at; });
    if (c.store().movePosition(groupId, me, device, newest.lati, newest.longi, newest.at, c.now()))
        c.services().positions.reported(c.store(), groupId,
                                        pushEntry(me, device, newest.lati, newest.longi, newest.at), c.now());
    return Step::reply({{"code", 0}, {"stored", stored}});
}

Step trackEntries(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto group = c.request().id("groupID");
    const auto since = c.request().has("since") ? dateField(c.request(), "since") : 0;
    const auto after = c.request().has("after")
                           ? c.request().integer("after", 0, std::numeric_limits<std::int64_t>::max())
                           : 0;
    c.requireMember(group, me);
    auto list = nlohmann::json::array();
    for (const auto& fix : c.store().track(group, after, since, c.now() - c.services().limits.trackRetentionSeconds,
                                           kMaxTrackEntries))
        list.push_back(RecordJson::fix(fix));
    return Step::reply(std::move(list));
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
    d.add(203, reportFixes);
    d.add(204, trackEntries);
    d.add(400, addWaypoint);
    d.add(401, waypoints);
}

}  // namespace kelpa::server
