/*
 * Checks the client's trip JSON and rebuilds it from known fields only. The result's status always
 * carries next, at, distance, eta and reached, set to null or an empty array when absent. Events
 * go in a separate list. Any violation of the expected shape throws the same Refusal through
 * malformed.
 */
#include "server/actions/TripField.h"

#include "server/actions/Refusal.h"

namespace kelpa::server {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxReached = 200;  // as many waypoints as a group may have
constexpr std::size_t kMaxEvents = 50;
constexpr std::size_t kMaxTimeChars = 32;

[[noreturn]] void malformed() { throw Refusal("Malformed field trip"); }

// Accepts integers from 0 to 10000 inclusive; nullable also lets null through for next and at.
json waypointNumber(const json& value, bool nullable) {
    if (nullable && value.is_null()) return value;
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 10000)
        malformed();
    return value;
}

json timeText(const json& value, bool nullable) {
    if (nullable && value.is_null()) return value;
    // The time is only checked to be a string of at most 32 characters; its content is not parsed.
    if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxTimeChars) malformed();
    return value;
}

}  // namespace

TripField TripField::parse(const std::string& text) {
    // With exceptions off, invalid text yields a discarded value, which is not an object and is
    // refused.
    const auto in = json::parse(text, nullptr, false);
    if (!in.is_object()) malformed();
    TripField out;
    // Only the known fields travel on; whatever else a client sends stays with it.
    for (const char* key : {"next", "at"})
        out.status[key] = in.contains(key) ? waypointNumber(in[key], true) : json(nullptr);
    out.status["distance"] = nullptr;
    if (in.contains("distance") && !in["distance"].is_null()) {
        // Any non-negative number is accepted, fractions included; null counts as absent.
        if (!in["distance"].is_number() || in["distance"].get<double>() < 0) malformed();
        out.status["distance"] = in["distance"];
    }
    out.status["eta"] = in.contains("eta") ? timeText(in["eta"], true) : json(nullptr);
    out.status["reached"] = json::array();
    if (in.contains("reached")) {
        // At most 200 entries, and each must be a non-null integer in range.
        if (!in["reached"].is_array() || in["reached"].size() > kMaxReached) malformed();
        for (const auto& n : in["reached"]) out.status["reached"].push_back(waypointNumber(n, false));
    }
    if (in.contains("events")) {
        if (!in["events"].is_array() || in["events"].size() > kMaxEvents) malformed();
        for (const auto& e : in["events"]) {
            if (!e.is_object() || !e.contains("event") || !e.contains("waypoint") || !e.contains("time")) malformed();
            const auto& kind = e["event"];
            // Comparing a non-string JSON value with these literals is never equal, so a
            // non-string kind is refused.
            if (kind != "arrived" && kind != "departed" && kind != "passed") malformed();
            // Each event is rebuilt with just these three keys; any other keys in it are dropped.
            out.events.push_back(
                {{"event", kind}, {"waypoint", waypointNumber(e["waypoint"], false)}, {"time", timeText(e["time"], false)}});
        }
    }
    return out;
}

}  // namespace kelpa::server
