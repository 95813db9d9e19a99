// The share page in a real browser (headless Chromium) against the real service: the joined
// members' named pins, a report moving a pin at once, the trip table, and the page turning into
// "This link has expired" without a reload when the link is revoked or runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include <stb_image_write.h>

#include "server/WallClock.h"
#include "tests/server/Installation.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/TestDatabase.h"
#include "tests/server/TripFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/web/Browser.h"

namespace kelpa::server::testing {
namespace {

namespace fs = std::filesystem;
using kelpa::testing::Browser;
using kelpa::testing::LoopbackHttpServer;
using nlohmann::json;

// A plain map tile: paper-coloured with a grid of white roads that meets its neighbours'.
std::string tilePicture() {
    constexpr int kSize = 256;
    std::vector<unsigned char> rgb(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // A pixel is road when its shifted coordinate falls in the first 6 of every 128. That
            // gives columns 88–93 and 216–221 and rows 38–43 and 166–171. Because 128 divides 256,
            // the roads line up across tile edges.
            const bool road = (x + 40) % 128 < 6 || (y + 90) % 128 < 6;
            unsigned char* p = &rgb[(y * kSize + x) * 3];
            p[0] = road ? 0xff : 0xf2;
            p[1] = road ? 0xff : 0xef;
            p[2] = road ? 0xff : 0xe9;
        }
    std::string png;
    // The callback appends each chunk stb hands over to png; the row stride is three bytes per
    // pixel times the width.
    stbi_write_png_to_func([](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); },
                           &png, kSize, kSize, 3, rgb.data(), kSize * 3);
    return png;
}

// Reads each member pin's name and coordinates, and whether its dot lies wholly inside the
// viewport.
const char* const kPins = R"(return Array.from(document.querySelectorAll('.member-pin')).map(function (p) {
  var box = p.querySelector('.dot').getBoundingClientRect();
  return {name: p.querySelector('.tag').textContent, lat: Number(p.dataset.lat), lng: Number(p.dataset.lng),
          inView: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight};
});)";
// Expired means the expired section is shown, the live one is hidden, the heading has the expected
// text, and no member or waypoint pins remain.
const char* const kExpiredShown = R"(return !document.getElementById('expired').hidden &&
  document.getElementById('live').hidden &&
  document.querySelector('#expired h2').textContent === 'This link has expired' &&
  document.querySelectorAll('.member-pin, .waypoint-pin').length === 0;)";

