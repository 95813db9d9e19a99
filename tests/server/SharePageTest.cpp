// The page a share link opens and its live stream: the same page for every token, the group as
// a stranger may see it (display names and positions, nothing that identifies a member), each
// move within a second, and nothing once the link has ended or when tokens are guessed.
#include <gmock/gmock.h>

#include <chrono>

#include "server/WallClock.h"
#include "tests/server/HttpTestClient.h"
#include "tests/server/PushListener.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

const json kExpired = {{"type", "expired"}};

bool ofType(const json& frame, const char* type) { return frame.is_object() && frame.value("type", "") == type; }

std::string headerOf(const HttpTestClient::Response& response, const std::string& name) {
    const auto it = response.headers.find(name);
    return it == response.headers.end() ? std::string() : it->second;
}

// Ann leads an open group with two waypoints; Ben is joined with her, Cid is a member who is
// not joined; Ann has made a link.
class SharePageTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        for (auto* who : {&ann, &ben, &cid}) *who = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        cid->registerEmail("cid@example.org", "Cid");
        group = openGroup(*ann, "Sunday ride", {ben.get(), cid.get()});
        for (const auto& [number, lati] : {std::pair{1, "47.30"}, std::pair{2, "47.40"}})
            ASSERT_EQ(ann->call(400, {{"groupID", group}, {"lati", lati}, {"longi", "11.40"}, {"number", std::to_string(number)}}),
                      kOk);
        for (auto* who : {ann.get(), ben.get()}) ASSERT_EQ(who->call(305, {{"groupID", group}}), kOk);
        ASSERT_EQ(ann->call(200, {{"lati", "47.26"}, {"longi", "11.39"}}).value("code", -1), 0);
        const auto made = ann->call(320, {{"groupID", group}, {"lifetime", "1h"}});
        ASSERT_EQ(made.value("code", -1), 0) << made;
        link = made.at("link");
        linkId = made.at("linkID");
        token = link.substr(link.rfind('/') + 1);
    }
    std::unique_ptr<PushListener> open(const std::string& which) {
        return std::make_unique<PushListener>(server->port(), "/s/" + which + "/live");
    }
    static json snapshotOf(const PushListener& page) {
        for (const auto& frame : page.received())
            if (ofType(frame, "snapshot")) return frame;
        return {};
    }

    std::unique_ptr<Installation> ann, ben, cid;
    std::string group, link, linkId, token;
};

TEST_P(SharePageTest, EveryTokenGetsTheSamePageWithAStrictPolicyAndNoCookie) {
    HttpTestClient http(server->port());
    const auto right = http.get("/s/" + token);
    const auto wrong = http.get("/s/AAAAAAAAAAAAAAAAAAAAAA");
    ASSERT_EQ(right.status, 200);
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(right.body, wrong.body);
    EXPECT_THAT(right.body, ::testing::HasSubstr("This link has expired"));
    EXPECT_THAT(right.body, ::testing::Not(::testing::HasSubstr(token)));
    const auto policy = headerOf(right, "Content-Security-Policy");
    EXPECT_THAT(policy, ::testing::HasSubstr("default-src 'none'"));
    EXPECT_THAT(policy, ::testing::HasSubstr("script-src 'self'"));
    EXPECT_THAT(policy, ::testing::HasSubstr("img-src 'self' data: https://tile.openstreetmap.org"));
    EXPECT_EQ(headerOf(right, "Referrer-Policy"), "no-referrer");
    EXPECT_EQ(headerOf(right, "Set-Cookie"), "");
    // The page's own script and Leaflet come from the service; unknown assets do not.
    for (const char* asset : {"/web/share.js", "/web/share.css", "/web/leaflet/leaflet.js", "/web/leaflet/leaflet.css",
                              "/web/leaflet/images/marker-icon.png"})
        EXPECT_EQ(http.get(asset).status, 200) << asset;
    EXPECT_EQ(http.get("/web/../kelpa.db").status, 404);
    EXPECT_EQ(http.get("/web/nothing.js").status, 404);
}

