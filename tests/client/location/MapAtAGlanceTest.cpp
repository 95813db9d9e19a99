// The live map at a glance: faded pins of members not seen for a while, with how long ago,
// the members without a position, and whether this device's position is shared at all.
#include "MapFixture.h"

#include <gmock/gmock.h>

#include "platform/maps/AnnotationView.h"

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

struct AtAGlance : ::testing::Test, MapFixture {
    // The virtual clock starts at 2026-03-02 09:00:00.
    static json seenAt(json member, const std::string& synchronized) {
        member["Device"]["Position"]["synchronized"] = synchronized;
        return member;
    }
    std::shared_ptr<platform::AnnotationView> viewOf(const std::string& title) {
        auto pin = mapDriver.pin(title);
        return pin ? mapDriver.map()->viewForAnnotation(pin) : nullptr;
    }
};

TEST_F(AtAGlance, PinsCarryNamesAndThoseNotSeenForTwoIntervalsAreFadedWithTheirAge) {
    join(groupJSON(1, json::array({member("5", "Ann", "D5"),
                                   seenAt(member("6", "Bob", "D6", std::pair{48.5, 11.5}), "2026-03-02T08:59:50"),
                                   seenAt(member("8", "Dan", "D8", std::pair{48.6, 11.6}), "2026-03-02T08:56:00"),
                                   member("7", "Cid", std::nullopt), member("9", "Eve", "D9")})));
    show();
    auto bob = viewOf("Bob"), dan = viewOf("Dan");
    ASSERT_TRUE(bob && dan);
    EXPECT_EQ(bob->alpha(), 1.0);
    EXPECT_EQ(bob->label(), "Bob");
    EXPECT_LT(dan->alpha(), 0.5);
    EXPECT_EQ(dan->label(), "Dan \u00b7 4 min ago");
    // The callout's own line stays as it was.
    EXPECT_THAT(mapDriver.pins(), ::testing::Contains(::testing::StartsWith("Dan | synced: ")));
    EXPECT_EQ(driver.text("waitingMembers"), "No position yet: Cid, Eve");

    // Three download cycles later, with nothing new, Bob is stale too.
    run(30s);
    bob = viewOf("Bob");
    ASSERT_TRUE(bob);
    EXPECT_LT(bob->alpha(), 0.5);
    EXPECT_EQ(bob->label(), "Bob \u00b7 40 s ago");
}

TEST_F(AtAGlance, AgesReadAsAPersonSaysThem) {
    struct Case {
        const char* synchronized;
        const char* label;
    };
    show();
    for (const auto& c : std::vector<Case>{{"2026-03-02T08:59:30", "Bob \u00b7 30 s ago"},
                                           {"2026-03-02T08:00:00", "Bob \u00b7 1 h ago"},
                                           {"2026-02-27T09:00:00", "Bob \u00b7 3 d ago"},
                                           {"2026-03-02T09:00:05", "Bob"}}) {  // a clock a little ahead
        join(groupJSON(1, json::array({member("5", "Ann", "D5"),
                                       seenAt(member("6", "Bob", "D6", std::pair{48.5, 11.5}), c.synchronized)})));
        screen->addMemberAnnotations();
        auto view = viewOf("Bob");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->label(), c.label) << c.synchronized;
    }
}

TEST_F(AtAGlance, TheCardSaysWhenThisDevicesPositionIsNotShared) {
    join(tour());
    show();
    EXPECT_EQ(driver.text("sharingCaption"), "Sharing with");
    // No fix for two download intervals (20 s in a car).
    run(20s);
    EXPECT_EQ(driver.text("sharingCaption"), "Sharing with");
    run(10s);
    EXPECT_EQ(driver.text("sharingCaption"), "Your position is not shared: location unavailable");
    fix(48.0, 11.0);
    EXPECT_EQ(driver.text("sharingCaption"), "Sharing with");
    // Standing still: the fixes keep coming, though none passes the distance filter.
    for (int i = 1; i <= 6; ++i) {
        auto still = MapFixture::place(48.0, 11.0);
        still.timestamp = app.t.loop().now();
        app.location->deliver(still);
        run(5s);
    }
    EXPECT_EQ(driver.text("sharingCaption"), "Sharing with");
    EXPECT_EQ(reports(), 1u);
    // A location source that fails says so at once.
    app.location->fail("denied");
    app.t.settle();
    EXPECT_EQ(driver.text("sharingCaption"), "Your position is not shared: location unavailable");
    fix(48.001, 11.0);  // the next fix (beyond the distance filter) ends it
    EXPECT_EQ(driver.text("sharingCaption"), "Sharing with");

    Group::setJoinedGroup(nullptr);
    app.t.settle();
    EXPECT_EQ(driver.text("sharingCaption"), "Joined group");
    EXPECT_FALSE(driver.isVisible("waitingMembers"));
}

TEST_F(AtAGlance, TheCardSaysWhileTheServiceDoesNotAnswerAndThePinsStay) {
    join(tour());
    show();
    EXPECT_FALSE(driver.isVisible("offlineNotice"));
    run(10s);  // the download gets no answer
    EXPECT_TRUE(driver.isVisible("offlineNotice"));
    EXPECT_EQ(driver.text("offlineNotice"), "Offline since 09:00, retrying");
    ASSERT_TRUE(mapDriver.pin("Bob"));
    EXPECT_EQ(mapDriver.pin("Bob")->coordinate().latitude, static_cast<float>(48.5));
    // Still nothing a minute later: the time it began stays.
    run(60s);
    EXPECT_EQ(driver.text("offlineNotice"), "Offline since 09:00, retrying");
    const auto reconnects = app.push->reconnects();
    app.t.http().queueJSONForAction(201, json::array({position("D6", 48.6, 11.6)}));
    run(10s);
    EXPECT_FALSE(driver.isVisible("offlineNotice"));
    // The push connection is told to try again at once rather than after its back-off.
    EXPECT_EQ(app.push->reconnects(), reconnects + 1);
    EXPECT_EQ(mapDriver.pin("Bob")->coordinate().latitude, static_cast<float>(48.6));
}

}  // namespace
}  // namespace kelpa::testing
