/*
 * Drives the map screen through joining, leaving and reloading a group, and checks how it shares
 * locations. Location fixes become reports, a repeating timer fetches the other members'
 * positions, and the pins are rebuilt after each cycle. Changes to the joined group start, restart
 * or stop all of this while the map is shown. Each test joins through MapFixture and shows the
 * map. It then advances fake time with run and feeds fixes with fix, and reads back the reports
 * and downloads counters, the screen's timers and the map driver's pins.
 */
#include "MapFixture.h"

#include "client/model/Device.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "platform/location/LocationAccuracy.h"
#include "platform/NotificationCenter.h"

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

// Adds one helper for the race in which the joined group changes while a positions request is
// still waiting for its reply.
struct Sharing : ::testing::Test, MapFixture {
    // The joined group becomes `group` (a groups load, a join elsewhere) while a download is on
    // its way; the download answers with Bob's device at 49.5, 12.5.
    void joinWhileDownloading(std::shared_ptr<Group> group) {
        // The group switch is posted to the loop rather than made at once, so it happens after the
        // request has gone out. The reply then has to land in whatever group is joined by then.
        app.t.http().setResponder([this, group](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            // Any request without action=201 in its body gets nullopt, that is, no reply at all.
            if (request.body.find("action=201") == std::string::npos) return std::nullopt;
            app.t.loop().post([group] { Group::setJoinedGroup(group); });
            return platform::FakeHttpClient::json(json::array({position("D6", 49.5, 12.5)}));
        });
    }
};

TEST_F(Sharing, WithoutAJoinedGroupTheMapShowsNullAndSharesNothing) {
    app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
    show();
    EXPECT_EQ(driver.text("groupStatus"), "NULL");
    EXPECT_FALSE(driver.isVisible("unjoin"));
    fix(48.001, 11.0);
    run(60s);
    EXPECT_EQ(downloads(), 0u);
    EXPECT_EQ(reports(), 0u);
    EXPECT_FALSE(screen->downloadTimer);
}

