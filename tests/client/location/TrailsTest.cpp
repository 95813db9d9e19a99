// Behind each other member's pin the map draws where the member was in the last ten
// minutes: from the group's tracks when the map opens, then from every position seen.
#include "MapFixture.h"

#include "client/service/DateFormat.h"
#include "platform/maps/PolylineView.h"

#include <gtest/gtest.h>

namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

class Trails : public MapFixture, public ::testing::Test {
protected:
    Trails() {
        app.t.http().setResponder([this](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto form = platform::FormEncoding::decode(request.body);
            const auto action = platform::FakeHttpClient::field(form, "action");
            if (action == "202") return platform::FakeHttpClient::json({{"code", 0}, {"watched", false}});
            if (action == "204") return platform::FakeHttpClient::json(tracks);
            if (action == "201" && positions) return platform::FakeHttpClient::json(*positions);
            return std::nullopt;
        });
    }
    json point(const std::string& userID, double lati, std::chrono::minutes ago) const {
        return {{"id", std::to_string(++ids)}, {"userID", userID}, {"deviceID", "D" + userID}, {"lati", lati},
                {"longi", 11.5}, {"time", DateFormat::formatWire(start - ago)}};
    }
    // The trail lines on the map, by their first point's latitude.
    std::vector<std::vector<platform::LocationCoordinate2D>> trailLines() {
        std::vector<std::vector<platform::LocationCoordinate2D>> lines;
        for (const auto& overlay : screen->map->overlays()) {
            auto view = std::dynamic_pointer_cast<platform::PolylineView>(screen->map->viewForOverlay(overlay));
            if (view && view->lineWidth() == 4.0) lines.push_back(view->polyline()->coordinates());
        }
        return lines;
    }

    std::chrono::system_clock::time_point start = app.t.loop().now();
    mutable int ids = 0;
    json tracks = json::array();
    std::optional<json> positions;
};

TEST_F(Trails, TheLastTenMinutesOfTheTracksLeadToEachOtherMembersPin) {
    // Bob's track, one point too old; Ann's own is not drawn (her device shows its own fix).
    tracks = json::array({point("6", 48.40, 12min), point("6", 48.45, 5min), point("5", 48.0, 4min),
                          point("6", 48.48, 3min)});
    // Bob's position in the group record is from now, at 48.5.
    auto bob = member("6", "Bob", "D6", std::pair{48.5, 11.5});
    bob["Device"]["Position"]["synchronized"] = DateFormat::formatWire(start);
    join(MapFixture::groupJSON(1, json::array({member("5", "Ann", "D5"), bob}), json::array({waypoint(1, 48.6, 11.25)})));
    show();
    EXPECT_EQ(app.field(204, "since"), DateFormat::formatWire(start - 10min));
    auto lines = trailLines();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<double> latitudes;
    for (const auto& at : lines[0]) latitudes.push_back(at.latitude);
    EXPECT_EQ(latitudes, (std::vector{48.45, 48.48, 48.5}));

    // A download moves Bob on: the trail grows behind him.
    positions = json::array({position("D6", 48.52, 11.5, DateFormat::formatWire(start + 10s))});
    run(10s);
    lines = trailLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].back().latitude, 48.52);
    EXPECT_EQ(lines[0].size(), 4u);

    // A route to a waypoint comes and goes; the trail stays.
    app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
    ASSERT_TRUE(mapDriver.selectPin("1"));
    app.t.settle();
    EXPECT_EQ(mapDriver.routeCount(), 2u);
    mapDriver.deselectPin();
    EXPECT_EQ(mapDriver.routeCount(), 1u);
    EXPECT_EQ(trailLines().size(), 1u);

    // Bob stands for ten minutes: his old points fade out until no line is left.
    run(6min);
    EXPECT_EQ(trailLines().at(0).size(), 3u);
    run(5min);
    EXPECT_TRUE(trailLines().empty());
}

TEST_F(Trails, AnotherGroupStartsWithoutTheTrailsOfTheLast) {
    tracks = json::array({point("6", 48.45, 5min)});
    join(tour());
    show();
    ASSERT_EQ(trailLines().size(), 1u);
    tracks = json::array();
    auto other = tour();
    other["groupID"] = "18";
    join(other);
    EXPECT_TRUE(trailLines().empty());
}

}  // namespace
}  // namespace kelpa::testing
