// The real app's desktop notifications against a stand-in notification service on a private
// session bus: a chat message, a join request for the group the app advertises and another
// member's arrival each become a notice while the window does not have the focus, none while
// it does, and a click brings the window up on that notice's screen. Without the service, or
// without a bus, the app goes on with one log line.
#include "AppAgainstService.h"
#include "FakeNotificationService.h"
#include "PrivateSessionBus.h"
#include "tests/server/Installation.h"

#include <filesystem>
#include <fstream>

namespace kelpa::testing {
namespace {

namespace fs = std::filesystem;
using e2e::KelpactlRun;
using server::testing::Installation;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Mia in the app leads and has joined "Isar convoy" with two waypoints; Ann (kelpactl) has
// joined it and shared a position away from them.
class DesktopNotificationsTest : public AppAgainstService {
protected:
    void SetUp() override {
        AppAgainstService::SetUp();
        me = std::make_unique<KelpactlRun>(root / "installation", serviceURL);
        ann = std::make_unique<KelpactlRun>(fs::path(database.directory()) / "ann", serviceURL);
        signUp(*me, "me@example.org", "Mia", "+49 170 5550101", "1705550101");
        annID = signUp(*ann, "ann@example.org", "Ann", "+49 170 5550102", "1705550102");
        groupID = ctl(*me, {"group", "create", "--description", "Isar convoy", "--mode", "car", "--start", "now", "--end",
                           "+6h", "--invite", annID, "--waypoint", "48.1500,11.5800", "48.1330,11.5900"})
                      .value("groupID", std::string());
        ASSERT_FALSE(groupID.empty());
        ctl(*me, {"join", groupID});
        ctl(*ann, {"join", groupID});
        ctl(*ann, {"share", writeTrack(root / "ann.gpx", 48.1400, 11.5700), "--group", groupID, "--once"});
        myID = ctl(*me, {"whoami"})["user"].value("userID", std::string());
    }
    // Starts the app on the live map with the session bus at `busAddress`.
    void startApp(const std::string& busAddress) {
        auto environment = appEnvironment("", "http://127.0.0.1:9");
        environment["DBUS_SESSION_BUS_ADDRESS"] = busAddress;
        environment["KELPA_RADIO_DIR"] = (root / "radio").string();
        app.start({"--service", serviceURL, "--simulated-radio", "--screenshot-dir", shots.string()}, environment);
        run("wait-screen MapViewController 30");
        run("wait-pins map 3 30");
    }
    // Ann writes to Mia; true once the app has had the push about it.
    bool annWrites(const std::string& text) {
        const auto before = count(app.log(), "RELOAD_CHAT");
        ctl(*ann, {"chat", myID, "--send", text});
        return spinUntil([&] { return count(app.log(), "RELOAD_CHAT") > before; }, std::chrono::seconds(20));
    }

