/*
 * Exercises the client's Bluetooth side. A leader's MasterViewController advertises the group set
 * with the static setGroupToAdvertise through the single shared GroupAdvertiser. Join requests
 * arrive as bluetoothJoinRequested notifications: the requester is loaded (114), then contacts
 * (501) are checked, and a contact is invited at once (306) while a stranger gets an accept or
 * cancel alert. PeripheralViewController advertises the signed-in user while it lives. Each test
 * inspects its AppFixture's radio, HTTP queue and log, and a ScanProbe running for two seconds of
 * the loop shows what is on the air.
 */
#include "AppFixture.h"

#include "client/bluetooth/GroupAdvertiser.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/bluetooth/PeripheralViewController.h"
#include "client/model/Group.h"
#include "client/model/User.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace kelpa::testing {
namespace {

// The expected services entry, compared as one formatted text, newline and indentation included.
constexpr const char* kServiceList = "(\n    7B0FCD68-A8DE-4A6A-A62E-5344074F3D01\n)";

// Ann (5) signed in, leading "Tour" (17) and "Ride" (18), with a base screen loaded on screen.
struct Leader : ::testing::Test {
    // The current user is set before the screen is put into the window. Settling lets the loading
    // work finish before any test acts.
    Leader() {
        User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann")));
        window->setRootViewController(screen);
        app.t.settle();
    }
    // Settles while app is still alive, since members are destroyed only after this body has run.
    ~Leader() override { app.t.settle(); }

    // Starts a fresh probe and runs the loop for two seconds, so its names and services list
    // whatever was advertised in that window.
    std::shared_ptr<ScanProbe> scan() {
        auto probe = std::make_shared<ScanProbe>();
        probe->start();
        app.t.loop().runFor(std::chrono::seconds(2));
        return probe;
    }
    std::shared_ptr<MasterViewController> loadedScreen() {
        auto other = std::make_shared<MasterViewController>();
        other->loadViewIfNeeded();
        return other;
    }
    static GroupAdvertiser& advertiser() { return GroupAdvertiser::shared(); }
    static json contacts(const std::vector<std::string>& ids) {
        json list = json::array();
        for (const auto& id : ids) list.push_back(AppFixture::userJSON(id, "User " + id));
        return json{{"Contacts", list}};
    }
    // Posts a join request carrying action 302 and the requester's ID, then settles so the whole
    // load, contacts and invite chain runs.
    void requestJoin(const json& requesterID) {
        app.t.env().notifications->post("bluetoothJoinRequested",
                                        json{{"acme-action", 302}, {"acme-objectID", requesterID}});
        app.t.settle();
    }

    // Declared first, so the fixture environment exists before the groups, screen and window are
    // made, and is destroyed last.
    AppFixture app;
    std::shared_ptr<Group> tour = Group::initWithJSON({{"groupID", "17"}, {"description", "Tour"}});
    std::shared_ptr<Group> ride = Group::initWithJSON({{"groupID", "18"}, {"description", "Ride"}});
    std::shared_ptr<MasterViewController> screen = std::make_shared<MasterViewController>();
    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
    platform::ui::Driver driver{window};
};

TEST_F(Leader, AdvertisesTheGroupToAdvertiseWithTheServiceUUID) {
    MasterViewController::setGroupToAdvertise(tour);
    screen->startAdvertising();
    app.t.settle();
    EXPECT_TRUE(app.t.logged("BL on"));
    ASSERT_TRUE(advertiser().customCharacteristic);
    // The characteristic's properties and permissions are checked as these exact values, and it
    // must carry no value.
    EXPECT_EQ(advertiser().customCharacteristic->properties, 0x10);
    EXPECT_EQ(advertiser().customCharacteristic->permissions, 0x01);
    EXPECT_FALSE(advertiser().customCharacteristic->value);
    auto probe = scan();
    EXPECT_EQ(probe->names, (std::vector<std::string>{"17"}));
    EXPECT_EQ(probe->services, (std::vector<std::string>{kServiceList}));
}

// A second start while already advertising keeps both the manager and the group on the air, even
// though ride was set in between.
TEST_F(Leader, StartingAgainWhileAdvertisingKeepsTheManagerAndItsGroup) {
    MasterViewController::setGroupToAdvertise(tour);
    screen->startAdvertising();
    app.t.settle();
    auto manager = advertiser().peripheralManager;
    ASSERT_TRUE(manager && manager->isAdvertising());
    MasterViewController::setGroupToAdvertise(ride);
    screen->startAdvertising();
    app.t.settle();
    EXPECT_EQ(advertiser().peripheralManager, manager);
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"17"}));
}

