// A reported position reaches the push connections of the group's other joined members at
// once, at most one frame per group per second, and nobody else's.
#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <set>

#include "server/WallClock.h"
#include "tests/server/PushListener.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool isPositions(const json& p) { return p.is_object() && p.value("acme-action", 0) == 303; }

// The latitude of the user's entry in a position push, NaN when it has none.
double latitudeOf(const json& push, const std::string& user) {
    for (const auto& p : push.value("positions", json::array()))
        if (p.value("userID", "") == user) return p.at("lati").get<double>();
    return std::nan("");
}

// Ann leads an open group; Ben and Cid are joined to it, each with a push connection.
class PositionPushTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        for (auto* who : {&ann, &ben, &cid}) *who = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        cid->registerEmail("cid@example.org", "Cid");
        group = openGroup(*ann, "Convoy", {ben.get(), cid.get()});
        for (auto* who : {ann.get(), ben.get(), cid.get()}) ASSERT_EQ(who->call(305, {{"groupID", group}}), kOk);
        benPushes = listen(*ben, "be01");
        cidPushes = listen(*cid, "c1d0");
    }
    std::unique_ptr<PushListener> listen(Installation& who, const std::string& token, ServerProcess* via = nullptr) {
        who.anonymous(106, {{"token", token}});
        return std::make_unique<PushListener>((via ? via : server.get())->port(), who.deviceId(), token);
    }
    static json report(Installation& who, double lati) {
        return who.call(200, {{"lati", std::to_string(lati)}, {"longi", "11.5"}});
    }
    static std::vector<json> positionPushes(const PushListener& pushes) {
        std::vector<json> out;
        for (const auto& p : pushes.received())
            if (isPositions(p)) out.push_back(p);
        return out;
    }
    // Ann texts the member and waits for the push: pushes to a device keep their order, so
    // whatever was pushed before has arrived by then.
    void marker(Installation& to, PushListener& pushes) {
        ASSERT_EQ(ann->call(600, {{"text", "marker"}, {"toUserID", to.userId()}}), kOk);
        ASSERT_TRUE(pushes.waitFor([](const json& p) { return p.value("acme-action", 0) == 601; }));
    }
    static bool waitForLatitude(PushListener& pushes, const std::string& user, double lati,
                                milliseconds timeout = milliseconds(1000)) {
        return pushes.waitFor([&](const json& p) { return isPositions(p) && latitudeOf(p, user) == lati; }, timeout);
    }

    std::unique_ptr<Installation> ann, ben, cid;
    std::string group;
    std::unique_ptr<PushListener> benPushes, cidPushes;
};

