// The trip on the live map: this device's progress goes with its reports (an arrival even
// when the battery saver would hold the fix back), and an arrival another member's device
// reports shows as a line on the map for a while.
#include "MapFixture.h"

#include <gmock/gmock.h>

#include "client/app/AppDelegate.h"
#include "client/model/KelpaDefaults.h"

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

struct TripOnTheMap : ::testing::Test, MapFixture {
    TripOnTheMap() {
        // The service takes every report and every watch, and holds no tracks.
        app.t.http().setResponder([](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto action = platform::FakeHttpClient::field(platform::FormEncoding::decode(request.body), "action");
            if (action == "204") return platform::FakeHttpClient::json(json::array());
            if (action != "200" && action != "202") return std::nullopt;
            return platform::FakeHttpClient::json({{"code", 0}, {"watched", false}});
        });
    }
    void receive(const json& payload) {
        AppDelegate::routeRemoteNotification(payload);
        app.t.settle();
    }
    static json event(const std::string& user, const std::string& kind, int waypoint, const std::string& group = "17") {
        return {{"acme-action", 305}, {"groupID", group}, {"userID", user},
                {"event", kind},      {"waypoint", waypoint}, {"time", "2026-12-10T10:05:00"}};
    }
    // The progress sent with each report so far.
    std::vector<json> reportedTrips() {
        std::vector<json> out;
        for (const auto& form : app.t.http().formsForAction(200))
            out.push_back(json::parse(platform::FakeHttpClient::field(form, "trip").value_or("null")));
        return out;
    }
    // A fix `seconds` into the drive.
    void fixAt(double lati, double longi, int seconds, double accuracy = 5) {
        auto fix = MapFixture::place(lati, longi);
        fix.horizontalAccuracy = accuracy;
        fix.timestamp = std::chrono::system_clock::from_time_t(1'800'000'000) + std::chrono::seconds(seconds);
        app.location->deliver(fix);
        app.t.settle();
    }
};

TEST_F(TripOnTheMap, ArrivalsOfOtherMembersShowForAWhile) {
    join(tour());
    show();
    EXPECT_FALSE(driver.isVisible("tripBanner"));
    receive(event("6", "arrived", 1));
    EXPECT_TRUE(driver.isVisible("tripBanner"));
    EXPECT_EQ(driver.text("tripBanner"), "Bob arrived at 1");
    receive(event("6", "departed", 1));
    EXPECT_EQ(driver.text("tripBanner"), "Bob left 1");
    run(9s);
    EXPECT_TRUE(driver.isVisible("tripBanner"));
    run(2s);
    EXPECT_FALSE(driver.isVisible("tripBanner"));

    // Another group, this user's own, somebody not in the group, or no such event: nothing.
    for (const auto& payload : {event("6", "arrived", 1, "18"), event("5", "arrived", 1), event("9", "arrived", 1),
                                event("6", "teleported", 1)}) {
        receive(payload);
        EXPECT_FALSE(driver.isVisible("tripBanner")) << payload;
    }
}

TEST_F(TripOnTheMap, ReportsCarryTheProgressAndEachArrivalOnce) {
    join(tour());
    show();
    // Towards waypoint 0 at 48.1,11.25, then three fixes there (the source passes on only
    // fixes that moved).
    fixAt(48.0, 11.25, 0);
    fixAt(48.05, 11.25, 300);
    fixAt(48.1, 11.25, 600);
    fixAt(48.1001, 11.25, 605);
    fixAt(48.1002, 11.25, 610);
    const auto trips = reportedTrips();
    ASSERT_GE(trips.size(), 5u);
    const auto& first = trips[trips.size() - 5];
    EXPECT_EQ(first.at("next"), 0);
    EXPECT_NEAR(first.at("distance").get<double>(), 11'120, 20);
    EXPECT_EQ(first.at("reached"), json::array());
    EXPECT_FALSE(first.contains("events"));
    const auto& arrived = trips[trips.size() - 2];
    EXPECT_EQ(arrived.at("at"), 0);
    EXPECT_EQ(arrived.at("next"), 1);
    EXPECT_EQ(arrived.at("reached"), json::array({0}));
    EXPECT_EQ(arrived.at("events"), json::parse(R"([{"event":"arrived","waypoint":0,"time":")" +
                                                DateFormat::formatWire(std::chrono::system_clock::from_time_t(
                                                    1'800'000'000 + 605)) +
                                                R"("}])"));
    // The service took it: not sent again.
    EXPECT_FALSE(trips.back().contains("events"));
}

TEST_F(TripOnTheMap, TheCardLeadsToTheTripBoardWhichFollowsThePushes) {
    EXPECT_FALSE(driver.isVisible("tripBoard"));
    // Bob has reported progress; the members' reload that the board asks for brings it.
    auto group = tour();
    group["Members"][1]["Device"]["Position"]["trip"] = {
        {"next", 1}, {"distance", 2400}, {"eta", nullptr}, {"reached", json::array({0})}, {"at", nullptr}};
    app.t.http().queueForAction(309, platform::FakeHttpClient::json(group["Members"]));
    join(tour());
    show();
    ASSERT_TRUE(driver.tap("tripBoard"));
    app.t.settle();
    ASSERT_EQ(window->frontmostViewController()->className(), std::string("TripBoardViewController"));
    EXPECT_EQ(driver.text("tripCaption"), "Tour: soonest arrival first");
    auto rows = driver.rows("tripTable");
    ASSERT_EQ(rows.size(), 2u);  // the joined members: Ann and Bob
    EXPECT_EQ(rows[0].rfind("Bob | to 1 \u00b7 2.4 km \u00b7 seen ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("Ann | ", 0), 0u) << rows[1];

    // Bob arrives at the last waypoint: no distance now, so after Ann, by name.
    receive(event("6", "arrived", 1));
    rows = driver.rows("tripTable");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].rfind("Bob | at 1 \u00b7 all waypoints reached", 0), 0u) << rows[1];
    ASSERT_TRUE(driver.goBack());
    app.t.settle();
    EXPECT_EQ(window->frontmostViewController()->className(), std::string("MapViewController"));
}

TEST_F(TripOnTheMap, AnArrivalIsReportedThoughTheBatterySaverWouldWait) {
    KelpaDefaults::setBatterySaver(true);
    join(tour());
    show();
    fixAt(48.1, 11.2495, 0);  // 37 m from waypoint 0: reported, the first fix
    const auto before = reports();
    fixAt(48.1, 11.25, 10);   // 37 m on, 10 s later: the saver would wait, but this arrives
    EXPECT_EQ(reports(), before + 1);
    ASSERT_FALSE(reportedTrips().empty());
    EXPECT_EQ(reportedTrips().back().at("events").at(0).at("event"), "arrived");
    fixAt(48.1, 11.2501, 20);  // nothing happens: held back
    EXPECT_EQ(reports(), before + 1);
    KelpaDefaults::setBatterySaver(false);
}

}  // namespace
}  // namespace kelpa::testing