TEST_P(SharePageTest, ThePageSeesNamesAndPositionsOfTheJoinedMembersAndEachMove) {
    auto page = open(token);
    ASSERT_TRUE(page->waitFor([](const json& f) { return ofType(f, "snapshot"); }));
    const auto snapshot = snapshotOf(*page);
    EXPECT_EQ(snapshot.at("description"), "Sunday ride");
    EXPECT_NEAR(snapshot.at("endsIn").get<double>(), 3600, 5);
    EXPECT_EQ(snapshot.at("staleAfter"), 20);
    ASSERT_EQ(snapshot.at("members").size(), 1u);
    EXPECT_EQ(snapshot["members"][0].at("name"), "Ann");
    EXPECT_EQ(snapshot["members"][0].at("lat"), 47.26);
    EXPECT_EQ(snapshot.at("waiting"), (json::array({{{"k", 1}, {"name", "Ben"}}})));  // joined, no position yet
    EXPECT_EQ(snapshot.at("waypoints").size(), 2u);
    EXPECT_EQ(snapshot.at("trails").size(), 1u);
    // Nothing that names a member but the display name: not Cid, who is not joined.
    const auto text = snapshot.dump();
    for (const auto& secret : {ann->userId(), ben->userId(), cid->userId(), std::string("example.org"),
                               std::string("Cid"), ann->deviceId(), group})
        EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("\"" + secret + "\""))) << secret;

    // Ben's first report reaches the page at once, under Ben's number.
    const auto reported = std::chrono::steady_clock::now();
    ASSERT_EQ(ben->call(200, {{"lati", "47.27"}, {"longi", "11.38"}}).value("code", -1), 0);
    ASSERT_TRUE(page->waitFor([](const json& f) {
        return ofType(f, "positions") && f["members"][0].value("k", -1) == 1 && f["members"][0].value("lat", 0.0) == 47.27;
    }));
    // Held at most a second behind Ann's report before it (one frame a second), then sent.
    EXPECT_LT(std::chrono::steady_clock::now() - reported, milliseconds(2000));
    // Cid joins: the page is shown the group again, with Cid.
    ASSERT_EQ(cid->call(305, {{"groupID", group}}), kOk);
    ASSERT_TRUE(page->waitFor([](const json& f) {
        return ofType(f, "snapshot") && f.at("waiting").dump().find("Cid") != std::string::npos;
    }));
}

TEST_P(SharePageTest, RevokedWrongAndEndedLinksShowNothing) {
    auto page = open(token);
    ASSERT_TRUE(page->waitFor([](const json& f) { return ofType(f, "snapshot"); }));
    ASSERT_EQ(ben->call(322, {{"groupID", group}, {"linkID", linkId}}), kOk);
    ASSERT_TRUE(page->waitFor([](const json& f) { return f == kExpired; }));
    EXPECT_TRUE(page->waitForClose());
    // Opened anew, it is expired at once, like a token that never was and a malformed one.
    for (const auto& which : {token, std::string("AAAAAAAAAAAAAAAAAAAAAA"), std::string("not-a-token")}) {
        auto again = open(which);
        ASSERT_TRUE(again->waitForClose()) << which;
        EXPECT_EQ(again->received(), (std::vector<json>{kExpired})) << which;
    }
    // A link whose time is up ends the open page's stream at that moment.
    const auto other = ann->call(320, {{"groupID", group}, {"lifetime", "15m"}});
    const std::string otherLink = other.at("link");
    database->execute("UPDATE share_links SET ends_at = " + std::to_string(WallClock::now() + 1) +
                      " WHERE id = " + other.at("linkID").get<std::string>());
    auto ending = open(otherLink.substr(otherLink.rfind('/') + 1));
    ASSERT_TRUE(ending->waitFor([](const json& f) { return ofType(f, "snapshot"); }));
    ASSERT_TRUE(ending->waitFor([](const json& f) { return f == kExpired; }, milliseconds(5000)));
    EXPECT_TRUE(ending->waitForClose());
}

TEST_P(SharePageTest, GuessingTokensFromOneAddressIsCutOff) {
    // Wrong tokens from one address count; once too many, even the right token shows nothing
    // there for a while.
    for (int i = 0; i < 30; ++i) {
        auto guess = open("AAAAAAAAAAAAAAAAAAAA" + std::string(1, static_cast<char>('A' + i % 26)) + "A");
        ASSERT_TRUE(guess->waitForClose());
    }
    auto page = open(token);
    ASSERT_TRUE(page->waitForClose());
    EXPECT_EQ(page->received(), (std::vector<json>{kExpired}));
}

TEST_P(SharePageTest, ADeletedGroupEndsItsPages) {
    auto page = open(token);
    ASSERT_TRUE(page->waitFor([](const json& f) { return ofType(f, "snapshot"); }));
    ASSERT_EQ(ann->call(303, {{"groupID", group}}), kOk);
    ASSERT_TRUE(page->waitFor([](const json& f) { return f == kExpired; }));
    EXPECT_TRUE(page->waitForClose());
}

INSTANTIATE_TEST_SUITE_P(Server, SharePageTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
