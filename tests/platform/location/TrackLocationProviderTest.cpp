/*
 * Checks that TrackLocationProvider replays a recorded track file on the test environment's loop.
 * Each fix goes to subscribers at the recorded pace divided by the speed, optionally starting
 * over, and its timestamp is the time it was reached. The fixture's listen() subscribes and turns
 * every fix into a Heard entry (arrival time since the fixture began, metres north of
 * kStartLatitude), stores the fix's own timestamp in stamps, and collects errors. Time moves only
 * when a test runs the loop, so every delivery happens inside runFor, including the current fix
 * handed to a new listener and any error.
 */
#include "TestEnvironment.h"
#include "TrackFiles.h"

#include "platform/location/LocationAccuracy.h"
#include "platform/location/TrackLocationProvider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;

// What one listener heard: when (time since the test began) and where (metres north).
struct Heard {
    // Arrival time is measured from the fixture's start, not from the fix's timestamp, which goes
    // to stamps instead.
    std::chrono::milliseconds at;
    // Rounded to whole metres so tiny floating-point differences in the latitude do not break
    // equality.
    long metres;
    // Compared field by field, so whole sequences can be checked with one EXPECT_EQ.
    bool operator==(const Heard&) const = default;
};

// Lets googletest print a Heard in failure messages, for example 10m@1000ms.
std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << h.metres << "m@" << h.at.count() << "ms"; }

class TrackLocationProviderTest : public ::testing::Test {
protected:
    // Subscribes at the best accuracy and returns the id for unsubscribe. heard must outlive the
    // subscription because the callback keeps a reference to it.
    LocationProvider::SubscriptionId listen(TrackLocationProvider& provider, std::vector<Heard>& heard) {
        return provider.subscribe(
            kCLLocationAccuracyBest,
            [this, &heard](const Location& fix) {
                // A replayed fix is stamped with the time it was reached, which is now unless
                // it is the current fix handed to a new listener.
                EXPECT_LE(fix.timestamp, t.loop().now());
                // A fix 10 m past the start has latitude kStartLatitude + 10 / kMetresPerDegree,
                // so this expression rounds back to 10.
                heard.push_back(Heard{since(t.loop().now()),
                                      std::lround((fix.coordinate.latitude - kStartLatitude) * kMetresPerDegree)});
                // Kept apart from heard so a test can compare when a fix was reached with when it
                // was delivered.
                stamps.push_back(since(fix.timestamp));
            },
            [this](const std::string& error) { errors.push_back(error); });
    }
    std::chrono::milliseconds since(std::chrono::system_clock::time_point time) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(time - start);
    }

    // Declared before start because members initialise in declaration order and start reads this
    // environment's loop clock.
    testing::TestEnvironment t;
    const std::chrono::system_clock::time_point start = t.loop().now();
    std::vector<std::string> errors;
    std::vector<std::chrono::milliseconds> stamps;
};

// Each case gets a fresh provider but the same loop, whose clock keeps running from one case to
// the next.
TEST_F(TrackLocationProviderTest, ReplaysAtTheRecordedPaceTimesTheSpeed) {
    struct Case {
        double speed;
        bool loop;
        std::vector<Heard> heard;
    };
    for (const auto& c : {
             Case{1.0, false, {{0ms, 0}, {1000ms, 10}, {2000ms, 20}}},
             Case{4.0, false, {{0ms, 0}, {250ms, 10}, {500ms, 20}}},
             // Starting over takes one untimed step (a second, at this speed a quarter).
             Case{4.0, true, {{0ms, 0}, {250ms, 10}, {500ms, 20}, {750ms, 0}, {1000ms, 10}, {1250ms, 20},
                              {1500ms, 0}, {1750ms, 10}, {2000ms, 20}}},
         }) {
        auto file = writeWalk(t.home() / "walk.gpx", {0, 10, 20});
        auto provider = TrackLocationProvider::create(file, c.speed, c.loop);
        // Earlier cases have already advanced the loop's clock, so heard and stamps are rebased on
        // this offset before comparing.
        const auto began = since(t.loop().now());
        std::vector<Heard> heard;
        listen(*provider, heard);
        // stamps belongs to the fixture and still holds the previous case's entries.
        stamps.clear();
        // Two seconds include a fix due exactly at 2000 ms: at speed 1 that is the third point,
        // and at speed 4 looping it is the ninth delivery.
        t.loop().runFor(2s);
        for (auto& h : heard) h.at -= began;
        for (auto& s : stamps) s -= began;
        // Each fix is stamped with the time it was reached.
        std::vector<std::chrono::milliseconds> times;
        for (const auto& h : heard) times.push_back(h.at);
        EXPECT_EQ(stamps, times);
        EXPECT_EQ(heard, c.heard) << "speed " << c.speed << (c.loop ? " looping" : "");
        // A readable track leaves no error.
        EXPECT_EQ(provider->error(), std::nullopt);
    }
}

TEST_F(TrackLocationProviderTest, StaysAtTheLastFixAndGivesItToLateListeners) {
    auto provider = TrackLocationProvider::create(writeWalk(t.home() / "walk.gpx", {0, 10}));
    std::vector<Heard> first, late;
    listen(*provider, first);
    // An hour is far past the track's end, and without looping nothing arrives after the last fix.
    t.loop().runFor(1h);
    EXPECT_EQ(first, (std::vector<Heard>{{0ms, 0}, {1000ms, 10}}));
    ASSERT_TRUE(provider->lastKnownLocation());
    EXPECT_EQ(std::lround((provider->lastKnownLocation()->coordinate.latitude - kStartLatitude) * kMetresPerDegree), 10);
    EXPECT_EQ(provider->lastKnownLocation()->altitude, 501);

    listen(*provider, late);
    EXPECT_TRUE(late.empty());  // never inside subscribe()
    // Running the loop for zero time is enough to deliver the pending handover.
    t.loop().runFor(0s);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].metres, 10);
    // The fixture started with this test, so 1000 ms is when the 10 m fix was first reached.
    EXPECT_EQ(stamps.back(), 1000ms);  // when it was reached, not when it was handed over
    // The handover goes only to the new listener.
    EXPECT_EQ(first.size(), 2u);
}