// Stopping before starting with another group replaces the manager, and the new group's ID goes on
// the air.
TEST_F(Leader, SwitchingFromOneGroupToAnotherMakesAFreshManager) {
    MasterViewController::setGroupToAdvertise(tour);
    screen->stopAdvertising();
    screen->startAdvertising();
    app.t.settle();
    auto first = advertiser().peripheralManager;
    MasterViewController::setGroupToAdvertise(ride);
    screen->stopAdvertising();
    screen->startAdvertising();
    app.t.settle();
    EXPECT_NE(advertiser().peripheralManager, first);
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"18"}));

    // Switched off: nothing on the air, the manager stays.
    MasterViewController::setGroupToAdvertise(nullptr);
    screen->stopAdvertising();
    app.t.settle();
    EXPECT_TRUE(advertiser().peripheralManager);
    EXPECT_TRUE(scan()->names.empty());
}

TEST_F(Leader, APowerCycleAdvertisesTheGroupOfThatMomentAgain) {
    MasterViewController::setGroupToAdvertise(tour);
    screen->startAdvertising();
    app.t.settle();
    // With the radio off nothing is heard. On power-on the group set at that moment (ride), not
    // the one first started, is advertised.
    app.radio->setPoweredOn(false);
    app.t.settle();
    EXPECT_TRUE(app.t.logged("BL Off"));
    EXPECT_TRUE(scan()->names.empty());
    MasterViewController::setGroupToAdvertise(ride);
    app.radio->setPoweredOn(true);
    app.t.settle();
    auto lines = app.t.logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BL on"), 2);
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"18"}));
}

TEST_F(Leader, EveryStateWritesItsLine) {
    const std::pair<platform::ManagerState, const char*> states[] = {
        {platform::ManagerState::unknown, "BL Unknown"},
        {platform::ManagerState::resetting, "BL resetting"},
        {platform::ManagerState::unsupported, "BL Unsupported"},
        {platform::ManagerState::unauthorized, "BL not authorized"},
        {platform::ManagerState::poweredOff, "BL Off"},
    };
    MasterViewController::setGroupToAdvertise(tour);
    screen->startAdvertising();
    app.t.settle();
    // Each state must write its own log line, checked after settling each one in turn.
    for (const auto& [state, line] : states) {
        app.radio->setState(state);
        app.t.settle();
        EXPECT_TRUE(app.t.logged(line)) << line;
    }
}

TEST_F(Leader, NothingIsAdvertisedWithoutAGroupToAdvertise) {
    screen->startAdvertising();
    app.t.settle();
    EXPECT_TRUE(app.t.logged("BL on"));
    EXPECT_TRUE(scan()->names.empty());
}

TEST_F(Leader, AContactAskingToJoinIsInvitedAtOnce) {
    MasterViewController::setGroupToAdvertise(tour);
    app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
    app.t.http().queueJSONForAction(501, contacts({"8", "9"}));
    app.t.http().queueJSONForAction(306, json{{"code", 0}});
    // Bob (9) is among the contacts, so he is invited to group 17 without an alert.
    requestJoin("9");
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(app.field(114, "loadID"), "9");
    ASSERT_EQ(app.sent(306), 1u);
    EXPECT_EQ(app.field(306, "groupID"), "17");
}

TEST_F(Leader, AStrangerIsAskedAboutAndAcceptedOrTurnedDown) {
    for (const char* choice : {"accept", "Cancel"}) {
        SCOPED_TRACE(choice);
        MasterViewController::setGroupToAdvertise(tour);
        // Both choices run in one fixture, so invites are counted against the number before this
        // pass.
        const size_t invitesBefore = app.sent(306);
        app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
        app.t.http().queueJSONForAction(501, contacts({"8"}));
        app.t.http().queueJSONForAction(306, json{{"code", 1}, {"info", "already a member"}});
        requestJoin(9);  // a number is read as its decimal text
        // The last 114 request, indexed by the count minus one, must name 9 even though a number
        // was posted.
        EXPECT_EQ(app.field(114, "loadID", app.sent(114) - 1), "9");
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alertTitle(), "join request");
        EXPECT_EQ(driver.alertMessage(), "Bob wants to join Tour");
        EXPECT_EQ(driver.alertActions(), (std::vector<std::string>{"Cancel", "accept"}));
        EXPECT_EQ(driver.alert()->actions()[0]->style(), platform::ui::AlertAction::Style::cancel);
        driver.chooseAlertAction(choice);
        app.t.settle();
        if (std::string(choice) == "accept") {
            EXPECT_EQ(app.sent(306), invitesBefore + 1);
            EXPECT_TRUE(app.t.logged("already a member"));
        } else {
            // Cancel sends no invite and logs its choice.
            EXPECT_EQ(app.sent(306), invitesBefore);
            EXPECT_TRUE(app.t.logged("Cancel action"));
        }
        // The contacts are held now; the next request asks nobody for them.
        User::getCurrentUser()->contacts.reset();
    }
}

