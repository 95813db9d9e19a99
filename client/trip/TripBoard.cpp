/*
 * Builds the board from a group's cached records, then keeps it current from push payloads. take
 * filters by group and action code, applies position pushes row by row, and hands waypoint events
 * to takeEvent. Rows are found by userID, and every change ends in sort, so rows() is always in
 * board order.
 */
#include "client/trip/TripBoard.h"

#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "client/service/JSONConversion.h"
#include "client/trip/TripWaypoint.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

namespace kelpa {

using C = JSONConversion;

// Only joined members that have a user record with a userID get a row. Their trip and last-seen
// time come from the device's cached position when there is one.
TripBoard::TripBoard(const Group& group) : groupID_(group.groupID.value_or("")) {
    if (group.waypoints)
        for (const auto& w : TripWaypoint::fromWaypoints(*group.waypoints)) waypoints_.push_back(w.number);
    if (group.members) {
        for (const auto& member : *group.members) {
            if (!member || !member->joined || !member->user || !member->user->userID) continue;
            TripBoardRow row{*member->user->userID, member->user->displayName.value_or(""), std::nullopt, std::nullopt};
            if (member->device && member->device->position) {
                row.trip = member->device->position->trip;
                row.seen = member->device->position->synchronized;
            }
            rows_.push_back(std::move(row));
        }
    }
    sort();
}

TripBoardRow* TripBoard::rowOf(const std::string& userID) {
    for (auto& row : rows_)
        if (row.userID == userID) return &row;
    return nullptr;
}

bool TripBoard::take(const nlohmann::json& push) {
    const auto* group = C::member(push, "groupID");
    if (!group || C::valueText(*group) != groupID_) return false;
    const auto kind = C::integer(push, "acme-action");
    if (kind == 305) return takeEvent(push);
    if (kind != 303) return false;
    const auto* entries = C::member(push, "positions");
    if (!entries || !entries->is_array()) return false;
    bool changed = false;
    for (const auto& entry : *entries) {
        const auto* user = C::member(entry, "userID");
        auto* row = user ? rowOf(C::valueText(*user)) : nullptr;
        if (!row) continue;
        const auto position = Position::initWithJSON(entry);
        // A position older than the one already seen is skipped, but equal times are taken. An
        // accepted position without a synchronized time clears seen, and the trip is replaced only
        // when the position carries one.
        if (row->seen && position->synchronized && *position->synchronized < *row->seen) continue;
        row->seen = position->synchronized;
        if (position->trip) row->trip = position->trip;
        changed = true;
    }
    if (changed) sort();
    return changed;
}

bool TripBoard::takeEvent(const nlohmann::json& push) {
    const auto* user = C::member(push, "userID");
    auto* row = user ? rowOf(C::valueText(*user)) : nullptr;
    const auto* event = C::member(push, "event");
    const auto kind = event && event->is_string() ? TripEvent::kindNamed(event->get<std::string>()) : std::nullopt;
    const auto* waypoint = C::member(push, "waypoint");
    if (!row || !kind || !waypoint || !waypoint->is_number_integer()) return false;
    const int number = waypoint->get<int>();
    // A member with no reported progress gets an empty trip to hold the event.
    auto& trip = row->trip ? *row->trip : row->trip.emplace();
    if (*kind == TripEvent::Kind::departed) {
        // A departure clears at only when it names the waypoint the member is at now.
        if (trip.at == number) trip.at.reset();
    } else {
        if (std::find(trip.reached.begin(), trip.reached.end(), number) == trip.reached.end())
            trip.reached.push_back(number);
        if (*kind == TripEvent::Kind::arrived) trip.at = number;
        // Heading for the waypoint after it now; its distance comes with the next position.
        const auto after = std::upper_bound(waypoints_.begin(), waypoints_.end(), number);
        // Relies on waypoints_ being ascending: with waypoint numbers 1, 2, 4, an event at 2 sets
        // next to 4, and one at 4 leaves next empty.
        trip.next = after == waypoints_.end() ? std::nullopt : std::optional(*after);
        trip.distance.reset();
        trip.eta.reset();
    }
    sort();
    return true;
}

void TripBoard::sort() {
    // Those with an arrival time first, soonest first; then by distance; then the rest.
    const auto key = [](const TripBoardRow& row) {
        const bool eta = row.trip && row.trip->eta;
        const bool distance = row.trip && row.trip->distance;
        // Example: A with an arrival at 10:20, B with only 500 m to go and C with nothing sort as
        // A, B, C. Rows in the same tier with equal times or distances fall through to name, then
        // userID.
        return std::tuple(eta ? 0 : distance ? 1 : 2, eta ? row.trip->eta->time_since_epoch().count() : 0,
                          distance ? *row.trip->distance : 0.0, row.name, row.userID);
    };
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&key](const TripBoardRow& a, const TripBoardRow& b) { return key(a) < key(b); });
}

std::string TripBoard::distanceText(const std::optional<double>& metres) {
    if (!metres) return "-";
    // Below 1000 m the text is whole metres, otherwise kilometres to one decimal: 1000 gives "1.0
    // km".
    if (*metres < 1000) return fmt::format("{:.0f} m", *metres);
    return fmt::format("{:.1f} km", *metres / 1000);
}

std::string TripBoard::marks(const TripBoardRow& row) const {
    std::string out;
    for (const int number : waypoints_) {
        const bool reached = row.trip && std::find(row.trip->reached.begin(), row.trip->reached.end(), number) !=
                                             row.trip->reached.end();
        const bool here = row.trip && row.trip->at == number;
        if (!out.empty()) out += " ";
        // Being there wins over having reached: waypoints 1, 2, 3 with 1 and 2 reached and the
        // member at 2 give "✓1 ●2 ○3". A group with no waypoints gives an empty string.
        out += fmt::format("{}{}", here ? "\u25cf" : reached ? "\u2713" : "\u25cb", number);
    }
    return out;
}

}  // namespace kelpa
