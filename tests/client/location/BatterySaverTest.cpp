// The battery saver: which fixes go to the service while nobody else looks, and every fix
// once somebody does.
#include "MapFixture.h"
#include "RealData.h"

#include <gmock/gmock.h>

#include "client/app/AppDelegate.h"
#include "client/location/BatterySaver.h"
#include "client/model/KelpaDefaults.h"
#include "platform/location/LocationAccuracy.h"
#include "platform/location/TrackReader.h"

#include <cmath>

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A fixed start of whole seconds, so every fix time is exact.
const Clock::time_point kStart = Clock::from_time_t(1'800'000'000);

// A fix `east` and `north` metres from 48.0,11.0, `seconds` after the start.
platform::Location fixAt(double north, double east, double seconds, double accuracy = 5) {
    platform::Location fix;
    // Metres become degrees at 111195 m per degree of latitude. Longitude is scaled by cos 48°
    // (about 0.669), so 10 m east is about 0.000134°.
    fix.coordinate = {48.0 + north / 111'195.0, 11.0 + east / (111'195.0 * std::cos(48.0 * M_PI / 180.0))};
    fix.horizontalAccuracy = accuracy;
    // The cast lets fractional seconds become clock ticks.
    fix.timestamp = kStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return fix;
}

TEST(BatterySaverRules, WhichFixesAreReportedWhileNobodyElseLooks) {
    struct Step {
        platform::Location fix;
        bool reported;
        const char* why;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The why strings trace the thresholds. Distance: 49 m is held back and 51 m is reported. An
    // 80 m fix is held at 70 m and reported at 85 m. Any fix worse than 100 m is held, even the
    // first. Time: 119 s is held and 120 s is reported. A turn of 30° or more at 10 m/s is
    // reported; at 1 m/s, or at 19°, it is not.
    const Case cases[] = {
        {"distance",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(30, 0, 10), false, "30 m"},
          {fixAt(49, 0, 20), false, "49 m"},
          {fixAt(51, 0, 30), true, "51 m"},
          {fixAt(51, 0, 40), false, "standing"}}},
        {"a poor fix needs to move as far as it is unsure",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(70, 0, 10, 80), false, "70 m, give or take 80"},
          {fixAt(85, 0, 20, 80), true, "85 m, give or take 80"}}},
        {"fixes worse than 100 m are never reported",
         {{fixAt(0, 0, 0, 150), false, "the first fix, 150 m"},
          {fixAt(0, 0, 1), true, "the first good one"},
          {fixAt(2000, 0, 60, 101), false, "2 km away but 101 m"},
          {fixAt(2000, 0, 200, 101), false, "over 2 minutes but 101 m"}}},
        {"2 minutes",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(5, 0, 119), false, "119 s"},
          {fixAt(5, 0, 120), true, "120 s"},
          {fixAt(5, 0, 200), false, "80 s after that"}}},
        {"a turn while driving",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(30, 0, 3), false, "north at 10 m/s"},
          {fixAt(30, 30, 6), true, "east: 90 degrees at 10 m/s, 42 m from the last report"},
          {fixAt(55, 45, 9), true, "31 degrees east of north: 59 degrees from east, 29 m on"},
          {fixAt(80, 60, 12), false, "on the same way"}}},
        {"a turn walking slowly is no reason",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(10, 0, 10), false, "north at 1 m/s"},
          {fixAt(10, 10, 20), false, "east at 1 m/s"}}},
        {"a turn below 30 degrees",
         {{fixAt(0, 0, 0), true, "the first fix"},
          {fixAt(25, 0, 2), false, "north"},
          {fixAt(45, 7, 4), false, "19 degrees east of north"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh saver per case, so each case starts with no fix reported yet.
        BatterySaver saver;
        for (const auto& step : c.steps) EXPECT_EQ(saver.shouldReport(step.fix), step.reported) << step.why;
    }
}

TEST(BatterySaverRules, WhileSomebodyElseLooksEveryFixGoes) {
    BatterySaver saver;
    EXPECT_TRUE(saver.shouldReport(fixAt(0, 0, 0)));
    EXPECT_FALSE(saver.shouldReport(fixAt(1, 0, 1)));
    saver.setWatched(true);
    // While watched, every fix is reported, including i == 4 with 150 m accuracy.
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(saver.shouldReport(fixAt(i, 0, i, i == 4 ? 150 : 5))) << i;
    saver.setWatched(false);
    EXPECT_FALSE(saver.shouldReport(fixAt(7, 0, 7)));  // measured from the last fix reported
    // This fix is 51 m from the last reported one at 5 m, which meets the distance rule.
    EXPECT_TRUE(saver.shouldReport(fixAt(56, 0, 8)));
}

// A drive round Višnjan, Croatia, recorded by a Garmin eTrex 20x: every fix the saver holds
// back is one the rules allow it to, and it reports far fewer than all.
TEST(BatterySaverRules, AReplayedDriveKeepsTheRules) {
    // The test is skipped when the real track data is absent.
    KELPA_SKIP_WITHOUT_REAL_DATA();
    const auto track = platform::TrackReader::readFile(realDataFolder() / "gpx/gpxpy-around-visnjan-with-car.gpx");
    ASSERT_TRUE(track.ok()) << track.error.value_or("");
    ASSERT_GT(track.fixes.size(), 100u);
    BatterySaver saver;
    std::optional<platform::Location> last;
    std::size_t reported = 0;
    for (const auto& recorded : track.fixes) {
        // Only the coordinate and time come from the track; the accuracy keeps its default.
        platform::Location fix;
        fix.coordinate = {recorded.latitude, recorded.longitude};
        fix.timestamp = recorded.time.value();
        const bool sent = saver.shouldReport(fix);
        // Every fix held back must lie within kMinDistance and kLongest of the last reported one.
        if (last && !sent) {
            EXPECT_LT(fix.distanceFromLocation(*last), BatterySaver::kMinDistance) << "held back far from the last";
            EXPECT_LT(fix.timestamp - last->timestamp, BatterySaver::kLongest) << "held back too long";
        }
        // The comma operator both records the fix as the last reported one and counts it.
        if (sent) last = fix, ++reported;
    }
    // Fewer than half the fixes are reported, but more than five.
    EXPECT_LT(reported * 2, track.fixes.size()) << reported << " of " << track.fixes.size();
    EXPECT_GT(reported, 5u);
}

// The live map with the saver chosen: Ann reports in a car group where Bob may look.
struct SaverOnTheMap : ::testing::Test, MapFixture {
    SaverOnTheMap() {
        // The saver is switched on before any test joins or shows the map.
        KelpaDefaults::setBatterySaver(true);
    }
    // A fix `north` metres from 48.0,11.0 now, after `wait` on the clock.
    void drive(double north, std::chrono::seconds wait = 1s, double accuracy = 5) {
        // The clock advances by wait before the fix, so the time gaps are real on the loop's
        // clock.
        run(wait);
        auto fix = MapFixture::place(48.0 + north / 111'195.0, 11.0);
        fix.horizontalAccuracy = accuracy;
        fix.timestamp = app.t.loop().now();
        app.location->deliver(fix);
        app.t.settle();
    }
    void receive(const json& payload) {
        AppDelegate::routeRemoteNotification(payload);
        app.t.settle();
    }
    static json viewers(std::vector<std::string> users, const std::string& group = "17") {
        // A push payload with action 304 that names who views which group.
        return {{"acme-action", 304}, {"groupID", group}, {"viewers", users}};
    }
};

TEST_F(SaverOnTheMap, TheMapSaysItLooksAndReportsOnlyWhatTheRulesLetThrough) {
    join(tour());
    show();
    // Showing the map sends one 202 with watching "1" for group 17.
    const auto watched = app.t.http().formsForAction(202);
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(platform::FakeHttpClient::field(watched[0], "groupID"), "17");
    EXPECT_EQ(platform::FakeHttpClient::field(watched[0], "watching"), "1");
    // While the saver is on and nobody else looks, the location manager asks for hundred-metre
    // accuracy.
    EXPECT_EQ(screen->locationManager->desiredAccuracy(), platform::kCLLocationAccuracyHundredMeters);

    const auto before = reports();
    for (int metres = 0; metres <= 100; metres += 10) drive(metres);
    EXPECT_EQ(reports() - before, 3u);  // at 0, 50 and 100 m
    // After two minutes, a fix 6 m from the report at 100 m is still sent.
    drive(106, 2min);
    EXPECT_EQ(reports() - before, 4u);  // two minutes on, 6 m away
    // A fix with 150 m accuracy is never sent.
    drive(500, 1s, 150);
    EXPECT_EQ(reports() - before, 4u);  // too unsure

    // Leaving the map sends a second 202 with watching "0".
    goElsewhere();
    const auto closed = app.t.http().formsForAction(202);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(platform::FakeHttpClient::field(closed[1], "watching"), "0");
}

TEST_F(SaverOnTheMap, SomebodyElseLookingMakesEveryFixGo) {
    join(tour());
    show();
    drive(0);
    const auto before = reports();
    // Ann's own look is no reason; Bob's is, in this group.
    receive(viewers({"5"}));
    drive(10);
    EXPECT_EQ(reports(), before);
    // A viewer in another group, "99", does not count for this group.
    receive(viewers({"6"}, "99"));
    drive(20);
    EXPECT_EQ(reports(), before);
    receive(viewers({"5", "6"}));
    // Another user's look switches the manager to the best accuracy.
    EXPECT_EQ(screen->locationManager->desiredAccuracy(), platform::kCLLocationAccuracyBestForNavigation);
    // All five fixes, each 10 m apart, are reported while watched.
    for (int metres = 30; metres <= 70; metres += 10) drive(metres);
    EXPECT_EQ(reports(), before + 5);
    receive(viewers({"5"}));  // Bob went
    drive(80);
    EXPECT_EQ(reports(), before + 5);
    // Once only the user's own look remains, accuracy drops back to hundred metres.
    EXPECT_EQ(screen->locationManager->desiredAccuracy(), platform::kCLLocationAccuracyHundredMeters);
}

TEST_F(SaverOnTheMap, AReportsReplyThatSomebodyLooksDoesTheSame) {
    join(tour());
    show();
    // The reply to the first report says the map is watched, so the next two fixes, each 10 m on,
    // are both reported.
    app.t.http().queueJSONForAction(200, {{"code", 0}, {"watched", true}});
    drive(0);
    const auto before = reports();
    drive(10);
    drive(20);
    EXPECT_EQ(reports(), before + 2);
}

TEST_F(SaverOnTheMap, WithoutTheSaverEveryFixGoesAsBefore) {
    KelpaDefaults::setBatterySaver(false);
    join(tour());
    show();
    // With the saver off, the map asks for the best accuracy and reports every fix.
    EXPECT_EQ(screen->locationManager->desiredAccuracy(), platform::kCLLocationAccuracyBestForNavigation);
    const auto before = reports();
    for (int metres = 0; metres < 60; metres += 10) drive(metres);
    EXPECT_EQ(reports(), before + 6);
}

}  // namespace
}  // namespace kelpa::testing
