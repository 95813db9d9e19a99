// A whole trip driven through kelpactl, as people would type it, against the real
// kelpa-server: on SQLite, and on PostgreSQL when a test database is configured.
#include "KelpactlRun.h"

#include "platform/location/TrackReader.h"
#include "tests/server/Installation.h"
#include "tests/server/PushListener.h"
#include "tests/server/TripFixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

namespace kelpa::e2e {
namespace {

using nlohmann::json;
using server::testing::Installation;
using server::testing::PushListener;
using ::testing::HasSubstr;

std::vector<std::string> values(const json& list, const std::string& key) {
    std::vector<std::string> out;
    // Builds one string per list entry from the field named by key, writing "-" where that field
    // is JSON null. A field that is missing, or neither null nor a string, makes at() or get()
    // throw, which fails the test.
    for (const auto& item : list) out.push_back(item.at(key).is_null() ? "-" : item.at(key).get<std::string>());
    return out;
}

std::filesystem::path writeTrack(const std::filesystem::path& file, double lat, double lon) {
    // Writes a two-point track: the given position at 08:00:00, then a point 0.01 degrees further
    // north and east five seconds later. The later checks expect the first point (for example
    // 47.10, 11.20) and never the second.
    std::ofstream(file) << R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>
<trkpt lat=")" << lat << R"(" lon=")" << lon << R"("><time>2026-03-02T08:00:00Z</time></trkpt>
<trkpt lat=")" << lat + 0.01 << R"(" lon=")" << lon + 0.01 << R"("><time>2026-03-02T08:00:05Z</time></trkpt>
</trkseg></trk></gpx>
)";
    // Returns the path it was given, so a caller can write the track and pass it to a command in
    // one expression.
    return file;
}

// A drive due north along 11.50 E through these latitudes, a fix every `step` seconds.
std::filesystem::path writeDrive(const std::filesystem::path& file, const std::vector<const char*>& latitudes, int step) {
    // Every fix falls in minute 08:00, so i * step must stay below 60. With three latitudes and
    // step 2 the times are 08:00:00, 08:00:02 and 08:00:04.
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    // The latitudes are written exactly as the strings given, so the file carries those digits
    // unchanged. setfill stays set on the stream, but setw covers only the next output, so it is
    // given again for each fix.
    for (std::size_t i = 0; i < latitudes.size(); ++i)
        out << "<trkpt lat=\"" << latitudes[i] << "\" lon=\"11.50\"><time>2026-03-02T08:00:" << std::setfill('0')
            << std::setw(2) << i * static_cast<std::size_t>(step) << "Z</time></trkpt>\n";
    out << "</trkseg></trk></gpx>\n";
    return file;
}

// Each test gets its own database directory and a running server from ServerFixture. Every
// installation made below lives inside that directory.
class KelpactlTrip : public server::testing::ServerFixture {
protected:
    // Each named installation has its own home directory and talks to the fixture's server on the
    // loopback address. Different names therefore act as separate devices with separate sign-ins.
    KelpactlRun installation(const std::string& name) {
        return KelpactlRun(std::filesystem::path(database->directory()) / name,
                           "http://127.0.0.1:" + std::to_string(server->port()));
    }

