// The distance and arrival time at the next waypoint, with and without a road route from a
// loopback routing service, and the events kept until the service takes them.
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TripTrackFixes.h"

#include <gmock/gmock.h>

#include "client/trip/TripTracker.h"
#include "platform/maps/DirectionsTransportType.h"
#include "platform/maps/OsrmRouting.h"

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

// 4 km by road taking 200 s (20 m/s) to a waypoint 3 km north in a straight line.
const char* kRoute = R"({"code": "Ok", "routes": [{"geometry": {"type": "LineString",
  "coordinates": [[11.0, 48.0], [11.0, 48.027]]}, "distance": 4000, "duration": 200}], "waypoints": []})";

class TripTrackerTest : public ::testing::Test {
protected:
    TripTrackerTest() { t.useRealNetwork(); }

    void route(LoopbackHttpServer::Reply reply) {
        osrm = std::make_unique<LoopbackHttpServer>([reply](const std::string&) { return reply; });
        t.env().routing = std::make_shared<platform::OsrmRouting>(osrm->url());
    }
    // Northward at `speed` m/s, a fix a second, from second `from` to second `to`.
    void drive(TripTracker& tracker, double speed, int from, int to, double startNorth = 0) {
        for (int s = from; s <= to; ++s) {
            tracker.fix(tripFix(startNorth + speed * (s - from), 0, s));
            t.settle();  // each answer of the routing service is in before the next fix
        }
    }
    std::size_t asked() const { return osrm ? osrm->requests().size() : 0; }

    static double secondsTo(const TripTracker& tracker, double fixSecond) {
        return std::chrono::duration<double>(*tracker.eta() - (kTripStart + std::chrono::seconds(long(fixSecond))))
            .count();
    }

    TestEnvironment t;
    std::unique_ptr<LoopbackHttpServer> osrm;
};

const std::vector<TripWaypoint> kThreeKilometres{{1, tripFix(3000, 0, 0).coordinate}};

TEST_F(TripTrackerTest, WithoutARouteTheArrivalTimeComesFromTheMovingSpeed) {
    TripTracker tracker(kThreeKilometres, std::nullopt);
    EXPECT_FALSE(tracker.eta());
    drive(tracker, 10, 0, 60);
    EXPECT_NEAR(*tracker.distance(), 2400, 1);
    EXPECT_NEAR(secondsTo(tracker, 60), 240, 3);

    // A stop at a light for 30 s leaves the moving speed as it was.
    for (int s = 61; s <= 90; ++s) tracker.fix(tripFix(600, 0, s));
    ASSERT_TRUE(tracker.eta());
    EXPECT_NEAR(secondsTo(tracker, 90), 240, 3);

    // Standing for a minute: no arrival time, the distance stays.
    for (int s = 91; s <= 160; ++s) tracker.fix(tripFix(600, 0, s));
    EXPECT_FALSE(tracker.eta());
    EXPECT_NEAR(*tracker.distance(), 2400, 1);
}

TEST_F(TripTrackerTest, WithARouteTheRoutesTimeIsScaledByTheMembersSpeed) {
    route({200, kRoute});
    TripTracker tracker(kThreeKilometres, platform::any);
    drive(tracker, 10, 0, 50);
    // Asked once the member was seen moving, 15 s and 2,850 m out.
    ASSERT_EQ(asked(), 1u);
    // 2,500 m left in a straight line: 2500/2850 of the route, 3,509 m and 175.4 s at the
    // 20 m/s it expects; at the member's 10 m/s, twice that.
    EXPECT_NEAR(*tracker.distance(), 3509, 2);
    EXPECT_NEAR(secondsTo(tracker, 50), 351, 4);
}

TEST_F(TripTrackerTest, AsksForTheRouteAtMostOnceAMinuteAndAtOnceForTheNextWaypoint) {
    route({200, kRoute});
    TripTracker tracker({{1, tripFix(300, 0, 0).coordinate}, {2, tripFix(3000, 0, 0).coordinate}}, platform::any);
    // Standing still asks nothing.
    for (int s = 0; s < 60; ++s) tracker.fix(tripFix(0, 0, s));
    t.settle();
    EXPECT_EQ(asked(), 0u);
    // Three minutes on the road: asked for the first waypoint once seen moving (75 s),
    // at once for the second on arriving at the first (86 s), then once a minute.
    drive(tracker, 10, 60, 240);
    EXPECT_EQ(asked(), 4u);
}

TEST_F(TripTrackerTest, ARoutingServiceThatFailsLeavesTheStraightLine) {
    route({500, "{}"});
    TripTracker tracker(kThreeKilometres, platform::any);
    drive(tracker, 10, 0, 60);
    t.settle();
    EXPECT_NEAR(*tracker.distance(), 2400, 1);
    EXPECT_NEAR(secondsTo(tracker, 60), 240, 3);
}

TEST_F(TripTrackerTest, EventsWaitUntilTheServiceTakesThem) {
    TripTracker tracker({{1, tripFix(0, 0, 0).coordinate}, {2, tripFix(3000, 0, 0).coordinate}}, std::nullopt);
    tracker.fix(tripFix(0, 0, 0));
    tracker.fix(tripFix(1, 0, 5));
    const auto first = tracker.report();
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.at, 1);
    EXPECT_EQ(first.next, 2);

    // Leaving before the service has answered: the next report carries only the departure,
    // the arrival being on its way.
    drive(tracker, 10, 6, 30);
    const auto second = tracker.report();
    ASSERT_EQ(second.events.size(), 1u);
    EXPECT_EQ(second.events[0].kind, TripEvent::Kind::departed);
    EXPECT_TRUE(tracker.report().events.empty());
    // The first report is lost: its arrival goes again with the next; the second is taken.
    tracker.failed(first);
    tracker.delivered(second);
    const auto third = tracker.report();
    ASSERT_EQ(third.events.size(), 1u);
    EXPECT_EQ(third.events[0].kind, TripEvent::Kind::arrived);
    tracker.delivered(third);
    tracker.failed(third);  // an answer for a report already taken changes nothing
    EXPECT_TRUE(tracker.report().events.empty());
}

TEST(TripStatus, GoesOverTheWireAndBack) {
    TripStatus s;
    s.next = 3;
    s.distance = 1234.4;
    s.eta = kTripStart + 600s;
    s.reached = {1, 2};
    s.at = 2;
    s.events = {{TripEvent::Kind::arrived, 2, kTripStart}};
    const auto back = TripStatus::fromJSON(s.toJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->next, 3);
    EXPECT_EQ(back->distance, 1234);
    EXPECT_EQ(back->eta, s.eta);
    EXPECT_EQ(back->reached, s.reached);
    EXPECT_EQ(back->at, 2);
    EXPECT_EQ(back->events, s.events);

    EXPECT_EQ(TripStatus{}.toJSON().dump(), R"({"at":null,"distance":null,"eta":null,"next":null,"reached":[]})");
    for (const auto* bad : {R"([])", R"({"next":"3"})", R"({"reached":[1,"2"]})", R"({"distance":"far"})"})
        EXPECT_FALSE(TripStatus::fromJSON(nlohmann::json::parse(bad))) << bad;
}

}  // namespace
}  // namespace kelpa::testing