    std::unique_ptr<KelpactlRun> me, ann;
    std::string annID, myID, groupID;
};

class DesktopNotificationsWithAService : public DesktopNotificationsTest {
protected:
    void SetUp() override {
        DesktopNotificationsTest::SetUp();
        bus = std::make_unique<PrivateSessionBus>(root / "bus");
        ASSERT_FALSE(bus->address().empty()) << "dbus-daemon did not start";
        notices = std::make_unique<FakeNotificationService>(QString::fromStdString(bus->address()));
        ASSERT_TRUE(notices->registered());
    }
    // The notice with this summary, once the app has shown it.
    std::optional<FakeNotificationService::Notice> waitForNotice(const QString& summary) {
        spinUntil([&] { return notices->notice(summary).has_value(); }, std::chrono::seconds(20));
        return notices->notice(summary);
    }
    // The person clicks the notice: the window comes up with the focus.
    void click(const FakeNotificationService::Notice& notice) {
        notices->click(notice.id);
        spinOnce();
        run("wait-active 10");
    }

    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<FakeNotificationService> notices;
};

TEST_F(DesktopNotificationsWithAService, NoticesWhileTheWindowIsInTheBackgroundOpenTheirScreensWhenClicked) {
    startApp(bus->address());
    // Mia makes her group discoverable nearby.
    run("tab 1");
    run("wait-screen GroupsTableViewController");
    run("wait-rows groupsTableView 1 30");
    run("tap-row groupsTableView 0");
    run("wait-screen GroupDetailsViewController");
    run("segment bluetoothSegment 0");
    run("tab 0");
    run("wait-screen MapViewController");

    // While Mia looks at the app, it says nothing to the desktop.
    ASSERT_TRUE(annWrites("Are you there?"));

    // In the background: a message, an arrival and a join request.
    run("focus-away");
    ASSERT_TRUE(annWrites("Where are you?"));
    const auto message = waitForNotice("Ann");
    ASSERT_TRUE(message) << app.log();
    EXPECT_EQ(message->body, "Where are you?");
    EXPECT_EQ(message->appName, "Kelpa");
    EXPECT_EQ(message->appIcon, "kelpa");
    EXPECT_EQ(message->hints.value("desktop-entry").toString(), "kelpa");
    EXPECT_TRUE(message->actions.contains("default"));

    ctl(*ann, {"share", writeTrack(root / "ann-at-1.gpx", 48.1500, 11.5800), "--group", groupID});
    const auto arrival = waitForNotice("Ann arrived at waypoint 1");
    ASSERT_TRUE(arrival) << app.log();
    EXPECT_EQ(arrival->body, "Isar convoy");

    Installation cid(service.port(), Installation::randomDeviceId());
    ASSERT_FALSE(cid.registerEmail("cid@example.org", "Cid").empty());
    EXPECT_EQ(cid.call(313, {{"groupID", groupID}}).value("code", -1), 0);
    const auto request = waitForNotice("Join request");
    ASSERT_TRUE(request) << app.log();
    EXPECT_EQ(request->body, "Cid wants to join Isar convoy");
    for (const auto& notice : notices->notices()) EXPECT_NE(notice.body, "Are you there?");
    EXPECT_EQ(notices->notices().size(), 3u);

    // The join request brings up its prompt; the leader declines.
    click(*request);
    EXPECT_EQ(run("alert"), "join request | Cid wants to join Isar convoy");
    screenshot("90-join-request-from-notice");
    run("choose Cancel");

    // The arrival opens the trip board over the live map.
    run("focus-away");
    click(*arrival);
    run("wait-screen TripBoardViewController 10");
    EXPECT_EQ(run("stack"), "MapViewController TripBoardViewController");

    // The message opens the chat with Ann.
    run("focus-away");
    click(*message);
    run("wait-screen ChatViewController 30");
    run("wait-rows chatTableView 2 30");
    EXPECT_EQ(run("rows chatTableView").rfind(">> Where are you?", 0), 0u) << run("rows chatTableView");
    screenshot("91-chat-from-notice");
    quitCleanly();
}

// The app without a notification service on its bus, and without any bus.
class DesktopNotificationsWithout : public DesktopNotificationsTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopNotificationsWithout, TheAppGoesOnWithOneLogLine) {
    const std::string what = GetParam();
    PrivateSessionBus bus(root / "bus");
    const std::string address = what == "bus" ? "unix:path=" + (root / "no-bus").string() : bus.address();
    ASSERT_FALSE(address.empty());
    startApp(address);
    run("focus-away");
    ASSERT_TRUE(annWrites("One"));
    ASSERT_TRUE(spinUntil([&] { return count(app.log(), "desktop notifications are off: ") > 0; },
                          std::chrono::seconds(20)))
        << app.log();
    ASSERT_TRUE(annWrites("Two"));
    // Still answering and working: the chat opens with both messages.
    run("tab 2");
    run("wait-screen ContactsTableViewController");
    quitCleanly();
    const auto log = app.log();
    EXPECT_EQ(count(log, "desktop notifications are off: "), 1u) << log;
    EXPECT_EQ(count(log, what == "bus" ? "desktop notifications are off: no session bus"
                                       : "desktop notifications are off: org.freedesktop.DBus.Error.ServiceUnknown"),
              1u)
        << log;
}

INSTANTIATE_TEST_SUITE_P(NoService, DesktopNotificationsWithout, ::testing::Values("service", "bus"));

}  // namespace
}  // namespace kelpa::testing
