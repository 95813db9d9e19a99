/*
 * Runs every app screen once inside a throwaway environment and fails on any QML error or warning.
 * run installs a sandbox Environment whose HTTP client never answers, and hooks Qt's message
 * handler so capture gathers QML-related messages into gMessages. For each Scene it builds the
 * view controller, sizes the window, makes it the root (wrapped in a navigation stack when asked),
 * settles, runs the scene's then step and settles again. Afterwards it compiles each page file
 * under :/qml/screens whose class no scene brought to the front, and adds the front end's
 * warnings. It returns 0 only if Main.qml loaded, every scene made a screen and no distinct
 * message was gathered.
 */
#include "gui/SelfTest.h"

#include "client/app/AppDelegate.h"
#include "client/app/LaunchViewController.h"
#include "client/app/ScreenSupport.h"
#include "client/contacts/AddContactViewController.h"
#include "client/contacts/ChatViewController.h"
#include "client/contacts/ContactsTableViewController.h"
#include "client/groups/AddContactsToGroupViewController.h"
#include "client/groups/AddUserToExitingGroupTableViewController.h"
#include "client/groups/AddWaypointsFromAdressViewController.h"
#include "client/groups/GroupDetailsViewController.h"
#include "client/groups/GroupMembersTableViewController.h"
#include "client/groups/GroupsTableViewController.h"
#include "client/groups/ShareLinkViewController.h"
#include "client/location/AddAnnotationsViewController.h"
#include "client/location/WaypointsMapViewController.h"
#include "client/model/Group.h"
#include "client/model/Message.h"
#include "client/model/ShareLink.h"
#include "client/model/User.h"
#include "client/model/Waypoint.h"
#include "gui/FrontEnd.h"
#include "gui/QtMainQueue.h"
#include "gui/WidgetGalleryViewController.h"
#include "gui/adapters/ScreenAdapter.h"
#include "gui/map/TileLoader.h"
#include "platform/Environment.h"
#include "platform/FakeHttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/WorkerPool.h"
#include "platform/kits/UnconfiguredFacebookKit.h"
#include "platform/kits/UnconfiguredTwitterKit.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <tuple>
#include <iostream>
#include <vector>

namespace kelpa::gui {

namespace ui = platform::ui;

namespace {
// Messages gathered during the run. Duplicates are removed at the end, so each distinct message
// counts as one failure.
QStringList gMessages;
// The handler that was active before run. capture forwards to it so ordinary logging still
// appears, and run puts it back at the end.
QtMessageHandler gPrevious = nullptr;

// QML reports through the engine and through Qt's log; both count.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Debug and info output never counts. Warnings, critical and fatal messages count only when
    // their category or their text points at QML.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        // A null category becomes empty, which matches none of the prefixes. Such a message then
        // counts only if it mentions a qrc:/ path.
        const QString category = QString::fromUtf8(context.category ? context.category : "");
        const bool fromQml = category == "qml" || category == "js" || category.startsWith("qt.qml") ||
                             category.startsWith("qt.quick") || message.contains("qrc:/");
        if (fromQml) gMessages << message;
    }
    // Every message is forwarded, counted or not. Nothing is forwarded if no handler was installed
    // before.
    if (gPrevious) gPrevious(type, context, message);
}

// Lets the adapters hear of the change, QML build the page and the window draw it.
void settle(QQuickWindow* window) {
    // The loop spins for about 150 ms in slices of up to 20 ms rather than making one
    // processEvents call. Work queued or timers started by an earlier pass then also get to run.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The grabbed picture is thrown away. Grabbing makes the window render the scene now, so
    // warnings raised while drawing are captured for this scene.
    if (window) window->grabWindow();
}

// One screen to check. name labels the report line and the screenshot file. make builds the view
// controller, and a null result counts as one failure.
struct Scene {
    QString name;
    std::function<std::shared_ptr<ui::ViewController>()> make;
    // Shown inside a navigation stack, as the app shows it.
    bool inNavigation = false;
    // Optional step on the built screen, run after it is shown and the window has settled, such as
    // selecting a tab or filling a table. run settles again after it.
    std::function<void(ui::ViewController&)> then = nullptr;
    // The window grows to show all of a long page in one picture.
    int height = 0;
};

