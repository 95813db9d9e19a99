// Progress along the waypoints: arrivals and departures that do not flap when a receiver
// wanders about the edge of the circle, waypoints taken in order, passing one without
// stopping, and a real drive.
#include "RealData.h"
#include "TripTrackFixes.h"

#include <gmock/gmock.h>

#include "client/trip/TripProgress.h"
#include "platform/location/TrackReader.h"

namespace kelpa::testing {
namespace {

using Kind = TripEvent::Kind;

// Only kind and waypoint are compared, so event times do not matter in the replay cases;
// `operator<<` makes gmock failures readable.
struct Happened {
    Kind kind;
    int waypoint;
    bool operator==(const Happened&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Happened& h) {
    return out << TripEvent::name(h.kind) << " " << h.waypoint;
}

// Feeds every fix to `update` in order and collects the events each one returns.
std::vector<Happened> replay(TripProgress& progress, const std::vector<platform::Location>& fixes) {
    std::vector<Happened> out;
    for (const auto& fix : fixes)
        for (const auto& e : progress.update(fix)) out.push_back({e.kind, e.waypoint});
    return out;
}

// Built with `tripFix`, so waypoints sit in the same north/east metre frame as the fixes `Drive`
// makes.
TripWaypoint waypointAt(int number, double north, double east) {
    return {number, tripFix(north, east, 0).coordinate};
}

// A track of straight stretches at a steady speed, one fix every `every` seconds, and
// stops where a receiver wanders about the place it stands.
class Drive {
public:
    explicit Drive(double every = 5) : every_(every) {}

    // Steps are the length divided by the distance covered between fixes, at least one. For
    // example, 1000 m at 10 m/s every 5 s gives 20 fixes 5 s apart, the last exactly on the
    // target; the start point is not added again.
    Drive& to(double north, double east, double speed, double accuracy = 5) {
        const double length = std::hypot(north - north_, east - east_);
        const int steps = std::max(1, static_cast<int>(length / (speed * every_)));
        for (int i = 1; i <= steps; ++i) {
            seconds_ += length / speed / steps;
            add(north_ + (north - north_) * i / steps, east_ + (east - east_) * i / steps, accuracy);
        }
        north_ = north, east_ = east;
        return *this;
    }
    // Stands for `seconds`, each fix up to `spread` metres off in each direction.
    Drive& stand(double seconds, double spread, double accuracy = 5) {
        // Fixes come every `every` seconds up to and including `seconds` (180 s at 5 s gives 36)
        // around the current point, which does not move.
        for (double t = every_; t <= seconds; t += every_) {
            seconds_ += every_;
            add(north_ + wander_.next(spread), east_ + wander_.next(spread), accuracy);
        }
        return *this;
    }
    // Stands where each fix is `from` to `to` metres north of the waypoint at `north`.
    Drive& hover(double north, double from, double to, double seconds, double accuracy) {
        for (double t = every_; t <= seconds; t += every_) {
            seconds_ += every_;
            // Each fix lies between `from` and `to` metres short of `north`. The position is not
            // updated, so a following `to()` starts from where the last `to()` ended.
            add(north - from - (to - from) * (wander_.next(0.5) + 0.5), east_, accuracy);
        }
        return *this;
    }
    std::vector<platform::Location> fixes() const { return fixes_; }
    double seconds() const { return seconds_; }

private:
    void add(double north, double east, double accuracy) { fixes_.push_back(tripFix(north, east, seconds_, accuracy)); }