    // Sends the password on stdin as "secret " followed by the display name. The second
    // installation's login relies on exactly this text for Ann. If registration fails, the EXPECT
    // records it, and reading the missing "user" field then throws.
    static std::string registered(const KelpactlRun& who, const std::string& email, const std::string& name) {
        const auto result = who.json({"register", email, name, "--password-stdin"}, "secret " + name + "\n");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.json().at("user").at("userID").get<std::string>();
    }
};

// Steps run in order on one server: each step depends on the accounts, group and joins made before
// it.
TEST_P(KelpactlTrip, ThreeTravellersFromRegistrationToLeaving) {
    const auto ann = installation("ann"), ben = installation("ben"), cy = installation("cy");
    const auto annID = registered(ann, "ann@example.org", "Ann");
    const auto benID = registered(ben, "ben@example.org", "Ben");
    const auto cyID = registered(cy, "cy@example.org", "Cy");

    // A second installation of Ann's signs in with the password; a wrong one is refused.
    const auto annPhone = installation("ann-phone");
    // Only the exit status is checked for the wrong password. The next login proves the right one
    // returns the same userID as registration.
    EXPECT_NE(annPhone.json({"login", "ann@example.org", "--password-stdin"}, "wrong\n").exitCode, 0);
    EXPECT_EQ(annPhone.json({"login", "ann@example.org", "--password-stdin"}, "secret Ann\n").json().at("user").at("userID"),
              annID);
    // The installation signs in again from its stored identifier on the next start.
    EXPECT_EQ(annPhone.json({"whoami"}).json().at("user").at("displayName"), "Ann");

    // Contacts.
    EXPECT_EQ(ann.json({"contact", "add", benID}).exitCode, 0);
    // After one add, the contact list holds exactly Ben, with no duplicates and without Ann
    // herself.
    EXPECT_EQ(values(ann.json({"contacts"}).json().at("contacts"), "userID"), std::vector<std::string>{benID});

    // Ann plans a bike tour with two waypoints and invites Cy.
    const auto created = ann.json({"group", "create", "--description", "Alps & lakes", "--mode", "bike", "--start", "now",
                                   "--end", "+2h", "--invite", cyID, "--waypoint", "47.1,11.2", "47.3,11.5"});
    // ASSERT rather than EXPECT, because everything below needs the group identifier and the two
    // words.
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const auto groupID = created.json().at("groupID").get<std::string>();
    const auto wordOne = created.json().at("wordOne").get<std::string>();
    const auto wordTwo = created.json().at("wordTwo").get<std::string>();
    // Both words must be present and different. The quick join below depends on the pair, not on a
    // single word.
    EXPECT_FALSE(wordOne.empty() || wordTwo.empty() || wordOne == wordTwo);

    const auto shown = ann.json({"group", "show", groupID}).json().at("group");
    EXPECT_EQ(shown.at("description"), "Alps & lakes");
    EXPECT_EQ(shown.at("mode"), "bike");
    ASSERT_EQ(shown.at("waypoints").size(), 2u);
    // JSON numbers compare as doubles, so waypoint numbering starts at 1, not 0.
    EXPECT_EQ(shown.at("waypoints")[0].at("number"), 1.0);
    // The waypoints come back in the order given to create: the second one is 47.3,11.5.
    EXPECT_EQ(shown.at("waypoints")[1].at("latitude"), 47.3);

    // Ben joins the group by its two secret words; a wrong pair is refused.
    EXPECT_NE(ben.json({"quickjoin", wordOne, wordOne + "x"}).exitCode, 0);
    // The refused attempt keeps the first word right and changes only the second, so a match on
    // one word alone is not enough.
    EXPECT_EQ(ben.json({"quickjoin", wordOne, wordTwo}).exitCode, 0);
    // Cy is listed though he has neither joined nor quick-joined: being invited is enough to be a
    // member.
    EXPECT_THAT(values(ann.json({"members", groupID}).json().at("members"), "userID"),
                ::testing::UnorderedElementsAre(annID, benID, cyID));

    // Ann and Ben join and share their positions from tracks.
    EXPECT_EQ(ann.json({"join", groupID}).exitCode, 0);
    // Joining is separate from membership. Both must join before their shares count in the group's
    // positions.
    EXPECT_EQ(ben.json({"join", groupID}).exitCode, 0);
    // Each share reads a track from its own installation's home directory.
    const auto annShare = ann.text({"share", writeTrack(ann.home() / "track.gpx", 47.10, 11.20).string(), "--once"});
    EXPECT_EQ(annShare.exitCode, 0) << annShare.err;
    const auto benShare = ben.text({"share", writeTrack(ben.home() / "track.gpx", 46.50, 10.50).string(), "--once"});
    EXPECT_EQ(benShare.exitCode, 0) << benShare.err;
    // Ann shared first, so Ben's share output already contains her latitude.
    EXPECT_THAT(benShare.out, HasSubstr("47.1"));  // Ben sees Ann's position

    // Exactly one position per sharer, though each track holds two points.
    const auto positions = ann.json({"positions", groupID}).json().at("positions");
    ASSERT_EQ(positions.size(), 2u);
    std::vector<std::pair<double, double>> coordinates;
    for (const auto& p : positions) coordinates.emplace_back(p.at("latitude"), p.at("longitude"));
    // Exact double equality holds because each expected value is the first trkpt of the track,
    // read back unchanged.
    EXPECT_THAT(coordinates, ::testing::UnorderedElementsAre(std::make_pair(47.1, 11.2), std::make_pair(46.5, 10.5)));

    // Ben's phone listens for pushes; Ann's chat message reaches it and his chat.
    Installation benDevice(server->port(), ben.deviceID());
    // Registers the push token "beef02" for Ben's device before listening. The listener is bound
    // to the same device and token.
    benDevice.anonymous(106, {{"token", "beef02"}});
    PushListener benPushes(server->port(), ben.deviceID(), "beef02");
    // The text contains &, = and %. The check on the stored message below shows it arrives
    // unchanged.
    EXPECT_EQ(ann.json({"chat", benID, "--send", "Meet at the pass & bring tea = 100%"}).exitCode, 0);
    // value() falls back to 0 when the field is absent, so pushes without that field never match.
    EXPECT_TRUE(benPushes.waitFor([](const json& p) { return p.value("acme-action", 0) == 601; }));
    const auto chat = ben.json({"chat", annID}).json().at("messages");
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].at("text"), "Meet at the pass & bring tea = 100%");
    EXPECT_EQ(chat[0].at("fromUserID"), annID);

    // Ben follows the group's positions: first those known, then each that Ann reports.
    {
        // The block limits the lifetime of the follower and Ann's device, so both are gone before
        // Ben leaves the group.
        const auto follow = ben.start({"positions", groupID, "--follow"});
        Installation annDevice(server->port(), ann.deviceID());
        annDevice.setUserId(annID);
        // Follow output is read line by line. Parsing with exceptions off turns non-JSON lines
        // into a value that is not an object, so they are skipped. A line matches only if user,
        // name, group and exact latitude all agree.
        const auto hasAnnAt = [&](const std::string& out, double latitude) {
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);) {
                const auto entry = json::parse(line, nullptr, false);
                if (entry.is_object() && entry.value("userID", "") == annID && entry.value("displayName", "") == "Ann" &&
                    entry.value("groupID", "") == groupID && entry.value("latitude", 0.0) == latitude)
                    return true;
            }
            return false;
        };
        // The first wait has no action: 47.1 is the position Ann already shared, so it must show
        // without any new report.
        EXPECT_TRUE(follow->waitForOutput([&](const std::string& out) { return hasAnnAt(out, 47.1); }, nullptr,
                                          std::chrono::seconds(20)))
            << follow->out() << follow->err();
        // Reported until it shows: the push connection opens once the service has the token.
        EXPECT_TRUE(follow->waitForOutput([&](const std::string& out) { return hasAnnAt(out, 47.3); },
                                          [&] { annDevice.call(200, {{"lati", "47.3"}, {"longi", "11.3"}}); },
                                          std::chrono::seconds(20)))
            << follow->out() << follow->err();
    }

    // Ben leaves: he is still a member, no longer joined.
    EXPECT_EQ(ben.json({"leave", groupID}).exitCode, 0);
    // The member list is read from Ann's side, after Ben has left.
    const auto members = ann.json({"members", groupID}).json().at("members");
    for (const auto& m : members) {
        if (m.at("userID") == benID) {
            // A member who has left keeps an entry, but his joined field is null. Cy is not
            // checked here.
            EXPECT_TRUE(m.at("joined").is_null());
        } else if (m.at("userID") == annID) {
            // Ann never left, so her joined field stays set.
            EXPECT_FALSE(m.at("joined").is_null());
        }
    }

    // Signing out forgets the user of this installation only.
    EXPECT_EQ(ben.json({"logout"}).exitCode, 0);
    // Ben's installation has forgotten its user, so the next command fails before doing anything.
    const auto afterLogout = ben.text({"groups"});
    EXPECT_NE(afterLogout.exitCode, 0);
    EXPECT_THAT(afterLogout.err, HasSubstr("not signed in"));
    // Ann's installation, on the same server, still works.
    EXPECT_EQ(ann.json({"groups"}).exitCode, 0);
}