// Groups for the group pages to show: Mia (1) leads the first and is joined to it.
std::vector<std::shared_ptr<Group>> sampleGroups() {
    // Builds a member in the service's JSON shape. A joined member gets a device id of "D" plus
    // the user id (user "2" gets "D2") and a joined time; others keep a null Device.
    auto member = [](const char* id, const char* name, bool leader, bool joined) {
        nlohmann::json m{{"User", {{"userID", id}, {"displayName", name}}}, {"isLeader", leader}, {"Device", nullptr}};
        if (joined) {
            m["Device"] = {{"deviceID", std::string("D") + id}};
            m["joined"] = "2026-03-02T08:00:00";
        }
        return m;
    };
    // Every sample group gets the same created, start and end times and one waypoint; only id,
    // description, type and members vary.
    auto group = [&](const char* id, const char* description, int type, nlohmann::json members) {
        return Group::initWithJSON({{"groupID", id}, {"description", description}, {"groupType", type},
                                    {"created", "2026-02-20T10:00:00"}, {"startTime", "2026-03-01T08:00:00"},
                                    {"endTime", "2026-03-08T20:00:00"}, {"Members", members},
                                    {"Waypoints", nlohmann::json::array({{{"waypointID", "w1"}, {"lati", 48.1}, {"longi", 11.5}}})}});
    };
    // Group 17 has three members: user 1 as joined leader, user 2 joined and user 3 not joined.
    // Groups 18 and 19 list only user 1, not joined.
    return {group("17", "Isar convoy", 1,
                  nlohmann::json::array({member("1", "Mia", true, true), member("2", "Ann", false, true),
                                         member("3", "Ben", false, false)})),
            group("18", "Alps ride", 2, nlohmann::json::array({member("1", "Mia", false, false)})),
            group("19", "Lake walk", 3, nlohmann::json::array({member("1", "Mia", false, false)}))};
}

// Sets user 1 as the current user. Scenes call it inside make, before their screen is built.
void signInSample() {
    User::setCurrentUser(User::initWithJSON({{"userID", "1"}, {"displayName", "Mia"}}));
}

// Every file path points under the temporary home: the preferences file and the Documents folder.
// The social kits are unconfigured, log lines go to std::clog, and the string table holds only
// "Cancel".
std::shared_ptr<platform::Environment> sandbox(const QString& home) {
    auto env = std::make_shared<platform::Environment>();
    env->mainQueue = std::make_shared<platform::QtMainQueue>();
    env->workers = std::make_shared<platform::WorkerPool>();
    // No reply ever comes: screens that ask the service wait, as offline.
    env->http = std::make_shared<platform::FakeHttpClient>();
    env->preferences = std::make_shared<platform::Preferences>((home + "/preferences.json").toStdString());
    env->notifications = std::make_shared<platform::NotificationCenter>();
    env->facebook = std::make_shared<platform::UnconfiguredFacebookKit>();
    env->twitter = std::make_shared<platform::UnconfiguredTwitterKit>();
    env->documentsDirectory = (home + "/Documents").toStdString();
    env->strings = {{"Cancel", "Cancel"}};
    env->logSink = [](std::string_view line) { std::clog << line << '\n'; };
    return env;
}
}  // namespace