    double every_;
    double north_ = 0, east_ = 0, seconds_ = 0;
    Wander wander_{7};
    std::vector<platform::Location> fixes_;
};

TEST(TripProgress, ArrivalsAndDeparturesOnReplayedTracks) {
    const std::vector<TripWaypoint> northward{waypointAt(1, 1000, 0), waypointAt(2, 2000, 0)};
    struct Case {
        const char* name;
        std::vector<TripWaypoint> waypoints;
        std::vector<platform::Location> fixes;
        std::vector<Happened> expected;
    };
    const Case cases[] = {
        {"stops at each, with a receiver wandering 20 m about the stop",
         northward,
         Drive().to(1000, 0, 10).stand(180, 20, 10).to(2000, 0, 10).stand(120, 20, 10).fixes(),
         {{Kind::arrived, 1}, {Kind::departed, 1}, {Kind::arrived, 2}}},
        {"waits for five minutes about the edge of the circle (30 to 80 m off, give or take 8 m)",
         northward,
         Drive().to(900, 0, 10).hover(1000, 30, 80, 300, 8).fixes(),
         {{Kind::arrived, 1}}},
        {"then drives off",
         northward,
         Drive().to(900, 0, 10).hover(1000, 30, 80, 300, 8).to(1000, 300, 10).to(2000, 300, 10).fixes(),
         {{Kind::arrived, 1}, {Kind::departed, 1}}},
        {"in and out of the circle by turns never arrives",
         northward,
         [] {
             Drive d;
             d.to(900, 0, 10);
             // Repeated entries that do not stay never produce an arrival.
             for (int i = 0; i < 5; ++i) d.to(960, 0, 10).to(920, 0, 10);  // 40 m in, 80 m out
             return d.fixes();
         }(),
         {}},
        {"drives past 80 m off without stopping and on to the next",
         northward,
         Drive().to(1000, 80, 14).to(2000, 0, 14).stand(60, 5).fixes(),
         {{Kind::passed, 1}, {Kind::arrived, 2}}},
        {"drives through at speed: in and out",
         northward,
         Drive(1).to(1000, 0, 14).to(1500, 0, 14).fixes(),
         {{Kind::arrived, 1}, {Kind::departed, 1}}},
        {"takes the waypoints in order: starts at 2, goes to 1 and back",
         {waypointAt(1, 1000, 0), waypointAt(2, 0, 0)},
         Drive().stand(60, 5).to(1000, 0, 10).stand(60, 5).to(0, 0, 10).stand(60, 5).fixes(),
         {{Kind::arrived, 1}, {Kind::departed, 1}, {Kind::arrived, 2}}},
        {"a poor fix widens the circle: standing 100 m off, give or take 60 m",
         northward,
         Drive().to(900, 0, 10, 60).stand(30, 5, 60).fixes(),
         {{Kind::arrived, 1}}},
        {"two waypoints 20 m apart: arriving at the second leaves the first",
         {waypointAt(1, 1000, 0), waypointAt(2, 1020, 0)},
         Drive().to(990, 0, 10).stand(20, 2).to(1020, 0, 2).stand(30, 2).fixes(),
         {{Kind::arrived, 1}, {Kind::departed, 1}, {Kind::arrived, 2}}},
    };
    for (const auto& c : cases) {
        TripProgress progress(c.waypoints);
        EXPECT_THAT(replay(progress, c.fixes), ::testing::ElementsAreArray(c.expected)) << c.name;
    }
}

TEST(TripProgress, OneFixNearTheWaypointArrivesAfterAMinute) {
    TripProgress progress({waypointAt(1, 1000, 0), waypointAt(2, 2000, 0)});
    // A single fix 20 m off starts a minute-long wait: a tick at 59 s gives nothing, and a tick at
    // 60 s arrives, stamped with the tick's time.
    EXPECT_TRUE(progress.update(tripFix(980, 0, 0)).empty());
    EXPECT_TRUE(progress.tick(kTripStart + std::chrono::seconds(59)).empty());
    const auto events = progress.tick(kTripStart + std::chrono::seconds(60));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (TripEvent{Kind::arrived, 1, kTripStart + std::chrono::seconds(60)}));
    EXPECT_EQ(progress.at(), 1);

    // A fix away in between starts the minute again.
    TripProgress again({waypointAt(1, 1000, 0)});
    again.update(tripFix(980, 0, 0));
    // The fix 100 m off at 30 s restarts the wait, so a tick at 90 s, only 60 s after it, still
    // gives nothing.
    again.update(tripFix(900, 0, 30));
    EXPECT_TRUE(again.tick(kTripStart + std::chrono::seconds(90)).empty());
}

TEST(TripProgress, SaysWhereTheMemberIsAlongTheWay) {
    // Waypoint numbers need not be consecutive: after 1, the next is 3.
    TripProgress progress({waypointAt(1, 1000, 0), waypointAt(3, 2000, 0)});
    EXPECT_EQ(progress.next()->number, 1);
    // No distance until a first fix has come.
    EXPECT_FALSE(progress.distanceToNext());

    replay(progress, Drive().to(400, 0, 10).fixes());
    // After driving to 400 m, 600 m are left to waypoint 1.
    EXPECT_NEAR(*progress.distanceToNext(), 600, 1);
    EXPECT_FALSE(progress.at());

    replay(progress, Drive().to(1000, 0, 10).stand(30, 3).fixes());
    EXPECT_EQ(progress.at(), 1);
    EXPECT_EQ(progress.next()->number, 3);
    EXPECT_THAT(progress.reached(), ::testing::ElementsAre(1));

    replay(progress, Drive().to(2000, 0, 10).stand(30, 3).fixes());
    EXPECT_EQ(progress.at(), 3);
    // After the last waypoint there is no next one and no distance.
    EXPECT_EQ(progress.next(), nullptr);
    EXPECT_FALSE(progress.distanceToNext());
    EXPECT_THAT(progress.reached(), ::testing::ElementsAre(1, 3));
}

TEST(TripProgress, ARealDriveOutToAStopAndBack) {
    // Skipped when the real data folder is absent.
    KELPA_SKIP_WITHOUT_REAL_DATA();
    // A Garmin eTrex in a car: out of a village, a two-minute stop about 350 m north-east,
    // and back to where it started.
    const auto track = platform::TrackReader::readFile(realDataFolder() / "gpx/gpxpy-around-visnjan-with-car.gpx");
    ASSERT_TRUE(track.ok());
    std::vector<platform::Location> fixes;
    for (const auto& f : track.fixes) {
        platform::Location fix;
        fix.coordinate = {f.latitude, f.longitude};
        // Dereferences each point's time, so every point in this track must carry one.
        fix.timestamp = *f.time;
        fixes.push_back(fix);
    }
    // Two waypoints given as latitude and longitude rather than metre offsets.
    TripProgress progress({{1, {45.27632, 13.71979}}, {2, {45.27333, 13.71414}}});
    EXPECT_THAT(replay(progress, fixes),
                ::testing::ElementsAre(Happened{Kind::arrived, 1}, Happened{Kind::departed, 1},
                                       Happened{Kind::arrived, 2}));
}

}  // namespace
}  // namespace kelpa::testing