TEST_F(Leader, ARequestIsDroppedWithoutRequesterOrGroup) {
    // No group to advertise.
    app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
    // Without a group to advertise, the request stops before contacts are loaded.
    requestJoin("9");
    EXPECT_EQ(app.sent(501), 0u);
    EXPECT_FALSE(driver.alert());
    // The requester cannot be loaded.
    MasterViewController::setGroupToAdvertise(tour);
    // A failed requester load ends the request before contacts are loaded and before any alert.
    app.t.http().queueJSONForAction(114, json{{"code", 1}, {"info", "no such user"}});
    requestJoin("9");
    EXPECT_EQ(app.sent(501), 0u);
    EXPECT_FALSE(driver.alert());
}

TEST_F(Leader, WithSeveralScreensLoadedTheRequestIsHandledOnce) {
    auto second = loadedScreen();
    auto third = loadedScreen();
    MasterViewController::setGroupToAdvertise(tour);
    app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
    app.t.http().queueJSONForAction(501, contacts({"9"}));
    app.t.http().queueJSONForAction(306, json{{"code", 0}});
    requestJoin("9");
    // Three loaded screens, yet one load and one invite, so only one screen answers.
    EXPECT_EQ(app.sent(114), 1u);
    EXPECT_EQ(app.sent(306), 1u);
    // Once the screen that appeared last is gone, another one answers.
    screen.reset();
    window->setRootViewController(nullptr);
    app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
    app.t.http().queueJSONForAction(306, json{{"code", 0}});
    requestJoin("9");
    EXPECT_EQ(app.sent(114), 2u);
    EXPECT_EQ(app.sent(306), 2u);
}

TEST_F(Leader, TheGroupStaysOnTheAirAfterTheScreenThatStartedItGoes) {
    auto details = loadedScreen();
    MasterViewController::setGroupToAdvertise(tour);
    // Started from a screen other than the one in the window. The advertising outlives that screen
    // because the advertiser is shared.
    details->stopAdvertising();
    details->startAdvertising();
    app.t.settle();
    EXPECT_EQ(advertiser().advertisedGroupID(), "17");
    details.reset();
    app.t.settle();
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"17"}));
    // Any screen stops it: there is one advertiser.
    MasterViewController::setGroupToAdvertise(nullptr);
    screen->stopAdvertising();
    app.t.settle();
    EXPECT_EQ(advertiser().advertisedGroupID(), std::nullopt);
    EXPECT_TRUE(scan()->names.empty());
}

TEST_F(Leader, AJoinPromptIsShownOverTheFrontScreenWhenItsScreenLeftTheWindow) {
    // The app runs with its own window; the screen that takes the request leaves it before the
    // prompt is ready, as a details screen does when it is popped.
    app.launch();
    auto front = std::make_shared<MasterViewController>();
    app.delegate->window()->setRootViewController(front);
    auto leaving = loadedScreen();
    // The screen taking the request leaves the window right after the post and before settling.
    // The alert must still appear on the app window's front screen, and accepting it invites to
    // group 17.
    window->setRootViewController(leaving);
    MasterViewController::setGroupToAdvertise(tour);
    app.t.http().queueJSONForAction(114, AppFixture::userJSON("9", "Bob"));
    app.t.http().queueJSONForAction(501, contacts({}));
    app.t.env().notifications->post("bluetoothJoinRequested", json{{"acme-action", 302}, {"acme-objectID", "9"}});
    window->setRootViewController(nullptr);
    app.t.settle();
    EXPECT_EQ(app.driver->alertTitle(), "join request");
    EXPECT_EQ(app.driver->alertMessage(), "Bob wants to join Tour");
    app.t.http().queueJSONForAction(306, json{{"code", 0}});
    app.driver->chooseAlertAction("accept");
    app.t.settle();
    EXPECT_EQ(app.field(306, "groupID"), "17");
}

TEST(PresenceAdvertiser, AdvertisesTheSignedInUserAsSoonAsItLoads) {
    AppFixture app;
    User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann")));
    // Advertises Ann's ID (5) as soon as its view loads. Releasing it takes the advertising off
    // the air.
    auto presence = std::make_shared<PeripheralViewController>();
    presence->loadViewIfNeeded();
    app.t.settle();
    EXPECT_TRUE(app.t.logged("BL on"));
    auto probe = std::make_shared<ScanProbe>();
    probe->start();
    app.t.loop().runFor(std::chrono::seconds(2));
    EXPECT_EQ(probe->names, (std::vector<std::string>{"5"}));
    // Released with its screen: off the air.
    presence.reset();
    app.t.settle();
    auto later = std::make_shared<ScanProbe>();
    later->start();
    app.t.loop().runFor(std::chrono::seconds(2));
    EXPECT_TRUE(later->names.empty());
}

}  // namespace
}  // namespace kelpa::testing