int SelfTest::run(const StartOptions& options) {
    // The folder and everything under it is removed when run returns, so preferences and tiles
    // never carry over between runs.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "self-test: no temporary folder\n");
        return 1;
    }
    // Installed first so the front end and every screen find the sandbox. An invalid temporary
    // folder returns before anything is installed or hooked.
    platform::Environment::install(sandbox(home.path()));
    // Hooked before Main.qml loads, so warnings from that load are counted too.
    gPrevious = qInstallMessageHandler(capture);
    // Counts a failed load and scenes without a screen. The gathered messages are added after the
    // loop.
    int failures = 0;
    {
        // The delegate registers the storyboard "Main"; nothing is launched.
        auto delegate = std::make_shared<AppDelegate>();
        // These objects live in an inner block. They are destroyed, and messages from tearing them
        // down captured, before the old handler is restored.
        auto window = std::make_shared<ui::Window>();
        // An empty tile source, with the tile cache under the temporary home.
        TileLoader tiles(platform::TileSource(""), (home.path() + "/tiles").toStdString());
        FrontEnd frontEnd(window, &tiles);
        // A failed load counts once but the scenes still run. Each use of quickWindow below is
        // guarded against null.
        if (!frontEnd.load()) {
            std::fprintf(stderr, "self-test: Main.qml did not load\n");
            ++failures;
        }
        QQuickWindow* quickWindow = frontEnd.window();

        // main("X") returns a factory that asks ScreenSupport for storyboard screen X only when
        // called. Each scene therefore gets a fresh screen at its turn.
        auto main = [](const char* identifier) { return [identifier] { return ScreenSupport::mainScreen(identifier); }; };
        std::vector<Scene> scenes = {
            {"LaunchViewController", [] { return std::make_shared<LaunchViewController>(); }},
            {"AuthViewController", main("AuthViewControllerNav")},
            {"RegistrationViewController", main("RegistrationViewController"), true},
            {"PhoneVerificationViewController", main("PhoneVerificationViewController")},
            {"ProfileSetupViewController", main("ProfileSetupViewController")},
            {"PeripheralViewController", main("PeripheralViewController"), true},
            {"MapViewController", main("Tabs")},
            {"ProfileViewController",
             [] {
                 // Signs in before the tab bar is built. The then step selects tab index 3; the
                 // reference cast there throws if the screen is not a TabBarController.
                 signInSample();
                 return ScreenSupport::mainScreen("Tabs");
             },
             false, [](ui::ViewController& tabs) { dynamic_cast<ui::TabBarController&>(tabs).setSelectedIndex(3); }},
            {"GroupsTableViewController", main("Tabs"), false,
             [](ui::ViewController& tabs) {
                 // Selects tab 1, then finds the top page of that tab's navigation stack. If any
                 // cast fails, the step returns without changing anything.
                 auto& bar = dynamic_cast<ui::TabBarController&>(tabs);
                 bar.setSelectedIndex(1);
                 auto* navigation = dynamic_cast<ui::NavigationController*>(bar.viewControllers().at(1).get());
                 auto* list = navigation ? dynamic_cast<GroupsTableViewController*>(navigation->topViewController()) : nullptr;
                 if (!list) return;
                 // Replaces the groups the list holds with the samples and marks group 17 as
                 // joined, both before the reload reads them.
                 list->groups = sampleGroups();
                 Group::setJoinedGroup(list->groups.front());
                 list->groupsTableView->reloadData();
             }},
            {"GroupDetailsViewController",
             [] {
                 signInSample();
                 // A failed cast gives null, and static_pointer_cast keeps it null, so run reports
                 // "no screen". The group is set here because make runs before the screen is
                 // shown.
                 auto details = std::dynamic_pointer_cast<GroupDetailsViewController>(ScreenSupport::mainScreen("GroupDetails"));
                 if (details) details->group = sampleGroups().front();
                 return std::static_pointer_cast<ui::ViewController>(details);
             },
             true},
            {"ShareLinkViewController",
             [] {
                 signInSample();
                 // Same pattern as the details scene: sign in, build the ShareLink screen and give
                 // it group 17 before it is shown.
                 auto share = std::dynamic_pointer_cast<ShareLinkViewController>(ScreenSupport::mainScreen("ShareLink"));
                 if (share) share->group = sampleGroups().front();
                 return std::static_pointer_cast<ui::ViewController>(share);
             },
             true,
             [](ui::ViewController& screen) {
                 auto& share = dynamic_cast<ShareLinkViewController&>(screen);
                 // First shows one link through showLink, then fills the links table by hand.
                 share.showLink(ShareLink::initWithJSON({{"linkID", "12"},
                                                         {"link", "https://kelpa.example/s/3q2-7wHkAbXo_9aV1c4YtQ"},
                                                         {"ends", "2026-03-02T14:30:00"}}));
                 // Two links of group 17, created by users 1 and 2, with different end times.
                 for (const auto& [id, ends, by] : {std::tuple{"12", "2026-03-02T14:30:00", "1"},
                                                    {"11", "2026-03-08T20:00:00", "2"}}) {
                     share.links.push_back(
                         ShareLink::initWithJSON({{"linkID", id}, {"groupID", "17"}, {"ends", ends}, {"createdBy", by}}));
                 }
                 share.linksStatus->setHidden(true);
                 // Hides linksStatus and reloads the table so it reads the links pushed above. The
                 // scene's height of 1000 makes the window tall enough for the whole page.
                 share.linksTableView->reloadData();
             },
             1000},
            {"NewGroupMenuViewController", main("NewGroupMenuViewController"), true},
            {"QuickJoinViewController", main("QuickJoinViewController"), true},
            {"GroupMembersTableViewController",
             [] {
                 signInSample();
                 auto members = std::dynamic_pointer_cast<GroupMembersTableViewController>(ScreenSupport::mainScreen("GroupMembers"));
                 if (members) members->group = sampleGroups().front();
                 return std::static_pointer_cast<ui::ViewController>(members);
             },
             true},
            // Planning a group, step by step, and a group's waypoints.
            {"AddDetailsToGroupViewController", main("PlannedGroup"), true},
            {"AddContactsToGroupViewController", main("AddContactsToGroupViewController"), true,
             [](ui::ViewController& screen) {
                 // Adds three users whose id and display name are the same, then taps the row at
                 // index path {0, 1}. The scene covers the tap handling as well as the layout.
                 auto& step = dynamic_cast<AddContactsToGroupViewController&>(screen);
                 for (const char* name : {"Ann", "Ben", "Cleo"}) {
                     step.addUser(User::initWithJSON({{"userID", name}, {"displayName", name}}));
                 }
                 step.contactsTableView->tapRow({0, 1});
             }},
            {"AddStartEndViewController", main("AddStartEndViewController"), true},
            {"AddWaypointsFromAdressViewController", main("AddWaypointsFromAdressViewController"), true,
             [](ui::ViewController& screen) {
                 auto& step = dynamic_cast<AddWaypointsFromAdressViewController&>(screen);
                 // Two waypoints given as coordinates, a name and an empty second string, then
                 // reloaded into the table.
                 step.waypoints = {{{48.137393, 11.575449}, "Marienplatz", ""}, {{48.152700, 11.592000}, "Turm", ""}};
                 step.waypointsTableView->reloadData();
             }},
            {"AddAnnotationsViewController",
             [] {
                 auto step = std::dynamic_pointer_cast<AddAnnotationsViewController>(
                     ScreenSupport::mainScreen("AddAnnotationsViewController"));
                 // The placemarks are set before the screen is shown; both have empty text.
                 if (step) step->placemarks = {{{48.137393, 11.575449}, "", ""}, {{48.152700, 11.592000}, "", ""}};
                 return std::static_pointer_cast<ui::ViewController>(step);
             },
             true},
            {"WaypointsMapViewController",
             [] {
                 auto map = std::dynamic_pointer_cast<WaypointsMapViewController>(ScreenSupport::mainScreen("GroupWaypoints"));
                 if (map) {
                     map->group = sampleGroups().front();
                     // emplace resets waypoints to an engaged, empty list, replacing whatever the
                     // group held. The three pushes below then give waypoints numbered 0 to 2.
                     map->group->waypoints.emplace();
                     for (const auto& [number, lati, longi] : {std::tuple{0, 48.1374, 11.5754}, {1, 48.1425, 11.5775},
                                                               {2, 48.1527, 11.5920}}) {
                         map->group->waypoints->push_back(
                             Waypoint::initWithJSON({{"number", number}, {"lati", lati}, {"longi", longi}}));
                     }
                 }
                 return std::static_pointer_cast<ui::ViewController>(map);
             },
             true},
            {"AddUserToExitingGroupTableViewController",
             [] {
                 auto invite = std::dynamic_pointer_cast<AddUserToExitingGroupTableViewController>(
                     ScreenSupport::mainScreen("AddUserToExitingGroup"));
                 // A failed cast returns null, which run reports as a missing screen. Otherwise
                 // the group and three selectable contacts are set before showing.
                 if (!invite) return std::shared_ptr<ui::ViewController>();
                 invite->group = sampleGroups().front();
                 for (const char* name : {"Noah", "Lena", "Paul"}) {
                     invite->selectableContacts.push_back(User::initWithJSON({{"userID", name}, {"displayName", name}}));
                 }
                 return std::static_pointer_cast<ui::ViewController>(invite);
             },
             true,
             [](ui::ViewController& screen) {
                 auto& invite = dynamic_cast<AddUserToExitingGroupTableViewController&>(screen);
                 // Taps the row at index path {0, 1} after the screen has settled.
                 invite.contactsTableView->tapRow({0, 1});
             }},
            {"ScanForBluetoothGroupsViewController", main("ScanGroups"), true},
            // The contacts tab: the list, adding a contact and a conversation.
            {"ContactsTableViewController", main("Tabs"), false,
             [](ui::ViewController& tabs) {
                 auto& bar = dynamic_cast<ui::TabBarController&>(tabs);
                 // Same lookup as the groups scene, but for tab 2 and the contacts list. The list
                 // gets three users and is reloaded.
                 bar.setSelectedIndex(2);
                 auto* navigation = dynamic_cast<ui::NavigationController*>(bar.viewControllers().at(2).get());
                 auto* list = navigation ? dynamic_cast<ContactsTableViewController*>(navigation->topViewController()) : nullptr;
                 if (!list) return;
                 for (const char* name : {"Noah", "Lena", "Paul"}) {
                     list->contacts.push_back(User::initWithJSON({{"userID", name}, {"displayName", name}}));
                 }
                 list->contactsTableView->reloadData();
             }},
            {"AddContactViewController", main("AddContactViewController"), true,
             [](ui::ViewController& screen) {
                 auto& add = dynamic_cast<AddContactViewController&>(screen);
                 // Here the users have numeric ids distinct from their names, unlike the other
                 // sample contacts.
                 for (const auto& [id, name] : {std::pair{"12", "Noah"}, {"17", "Lena"}, {"23", "Paul"}}) {
                     add.availableUsers.push_back(User::initWithJSON({{"userID", id}, {"displayName", name}}));
                 }
                 add.availableUsersTableView->reloadData();
             }},
            {"ChatViewController",
             [] {
                 signInSample();
                 auto chat = std::dynamic_pointer_cast<ChatViewController>(ScreenSupport::mainScreen("ChatViewController"));
                 if (!chat) return std::shared_ptr<ui::ViewController>();
                 chat->recipient = User::initWithJSON({{"userID", "2"}, {"displayName", "Noah"}});
                 // Starts from an empty message list before adding the three samples.
                 chat->messages.emplace();
                 // Newest first, as the service lists a conversation.
                 for (const auto& [from, text, sent] :
                      {std::tuple{"2", "See you at the station!", "2026-03-02T08:42:00"},
                       {"1", "Running five minutes late, sorry", "2026-03-02T08:40:00"},
                       {"2", "Where are you?", "2026-03-02T08:35:00"}}) {
                     // Each messageID reuses the message's sent time, so the three ids are
                     // distinct. The recipient field is "x" for every message.
                     chat->messages->push_back(Message::initWithJSON(
                         {{"messageID", sent}, {"text", text}, {"fromUserID", from}, {"toUserID", "x"}, {"sent", sent}}));
                 }
                 return std::static_pointer_cast<ui::ViewController>(chat);
             },
             true},
            {"WidgetGalleryViewController", [] { return std::make_shared<WidgetGalleryViewController>(); }, true,
             nullptr, 1900},
            {"AlertController", main("PhoneVerificationViewController"), false,
             [](ui::ViewController& screen) {
                 // Presents an alert with a cancel and a default action, both without handlers,
                 // over the phone verification screen.
                 auto alert = ui::AlertController::alertControllerWithTitle("Failed", "code is not equal to code",
                                                                            ui::AlertController::Style::alert);
                 alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertAction::Style::cancel, nullptr));
                 alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertAction::Style::defaultStyle, nullptr));
                 screen.presentViewController(alert, true);
             }},
            {"ImagePickerController", main("ProfileSetupViewController"), false,
             [](ui::ViewController& screen) { screen.presentViewController(std::make_shared<ui::ImagePickerController>(), true); }},
        };

        // Class names of the pages actually at the front. The page-file pass below skips these.
        QSet<QString> shown;
        for (const auto& scene : scenes) {
            // The message count before the scene. Comparing it with the count after tells whether
            // this scene added warnings.
            const int before = static_cast<int>(gMessages.size() + frontEnd.warnings().size());
            auto screen = scene.make();
            if (!screen) {
                std::fprintf(stderr, "self-test: no screen for %s\n", qPrintable(scene.name));
                ++failures;
                continue;
            }
            // Each scene is 390 pixels wide. Height is 844 unless the scene sets its own, for
            // example 1000 for the share link page.
            if (quickWindow) quickWindow->resize(390, scene.height > 0 ? scene.height : 844);
            window->setRootViewController(scene.inNavigation ? ui::NavigationController::initWithRootViewController(screen)
                                                             : screen);
            settle(quickWindow);
            if (scene.then) {
                scene.then(*screen);
                settle(quickWindow);
            }
            // Records the frontmost controller's class, which is not always scene.name. The
            // page-file pass matches file names against these names.
            shown << QString::fromUtf8(window->frontmostViewController()->className());
            if (options.screenshotDir && quickWindow) {
                // mkpath also creates missing parent folders and succeeds if the folder already
                // exists.
                QDir().mkpath(QString::fromStdString(options.screenshotDir->string()));
                // Appending an empty path adds a trailing separator, so folder shots gives
                // shots/selftest-<name>.png.
                quickWindow->grabWindow().save(QString::fromStdString((*options.screenshotDir / "").string()) +
                                               "selftest-" + scene.name + ".png");
            }
            const int after = static_cast<int>(gMessages.size() + frontEnd.warnings().size());
            // The per-scene line only reports; failures are counted from gMessages after the loop.
            std::fprintf(stderr, "self-test: %s %s\n", qPrintable(scene.name), after == before ? "ok" : "has QML warnings");
        }
        // Clearing the root and settling lets the last page be torn down while messages are still
        // captured.
        window->setRootViewController(nullptr);
        settle(quickWindow);

        // Every page file loads, also one no scene above shows.
        QDirIterator pages(":/qml/screens", {"*.qml"});
        // The iterator is not recursive, so only files directly in :/qml/screens are checked.
        while (pages.hasNext()) {
            const QString file = pages.next();
            // baseName drops folder and suffix: ":/qml/screens/ChatViewController.qml" gives
            // "ChatViewController".
            const QString className = QFileInfo(file).baseName();
            if (shown.contains(className)) continue;
            // "qrc" plus ":/qml/..." forms the URL "qrc:/qml/...". Creating the component compiles
            // the file without instantiating it.
            QQmlComponent component(&frontEnd.engine(), QUrl("qrc" + file));
            if (component.isError()) {
                for (const auto& error : component.errors()) gMessages << error.toString();
            }
            // Printed whether or not compiling failed. Compile errors appear among the QML lines
            // at the end.
            std::fprintf(stderr, "self-test: %s compiled (no screen of that class here)\n", qPrintable(className));
        }

        // May repeat messages already taken from Qt's log; removeDuplicates below keeps one of
        // each.
        for (const auto& warning : frontEnd.warnings()) gMessages << warning;
    }
    qInstallMessageHandler(gPrevious);
    gMessages.removeDuplicates();
    for (const auto& message : std::as_const(gMessages)) std::fprintf(stderr, "self-test: QML: %s\n", qPrintable(message));
    // Each distinct message adds one failure.
    failures += static_cast<int>(gMessages.size());
    std::fprintf(stderr, "self-test: %s\n", failures == 0 ? "passed" : "FAILED");
    // Uninstalled before home's destructor removes the temporary folder.
    platform::Environment::install(nullptr);
    return failures == 0 ? 0 : 1;
}

}  // namespace kelpa::gui
