// Positions the service pushes move the pins at once; the timer's downloads go on.
#include "MapFixture.h"

#include <gmock/gmock.h>

#include "client/app/AppDelegate.h"
#include "client/model/Device.h"
#include "client/model/Member.h"
#include "client/model/Position.h"

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

// Test fixture for pushed positions; it adds helpers that build push payloads and deliver them the
// way a remote notification arrives.
struct PushedPositions : ::testing::Test, MapFixture {
    // Wraps position entries in a push payload for one group. The default "17" is the group that
    // the "another group" case below sets against "18".
    static json push(json positions, const std::string& group = "17") {
        return {{"acme-action", 303}, {"groupID", group}, {"positions", std::move(positions)}};
    }
    // Builds one pushed entry from a MapFixture position for the device, always at longitude
    // 11.75. It adds userID so that the push names the member as well as the device.
    static json entry(const std::string& user, const std::string& device, double lati,
                      const std::string& synchronized = "2026-12-10T10:05:00") {
        auto p = position(device, lati, 11.75, synchronized);
        p["userID"] = user;
        return p;
    }
    // Routes the payload the way the app delegate routes a remote notification, then settles so
    // every posted follow-up has run before the test checks anything.
    void receive(const json& payload) {
        AppDelegate::routeRemoteNotification(payload);
        app.t.settle();
    }
};

TEST_F(PushedPositions, APushMovesThePinInPlaceWithoutADownloadAndTheTimerGoesOn) {
    join(tour());
    show();
    const auto pin = mapDriver.pin("Bob");
    ASSERT_TRUE(pin);
    ASSERT_TRUE(mapDriver.selectPin("Bob"));
    // Counted after the map has appeared and before the push, so an unchanged count afterwards
    // shows that the push itself fetched nothing.
    const auto downloads = this->downloads();

    receive(push(json::array({entry("6", "D6", 48.75)})));
    // The same pointer means the pin is moved, not replaced, and that is also why Bob stays
    // selected below.
    EXPECT_EQ(mapDriver.pin("Bob"), pin);
    EXPECT_EQ(pin->coordinate().latitude, static_cast<float>(48.75));
    EXPECT_EQ(pin->coordinate().longitude, static_cast<float>(11.75));
    EXPECT_THAT(mapDriver.pins(), ::testing::Contains(::testing::StartsWith("Bob | synced: ")));
    EXPECT_EQ(mapDriver.map()->selectedAnnotations(), std::vector<std::shared_ptr<platform::Annotation>>{pin});
    EXPECT_EQ(this->downloads(), downloads);

    // One tick of the running timer still adds exactly one download: the push neither stopped the
    // timer nor triggered a cycle of its own.
    run(10s);
    EXPECT_EQ(this->downloads(), downloads + 1);
}

TEST_F(PushedPositions, TheCalloutShowsWhenThePushedPositionWasSynced) {
    auto group = join(tour());
    show();
    const auto before = mapDriver.pins();
    receive(push(json::array({entry("6", "D6", 48.75, "2026-12-10T10:07:30")})));
    // Member 1 is Bob. His held position takes the pushed synchronized time, and the pin strings
    // change with it because the callout text carries that time.
    const auto held = group->members->at(1)->device->position;
    ASSERT_TRUE(held && held->synchronized);
    EXPECT_EQ(*held->synchronized, *DateFormat::parseWire("2026-12-10T10:07:30"));
    EXPECT_NE(mapDriver.pins(), before);
}

TEST_F(PushedPositions, PushesThatAreNotForAJoinedMemberOfTheJoinedGroupChangeNothing) {
    struct Case {
        const char* what;
        json payload;
    };
    const std::vector<Case> cases = {
        {"another group", push(json::array({entry("6", "D6", 40.0)}), "18")},
        {"a member not joined", push(json::array({entry("7", "D7", 40.0)}))},
        {"someone not in the group", push(json::array({entry("9", "D9", 40.0)}))},
        {"another device of the member", push(json::array({entry("6", "D8", 40.0)}))},
        {"an older position", push(json::array({entry("6", "D6", 40.0, "2026-12-10T09:59:59")}))},
        {"no positions", {{"acme-action", 303}, {"groupID", "17"}}},
        {"a position without a place", push(json::array({{{"userID", "6"}, {"deviceID", "D6"}}}))},
    };
    for (const auto& c : cases) {
        // Each case joins and shows again, so no case depends on what an earlier case left behind.
        auto group = join(tour());
        show();
        const auto pins = mapDriver.pins();
        const auto bob = mapDriver.pin("Bob");
        receive(c.payload);
        EXPECT_EQ(mapDriver.pins(), pins) << c.what;
        EXPECT_EQ(mapDriver.pin("Bob"), bob) << c.what;
        // 48.5 is Bob's latitude after joining tour(); an accepted push would have set it to 40.0.
        EXPECT_EQ(group->members->at(1)->device->position->lati, 48.5) << c.what;
    }
}

TEST_F(PushedPositions, AMembersFirstPositionAddsItsPin) {
    join(groupJSON(1, json::array({member("5", "Ann", "D5"), member("6", "Bob", "D6")})));
    show();
    // Without positions no pin is drawn, so Bob's pin can only come from the push.
    EXPECT_FALSE(mapDriver.pin("Bob"));
    receive(push(json::array({entry("6", "D6", 48.25)})));
    ASSERT_TRUE(mapDriver.pin("Bob"));
    EXPECT_EQ(mapDriver.pin("Bob")->coordinate().latitude, static_cast<float>(48.25));
}

TEST_F(PushedPositions, WithoutAJoinedGroupAPushChangesNothing) {
    show();
    receive(push(json::array({entry("6", "D6", 48.25)})));
    EXPECT_TRUE(mapDriver.pins().empty());
}

}  // namespace
}  // namespace kelpa::testing
