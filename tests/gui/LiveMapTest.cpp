// The real app on the live map of a joined car group, against the real service: another
// member's pin where that member reported, numbered waypoint pins, and the route to a
// waypoint from a loopback routing service, over tiles from a loopback tile server.
#include "AppAgainstService.h"
#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

namespace kelpa::testing {
namespace {

namespace fs = std::filesystem;
using e2e::KelpactlRun;

std::string pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A plain street-map-like tile: blocks between streets.
std::string tilePicture() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xf2, 0xef, 0xe9));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 7));
    for (int i = 32; i < 256; i += 96) {
        painter.drawLine(i, 0, i + 20, 256);
        painter.drawLine(0, i, 256, i - 16);
    }
    painter.end();
    return pngOf(image);
}

// An OSRM-like answer: a route from the first point to the second with a bend in the middle.
LoopbackHttpServer::Reply route(const std::string& raw) {
    std::smatch m;
    const std::string path = LoopbackHttpServer::requestPath(raw);
    if (!std::regex_search(path, m, std::regex(R"(/route/v1/\w+/([-\d.]+),([-\d.]+);([-\d.]+),([-\d.]+))"))) {
        return {400, R"({"code":"InvalidUrl"})"};
    }
    const double lon1 = std::stod(m[1]), lat1 = std::stod(m[2]), lon2 = std::stod(m[3]), lat2 = std::stod(m[4]);
    nlohmann::json line = nlohmann::json::array({{lon1, lat1}, {lon2, lat1}, {lon2, lat2}});
    nlohmann::json reply{{"code", "Ok"},
                         {"routes", {{{"geometry", {{"type", "LineString"}, {"coordinates", line}}},
                                      {"distance", 1800.0},
                                      {"duration", 240.0}}}}};
    return {200, reply.dump()};
}

class LiveMapTest : public AppAgainstService {
protected:
    LoopbackHttpServer tiles{[picture = tilePicture()](const std::string&) {
        return LoopbackHttpServer::Reply{200, picture, "image/png"};
    }};
    LoopbackHttpServer routing{route};
};

