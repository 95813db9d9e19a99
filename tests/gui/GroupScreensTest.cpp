// The real app's group pages against the real service: the list with the joined group marked,
// a group's details for its leader with a share link made and revoked, the new-group menu making an ad hoc group and showing its
// words, and joining another person's group by its words.
#include "AppAgainstService.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace kelpa::testing {
namespace {

namespace fs = std::filesystem;
using e2e::KelpactlRun;

class GroupScreensTest : public AppAgainstService {};

TEST_F(GroupScreensTest, ListDetailsAdhocGroupAndQuickJoin) {
    KelpactlRun me(root / "installation", serviceURL);
    KelpactlRun ann(fs::path(database.directory()) / "ann", serviceURL);
    signUp(me, "me@example.org", "Mia", "+49 170 5550101", "1705550101");
    signUp(ann, "ann@example.org", "Ann", "+49 170 5550102", "1705550102");
    const auto convoy = ctl(me, {"group", "create", "--description", "Isar convoy", "--mode", "car", "--start", "now",
                                 "--end", "+6h", "--waypoint", "48.1500,11.5800"});
    ctl(me, {"group", "create", "--description", "Alps ride", "--mode", "bike", "--start", "+1h", "--end", "+30h"});
    ctl(me, {"join", convoy.value("groupID", std::string())});
    const auto walk = ctl(ann, {"group", "create", "--description", "Lake walk", "--mode", "pedestrian", "--start",
                                "now", "--end", "+3h"});
    const auto wordOne = walk.value("wordOne", std::string());
    const auto wordTwo = walk.value("wordTwo", std::string());
    ASSERT_FALSE(wordOne.empty());
    ASSERT_FALSE(wordTwo.empty());

    app.start({"--service", serviceURL, "--screenshot-dir", shots.string()},
              appEnvironment("http://127.0.0.1:9/{z}/{x}/{y}.png", "http://127.0.0.1:9"));
    run("wait-screen MapViewController 30");
    run("tab 1");
    run("wait-screen GroupsTableViewController");
    run("wait-rows groupsTableView 2 30");
    const auto rows = run("rows groupsTableView");
    EXPECT_NE(rows.find("Isar convoy | joined!"), std::string::npos) << rows;
    EXPECT_NE(rows.find("Alps ride"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("Alps ride | joined!"), std::string::npos) << rows;
    screenshot("20-groups-list");

    // The joined group's details, seen by its leader.
    run("tap-row groupsTableView " + std::string(rows.find("Isar convoy") == 0 ? "0" : "1"));
    run("wait-screen GroupDetailsViewController");
    EXPECT_EQ(run("text groupDescription"), "Isar convoy");
    EXPECT_EQ(run("text groupType"), "Car");
    EXPECT_EQ(run("text groupWaypoints"), "1");
    // A screen reader hears each caption and then its value, not the caption twice.
    const auto heard = run("accessible");
    EXPECT_NE(heard.find("Travel mode ; Car"), std::string::npos) << heard;
    EXPECT_NE(heard.find("Description ; Isar convoy"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("Travel mode ; Travel mode"), std::string::npos) << heard;
    EXPECT_NE(heard.find("Waypoints ; 1"), std::string::npos) << heard;
    EXPECT_EQ(run("enabled joinSegment"), "yes");
    EXPECT_EQ(run("visible bluetoothSegment"), "yes");
    screenshot("21-group-details");
    // The trip so far as a GPX file in the installation's documents.
    run("tap exportTrip");
    run("wait-alert 30");
    const auto exported = run("alert");
    EXPECT_EQ(exported.rfind("Trip exported", 0), 0u) << exported;
    EXPECT_NE(exported.find("/Trips/Isar-convoy-"), std::string::npos) << exported;
    screenshot("25-trip-exported");
    run("choose OK");

    // A link to the convoy's live map for people without the app, until the window ends.
    run("tap shareLink");
    run("wait-screen ShareLinkViewController");
    run("segment lifetimeSegment 3");
    run("tap createLink");
    run("wait-visible qrCode 30");
    const auto link = run("text linkText");
    EXPECT_EQ(link.rfind(serviceURL + "/s/", 0), 0u) << link;
    EXPECT_EQ(link.size(), serviceURL.size() + 3 + 22) << link;
    run("tap copyLink");
    EXPECT_EQ(run("clipboard"), link);
    run("wait-rows linksTableView 1 30");
    EXPECT_EQ(run("rows linksTableView").rfind("Ends ", 0), 0u);
    screenshot("26-share-link");
    run("delete-row linksTableView 0");
    run("wait-alert");
    run("choose Revoke");
    run("wait-rows linksTableView 0 30");
    EXPECT_EQ(run("visible qrCode"), "no");
    run("back");
    run("wait-screen GroupDetailsViewController");
    run("back");
    run("wait-screen GroupsTableViewController");

    // An ad hoc group, its words shown once.
    run("tap newGroup");
    run("wait-screen NewGroupMenuViewController");
    screenshot("22-new-group-menu");
    run("tap adhocGroup");
    run("wait-alert 30");
    const auto alert = run("alert");
    EXPECT_NE(alert.find("Keep the group secret in your mind! it will never appear again!"), std::string::npos) << alert;
    screenshot("23-adhoc-group-words");
    run("choose OK");
    run("wait-screen GroupsTableViewController");
    run("wait-rows groupsTableView 3 30");

    // Ann's group by its two words.
    run("tap newGroup");
    run("wait-screen NewGroupMenuViewController");
    run("tap quickJoin");
    run("wait-screen QuickJoinViewController");
    run("type wordOne " + wordOne);
    run("type wordTwo " + wordTwo);
    screenshot("24-quick-join");
    run("tap join");
    run("wait-alert 30");
    EXPECT_EQ(run("alert").rfind("success", 0), 0u);
    run("choose OK");
    run("wait-screen GroupsTableViewController");
    run("wait-rows groupsTableView 4 30");
    EXPECT_NE(run("rows groupsTableView").find("Lake walk"), std::string::npos);

    quitCleanly();
}

}  // namespace
}  // namespace kelpa::testing