// Each case gives a travel type, the expected location-manager accuracy, the distance filter,
// whether updates start and the download interval. Type 4 starts nothing and has no timer.
TEST(SharingCases, EachTravelModeHasItsLocationSettingsAndDownloadInterval) {
    struct Case {
        int type;
        double accuracy;
        double filter;
        bool started;
        std::optional<std::chrono::seconds> interval;
    };
    const Case cases[] = {
        {1, platform::kCLLocationAccuracyBestForNavigation, 5.0, true, 10s},
        {2, platform::kCLLocationAccuracyBest, 5.0, true, 20s},
        {3, platform::kCLLocationAccuracyNearestTenMeters, 10.0, true, 30s},
        {4, platform::kCLLocationAccuracyBest, platform::kCLDistanceFilterNone, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh fixture per case, so each travel mode starts from zero downloads and its own
        // clock.
        MapFixture m;
        m.join(MapFixture::tour(c.type));
        m.show();
        auto& manager = *m.screen->locationManager;
        EXPECT_EQ(manager.desiredAccuracy(), c.accuracy);
        EXPECT_EQ(manager.distanceFilter(), c.filter);
        EXPECT_EQ(manager.isUpdatingLocation(), c.started);
        // Both authorization kinds are asked for, in this order, in every mode, including the one
        // that never starts updates.
        EXPECT_EQ(manager.authorizationRequests(), (std::vector<std::string>{"whenInUse", "always"}));
        if (!c.interval) {
            // With no interval there is no timer: two minutes of fake time still give zero
            // downloads.
            m.run(120s);
            EXPECT_EQ(m.downloads(), 0u);
            continue;
        }
        // The first cycle comes one interval after the start, not at once.
        m.run(*c.interval - 1s);
        EXPECT_EQ(m.downloads(), 0u);
        m.run(1s);
        EXPECT_EQ(m.downloads(), 1u);
        // Two more intervals give two more cycles. For type 2 that is one download at 20s, then
        // two more by 60s, for three in all.
        m.run(*c.interval * 2);
        EXPECT_EQ(m.downloads(), 3u);
        EXPECT_TRUE(m.app.t.logged("download positions"));
        EXPECT_TRUE(m.app.t.logged("positions downloaded"));
    }
}

TEST_F(Sharing, OneTimerAcrossAppearancesAndAFreshOneAfterComingBack) {
    join(tour());
    show();
    // After 6s, the 10s timer has not fired yet.
    run(6s);
    // Appearing again while shown neither adds a timer nor restarts the one running.
    auto timer = screen->downloadTimer;
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->downloadTimer, timer);
    // 6s plus 4s makes 10s, so one download means the original timer fired. A restart at
    // viewWillAppear would have moved the first cycle to 16s.
    run(4s);
    EXPECT_EQ(downloads(), 1u);

    // Leaving the map drops the timer and brings back the navigation bar. The minute that follows
    // adds no download.
    goElsewhere();
    EXPECT_FALSE(screen->downloadTimer);
    EXPECT_FALSE(driver.navigationController()->isNavigationBarHidden());
    run(60s);
    EXPECT_EQ(downloads(), 1u);

    comeBack();
    // Coming back starts a fresh timer on its own schedule: still one download at 9s, and the
    // second one at 10s.
    run(9s);
    EXPECT_EQ(downloads(), 1u);
    run(1s);
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(Sharing, EveryLocationEventIsOneReportOfTheMembersDevice) {
    join(tour());
    show();
    fix(48.2, 11.3);
    fix(48.3, 11.4);
    ASSERT_EQ(reports(), 2u);
    // Index 1 reads the second report sent, which must carry the later fix.
    EXPECT_EQ(app.field(200, "lati", 1), "48.3");
    EXPECT_EQ(app.field(200, "longi", 1), "11.4");
    // Location events still report while the map is in the background.
    goElsewhere();
    fix(48.4, 11.5);
    EXPECT_EQ(reports(), 3u);
}

TEST(SharingCases, NoReportWithoutAJoinedGroupOrAMemberRecord) {
    struct Case {
        const char* name;
        std::optional<json> group;
    };
    const Case cases[] = {
        {"no group", std::nullopt},
        {"not a member", MapFixture::groupJSON(1, json::array({MapFixture::member("6", "Bob", "D6", std::pair{48.5, 11.5})}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapFixture m;
        if (c.group) m.join(*c.group);
        m.show();
        m.fix(48.2, 11.3);
        EXPECT_EQ(m.reports(), 0u);
    }
}

TEST(SharingCases, AppearingReportsTheLastFixOnlyWhenThereIsOne) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known);
        MapFixture m;
        if (known) m.app.location->setLastKnownLocation(MapFixture::place(48.7, 11.7));
        m.join(MapFixture::tour());
        m.show();
        // Showing the map sends one report of the last known fix when there is one, and none
        // otherwise.
        EXPECT_EQ(m.reports(), known ? 1u : 0u);
    }
}

TEST_F(Sharing, AFirstReportMakesThePositionOfADeviceThatNeverReported) {
    auto group = join(groupJSON(1, json::array({member("5", "Ann", "D5")})));
    // Dropping Ann's position makes the report the place where a position for device D5 is first
    // created.
    group->members->at(0)->device->position.reset();
    show();
    // A reply with code 0 counts as a successful report, and only then is "Position Updated"
    // logged.
    app.t.http().queueJSONForAction(200, {{"code", 0}});
    fix(48.2, 11.3);
    EXPECT_EQ(reports(), 1u);
    EXPECT_TRUE(app.t.logged("Position Updated"));
    auto me = Group::getJoinedGroup()->getMemberFromUser(*User::getCurrentUser());
    ASSERT_TRUE(me->device->position);
    EXPECT_EQ(me->device->position->deviceID, "D5");
    EXPECT_EQ(me->device->position->lati, 48.2);
}

TEST_F(Sharing, AFailedReportIsLoggedWithTheServicesInfo) {
    join(tour());
    show();
    // On a nonzero code the service's info text is appended to the failure log line.
    app.t.http().queueJSONForAction(200, {{"code", 1}, {"info", "not joined"}});
    fix(48.2, 11.3);
    EXPECT_TRUE(app.t.logged("Position updating failed not joined"));
}

TEST_F(Sharing, TheDownloadMergesTheLastPositionOfEachJoinedMembersDevice) {
    auto group = join(tour());
    show();
    auto cid = group->members->at(2);
    // Two entries for D6 arrive and the later one, 49.5, must win. D9 matches no member and must
    // add nothing.
    app.t.http().queueJSONForAction(201, json::array({position("D6", 49.0, 12.0), position("D6", 49.5, 12.5),
                                                      position("D9", 1.0, 1.0)}));
    run(10s);
    EXPECT_EQ(group->members->at(1)->device->position->lati, 49.5);
    EXPECT_EQ(group->members->size(), 3u);
    // The same member pointer shows that the merge updates members in place instead of rebuilding
    // the list.
    EXPECT_EQ(group->members->at(2), cid);
    ASSERT_TRUE(mapDriver.pin("Bob"));
    EXPECT_EQ(mapDriver.pin("Bob")->coordinate().latitude, static_cast<float>(49.5));
}

TEST_F(Sharing, AMemberNotJoinedKeepsItsPositionThroughADownload) {
    // Cid has a device and a position but no "joined": the download leaves them alone.
    auto cidJSON = member("7", "Cid", "D7", std::pair{47.0, 10.0});
    // Removing "joined" puts Cid outside the merge even though a position for D7 comes back.
    cidJSON.erase("joined");
    auto group = join(groupJSON(1, json::array({member("5", "Ann", "D5"), cidJSON})));
    show();
    app.t.http().queueJSONForAction(201, json::array({position("D7", 1.0, 2.0)}));
    run(10s);
    EXPECT_EQ(group->members->at(1)->device->position->lati, 47.0);
}

TEST_F(Sharing, AFailedDownloadStillRebuildsThePins) {
    join(tour());
    show();
    auto before = mapDriver.pin("Bob");
    run(10s);  // nothing queued for 201: no reply
    EXPECT_TRUE(app.t.logged("positions downloaded"));
    auto after = mapDriver.pin("Bob");
    ASSERT_TRUE(after);
    // A new pin object at the unchanged 48.5: the pins are rebuilt even though no reply arrived.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->coordinate().latitude, static_cast<float>(48.5));
}

TEST_F(Sharing, LeavingClearsTheStateAndStopsSharing) {
    join(tour());
    show();
    EXPECT_EQ(driver.text("groupStatus"), "Tour");
    ASSERT_TRUE(driver.isVisible("unjoin"));
    // Code 0 accepts the leave; only then are the joined group, the status and both timers
    // cleared.
    app.t.http().queueJSONForAction(308, {{"code", 0}});
    driver.tap("unjoin");
    app.t.settle();
    EXPECT_FALSE(Group::getJoinedGroup());
    EXPECT_EQ(driver.text("groupStatus"), "NULL");
    EXPECT_FALSE(driver.isVisible("unjoin"));
    EXPECT_FALSE(screen->downloadTimer);
    EXPECT_FALSE(screen->uploadTimer);
    fix(48.9, 11.9);
    run(60s);
    EXPECT_EQ(reports(), 0u);
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(Sharing, ARefusedLeaveChangesNothing) {
    join(tour());
    show();
    // A refusal (code 1) keeps everything, shows no alert, and the timer still fires at 10s.
    app.t.http().queueJSONForAction(308, {{"code", 1}, {"info", "no"}});
    driver.tap("unjoin");
    app.t.settle();
    EXPECT_TRUE(Group::getJoinedGroup());
    EXPECT_EQ(driver.text("groupStatus"), "Tour");
    EXPECT_TRUE(driver.isVisible("unjoin"));
    EXPECT_FALSE(driver.alert());
    run(10s);
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(Sharing, ReloadMembersReplacesTheJoinedGroupsMembers) {
    auto group = join(tour());
    show();
    // The reply lists Ann and Dan, so Bob leaves the member list at once, while his pin lasts
    // until the next cycle rebuilds the pins.
    app.t.http().queueJSONForAction(309, json::array({member("5", "Ann", "D5"), member("8", "Dan", "D8")}));
    app.t.env().notifications->post("reloadMembers");
    app.t.settle();
    ASSERT_EQ(group->members->size(), 2u);
    EXPECT_EQ(group->members->at(1)->user->displayName, "Dan");
    // The pins follow at the next cycle.
    EXPECT_TRUE(mapDriver.pin("Bob"));
    // An empty positions reply still triggers the rebuild that drops Bob's pin.
    app.t.http().queueJSONForAction(201, json::array());
    run(10s);
    EXPECT_FALSE(mapDriver.pin("Bob"));

    // A failed reload keeps the list and logs why.
    app.t.env().notifications->post("reloadMembers");
    // Nothing is queued for this reload, so no reply comes; the two members stay and "Unknown
    // Error" is logged.
    app.t.settle();
    EXPECT_EQ(group->members->size(), 2u);
    EXPECT_TRUE(app.t.logged("Unknown Error"));
}

TEST_F(Sharing, ReloadMembersWithoutAJoinedGroupDoesNothing) {
    show();
    // The request count before the notification; an unchanged count shows the reload sent nothing.
    const auto before = app.t.http().count();
    app.t.env().notifications->post("reloadMembers");
    app.t.settle();
    EXPECT_EQ(app.t.http().count(), before);
}

TEST_F(Sharing, ALocationErrorIsOnlyLogged) {
    join(tour());
    show();
    // A failure from the location source is logged with its text and produces no report.
    app.location->fail("denied");
    app.t.settle();
    EXPECT_TRUE(app.t.logged("didFailWithError: denied"));
    EXPECT_EQ(reports(), 0u);
}

// The map follows the joined group while it is shown: a join made elsewhere starts sharing
// at once, with the location source set up for the new travel mode.
TEST_F(Sharing, AJoinMadeWhileTheMapIsShownStartsSharing) {
    show();
    // Before any join the location source is idle.
    EXPECT_FALSE(screen->locationManager->isUpdatingLocation());
    join(tour(2));
    EXPECT_EQ(driver.text("groupStatus"), "Tour");
    EXPECT_TRUE(screen->locationManager->isUpdatingLocation());
    // Type 2 uses best accuracy, as in the table above. Its 20s interval gives exactly one
    // download after 20s.
    EXPECT_EQ(screen->locationManager->desiredAccuracy(), platform::kCLLocationAccuracyBest);
    EXPECT_TRUE(mapDriver.pin("Bob"));
    run(20s);
    EXPECT_EQ(downloads(), 1u);
    fix(48.2, 11.3);
    EXPECT_EQ(reports(), 1u);

    // Cleared elsewhere: no more downloads and the location source stops.
    Group::setJoinedGroup(nullptr);
    app.t.settle();
    EXPECT_EQ(driver.text("groupStatus"), "NULL");
    EXPECT_FALSE(screen->downloadTimer);
    EXPECT_FALSE(screen->locationManager->isUpdatingLocation());
}

TEST_F(Sharing, AJoinMadeWhileTheMapIsHiddenTakesEffectWhenItAppears) {
    show();
    goElsewhere();
    // While the map is hidden the join starts neither downloads nor location updates. Type 3's
    // settings only apply on comeBack.
    join(tour(3));
    EXPECT_EQ(downloads(), 0u);
    EXPECT_EQ(screen->locationManager->isUpdatingLocation(), false);
    comeBack();
    EXPECT_EQ(driver.text("groupStatus"), "Tour");
    EXPECT_EQ(screen->locationManager->distanceFilter(), 10.0);
    // Type 3 waits 30s for its first cycle.
    run(30s);
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(Sharing, SettlingTheJoinedGroupToWhatItWasIsNoChange) {
    auto group = join(tour());
    show();
    run(5s);
    // Groups reloaded: none, then the same group again, in one go.
    Group::setJoinedGroup(nullptr);
    Group::setJoinedGroup(group);
    app.t.settle();
    run(5s);
    // One download in 10s total means the timer survived the null-then-same change made within one
    // settle. A restart at 5s would have put the first cycle at 15s and left zero.
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(Sharing, AGroupsLoadThatBringsTheJoinedGroupAgainKeepsItsTimer) {
    join(tour());
    show();
    run(5s);
    // Every groups load makes new records: the same group, so the same timer.
    join(tour());
    // 5s plus 5s is the first 10s tick of the kept timer.
    run(5s);
    EXPECT_EQ(downloads(), 1u);
    // Another travel mode is another way of sharing: the timer starts anew.
    join(tour(2));
    run(10s);
    EXPECT_EQ(downloads(), 1u);
    run(10s);
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(Sharing, ADownloadGoesIntoTheJoinedGroupAsItIsWhenItsReplyComes) {
    join(tour());
    show();
    // A groups load replaces the joined group's record while the download is on its way.
    auto fresh = Group::initWithJSON(tour());
    joinWhileDownloading(fresh);
    run(10s);
    EXPECT_EQ(fresh->members->at(1)->device->position->lati, 49.5);
    ASSERT_TRUE(mapDriver.pin("Bob"));
    EXPECT_EQ(mapDriver.pin("Bob")->coordinate().latitude, static_cast<float>(49.5));
}

TEST_F(Sharing, ADownloadForAGroupLeftMeanwhileChangesNothing) {
    join(tour());
    show();
    // A different group ("18") becomes the joined one during the request, so the reply for group
    // 17 must not reach it.
    auto other = Group::initWithJSON(groupJSON(1, json::array({member("5", "Ann", "D5"), member("6", "Bob", "D6")})));
    other->groupID = "18";
    joinWhileDownloading(other);
    run(10s);
    const auto& kept = other->members->at(1)->device->position;
    // Either Bob has no position in the other group or it is not the downloaded 49.5.
    EXPECT_FALSE(kept && kept->lati == 49.5);
}

TEST_F(Sharing, AJoinMadeOnTheDetailsSharesAtOnce) {
    // The group comes from the groups list, made before the join: Ann's member has no device.
    app.location->setLastKnownLocation(MapFixture::place(48.2, 11.3));
    show();
    // Ann has no device in the listed record. The member reload queued under 309 supplies D5, and
    // the report needs that.
    auto listed = Group::initWithJSON(groupJSON(1, json::array({member("5", "Ann", std::nullopt),
                                                                member("6", "Bob", "D6", std::pair{48.5, 11.5})})));
    app.t.http().queueJSONForAction(305, {{"code", 0}});
    app.t.http().queueJSONForAction(309, json::array({member("5", "Ann", "D5"), member("6", "Bob", "D6")}));
    bool joined = false;
    // The completion reports code 0 when the join succeeded.
    listed->joinWithCompletitionHandler([&](std::int32_t code, Info) { joined = code == 0; });
    app.t.settle();
    ASSERT_TRUE(joined);
    // The members were fetched again, and the last fix went out with them.
    EXPECT_EQ(app.sent(309), 1u);
    // One report goes out right after the join, from the last known fix, before any new fix
    // arrives.
    EXPECT_EQ(reports(), 1u);
    fix(48.3, 11.4);
    EXPECT_EQ(reports(), 2u);
}

TEST(SharingCases, AMapThatGoesLeavesNoObserverBehind) {
    AppFixture app;
    auto& centre = *app.t.env().notifications;
    // The three notifications the map observes once its view is loaded.
    const char* names[] = {"bluetoothJoinRequested", "reloadMembers", Group::kJoinedGroupChangedNotification};
    {
        auto map = std::make_shared<MapViewController>();
        map->loadViewIfNeeded();
        for (const char* name : names) EXPECT_EQ(centre.observerCount(name), 1u) << name;
    }
    for (const char* name : names) EXPECT_EQ(centre.observerCount(name), 0u) << name;
}

TEST(SharingAfterSignIn, TheAppThatOpensOnTheMapSharesInTheJoinedGroupAtOnce) {
    AppFixture app;
    app.location->setLastKnownLocation(MapFixture::place(48.2, 11.3));
    app.storeSignIn("5", AppFixture::userJSON("5", "Ann"));
    // The reply queued for action 301 lists the tour, which the launch picks up as the joined
    // group.
    app.t.http().queueJSONForAction(301, json::array({MapFixture::tour()}));
    app.launch();
    ASSERT_EQ(app.driver->frontmostClass(), "MapViewController");
    EXPECT_EQ(app.driver->text("groupStatus"), "Tour");
    // One report is sent at launch from the last known fix, and the first download follows at 10s.
    EXPECT_EQ(app.sent(200), 1u);
    app.t.loop().runFor(10s);
    EXPECT_EQ(app.sent(201), 1u);
}

TEST(SharingAfterSignIn, AfterSigningOutAndInAgainEachFixIsReportedOnce) {
    AppFixture app;
    app.location->setLastKnownLocation(MapFixture::place(48.2, 11.3));
    app.storeSignIn("5", AppFixture::userJSON("5", "Ann"));
    app.t.http().queueJSONForAction(301, json::array({MapFixture::tour()}));
    app.launch();
    ASSERT_EQ(app.driver->frontmostClass(), "MapViewController");

    // Signed out on the profile tab: the screens of that session go.
    std::weak_ptr<platform::ui::ViewController> oldMap(app.driver->frontmost()->shared_from_this());
    ASSERT_TRUE(app.driver->pickTab(3));
    app.t.settle();
    app.t.http().queueJSONForAction(308, {{"code", 0}});
    ASSERT_TRUE(app.driver->tap("logout"));
    app.t.settle();
    ASSERT_EQ(app.driver->frontmostClass(), "AuthViewController");
    EXPECT_TRUE(oldMap.expired());

    // Signed in again and joined: one fix, one report.
    app.t.http().queueJSONForAction(104, AppFixture::userJSON("5", "Ann"));
    app.driver->type("email", "ann@example.org");
    app.driver->type("password", "secret");
    ASSERT_TRUE(app.driver->tap("login"));
    app.t.settle();
    ASSERT_EQ(app.driver->frontmostClass(), "MapViewController");
    // Joining after the new sign-in, so that only the new map should react.
    Group::setJoinedGroup(Group::initWithJSON(MapFixture::tour()));
    app.t.settle();
    const auto before = app.sent(200);
    app.location->deliver(MapFixture::place(48.3, 11.4));
    app.t.settle();
    // Exactly one more report; a second map still observing would have sent two.
    EXPECT_EQ(app.sent(200), before + 1);
}

}  // namespace
}  // namespace kelpa::testing