TEST_F(LiveMapTest, TheJoinedGroupsMemberWaypointsAndARouteOnTheMap) {
    // The app's installation and Ann's, set up with kelpactl against the same service.
    KelpactlRun me(root / "installation", serviceURL);
    KelpactlRun ann(fs::path(database.directory()) / "ann", serviceURL);
    ctl(me, {"register", "me@example.org", "Mia", "--password-stdin"}, "secret me\n");
    const auto annID = ctl(ann, {"register", "ann@example.org", "Ann", "--password-stdin"}, "secret ann\n")["user"]["userID"].get<std::string>();
    ctl(me, {"phone", "send", "+49 170 5550101"});
    const auto code = lastCodeTo("1705550101");
    ASSERT_FALSE(code.empty());
    ctl(me, {"phone", "verify", code});
    ctl(me, {"profile", "complete"});
    const auto group = ctl(me, {"group", "create", "--description", "Isar convoy", "--mode", "car", "--start", "now",
                                "--end", "+6h", "--invite", annID, "--waypoint", "48.1500,11.5800", "48.1330,11.5900"});
    const auto groupID = group.value("groupID", std::string());
    ASSERT_FALSE(groupID.empty());
    ctl(me, {"join", groupID});
    ctl(ann, {"share", writeTrack(root / "ann.gpx", 48.1400, 11.5700), "--group", groupID, "--once"});
    auto annReported = std::chrono::steady_clock::now();

    app.start({"--service", serviceURL, "--track", writeTrack(root / "me.gpx", 48.1372, 11.5755), "--screenshot-dir",
               shots.string()},
              appEnvironment(tiles.url() + "/{z}/{x}/{y}.png", routing.url()));

    // Signed in at start, the app opens on the map of the joined group.
    run("wait-screen MapViewController 30");
    run("wait-pins map 3 30");
    EXPECT_EQ(run("text groupStatus"), "Isar convoy");
    EXPECT_EQ(run("visible unjoin"), "yes");
    const auto pins = run("pins map");
    EXPECT_NE(pins.find("1 ; 2 ; Ann | synced: "), std::string::npos) << pins;
    EXPECT_EQ(pins.find("Mia"), std::string::npos) << pins;
    // Who and what is on the map, as a screen reader lists it.
    const auto heard = run("accessible");
    for (const char* pin : {"Ann", "1", "2", "Zoom in"}) {
        EXPECT_NE(heard.find(std::string(" ; ") + pin + " ; "), std::string::npos) << pin << ": " << heard;
    }

    run("show-place map 48.1420 11.5800 14");
    run("wait-tiles 20");
    run("select-pin map 2");
    run("wait-routes map 20");
    run("wait-tiles 20");
    screenshot("10-live-map-route");
    ASSERT_FALSE(routing.requests().empty());
    EXPECT_NE(LoopbackHttpServer::requestPath(routing.requests().back()).find("/route/v1/driving/11.575"), std::string::npos)
        << routing.requests().back();

    // Another tab and back: the map shows what it showed, with the route.
    const auto looked = run("region map");
    run("tab 1");
    run("settle");
    run("tab 0");
    run("wait-routes map 5");
    EXPECT_EQ(run("region map"), looked);

    // Down to the streets, Ann's tag carries her picture too.
    run("show-place map 48.1400 11.5720 16");
    run("wait-tiles 20");
    run("select-pin map Ann");
    run("settle");
    screenshot("11-live-map-member");

    // Ann drives up to waypoint 1 and stops there: her device tells of the arrival, and the
    // map says so for a while; the trip board has her at 1, heading for 2.
    ctl(ann, {"share", writeTrack(root / "ann-at-1.gpx", 48.1500, 11.5800), "--group", groupID});
    annReported = std::chrono::steady_clock::now();
    run("wait-visible tripBanner 20");
    EXPECT_EQ(run("text tripBanner"), "Ann arrived at 1");
    run("show-place map 48.1440 11.5820 14");
    // Her trail of the last minutes leads from where she was to the waypoint (the route went
    // when her pin was selected).
    run("wait-routes map 20");
    run("wait-tiles 20");
    screenshot("14-live-map-arrival");
    run("tap tripBoard");
    run("wait-screen TripBoardViewController 10");
    run("wait-rows tripTable 2 10");
    const auto board = run("rows tripTable");
    EXPECT_NE(board.find("Ann | at 1 \u00b7 to 2 \u00b7 "), std::string::npos) << board;
    EXPECT_NE(board.find("Mia | "), std::string::npos) << board;
    screenshot("15-trip-board");
    run("back");
    run("wait-screen MapViewController 10");

    // The service goes away: the card says so, and Ann's pin stays where she was last seen,
    // faded with her age once that is two download intervals (20 s in a car).
    EXPECT_EQ(run("visible offlineNotice"), "no");
    service.terminate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run("visible offlineNotice") != "yes" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run("text offlineNotice").rfind("Offline since ", 0), 0u);
    EXPECT_EQ(run("text offlineNotice").find(", retrying"), 19u);
    // The pins are drawn again at each (failing) download: by the first one after the 20 s.
    std::string tags;
    while ((tags = run("tags map")).find("(faded)") == std::string::npos &&
           std::chrono::steady_clock::now() < annReported + std::chrono::seconds(40))
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    run("settle");
    EXPECT_EQ(tags.rfind("Ann \u00b7 ", 0), 0u) << tags;
    EXPECT_NE(tags.find(" s ago (faded)"), std::string::npos) << tags;
    screenshot("12-live-map-offline-stale");

    // The whole group in view: both waypoints, Ann and this device.
    EXPECT_EQ(run("tap showEveryone"), "");
    run("wait-tiles 20");
    screenshot("13-live-map-everyone");
    EXPECT_NE(run("region map"), looked);

    quitCleanly();
}

}  // namespace
}  // namespace kelpa::testing
