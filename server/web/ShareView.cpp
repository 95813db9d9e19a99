/*
 * Builds the JSON frames a share page receives. snapshot reads the group, its members, waypoints
 * and recent track from the Store, numbers each joined member in the order the Store lists them,
 * and returns that numbering with the frame. positions uses the same map to translate later
 * position pushes, so it needs a snapshot's keys first. Device fields are copied only when they
 * have the expected JSON type, and times become seconds relative to now.
 */
#include "server/web/ShareView.h"

#include <algorithm>
#include <vector>

#include "server/WallClock.h"
#include "server/store/Store.h"

namespace kelpa::server {
namespace {

using nlohmann::json;

// Twice the time the group's members download positions in: older pins are shown faded.
std::int64_t staleAfter(int groupType) {
    // Group types 1 and 2 get 20 and 40 seconds; any other value, including the 0 used when the
    // group is missing, gets 60.
    switch (groupType) {
    case 1: return 20;
    case 2: return 40;
    default: return 60;
    }
}

std::optional<std::int64_t> timeOf(const json& text) {
    if (!text.is_string()) return std::nullopt;
    return WallClock::parse(text.get<std::string>());
}

// The progress a device reported, as the page shows it: relative times, no events.
json progress(const json& trip, std::int64_t now) {
    // A trip that is not a JSON object, including the discarded value left by unparsable text,
    // gives an empty object; missing or mistyped fields are left out.
    json out = json::object();
    if (!trip.is_object()) return out;
    if (const auto next = trip.find("next"); next != trip.end() && next->is_number_integer()) out["next"] = *next;
    if (const auto distance = trip.find("distance"); distance != trip.end() && distance->is_number())
        out["distance"] = *distance;
    if (const auto at = trip.find("at"); at != trip.end() && at->is_number_integer()) out["at"] = *at;
    if (const auto reached = trip.find("reached"); reached != trip.end() && reached->is_array())
        out["reached"] = reached->size();
    // An eta that parses as a time becomes seconds left, floored at 0, so an eta already past
    // gives 0.
    if (const auto eta = trip.find("eta"); eta != trip.end())
        if (const auto t = timeOf(*eta)) out["etaIn"] = std::max<std::int64_t>(0, *t - now);
    return out;
}

json pin(int key, double lati, double longi, std::int64_t synchronized, const json& trip, std::int64_t now) {
    // ago is floored at 0 too, so a synchronized time ahead of the server clock shows as just now.
    return {{"k", key},
            {"lat", lati},
            {"lng", longi},
            {"ago", std::max<std::int64_t>(0, now - synchronized)},
            {"trip", progress(trip, now)}};
}

}  // namespace

ShareView::Snapshot ShareView::snapshot(Store& store, const ShareLinkRow& link, std::int64_t now) {
    Snapshot out;
    const auto group = store.group(link.groupId);
    auto members = json::array();
    auto waiting = json::array();
    for (const auto& m : store.members(link.groupId, now)) {
        if (!m.joined) continue;
        // Keys count only joined members, in listing order: the first joined member gets 0 and,
        // without a display name, is called Member 1.
        const int key = static_cast<int>(out.keys.size());
        out.keys[std::to_string(m.user.id)] = key;
        const auto name = m.user.displayName.empty() ? "Member " + std::to_string(key + 1) : m.user.displayName;
        if (!m.position) {
            waiting.push_back({{"k", key}, {"name", name}});
            continue;
        }
        // Parsing without exceptions yields a discarded value for bad trip text, which progress
        // turns into an empty object.
        auto entry = pin(key, m.position->lati, m.position->longi, m.position->synchronized,
                         m.position->trip ? json::parse(*m.position->trip, nullptr, false) : json(), now);
        entry["name"] = name;
        members.push_back(std::move(entry));
    }
    auto waypoints = json::array();
    for (const auto& w : store.waypoints(link.groupId))
        waypoints.push_back({{"number", w.number}, {"lat", w.lati}, {"lng", w.longi}});
    std::map<int, std::vector<std::pair<std::int64_t, json>>> points;
    // Fixes reach back kTrailSeconds (600 s) from now, at most 5000 of them; fixes of users
    // without a key, such as members not joined, are dropped.
    for (const auto& fix : store.track(link.groupId, 0, now - kTrailSeconds, now, 5000)) {
        const auto key = out.keys.find(std::to_string(fix.userId));
        if (key != out.keys.end()) points[key->second].push_back({fix.at, json::array({fix.lati, fix.longi})});
    }
    auto trails = json::array();
    for (auto& [key, fixes] : points) {
        // The sort is stable, so fixes with equal times keep the Store's order; the map yields
        // trails in ascending key order.
        std::stable_sort(fixes.begin(), fixes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto line = json::array();
        for (auto& f : fixes) line.push_back(std::move(f.second));
        trails.push_back({{"k", key}, {"points", std::move(line)}});
    }
    out.frame = {{"type", "snapshot"},
                 {"description", group ? group->description : std::string()},
                 {"endsIn", std::max<std::int64_t>(0, link.endsAt - now)},
                 {"staleAfter", staleAfter(group ? group->groupType : 0)},
                 {"members", std::move(members)},
                 {"waiting", std::move(waiting)},
                 {"waypoints", std::move(waypoints)},
                 {"trails", std::move(trails)}};
    return out;
}

std::optional<json> ShareView::positions(const json& entries, const std::map<std::string, int>& keys, std::int64_t now,
                                         bool& unknown) {
    auto members = json::array();
    for (const auto& e : entries) {
        if (!e.is_object() || !e.contains("userID") || !e["userID"].is_string()) continue;
        const auto key = keys.find(e["userID"].get<std::string>());
        const auto at = timeOf(e.value("synchronized", json()));
        // unknown is only ever set here, never cleared, so the caller starts it false; it is set
        // even when that entry's position is incomplete.
        if (key == keys.end()) {
            unknown = true;
            continue;
        }
        if (!at || !e.value("lati", json()).is_number() || !e.value("longi", json()).is_number()) continue;
        members.push_back(pin(key->second, e["lati"].get<double>(), e["longi"].get<double>(), *at,
                              e.value("trip", json()), now));
    }
    // No frame when no entry produced a pin, so a push naming only unknown members sends nothing.
    if (members.empty()) return std::nullopt;
    return json{{"type", "positions"}, {"members", std::move(members)}};
}

std::string ShareView::expired() { return R"({"type":"expired"})"; }

}  // namespace kelpa::server