TEST_F(TrackLocationProviderTest, HoldsItsPlaceWhileNobodyListens) {
    auto provider = TrackLocationProvider::create(writeWalk(t.home() / "walk.gpx", {0, 10, 20, 30}));
    std::vector<Heard> heard;
    auto id = listen(*provider, heard);
    t.loop().runFor(1500ms);  // 0 and 10 heard, half-way to 20
    provider->unsubscribe(id);
    t.loop().runFor(1min);
    EXPECT_EQ(heard.size(), 2u);

    // back is when the listener returns. 500 ms of the 10-to-20 gap was already used, so 20 comes
    // at back + 500 ms and 30 comes one second after that.
    const auto back = since(t.loop().now());
    listen(*provider, heard);
    t.loop().runFor(2s);
    // The current fix at once, then the rest of the track at its own pace.
    EXPECT_EQ(heard, (std::vector<Heard>{{0ms, 0}, {1000ms, 10}, {back, 10}, {back + 500ms, 20}, {back + 1500ms, 30}}));
}

TEST_F(TrackLocationProviderTest, EveryListenerHearsEveryFixUntilItLeaves) {
    auto provider = TrackLocationProvider::create(writeWalk(t.home() / "walk.gpx", {0, 10, 20}));
    std::vector<Heard> a, b;
    listen(*provider, a);
    auto idB = listen(*provider, b);
    // By 1000 ms both have heard 0 and 10. Only a stays to hear 20 at 2000 ms, which gives 3 and
    // 2.
    t.loop().runFor(1s);
    provider->unsubscribe(idB);
    provider->unsubscribe(idB);  // a second time is harmless
    t.loop().runFor(1s);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 2u);
}

TEST_F(TrackLocationProviderTest, ReplaysNmeaLogsToo) {
    // A damaged sentence in between is dropped, and the log says so.
    auto file = writeText(t.home() / "drive.nmea",
                          "$GPRMC,080000,A,4808.220,N,01134.500,E,0.0,0.0,050624,,\r\n"
                          "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*00\r\n"
                          "$GPRMC,080005,A,4808.280,N,01134.500,E,0.0,0.0,050624,,\r\n");
    auto provider = TrackLocationProvider::create(file);
    std::vector<Location> fixes;
    // No error callback is given for this subscription.
    provider->subscribe(kCLLocationAccuracyBest, [&](const Location& fix) { fixes.push_back(fix); }, nullptr);
    t.loop().runFor(5s);
    ASSERT_EQ(fixes.size(), 2u);
    // 4808.220 is degrees and minutes: 48 + 8.220 / 60 = 48.137.
    EXPECT_NEAR(fixes[0].coordinate.latitude, 48.137, 1e-9);
    EXPECT_NEAR(fixes[0].coordinate.longitude, 11.575, 1e-9);
    EXPECT_NEAR(fixes[1].coordinate.latitude, 48.138, 1e-9);
    // The two sentences' time fields are five seconds apart, and the fix timestamps keep that gap.
    EXPECT_EQ(fixes[1].timestamp - fixes[0].timestamp, 5s);
    // The message gives the count of skipped sentences and describes the first one, the GSV
    // sentence on the file's second line.
    EXPECT_TRUE(t.logged("location: skipped 1 damaged NMEA sentence in " + file.string() +
                         " (the first at line 2: checksum mismatch (computed 74, sentence says 00))"));
}

TEST_F(TrackLocationProviderTest, AnUnreadableTrackTellsEachListenerAndLogsOnce) {
    // The file stops inside a trkpt tag whose latitude is not a number, so it cannot be read.
    auto file = writeText(t.home() / "broken.gpx", "<gpx><trk><trkseg><trkpt lat=\"x\"");
    auto provider = TrackLocationProvider::create(file);
    // The error is known right after create, before anyone subscribes.
    ASSERT_TRUE(provider->error());
    EXPECT_TRUE(provider->error()->starts_with("cannot replay " + file.string() + ": "));
    std::vector<Heard> heard;
    listen(*provider, heard);
    listen(*provider, heard);
    EXPECT_TRUE(errors.empty());  // never inside subscribe()
    t.loop().runFor(1min);
    // Each of the two subscriptions gets the error once, with the same text that error() returns.
    EXPECT_EQ(errors, (std::vector<std::string>{*provider->error(), *provider->error()}));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(provider->lastKnownLocation(), std::nullopt);
    auto lines = t.logLines();
    // The error is logged once per provider, not once per listener.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "location: " + *provider->error()), 1);
}

TEST_F(TrackLocationProviderTest, AReleasedProviderLeavesNoTimerBehind) {
    auto provider = TrackLocationProvider::create(writeWalk(t.home() / "walk.gpx", {0, 10, 20}), 1.0, true);
    std::vector<Heard> heard;
    listen(*provider, heard);
    // This delivers only the first fix, while the looping track would otherwise keep its timer
    // going indefinitely.
    t.loop().runFor(0s);
    provider.reset();
    // A minute after the provider is released, nothing more has reached the listener.
    t.loop().runFor(1min);
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace kelpa::platform