// Ann leads an open group with two waypoints; she and Ben are joined and have reported, Ann
// along a short trail and with her progress; Ann has made a link. Tiles come from a loopback
// tile server.
class SharePageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ServerProcess>(
            database.url(), database.directory(),
            std::vector<std::string>{"--tile-url", tiles.url() + "/{z}/{x}/{y}.png", "--tile-attribution", "Test tiles"});
        server->start();
        for (auto* who : {&ann, &ben}) *who = std::make_unique<Installation>(server->port(), Installation::randomDeviceId());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        group = openGroup(*ann, "Sunday ride", {ben.get()});
        // Two waypoints, numbered 1 and 2, at latitudes 47.262 and 47.275, both at longitude
        // 11.400.
        for (const auto& [number, lati] : {std::pair{1, "47.262"}, std::pair{2, "47.275"}})
            ASSERT_EQ(ann->call(400, {{"groupID", group}, {"lati", lati}, {"longi", "11.400"}, {"number", std::to_string(number)}}),
                      kOk);
        for (auto* who : {ann.get(), ben.get()}) ASSERT_EQ(who->call(305, {{"groupID", group}}), kOk);
        const auto now = WallClock::now();
        const json trip = {{"next", 2}, {"distance", 1200}, {"eta", WallClock::format(now + 300)}, {"reached", {1}}};
        // Three reports as i goes from 2 down to 0: latitudes 47.262, 47.263 and 47.264 at two
        // minutes ago, one minute ago and now. The trail ends at Ann's newest position, and each
        // report carries the same trip with its eta 300 seconds ahead.
        for (int i = 2; i >= 0; --i)
            ASSERT_EQ(ann->call(200, {{"lati", std::to_string(47.262 + 0.001 * (2 - i))},
                                      {"longi", "11.398"},
                                      {"time", WallClock::format(now - 60 * i)},
                                      {"trip", trip.dump()}})
                          .value("code", -1),
                      0);
        // Ben reports a single position, with no trip.
        ASSERT_EQ(ben->call(200, {{"lati", "47.259"}, {"longi", "11.405"}}).value("code", -1), 0);
        const auto made = ann->call(320, {{"groupID", group}, {"lifetime", "1h"}});
        ASSERT_EQ(made.value("code", -1), 0) << made;
        // The tests open link in the browser and pass linkId to call 322.
        link = made.at("link");
        linkId = made.at("linkID");
    }
    void TearDown() override {
        if (server) server->terminate();
    }
    // Whether Ben's pin is at this latitude.
    static std::string benAt(double lati) {
        // Finds the pin whose tag starts with "Ben". std::to_string prints six decimals, e.g.
        // 47.265500, and the 1e-6 tolerance absorbs rounding.
        return "var p = Array.from(document.querySelectorAll('.member-pin')).find(function (e) {"
               " return e.querySelector('.tag').textContent.indexOf('Ben') === 0; });"
               " return !!p && Math.abs(Number(p.dataset.lat) - " + std::to_string(lati) + ") < 1e-6;";
    }
    static fs::path screenshots() {
        const auto dir = fs::current_path() / "screenshots";
        fs::create_directories(dir);
        return dir;
    }

    // Every request gets the same PNG, whatever tile it asks for; the picture is made once, when
    // the lambda is created.
    LoopbackHttpServer tiles{[picture = tilePicture()](const std::string&) {
        return LoopbackHttpServer::Reply{200, picture, "image/png"};
    }};
    TestDatabase database{"sqlite"};
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<Installation> ann, ben;
    std::string group, link, linkId;
    // Declared last, so it is destroyed first and the agent quits before the tile server and
    // database go.
    Browser browser;
};

