// Planning a group: the description and travel mode of step 1 with its veto, the Bluetooth
// box, the window of step 3, the addresses of step 4, and the whole way from the group list
// back to it with the new group listed.
#include "WizardFixture.h"

#include "client/groups/GroupsTableViewController.h"
#include "client/model/Group.h"
#include "client/model/Waypoint.h"
#include "platform/MainQueue.h"
#include "platform/location/GeocodingService.h"

#include <chrono>
#include <future>
#include <map>

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

TEST(WizardDetails, AnEmptyDescriptionIsVetoedAndTheAlertOnlyDismisses) {
    WizardFixture w;
    // details() brings the wizard to step 1; the title is left empty for the veto.
    ASSERT_TRUE(w.details());
    EXPECT_TRUE(w.tap("next"));
    EXPECT_EQ(w.f.driver.alertTitle(), "Title!");
    EXPECT_EQ(w.f.driver.alertMessage(), ":(");
    EXPECT_EQ(w.f.driver.alertActions(), (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(w.f.driver.chooseAlertAction("OK"));
    w.f.app.t.settle();
    EXPECT_FALSE(w.f.driver.alertTitle());
    // Choosing OK only logs "ok" and dismisses the alert.
    EXPECT_TRUE(w.f.app.t.logged("ok"));
    // The veto keeps step 1 on top of the menu and the placeholder, with nothing pushed.
    EXPECT_EQ(w.f.stack(), (std::vector<std::string>{"TabPlaceholderViewController", "NewGroupMenuViewController",
                                                     "AddDetailsToGroupViewController"}));
    // With a description the same button leads on.
    w.f.driver.type("groupTitle", "Tour");
    EXPECT_TRUE(w.tap("next"));
    EXPECT_EQ(w.f.driver.frontmostClass(), "AddContactsToGroupViewController");
}

TEST(WizardDetails, ThePickedRowIsTheTravelModeAndAnUntouchedPickerIsCar) {
    struct Case {
        const char* name;
        std::optional<int> row;
        std::int32_t mode;
    };
    const Case cases[] = {
        {"untouched", std::nullopt, 1}, {"car", 0, 1}, {"bike", 1, 2}, {"pedestrian", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture w;
        auto* details = w.details();
        ASSERT_TRUE(details);
        // The picker's first component lists the three modes in row order.
        EXPECT_EQ(details->type->titles(0), (std::vector<std::string>{"car", "bike", "pedestrian"}));
        if (c.row) {
            EXPECT_TRUE(w.f.driver.pickRow("type", *c.row));
        }
        w.f.driver.type("groupTitle", "Isar & Alps");
        EXPECT_TRUE(w.tap("next"));
        auto* members = w.front<AddContactsToGroupViewController>();
        ASSERT_TRUE(members);
        // Step 2 receives the same group object, which is how the entered values travel on.
        ASSERT_EQ(members->group, details->group);
        EXPECT_EQ(members->group->GroupType, c.mode);
        EXPECT_EQ(members->group->jDescription, "Isar & Alps");
        // The group has no id until the service creates it.
        EXPECT_FALSE(members->group->groupID);
    }
}

TEST(WizardDetails, TheBluetoothBoxTogglesAndStep2SearchesOnlyWhenTicked) {
    // From 0 to 3 taps, an odd count leaves the box ticked, shown as "X", and an even count leaves
    // it blank.
    for (int taps = 0; taps <= 3; ++taps) {
        SCOPED_TRACE(taps);
        WizardFixture w;
        ASSERT_TRUE(w.details());
        for (int i = 0; i < taps; ++i) EXPECT_TRUE(w.f.driver.tap("bluetooth"));
        const bool ticked = taps % 2 == 1;
        EXPECT_EQ(w.f.driver.text("bluetooth"), ticked ? "X" : "");
        w.f.driver.type("groupTitle", "Tour");
        EXPECT_TRUE(w.tap("next"));
        auto* members = w.front<AddContactsToGroupViewController>();
        ASSERT_TRUE(members);
        EXPECT_EQ(members->bluetoothSearch, ticked);
        // A central manager exists on step 2 only when the box was ticked.
        EXPECT_EQ(static_cast<bool>(members->centralManager), ticked);
    }
}

TEST(WizardDetails, AnyOtherTitleOfTheBoxIsLeftAloneAndDoesNotSearch) {
    WizardFixture w;
    auto* details = w.details();
    ASSERT_TRUE(details);
    // A title other than "X" or "" is not toggled by a tap and counts as unticked.
    details->bluetooth->setTitle("?");
    EXPECT_TRUE(w.f.driver.tap("bluetooth"));
    EXPECT_EQ(w.f.driver.text("bluetooth"), "?");
    w.f.driver.type("groupTitle", "Tour");
    EXPECT_TRUE(w.tap("next"));
    ASSERT_TRUE(w.front<AddContactsToGroupViewController>());
    EXPECT_FALSE(w.front<AddContactsToGroupViewController>()->bluetoothSearch);
}

TEST(WizardStartEnd, TheDatesGoIntoTheGroupOnEveryWayOnward) {
    WizardFixture w;
    auto* step3 = w.startEnd();
    ASSERT_TRUE(step3);
    // The dates are set relative to the fixture's main-queue clock.
    const auto now = w.f.app.t.env().mainQueue->now();
    struct Window {
        platform::ui::DatePicker::Date start;
        platform::ui::DatePicker::Date end;
    };
    // The second window starts three hours in the past and is still accepted, so this step checks
    // only the order of start and end, not whether the start lies ahead.
    for (const auto& window : {Window{now + 2h, now + 50h}, Window{now - 3h, now + 1min}}) {
        EXPECT_TRUE(w.f.driver.pickDate("start", window.start));
        EXPECT_TRUE(w.f.driver.pickDate("end", window.end));
        EXPECT_TRUE(w.tap("next"));
        auto* step4 = w.front<AddWaypointsFromAdressViewController>();
        ASSERT_TRUE(step4);
        ASSERT_EQ(step4->group, step3->group);
        EXPECT_EQ(step4->group->startTime, window.start);
        EXPECT_EQ(step4->group->endTime, window.end);
        // Going back lets the next round pick dates again on step 3 and push a fresh step 4.
        EXPECT_TRUE(w.f.driver.goBack());
        w.f.app.t.settle();
    }
}

TEST(WizardStartEnd, AWindowThatEndsBeforeItStartsIsVetoedAndTheAlertOnlyDismisses) {
    WizardFixture w;
    auto* step3 = w.startEnd();
    ASSERT_TRUE(step3);
    const auto now = w.f.app.t.env().mainQueue->now();
    // An end an hour before now and an end equal to the start (both now + 30min) are both vetoed,
    // so the end must come strictly after the start.
    for (const auto end : {now - 1h, now + 30min}) {
        SCOPED_TRACE(DateFormat::formatWire(end));
        EXPECT_TRUE(w.f.driver.pickDate("start", now + 30min));
        EXPECT_TRUE(w.f.driver.pickDate("end", end));
        EXPECT_TRUE(w.tap("next"));
        EXPECT_EQ(w.f.driver.alertTitle(), "End!");
        EXPECT_EQ(w.f.driver.alertMessage(), "The end must be after the start :(");
        EXPECT_TRUE(w.f.driver.chooseAlertAction("OK"));
        w.f.app.t.settle();
        // Still on this step, with everything entered so far.
        EXPECT_EQ(w.f.driver.frontmostClass(), "AddStartEndViewController");
        // The vetoed dates were never written into the group.
        EXPECT_FALSE(step3->group->startTime);
    }
}

TEST(WizardWaypoints, AddressesBecomeRowsInOrderAndAnUnplaceableOneAddsNothing) {
    WizardFixture w;
    // The stub geocoder answers only the addresses it is given here; any other address gets no
    // place.
    w.nominatim.place("Marienplatz 1, München", 48.1373932, 11.5754485);
    w.nominatim.place("Harbour Bridge", -33.852306, 151.210787);
    ASSERT_TRUE(w.waypoints());
    EXPECT_TRUE(w.f.driver.rows("waypointsTableView").empty());

    w.enter("Marienplatz 1, München");
    // A row shows latitude and longitude with six decimals, joined by " - ": 48.1373932 becomes
    // "48.137393" and 11.5754485 becomes "11.575449". A successful address clears the field.
    EXPECT_EQ(w.f.driver.rows("waypointsTableView"), (std::vector<std::string>{"48.137393 - 11.575449"}));
    EXPECT_EQ(w.f.driver.text("adress"), "");

    w.enter("Atlantis");
    EXPECT_EQ(w.f.driver.rows("waypointsTableView"), (std::vector<std::string>{"48.137393 - 11.575449"}));
    // An address with no place adds no row, raises no alert, and stays in the field for editing.
    EXPECT_EQ(w.f.driver.text("adress"), "Atlantis");
    EXPECT_FALSE(w.f.driver.alertTitle());

    w.enter("Harbour Bridge");
    EXPECT_EQ(w.f.driver.rows("waypointsTableView"),
              (std::vector<std::string>{"48.137393 - 11.575449", "-33.852306 - 151.210787"}));
    // Every address entered is asked for, in the order it was entered.
    EXPECT_EQ(w.nominatim.queries(),
              (std::vector<std::string>{"Marienplatz 1, München", "Atlantis", "Harbour Bridge"}));

    EXPECT_TRUE(w.tap("next"));
    auto* map = w.front<AddAnnotationsViewController>();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->placemarks.size(), 2u);
    // The placemarks handed on keep full precision; only the rows are rounded.
    EXPECT_EQ(map->placemarks[0].coordinate.latitude, 48.1373932);
    EXPECT_EQ(map->placemarks[1].coordinate.longitude, 151.210787);
}

// Answers each address only when the test lets it, so answers can come in any order.
class GatedGeocoding : public platform::GeocodingService {
public:
    // Blocks until the test fulfils this address's promise. A promise's future can be taken only
    // once, so each address can be geocoded once. The add taps return while calls are pending, so
    // geocode runs off the test's thread.
    std::variant<std::vector<platform::Placemark>, std::string> geocode(const std::string& address) override {
        return gate(address).get_future().get();
    }
    std::promise<std::variant<std::vector<platform::Placemark>, std::string>>& gate(const std::string& address) {
        // The lock guards the map because the test's thread and the geocoding thread both reach
        // gate.
        std::lock_guard lock(mutex_);
        // operator[] creates the promise on first use. References into a std::map stay valid when
        // other addresses are inserted.
        return gates_[address];
    }
    void release(const std::string& address, double latitude, double longitude) {
        // Fulfils the promise with one placemark that uses the address for both strings; releasing
        // the same address twice throws std::future_error.
        gate(address).set_value(std::vector<platform::Placemark>{{{latitude, longitude}, address, address}});
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::promise<std::variant<std::vector<platform::Placemark>, std::string>>> gates_;
};

TEST(WizardWaypoints, PlacesAreAddedInTheOrderTheirAnswersArrive) {
    WizardFixture w;
    auto gated = std::make_shared<GatedGeocoding>();
    w.f.app.t.env().geocoding = gated;
    ASSERT_TRUE(w.waypoints());
    // Both asked before either answers.
    gated->gate("first");
    gated->gate("second");
    w.f.driver.type("adress", "first");
    EXPECT_TRUE(w.f.driver.tap("addButton"));
    w.f.driver.type("adress", "second");
    EXPECT_TRUE(w.f.driver.tap("addButton"));
    gated->release("second", 2, 20);
    // The second address is released first, and the test waits until its row alone is shown.
    EXPECT_TRUE(w.f.app.t.loop().runUntil([&] { return w.f.driver.rows("waypointsTableView").size() == 1; }));
    gated->release("first", 1, 10);
    w.f.app.t.settle();
    EXPECT_EQ(w.f.driver.rows("waypointsTableView"),
              (std::vector<std::string>{"2.000000 - 20.000000", "1.000000 - 10.000000"}));
}

TEST(Wizard, FromTheGroupListThroughEveryStepBackToTheListWithTheNewGroup) {
    WizardFixture w;
    auto& http = w.f.app.t.http();
    w.nominatim.place("Odeonsplatz", 48.1425, 11.5775);
    w.nominatim.place("Chinesischer Turm", 48.1527, 11.5920);
    // The group list first loads empty, and 501 answers the contact list used on step 2.
    http.queueJSONForAction(301, json::array());
    http.queueJSONForAction(
        501, json{{"Contacts", json::array({AppFixture::userJSON("6", "Bob"), AppFixture::userJSON("7", "Cleo")})}});
    auto list = std::make_shared<GroupsTableViewController>();
    list->setStoryboard(w.f.storyboard);
    auto navigation = platform::ui::NavigationController::initWithRootViewController(list);
    w.f.window->setRootViewController(navigation);
    w.f.app.t.settle();

    EXPECT_TRUE(w.tap("newGroup"));
    EXPECT_TRUE(w.tap("plannedGroup"));
    w.f.driver.type("groupTitle", "Beer garden");
    // Row 2 becomes group type 3, as the check on groupType below confirms.
    EXPECT_TRUE(w.f.driver.pickRow("type", 2));
    EXPECT_TRUE(w.tap("next"));
    EXPECT_EQ(w.f.driver.rows("contactsTableView"), (std::vector<std::string>{"Bob", "Cleo"}));
    // Row 1 is Cleo, id "7", the only invitation expected below.
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 1));
    EXPECT_TRUE(w.tap("next"));
    const auto start = w.f.app.t.env().mainQueue->now() + 1h;
    EXPECT_TRUE(w.f.driver.pickDate("start", start));
    EXPECT_TRUE(w.f.driver.pickDate("end", start + 5h));
    EXPECT_TRUE(w.tap("next"));
    w.enter("Odeonsplatz");
    w.enter("Chinesischer Turm");
    EXPECT_TRUE(w.tap("next"));
    ASSERT_EQ(w.f.driver.frontmostClass(), "AddAnnotationsViewController");

    http.queueJSONForAction(300, json{{"code", 0}, {"groupID", "44"}, {"wordOne", "kelp"}, {"wordTwo", "otter"}});
    EXPECT_TRUE(w.tap("create"));
    // The alert carrying the words is already up before any settle.
    EXPECT_EQ(w.f.driver.alertTitle(), "kelp otter");
    ASSERT_EQ(w.f.app.sent(300), 1u);
    EXPECT_EQ(w.f.app.field(300, "description"), "Beer garden");
    EXPECT_EQ(w.f.app.field(300, "groupType"), "3");
    EXPECT_EQ(w.f.app.field(300, "startTime"), DateFormat::formatWire(start));
    EXPECT_EQ(w.f.app.field(300, "endTime"), DateFormat::formatWire(start + 5h));
    // The two entered addresses give two waypoint requests, and the one picked contact gives one
    // invitation.
    ASSERT_EQ(w.f.app.sent(400), 2u);
    ASSERT_EQ(w.f.app.sent(306), 1u);
    EXPECT_EQ(w.f.app.field(306, "inviteID"), "7");
    EXPECT_EQ(w.f.app.field(306, "groupID"), "44");

    // Loads are counted before OK, so exactly one reload of the list after returning can be
    // checked.
    const size_t loads = w.f.app.sent(301);
    http.queueJSONForAction(301, json::array({GroupsFixture::group("44", "Beer garden")}));
    EXPECT_TRUE(w.f.driver.chooseAlertAction("OK"));
    w.f.app.t.settle();
    // Dismissing the alert unwinds the whole wizard back to the list alone.
    EXPECT_EQ(w.f.stack(), (std::vector<std::string>{"GroupsTableViewController"}));
    EXPECT_EQ(w.f.app.sent(301), loads + 1);
    EXPECT_EQ(w.f.driver.rows("groupsTableView"), (std::vector<std::string>{"Beer garden"}));
}

}  // namespace
}  // namespace kelpa::testing
