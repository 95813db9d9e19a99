// Loading a group's members, positions and waypoints. Members and waypoints are cached in the
// group's lists, each with its own rule; positions never are.
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/ModelRequest.h"
#include "client/model/Position.h"
#include "client/model/Waypoint.h"
#include "client/service/JSONConversion.h"
#include "client/service/Reply.h"
#include "platform/Async.h"

namespace kelpa {

namespace {
// Every group request names its group under "groupID"; a group without an identifier sends an
// empty text rather than leaving the key out.
Parameters withGroup(Action action, const std::optional<std::string>& groupID) {
    return Parameters(action).add("groupID", groupID.value_or(""));
}
}  // namespace

void Group::loadMembersWithCompletitionHandler(ListHandler<Member> handler) {
    loadMembersWithCompletitionHandler(std::move(handler), false);
}

// A held members list, even an empty one, answers the handler at once on the caller's thread.
// Without reloading that is the whole call; with reloading the handler is called a second time
// when the fetch ends.
void Group::loadMembersWithCompletitionHandler(ListHandler<Member> handler, bool withReloading) {
    if (members) {
        if (handler) handler(members, std::nullopt);
        if (!withReloading) return;
    }
    // The user identifier is read here, before the work moves to the background queue, and
    // captured by value along with the parameters.
    auto userID = ModelRequest::currentUserID();
    auto parameters = withGroup(Action::loadMembers, groupID);
    platform::runInBackground(
        "loadMembers",
        [parameters, userID] { return ModelRequest::records<Member>(API::requestWithDictionary(parameters, userID)); },
        [self = shared_from_this(), handler](std::optional<RecordList<Member>> loaded) {
            // The completion holds the group alive through shared_from_this, so the group must
            // already be owned by a shared_ptr. A missing or ill-shaped reply leaves the held list
            // untouched and reports the unknown error.
            if (!loaded) {
                if (handler) handler(std::nullopt, std::string(Reply::kUnknownError));
                return;
            }
            // A reply replaces the whole cached list, so a reload drops members the service no
            // longer lists.
            self->members = std::move(loaded);
            if (handler) handler(self->members, std::nullopt);
        });
}

// Positions are fetched on every call and never stored on the group; the handler gets the fetched
// records themselves.
void Group::loadPositionsWithCompletitionHandler(ListHandler<Position> handler) {
    auto userID = ModelRequest::currentUserID();
    auto parameters = withGroup(Action::loadPositions, groupID);
    platform::runInBackground(
        "loadPositions",
        [parameters, userID] {
            return ModelRequest::records<Position>(API::requestWithDictionary(parameters, userID));
        },
        [handler](std::optional<RecordList<Position>> positions) {
            if (!handler) return;
            if (positions) {
                handler(std::move(positions), std::nullopt);
            } else {
                handler(std::nullopt, std::string(Reply::kUnknownError));
            }
        });
}

// Tracks are fetched page by page on one background run and delivered together. Any failed page
// discards what earlier pages brought and reports the service's info, or the unknown error.
void Group::loadTracks(std::optional<Date> since, TracksHandler handler) const {
    struct Loaded {
        std::optional<std::vector<TrackPoint>> points;
        Info error;
    };
    platform::runInBackground(
        "loadTracks",
        [groupID = groupID, since, userID = ModelRequest::currentUserID()] {
            // The service answers in pages of this many, in the order it took the fixes.
            constexpr std::size_t kPage = 5000;
            // Starts with an empty list, so a load that finds no fixes delivers an empty list
            // rather than none.
            Loaded loaded{std::vector<TrackPoint>{}, std::nullopt};
            std::optional<std::string> after;
            while (true) {
                auto parameters = withGroup(Action::loadTracks, groupID);
                if (since) parameters.add("since", DateFormat::formatWire(*since));
                // `after` holds the "id" of the last object entry of the previous page, so each
                // request continues where the last page stopped.
                if (after) parameters.add("after", *after);
                const auto reply = API::requestWithDictionary(parameters, userID);
                const auto* page = Reply::list(reply);
                if (!page) {
                    const auto status = Reply::status(reply);
                    return Loaded{std::nullopt, status.info.value_or(Reply::kUnknownError)};
                }
                for (const auto& entry : *page) {
                    // An entry that does not parse is skipped, but if it is an object it still
                    // moves `after`, so the next request does not start inside this page again.
                    if (auto point = TrackPoint::fromJSON(entry)) loaded.points->push_back(*point);
                    if (entry.is_object()) after = JSONConversion::unchangedText(entry, "id");
                }
                // Example: a page of 5000 entries whose last object carried an "id" asks again. A
                // page of 4999, or one whose last object gave no "id", ends the load.
                if (page->size() < kPage || !after) return loaded;
            }
        },
        [handler = std::move(handler)](Loaded loaded) {
            // Exactly one of points and error is set: points on success, error on failure.
            if (handler) handler(std::move(loaded.points), std::move(loaded.error));
        });
}

void Group::loadWaypointsWithCompletitionHandler(ListHandler<Waypoint> handler) {
    loadWaypointsWithCompletitionHandler(std::move(handler), false);
}

// The reloading path follows the same rule as members: the fetched list replaces the held one
// whole, and a failed fetch leaves it as it was.
void Group::loadWaypointsWithCompletitionHandler(ListHandler<Waypoint> handler, bool withReloading) {
    // Unlike members, waypoints are fetched only when asked to reload; otherwise the held
    // list, or none, is the answer.
    if (!withReloading) {
        // The held list goes out as is, and is none if no list was ever loaded.
        if (handler) handler(waypoints, std::nullopt);
        return;
    }
    auto userID = ModelRequest::currentUserID();
    auto parameters = withGroup(Action::loadWaypoints, groupID);
    platform::runInBackground(
        "loadWaypoints",
        [parameters, userID] {
            return ModelRequest::records<Waypoint>(API::requestWithDictionary(parameters, userID));
        },
        [self = shared_from_this(), handler](std::optional<RecordList<Waypoint>> loaded) {
            if (!loaded) {
                if (handler) handler(std::nullopt, std::string("Unknown error"));
                return;
            }
            // The group is kept alive by the captured shared_from_this until the reply is stored.
            self->waypoints = std::move(loaded);
            if (handler) handler(self->waypoints, std::nullopt);
        });
}

}  // namespace kelpa