// Each refusal must give a non-zero exit status and carry the service's answer.
TEST_P(KelpactlTrip, RefusalsExitNonZeroWithTheServiceText) {
    const auto ann = installation("ann");
    registered(ann, "ann@example.org", "Ann");
    const auto again = installation("again");
    // A fresh installation registers an email that already exists.
    const auto duplicate = again.json({"register", "ann@example.org", "Other", "--password-stdin"}, "pw\n");
    EXPECT_NE(duplicate.exitCode, 0);
    // With JSON output, a refusal still writes a body, and its ok field is false.
    EXPECT_EQ(duplicate.json().at("ok"), false);

    // Ann was never invited to a group with this identifier.
    const auto strangerJoin = ann.text({"join", "999999"});
    EXPECT_NE(strangerJoin.exitCode, 0);
    // Only a non-empty error text is required; its wording is not checked.
    EXPECT_FALSE(strangerJoin.err.empty());
}

// Ann reports a stop near waypoint 1, and Ben's live board and the one-off board both show it.
TEST_P(KelpactlTrip, TheTripBoardFollowsAnArrivalAtAWaypoint) {
    const auto ann = installation("ann"), ben = installation("ben");
    registered(ann, "ann@example.org", "Ann");
    const auto benID = registered(ben, "ben@example.org", "Ben");
    // Both waypoints lie on 11.50 E, the longitude writeDrive uses, so the drive runs straight
    // toward them.
    const auto created = ann.json({"group", "create", "--description", "Convoy", "--mode", "car", "--start", "now",
                                   "--end", "+2h", "--invite", benID, "--waypoint", "48.10,11.50", "48.20,11.50"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const auto groupID = created.json().at("groupID").get<std::string>();
    ASSERT_EQ(ann.json({"join", groupID}).exitCode, 0);
    // Ben joins but never shares. His board entry therefore has no progress.
    ASSERT_EQ(ben.json({"join", groupID}).exitCode, 0);

    // The follower is started before any share, so the arrival must reach it live.
    const auto follow = ben.start({"trip", groupID, "--follow"});
    // Ben's board is there before Ann shares: nobody has reported progress.
    ASSERT_TRUE(follow->waitForOutput([](const std::string& out) { return out.find("\"members\"") != std::string::npos; },
                                      nullptr, std::chrono::seconds(20)))
        << follow->err();

    // Ann drives up to waypoint 1 and stops there, a fix a second: arrived at the third.
    const auto track = writeDrive(ann.home() / "arrive.gpx", {"48.0990", "48.0998", "48.0999"}, 1);
    // Looks for an arrival event at waypoint 1 by Ann in this group. Non-JSON lines are skipped,
    // as in the first trip test.
    const auto arrivedAtOne = [&](const std::string& out) {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto entry = json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("event", "") == "arrived" && entry.value("waypoint", 0) == 1 &&
                entry.value("displayName", "") == "Ann" && entry.value("groupID", "") == groupID)
                return true;
        }
        return false;
    };
    // Shared until Ben hears it: his push connection opens once the service has his token
    // (each share is a new process, arriving afresh).
    auto lastShare = std::chrono::steady_clock::time_point{};
    // The action runs on each poll while the wait goes on. lastShare starts at the clock's epoch,
    // so the first poll shares at once and later ones at most every 4 s.
    EXPECT_TRUE(follow->waitForOutput(arrivedAtOne,
                                      [&] {
                                          if (std::chrono::steady_clock::now() - lastShare < std::chrono::seconds(4)) return;
                                          lastShare = std::chrono::steady_clock::now();
                                          // Shares without --once, so the whole drive is sent each
                                          // time.
                                          EXPECT_EQ(ann.text({"share", track.string()}).exitCode, 0);
                                      },
                                      std::chrono::seconds(30)))
        << follow->out() << follow->err();

    // The board as anybody asks for it: Ann at waypoint 1, 11 km from waypoint 2; Ben with
    // no progress yet.
    const auto board = ben.json({"trip", groupID}).json();
    // Waypoints are listed by number, in order.
    EXPECT_EQ(board.at("waypoints"), json::array({1, 2}));
    ASSERT_EQ(board.at("members").size(), 2u);
    const auto& first = board.at("members")[0];
    EXPECT_EQ(first.at("displayName"), "Ann");
    // The board shows Ann at waypoint 1, heading for 2, having reached only 1.
    EXPECT_EQ(first.at("at"), 1);
    EXPECT_EQ(first.at("next"), 2);
    EXPECT_EQ(first.at("reached"), json::array({1}));
    // Waypoint 2 lies 0.1 degrees of latitude past waypoint 1. That is about 11,120 m, and from
    // her last fix at 48.0999 about 11,131 m. Both are inside the 30 m tolerance.
    EXPECT_NEAR(first.at("distance").get<double>(), 11'130, 30);
    EXPECT_EQ(board.at("members")[1].at("displayName"), "Ben");
    // Ben reported nothing, so he has no next waypoint, only null.
    EXPECT_TRUE(board.at("members")[1].at("next").is_null());
    const auto table = ben.text({"trip", groupID});
    // The text form is a table with this header.
    EXPECT_THAT(table.out, HasSubstr("Member  Next  Distance  Arrives  Seen"));
    EXPECT_THAT(table.out, HasSubstr("\u25cf1 \u25cb2"));  // at 1, 2 ahead
}

// Only Ann joins and shares; Ben is invited but never joins; Cy is never invited.
TEST_P(KelpactlTrip, ExportWritesTheTripAsGpxForMembersOnly) {
    const auto ann = installation("ann"), ben = installation("ben"), cy = installation("cy");
    registered(ann, "ann@example.org", "Ann");
    const auto benID = registered(ben, "ben@example.org", "Ben");
    registered(cy, "cy@example.org", "Cy");
    const auto created = ann.json({"group", "create", "--description", "Convoy", "--mode", "car", "--start", "now",
                                   "--end", "+2h", "--invite", benID, "--waypoint", "48.10,11.50", "48.20,11.50"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const auto groupID = created.json().at("groupID").get<std::string>();
    ASSERT_EQ(ann.json({"join", groupID}).exitCode, 0);
    // Three fixes two seconds apart: the service keeps a device's fixes to the second, so
    // fixes a second apart could share one on a loaded machine.
    const auto track = writeDrive(ann.home() / "drive.gpx", {"48.0500", "48.0510", "48.0520"}, 2);
    // One share sends all three fixes. Their two-second spacing keeps them distinct.
    ASSERT_EQ(ann.text({"share", track.string()}).exitCode, 0);

    // Ben is a member who never joined: he may export. The file is well-formed GPX that the
    // project's own reader reads back.
    const auto exported = ben.text({"export", groupID});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The export goes to standard output; it is saved to a file for the external checks.
    const auto file = ben.home() / "trip.gpx";
    std::ofstream(file) << exported.out;
    // xmllint --noout prints nothing and exits 0 only for well-formed XML. The path is
    // single-quoted for the shell.
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << exported.out;
    EXPECT_THAT(exported.out, HasSubstr("<name>Ann</name>"));
    EXPECT_THAT(exported.out, HasSubstr("<name>Waypoint 2</name>"));
    const auto read = platform::TrackReader::readFile(file);
    ASSERT_TRUE(read.ok()) << read.error.value_or("");
    // All three shared fixes come back: none merged, none dropped.
    ASSERT_EQ(read.fixes.size(), 3u);
    // "48.0500" reads back as 48.05, and the last as 48.052.
    EXPECT_DOUBLE_EQ(read.fixes.front().latitude, 48.05);
    EXPECT_DOUBLE_EQ(read.fixes.back().latitude, 48.052);

    // Cy is signed in but not a member, so the export is refused with the service's text.
    const auto refused = cy.text({"export", groupID});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_THAT(refused.err, HasSubstr("Not a member of this group"));
}

TEST_P(KelpactlTrip, LinksAreMadeListedAndRevokedByMembers) {
    const auto ann = installation("ann"), eve = installation("eve");
    registered(ann, "ann@example.org", "Ann");
    registered(eve, "eve@example.org", "Eve");
    const auto created = ann.json({"group", "create", "--description", "Convoy", "--mode", "car", "--start", "now",
                                   "--end", "+2h"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const auto groupID = created.json().at("groupID").get<std::string>();

    // The JSON result carries both the full link and its linkID.
    const auto made = ann.json({"link", "create", groupID, "--for", "15m"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto link = made.json().at("link").get<std::string>();
    // The link is an absolute URL on the server's own address, under /s/.
    EXPECT_THAT(link, ::testing::StartsWith("http://127.0.0.1:" + std::to_string(server->port()) + "/s/"));
    // The text form prints the link and then a line starting "ends ".
    const auto other = ann.text({"link", "create", groupID, "--for", "window"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_THAT(other.out, HasSubstr("/s/"));
    EXPECT_THAT(other.out, HasSubstr("\nends "));

    const auto listed = ann.json({"link", "list", groupID}).json().at("links");
    ASSERT_EQ(listed.size(), 2u) << listed;
    // Links are listed in creation order: the first listed is the 15-minute one.
    EXPECT_EQ(listed[0].at("linkID"), made.json().at("linkID"));
    // Revoked by the whole link, and the other by its identifier.
    EXPECT_EQ(ann.json({"link", "revoke", groupID, link}).exitCode, 0);
    EXPECT_EQ(ann.json({"link", "revoke", groupID, listed[1].at("linkID").get<std::string>()}).exitCode, 0);
    // With none left, the text form prints exactly this line.
    EXPECT_EQ(ann.text({"link", "list", groupID}).out, "no live links\n");
    // A link already revoked counts as unknown, not as revoked again.
    const auto again = ann.text({"link", "revoke", groupID, link});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_THAT(again.err, HasSubstr("No such link"));

    // Eve is not a member, so she is refused before any duration is considered.
    const auto refused = eve.text({"link", "create", groupID});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_THAT(refused.err, HasSubstr("Not a member of this group"));
    // The exit status must be exactly 2, while the refusals above only need to be non-zero.
    EXPECT_EQ(ann.text({"link", "create", groupID, "--for", "2h"}).exitCode, 2);
}

// engineName gives each instance its name from the engine string, so every test runs once per
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, KelpactlTrip, ::testing::Values("sqlite", "postgresql"),
                         server::testing::engineName);

}  // namespace
}  // namespace kelpa::e2e
