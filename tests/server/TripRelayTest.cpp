// Progress along the waypoints goes with the positions: the service keeps what a device
// reports, relays it to the members who may see positions, tells them of arrivals and
// departures, and works nothing out itself.
#include <gmock/gmock.h>

#include "tests/server/PushListener.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

bool isTripEvent(const json& p) { return p.is_object() && p.value("acme-action", 0) == 305; }

// Ann and Ben are joined to Ann's open group, Cid is a member who has not joined; Ben and
// Cid hold push connections.
class TripRelayTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        for (auto* who : {&ann, &ben, &cid}) *who = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        cid->registerEmail("cid@example.org", "Cid");
        group = openGroup(*ann, "Tour", {ben.get(), cid.get()});
        for (auto* who : {ann.get(), ben.get()}) ASSERT_EQ(who->call(305, {{"groupID", group}}), kOk);
        ben->anonymous(106, {{"token", "be02"}});
        benPushes = std::make_unique<PushListener>(server->port(), ben->deviceId(), "be02");
        cid->anonymous(106, {{"token", "c1d2"}});
        cidPushes = std::make_unique<PushListener>(server->port(), cid->deviceId(), "c1d2");
    }
    // Reports answer whether somebody looks; Ben's downloads below are looking.
    json report(Installation& who, const json& trip) {
        return who.call(200, {{"lati", "47.5"}, {"longi", "11.5"}, {"trip", trip.dump()}});
    }
    // The progress in the one position listed (Ann's: nobody else reports here).
    static json tripOf(const json& positions) {
        EXPECT_EQ(positions.size(), 1u) << positions;
        return positions.empty() ? json() : positions[0].value("trip", json());
    }
    // Ben hears from Ann after everything sent before, pushes keeping their order.
    void marker(Installation& to, PushListener& pushes) {
        ASSERT_EQ(ann->call(600, {{"text", "marker"}, {"toUserID", to.userId()}}), kOk);
        ASSERT_TRUE(pushes.waitFor([](const json& p) { return p.value("acme-action", 0) == 601; }));
    }

    std::unique_ptr<Installation> ann, ben, cid;
    std::string group;
    std::unique_ptr<PushListener> benPushes, cidPushes;
};

const json kArrivedAtTwo = json::parse(R"({"next":3,"distance":1200,"eta":"2026-12-13T10:20:00","reached":[1,2],
  "at":2,"events":[{"event":"passed","waypoint":1,"time":"2026-12-13T09:50:00"},
                   {"event":"arrived","waypoint":2,"time":"2026-12-13T10:05:00"}]})");

TEST_P(TripRelayTest, ProgressGoesWithThePositionAndArrivalsArePushedToTheJoinedMembers) {
    ASSERT_EQ(report(*ann, kArrivedAtTwo).at("code"), 0);
    // Kept as it came, without the events, and listed with the position.
    auto kept = kArrivedAtTwo;
    kept.erase("events");
    EXPECT_EQ(tripOf(ben->call(201, {{"groupID", group}})), kept);
    // In the members' records too.
    const auto members = ben->call(309, {{"groupID", group}});
    bool found = false;
    for (const auto& m : members)
        if (m.at("User").at("userID") == ann->userId()) {
            EXPECT_EQ(m.at("Device").at("Position").at("trip"), kept);
            found = true;
        }
    EXPECT_TRUE(found) << members;
    // Ben hears each event, and the position push carries the progress.
    ASSERT_TRUE(benPushes->waitFor([&](const json& p) { return isTripEvent(p) && p.at("event") == "arrived"; }));
    std::vector<json> events;
    for (const auto& p : benPushes->received())
        if (isTripEvent(p)) events.push_back(p);
    EXPECT_THAT(events, ::testing::ElementsAre(
                            json{{"acme-action", 305}, {"groupID", group}, {"userID", ann->userId()},
                                 {"event", "passed"}, {"waypoint", 1}, {"time", "2026-12-13T09:50:00"}},
                            json{{"acme-action", 305}, {"groupID", group}, {"userID", ann->userId()},
                                 {"event", "arrived"}, {"waypoint", 2}, {"time", "2026-12-13T10:05:00"}}));
    ASSERT_TRUE(benPushes->waitFor([&](const json& p) {
        return p.value("acme-action", 0) == 303 && p.at("positions").at(0).value("trip", json()) == kept;
    }));
    // Cid, a member who has not joined, hears nothing of it.
    marker(*cid, *cidPushes);
    for (const auto& p : cidPushes->received()) EXPECT_FALSE(isTripEvent(p)) << p;
}

TEST_P(TripRelayTest, ReportsWithoutProgressKeepNoneAndLeavingForgetsIt) {
    ASSERT_EQ(ann->call(200, {{"lati", "47.5"}, {"longi", "11.5"}}).at("code"), 0);
    EXPECT_TRUE(tripOf(ben->call(201, {{"groupID", group}})).is_null());
    ASSERT_EQ(report(*ann, {{"next", 1}, {"reached", json::array()}}).at("code"), 0);
    EXPECT_EQ(tripOf(ben->call(201, {{"groupID", group}})).at("next"), 1);
    // Leaving and joining again starts without a position and without progress.
    ASSERT_EQ(ann->call(308, {{"groupID", group}}), kOk);
    ASSERT_EQ(ann->call(305, {{"groupID", group}}), kOk);
    ASSERT_EQ(ann->call(200, {{"lati", "47.5"}, {"longi", "11.5"}}).at("code"), 0);
    EXPECT_TRUE(tripOf(ben->call(201, {{"groupID", group}})).is_null());
}

TEST_P(TripRelayTest, ProgressThatIsNotOneIsRefusedAndNothingIsKept) {
    for (const auto* bad : {
             "not json",
             "[1,2]",
             R"({"next":"3"})",
             R"({"next":-1})",
             R"({"distance":-5})",
             R"({"reached":[1,"2"]})",
             R"({"eta":12})",
             R"({"events":[{"event":"teleported","waypoint":1,"time":"2026-12-13T10:05:00"}]})",
             R"({"events":[{"event":"arrived","time":"2026-12-13T10:05:00"}]})",
         }) {
        EXPECT_EQ(ann->call(200, {{"lati", "47.5"}, {"longi", "11.5"}, {"trip", bad}}),
                  (json{{"code", 1}, {"info", "Malformed field trip"}}))
            << bad;
    }
    EXPECT_EQ(ben->call(201, {{"groupID", group}}), json::array());
    // Fields the service does not know stay with the client.
    ASSERT_EQ(report(*ann, {{"next", 2}, {"secret", "x"}}).at("code"), 0);
    EXPECT_FALSE(tripOf(ben->call(201, {{"groupID", group}})).contains("secret"));
}

TEST_P(TripRelayTest, OnlyMembersReadTheProgress) {
    ASSERT_EQ(report(*ann, kArrivedAtTwo).at("code"), 0);
    auto eve = install();
    eve.registerEmail("eve@example.org", "Eve");
    EXPECT_EQ(eve.call(201, {{"groupID", group}}).at("code"), 1);
    EXPECT_EQ(eve.call(309, {{"groupID", group}}).at("code"), 1);
}

INSTANTIATE_TEST_SUITE_P(Server, TripRelayTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