TEST_F(SharePageBrowserTest, APhoneSeesTheMembersNamedAndAReportMovesTheirPin) {
    // 390 by 844 with touch is the phone's screen.
    browser.open(link, 390, 844, true);
    ASSERT_TRUE(browser.waitUntil("return document.querySelectorAll('.member-pin').length === 2"));
    auto pins = browser.eval(kPins);
    ASSERT_EQ(pins.size(), 2u) << pins;
    std::set<std::string> names;
    for (const auto& pin : pins) {
        names.insert(pin.at("name").get<std::string>());
        // Checked for each pin: the initial view must fit both members.
        EXPECT_TRUE(pin.at("inView").get<bool>()) << "the view fits the members: " << pin;
    }
    EXPECT_EQ(names, (std::set<std::string>{"Ann", "Ben"}));
    EXPECT_EQ(browser.eval("return document.getElementById('title').textContent"), "Sunday ride");
    EXPECT_EQ(browser.eval("return Array.from(document.querySelectorAll('.waypoint-pin')).map(function (w) { return w.textContent; })"),
              (json{"1", "2"}));
    EXPECT_EQ(browser.eval("return document.querySelectorAll('path.leaflet-interactive, svg path').length > 0"), true)
        << "Ann's trail";
    // The trip table: Ann heads for waypoint 2, 1.2 km away, in about five minutes.
    const auto rows = browser.eval(
        "return Array.from(document.querySelectorAll('#trip tbody tr')).map(function (r) {"
        " return Array.from(r.cells).map(function (c) { return c.textContent; }); })");
    ASSERT_EQ(rows.size(), 2u) << rows;
    EXPECT_EQ(rows[0][0], "Ann");
    EXPECT_EQ(rows[0][1], "Waypoint 2");
    EXPECT_EQ(rows[0][2], "1.2 km");
    // An eta 300 seconds ahead can show as 5 or 4 minutes, depending on how many seconds pass
    // between setup and rendering; either is accepted.
    EXPECT_TRUE(rows[0][3] == "in 5 min" || rows[0][3] == "in 4 min") << rows[0];
    EXPECT_TRUE(browser.waitUntil("return document.querySelectorAll('.leaflet-tile-loaded').length > 0"));
    EXPECT_EQ(browser.eval("return document.querySelector('.leaflet-control-attribution').textContent.indexOf('Test tiles') >= 0"),
              true);
    browser.screenshot((screenshots() / "share-page-phone.png").string());

    // Ben moves: his pin follows within two seconds, without a reload.
    browser.eval("window.sameDocument = true; return true");
    const auto reported = std::chrono::steady_clock::now();
    ASSERT_EQ(ben->call(200, {{"lati", "47.2655"}, {"longi", "11.405"}}).value("code", -1), 0);
    // waitUntil gives up after two seconds; the steady-clock check below measures the same bound
    // from just before the report.
    ASSERT_TRUE(browser.waitUntil(benAt(47.2655), 2));
    EXPECT_LT(std::chrono::steady_clock::now() - reported, std::chrono::seconds(2));
    EXPECT_EQ(browser.eval("return window.sameDocument === true"), true);
    // Nothing the page loads is refused by its policy.
    for (const auto& line : browser.consoleLog()) EXPECT_EQ(line.find("Content Security Policy"), std::string::npos) << line;
}

TEST_F(SharePageBrowserTest, RevokedAndEndedLinksTurnThePageExpiredWithoutAReload) {
    browser.open(link);
    ASSERT_TRUE(browser.waitUntil("return document.querySelectorAll('.member-pin').length === 2"));
    browser.screenshot((screenshots() / "share-page-desktop.png").string());
    browser.eval("window.sameDocument = true; return true");
    // Ben's call 322 names the link by linkId; the already open page must switch to expired
    // without navigating.
    ASSERT_EQ(ben->call(322, {{"groupID", group}, {"linkID", linkId}}), kOk);
    EXPECT_TRUE(browser.waitUntil(kExpiredShown, 2));
    EXPECT_EQ(browser.eval("return window.sameDocument === true"), true);

    // A link that runs out while it is open.
    const auto other = ann->call(320, {{"groupID", group}, {"lifetime", "15m"}});
    // Sets the second link to end two seconds from now, in WallClock seconds, so it is still live
    // when opened and runs out while it is shown.
    database.execute("UPDATE share_links SET ends_at = " + std::to_string(WallClock::now() + 2) +
                     " WHERE id = " + other.at("linkID").get<std::string>());
    browser.open(other.at("link"));
    ASSERT_TRUE(browser.waitUntil("return document.querySelectorAll('.member-pin').length === 2"));
    browser.eval("window.sameDocument = true; return true");
    // Six seconds leaves room after the two-second end for the page to notice that the link has
    // run out.
    EXPECT_TRUE(browser.waitUntil(kExpiredShown, 6));
    EXPECT_EQ(browser.eval("return window.sameDocument === true"), true);
}

TEST_F(SharePageBrowserTest, AWrongTokenShowsTheSameExpiredPage) {
    // Keeps the address up to its last slash and replaces only the token, so the request still
    // reaches the share page, but with a token no link was made with.
    browser.open(link.substr(0, link.rfind('/') + 1) + "AAAAAAAAAAAAAAAAAAAAAA", 390, 844, true);
    EXPECT_TRUE(browser.waitUntil(kExpiredShown));
    browser.screenshot((screenshots() / "share-page-expired.png").string());
}

}  // namespace
}  // namespace kelpa::server::testing
