// A trip written as GPX opens in other GPX programs: it is well-formed (xmllint), and the
// project's own track reader reads every member's points back, in time order.
#include "client/model/Group.h"
#include "client/trip/TripGpx.h"
#include "platform/location/TrackReader.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelpa {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A member without a device, so only the user fields matter to the GPX writer.
json memberJSON(const std::string& userID, const std::string& name) {
    return {{"User", {{"userID", userID}, {"displayName", name}}}, {"groupID", "17"}, {"isLeader", false},
            {"Device", nullptr}};
}

// The description and one name carry XML special characters to check escaping, one member has an
// empty name, and the waypoints are listed out of number order.
std::shared_ptr<Group> tour() {
    return Group::initWithJSON(
        {{"groupID", "17"},
         {"description", "Alps & <lakes>"},
         {"groupType", 1},
         {"Members", json::array({memberJSON("5", "Ann \"the driver\""), memberJSON("6", "Bob"),
                                  memberJSON("8", "")})},
         {"Waypoints", json::array({{{"waypointID", "w2"}, {"lati", 47.6}, {"longi", 11.4}, {"number", 2}},
                                    {{"waypointID", "w1"}, {"lati", 47.5}, {"longi", 11.3}, {"number", 1}}})}});
}

TEST(TripGpx, WritesWaypointsAndOneTrackPerMemberThatReadBack) {
    kelpa::testing::TestEnvironment t;
    const auto t0 = std::chrono::system_clock::from_time_t(1'765'620'000);
    // Ann's points come out of order (a batch after live reports); Bob pauses for ten minutes.
    const std::vector<TrackPoint> points{
        {"5", "D5", 47.51, 11.31, t0 + 2s}, {"6", "D6", 47.60, 11.40, t0},       {"5", "D5", 47.50, 11.30, t0},
        {"6", "D6", 47.61, 11.41, t0 + 10min}, {"5", "D5", 47.52, 11.32, t0 + 4s}, {"8", "D8", 47.7, 11.5, t0},
    };
    // Written to a file because both xmllint and the track reader read from disk.
    const auto text = TripGpx::write(*tour(), points);
    const auto file = t.home() / "trip.gpx";
    std::ofstream(file) << text;

    // The path is quoted for the shell and stderr is merged; `std::system` returns 0 only when
    // xmllint finds the file well-formed.
    const auto command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << text;

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    const auto gpx = doc.child("gpx");
    EXPECT_STREQ(gpx.attribute("version").value(), "1.1");
    EXPECT_STREQ(gpx.child("metadata").child_value("name"), "Alps & <lakes>");
    std::vector<std::string> waypoints;
    for (const auto& w : gpx.children("wpt")) waypoints.push_back(w.child_value("name"));
    // Waypoints come out sorted by number and named by it, whatever their order in the group.
    EXPECT_EQ(waypoints, (std::vector<std::string>{"Waypoint 1", "Waypoint 2"}));
    std::vector<std::string> tracks;
    std::vector<std::size_t> segments;
    for (const auto& trk : gpx.children("trk")) {
        tracks.push_back(trk.child_value("name"));
        segments.push_back(static_cast<std::size_t>(std::distance(trk.children("trkseg").begin(), trk.children("trkseg").end())));
    }
    // A member with an empty name is named from the user ID.
    EXPECT_EQ(tracks, (std::vector<std::string>{"Ann \"the driver\"", "Bob", "Member 8"}));
    // The ten-minute pause splits the second member's track into two segments, while points two
    // seconds apart stay in one.
    EXPECT_EQ(segments, (std::vector<std::size_t>{1, 2, 1}));

    const auto read = platform::TrackReader::readFile(file);
    ASSERT_TRUE(read.ok()) << read.error.value_or("");
    // Six fixes: every point written, none dropped or repeated.
    ASSERT_EQ(read.fixes.size(), 6u);
    // Ann's first, in time order, with their times in UTC.
    EXPECT_DOUBLE_EQ(read.fixes[0].latitude, 47.50);
    EXPECT_DOUBLE_EQ(read.fixes[1].latitude, 47.51);
    EXPECT_DOUBLE_EQ(read.fixes[2].latitude, 47.52);
    EXPECT_EQ(read.fixes[0].time, t0);
    EXPECT_EQ(read.fixes[2].time, t0 + 4s);
    EXPECT_EQ(read.fixes[4].time, t0 + 10min);
}

}  // namespace
}  // namespace kelpa