TEST_P(PositionPushTest, AReportReachesTheOtherJoinedMembersWithinASecond) {
    ASSERT_EQ(report(*ann, 47.25), kReported);
    ASSERT_TRUE(waitForLatitude(*benPushes, ann->userId(), 47.25));
    ASSERT_TRUE(waitForLatitude(*cidPushes, ann->userId(), 47.25));
    const auto push = positionPushes(*benPushes).at(0);
    EXPECT_EQ(push.at("groupID"), group);
    const auto& entry = push.at("positions").at(0);
    EXPECT_EQ(entry.at("longi"), 11.5);
    // The same record as the positions action lists.
    const auto listed = ben->call(201, {{"groupID", group}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(entry.at("deviceID"), listed[0].at("deviceID"));
    EXPECT_EQ(entry.at("synchronized"), listed[0].at("synchronized"));
}

TEST_P(PositionPushTest, ReportsWithinASecondArriveTogetherWithTheLatestOfEachMember) {
    const auto start = steady_clock::now();
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(report(*ann, 47.0 + i / 100.0), kReported);
        ASSERT_EQ(report(*cid, 48.0 + i / 100.0), kReported);
    }
    const auto elapsed = steady_clock::now() - start;
    ASSERT_TRUE(waitForLatitude(*benPushes, ann->userId(), 47.05, milliseconds(2500)));
    ASSERT_TRUE(waitForLatitude(*benPushes, cid->userId(), 48.05, milliseconds(2500)));
    const auto frames = positionPushes(*benPushes);
    // One frame at once, then one per second that the reports went on for.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    EXPECT_LE(frames.size(), static_cast<std::size_t>(2 + seconds));
    EXPECT_LT(frames.size(), 10u);
    for (const auto& frame : frames) {
        std::set<std::string> users;
        for (const auto& p : frame.at("positions")) EXPECT_TRUE(users.insert(p.at("userID")).second) << frame;
    }
    // Cid is not sent the frame that held only his own first position.
    for (const auto& frame : positionPushes(*cidPushes))
        EXPECT_FALSE(std::isnan(latitudeOf(frame, ann->userId()))) << frame;
}

TEST_P(PositionPushTest, MembersWhoLeftOrWereRemovedAndOtherGroupsHearNothing) {
    // Dan is joined to another group of Ann's; Cid leaves; Ben is removed.
    auto dan = std::make_unique<Installation>(install());
    dan->registerEmail("dan@example.org", "Dan");
    const auto other = openGroup(*ann, "Elsewhere", {dan.get()});
    ASSERT_EQ(dan->call(305, {{"groupID", other}}), kOk);
    auto danPushes = listen(*dan, "da01");
    ASSERT_EQ(cid->call(308, {{"groupID", group}}), kOk);
    ASSERT_EQ(ann->call(307, {{"groupID", group}, {"removeID", ben->userId()}}), kOk);

    ASSERT_EQ(ann->call(500, {{"contactID", ben->userId()}}), kOk);  // still someone she may text
    ASSERT_EQ(report(*ann, 47.5), kReported);
    marker(*dan, *danPushes);
    marker(*cid, *cidPushes);
    marker(*ben, *benPushes);
    EXPECT_THAT(positionPushes(*danPushes), ::testing::IsEmpty());
    EXPECT_THAT(positionPushes(*cidPushes), ::testing::IsEmpty());
    EXPECT_THAT(positionPushes(*benPushes), ::testing::IsEmpty());
}

TEST_P(PositionPushTest, ReportersHearWhenSomebodyElseLooksAndWhenNobodyDoes) {
    const auto viewersAre = [](std::vector<std::string> users) {
        return [users](const json& p) {
            return p.value("acme-action", 0) == 304 && p.at("viewers") == json(users);
        };
    };
    // Ben opens the map: Cid hears that Ben looks; Ann's reports are watched, Ben's are not.
    EXPECT_EQ(ben->call(202, {{"groupID", group}, {"watching", "1"}}), kReported);
    ASSERT_TRUE(cidPushes->waitFor(viewersAre({ben->userId()})));
    EXPECT_EQ(report(*ann, 47.1), (json{{"code", 0}, {"watched", true}}));
    EXPECT_EQ(report(*ben, 47.2), kReported);
    // Cid downloads the positions, which is looking too.
    ASSERT_TRUE(cid->call(201, {{"groupID", group}}).is_array());
    ASSERT_TRUE(benPushes->waitFor(viewersAre({ben->userId(), cid->userId()})));
    EXPECT_EQ(report(*ben, 47.3), (json{{"code", 0}, {"watched", true}}));
    // Both go: one closes the map, the other leaves the group.
    EXPECT_EQ(cid->call(202, {{"groupID", group}, {"watching", "0"}}), (json{{"code", 0}, {"watched", true}}));
    ASSERT_EQ(ben->call(308, {{"groupID", group}}), kOk);
    ASSERT_TRUE(cidPushes->waitFor(viewersAre({})));
    EXPECT_EQ(report(*ann, 47.4), kReported);
    // Ben, no longer joined, cannot watch.
    EXPECT_EQ(ben->call(202, {{"groupID", group}, {"watching", "1"}}),
              (json{{"code", 1}, {"info", "Not joined to this group"}}));
}

TEST_P(PositionPushTest, AGroupOutsideItsWindowTakesNoReportsAndPushesNothing) {
    const auto now = WallClock::now();
    // Ann leaves the open group for one whose window has not begun: neither joining it nor
    // reporting works, and nothing reaches its members.
    EXPECT_EQ(ann->call(308, {{"groupID", group}}), kOk);
    const auto later = ann->call(300, {{"description", "Tomorrow"},
                                       {"startTime", WallClock::format(now + 86400)},
                                       {"endTime", WallClock::format(now + 90000)},
                                       {"groupType", "1"}});
    ASSERT_EQ(later.value("code", 0), 0) << later;
    const std::string tomorrow = later.at("groupID");
    ASSERT_EQ(ann->call(306, {{"groupID", tomorrow}, {"inviteID", ben->userId()}}), kOk);
    EXPECT_EQ(ann->call(305, {{"groupID", tomorrow}}).at("code"), 1);
    EXPECT_EQ(report(*ann, 47.5).at("code"), 1);
    marker(*ben, *benPushes);
    EXPECT_THAT(positionPushes(*benPushes), ::testing::IsEmpty());
}

TEST_P(PositionPushTest, AReportMadeThroughAnotherServerProcessArrivesToo) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "several processes share a PostgreSQL database";
    ServerProcess second(database->url(), database->directory());
    second.start();
    Installation annThere(second.port(), ann->deviceId());
    annThere.setUserId(ann->userId());
    auto benThere = listen(*ben, "be01", &second);
    ASSERT_EQ(report(annThere, 47.75), kReported);
    EXPECT_TRUE(waitForLatitude(*benPushes, ann->userId(), 47.75));
    EXPECT_TRUE(waitForLatitude(*benThere, ann->userId(), 47.75));
    // Both processes hold Ann's later reports for a second; what each held last arrives (in
    // either order: they were made within the same second of the service's clock).
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(report(i % 2 ? *ann : annThere, 47.8 + i / 100.0), kReported);
    }
    EXPECT_TRUE(waitForLatitude(*benPushes, ann->userId(), 47.83, milliseconds(2500)) ||
                waitForLatitude(*benPushes, ann->userId(), 47.84, milliseconds(100)));
    second.terminate();
}

INSTANTIATE_TEST_SUITE_P(Server, PositionPushTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
