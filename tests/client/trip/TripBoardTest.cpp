// The trip board: the joined members in the order they arrive at their next waypoint, kept
// up to date by pushed positions and arrivals, and what its screen says of each.
#include <gmock/gmock.h>

#include "TestEnvironment.h"
#include "client/model/Group.h"
#include "client/service/DateFormat.h"
#include "client/trip/TripBoard.h"
#include "client/trip/TripBoardViewController.h"

namespace kelpa::testing {
namespace {

using nlohmann::json;

// Only joined members get a device, a position and a "joined" time; a position carries a trip only
// when one is given.
json member(const std::string& id, const std::string& name, const json& trip, bool joined = true) {
    json position{{"deviceID", "D" + id}, {"lati", 48.0}, {"longi", 11.0}, {"synchronized", "2026-12-10T10:00:00"}};
    if (!trip.is_null()) position["trip"] = trip;
    json m{{"User", {{"userID", id}, {"displayName", name}}}, {"groupID", "17"}, {"isLeader", false}, {"Device", nullptr}};
    if (joined) {
        m["Device"] = {{"deviceID", "D" + id}, {"Position", position}};
        m["joined"] = "2026-12-10T09:00:00";
    }
    return m;
}

json trip(int next, double distance, const char* eta, json reached = json::array()) {
    // A null `eta` is written as JSON null; `reached` defaults to an empty list.
    return {{"next", next}, {"distance", distance}, {"eta", eta ? json(eta) : json(nullptr)}, {"reached", reached}};
}

// Three waypoints, numbered 1 to 3. Four joined members: two head for 2 with different ETAs and
// distances, one heads for 1 with no ETA, and one has no trip. A fifth member has not joined.
std::shared_ptr<Group> tour() {
    json waypoints = json::array();
    for (int n : {1, 2, 3})
        waypoints.push_back({{"waypointID", "w" + std::to_string(n)}, {"lati", 48.0 + n}, {"longi", 11.0}, {"number", n}});
    return Group::initWithJSON({{"groupID", "17"},
                                {"description", "Tour"},
                                {"groupType", 1},
                                {"Waypoints", waypoints},
                                {"Members", json::array({member("5", "Ann", trip(2, 9000, "2026-12-10T10:40:00", {1})),
                                                         member("6", "Bob", trip(2, 3000, "2026-12-10T10:20:00", {1})),
                                                         member("7", "Cid", trip(1, 500, nullptr)),
                                                         member("8", "Dan", nullptr),
                                                         member("9", "Eve", nullptr, false)})}});
}

std::vector<std::string> names(const TripBoard& board) {
    std::vector<std::string> out;
    for (const auto& row : board.rows()) out.push_back(row.name);
    return out;
}

TEST(TripBoard, JoinedMembersBySoonestArrivalThenDistanceThenTheRest) {
    TripBoard board(*tour());
    EXPECT_THAT(board.waypoints(), ::testing::ElementsAre(1, 2, 3));
    // The earlier ETA wins over the shorter distance. A member without an ETA follows those with
    // one even at 500 m, a member without a trip comes last, and the member who has not joined is
    // left out.
    EXPECT_THAT(names(board), ::testing::ElementsAre("Bob", "Ann", "Cid", "Dan"));
    // One mark per waypoint for the first row, whose `reached` is {1}: waypoint 1 gets a different
    // mark from 2 and 3.
    EXPECT_EQ(board.marks(board.rows()[0]), "\u27131 \u25cb2 \u25cb3");
    EXPECT_EQ(TripBoard::distanceText(850), "850 m");
    // Distances are shown in whole metres (850 gives "850 m") or in kilometres with one decimal
    // (12449 gives "12.4 km"); no distance gives "-".
    EXPECT_EQ(TripBoard::distanceText(12'449), "12.4 km");
    EXPECT_EQ(TripBoard::distanceText(std::nullopt), "-");
}

TEST(TripBoard, PushedPositionsAndArrivalsUpdateIt) {
    TripBoard board(*tour());
    // Ann overtakes Bob: her new progress comes with her pushed position.
    json entry{{"userID", "5"}, {"deviceID", "D5"}, {"lati", 48.5}, {"longi", 11.0},
               {"synchronized", "2026-12-10T10:05:00"}, {"trip", trip(2, 1000, "2026-12-10T10:10:00", {1})}};
    // `take` returns true when a push changes the board. The pushed ETA is earlier than every
    // other member's, so that member moves to the top, and `seen` comes from the push's
    // synchronized time.
    EXPECT_TRUE(board.take({{"acme-action", 303}, {"groupID", "17"}, {"positions", json::array({entry})}}));
    EXPECT_THAT(names(board), ::testing::ElementsAre("Ann", "Bob", "Cid", "Dan"));
    EXPECT_EQ(board.rows()[0].seen, DateFormat::parseWire("2026-12-10T10:05:00"));

    // Ann arrives at 2: marked, heading for 3 with no distance until her next position.
    EXPECT_TRUE(board.take({{"acme-action", 305}, {"groupID", "17"}, {"userID", "5"}, {"event", "arrived"},
                            {"waypoint", 2}, {"time", "2026-12-10T10:10:00"}}));
    const auto ann = std::find_if(board.rows().begin(), board.rows().end(), [](auto& r) { return r.name == "Ann"; });
    // Arriving gives waypoint 2 a third kind of mark, distinct from both reached and not yet
    // reached, and clears the distance until a new position comes.
    EXPECT_EQ(board.marks(*ann), "\u27131 \u25cf2 \u25cb3");
    EXPECT_EQ(ann->trip->next, 3);
    EXPECT_FALSE(ann->trip->distance);
    // Departing turns the current mark into the same reached mark as waypoint 1.
    EXPECT_TRUE(board.take({{"acme-action", 305}, {"groupID", "17"}, {"userID", "5"}, {"event", "departed"},
                            {"waypoint", 2}, {"time", "2026-12-10T10:12:00"}}));
    EXPECT_EQ(board.marks(*std::find_if(board.rows().begin(), board.rows().end(), [](auto& r) { return r.name == "Ann"; })),
              "\u27131 \u27132 \u25cb3");

    // Pushes of another group, of a member not joined, older positions: nothing.
    EXPECT_FALSE(board.take({{"acme-action", 305}, {"groupID", "18"}, {"userID", "5"}, {"event", "arrived"},
                             {"waypoint", 3}, {"time", "x"}}));
    EXPECT_FALSE(board.take({{"acme-action", 305}, {"groupID", "17"}, {"userID", "9"}, {"event", "arrived"},
                             {"waypoint", 3}, {"time", "x"}}));
    // A position older than the one already taken is ignored, and `take` reports no change.
    entry["synchronized"] = "2026-12-10T10:01:00";
    EXPECT_FALSE(board.take({{"acme-action", 303}, {"groupID", "17"}, {"positions", json::array({entry})}}));
}

TEST(TripBoard, TheScreenSaysWhereEachMemberIsAndWhenSeen) {
    TestEnvironment t;
    const auto now = *DateFormat::parseWire("2026-12-10T10:01:00");
    TripBoardRow row{"5", "Ann", TripStatus::fromJSON(trip(2, 11'100, "2026-12-10T10:20:00", {1})),
                     DateFormat::parseWire("2026-12-10T10:00:20")};
    row.trip->at = 1;
    // Kilometres come to one decimal (11100 m gives "11.1 km"), and "seen 40 s ago" is now minus
    // `seen`, forty seconds apart.
    EXPECT_EQ(TripBoardViewController::detailText(row, now),
              "at 1 \u00b7 to 2 \u00b7 11.1 km \u00b7 arrives 10:20 \u00b7 seen 40 s ago");
    // With no next waypoint, "all waypoints reached" replaces the target, distance and arrival
    // parts.
    row.trip->next.reset();
    EXPECT_EQ(TripBoardViewController::detailText(row, now), "at 1 \u00b7 all waypoints reached \u00b7 seen 40 s ago");
    // A member with no trip and no seen time gets only "no position yet".
    EXPECT_EQ(TripBoardViewController::detailText(TripBoardRow{"8", "Dan", std::nullopt, std::nullopt}, now),
              "no position yet");
}

}  // namespace
}  // namespace kelpa::testing
