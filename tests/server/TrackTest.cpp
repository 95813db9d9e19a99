// Each fix a device sends, live (200) or later in batches (203), goes into the member's track
// in the group; the newest fix is the position. Members read the tracks (204) until a
// retention after the group's end.
#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/Options.h"
#include "tests/server/PushListener.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

const json kMalformedTime = {{"code", 1}, {"info", "Malformed field time"}};
const json kMalformedFixes = {{"code", 1}, {"info", "Malformed field fixes"}};
const json kNotMember = {{"code", 1}, {"info", "Not a member of this group"}};

json storedReply(int stored) { return {{"code", 0}, {"stored", stored}}; }

struct Fix {
    std::int64_t at;
    double lati;
};

std::string fixesText(const std::vector<Fix>& fixes) {
    auto list = json::array();
    for (const auto& f : fixes) list.push_back({{"lati", f.lati}, {"longi", 11.5}, {"time", WallClock::format(f.at)}});
    return list.dump();
}

// `count` fixes a second apart from `first`, their latitudes telling them apart.
std::vector<Fix> fixesFrom(std::int64_t first, int count) {
    std::vector<Fix> out;
    for (int i = 0; i < count; ++i) out.push_back({first + i, 47 + i / 10000.0});
    return out;
}

// Ann leads a group open from two hours ago for another hour; Ben and Cid are joined to it,
// Ben listening for pushes; Dan is a member who has not joined; Eve is no member.
class TrackTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        for (auto* who : {&ann, &ben, &cid, &dan, &eve}) *who = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        cid->registerEmail("cid@example.org", "Cid");
        dan->registerEmail("dan@example.org", "Dan");
        eve->registerEmail("eve@example.org", "Eve");
        t0 = WallClock::now();
        group = newGroup(t0 - 7200, t0 + 3600);
        for (auto* who : {ann.get(), ben.get(), cid.get()}) ASSERT_EQ(who->call(305, {{"groupID", group}}), kOk);
        ben->anonymous(106, {{"token", "be03"}});
        benPushes = std::make_unique<PushListener>(server->port(), ben->deviceId(), "be03");
    }
    std::string newGroup(std::int64_t start, std::int64_t end) {
        const std::string id = ann->call(300, {{"description", "Tour"},
                                               {"startTime", WallClock::format(start)},
                                               {"endTime", WallClock::format(end)},
                                               {"groupType", "1"}})
                                   .at("groupID");
        for (const auto* who : {ben.get(), cid.get(), dan.get()})
            EXPECT_EQ(ann->call(306, {{"groupID", id}, {"inviteID", who->userId()}}), kOk);
        return id;
    }
    json report(Installation& who, double lati, std::optional<std::int64_t> at) {
        HttpTestClient::Fields fields = {{"lati", std::to_string(lati)}, {"longi", "11.5"}};
        if (at) fields.emplace_back("time", WallClock::format(*at));
        return who.call(200, fields);
    }
    json sendFixes(Installation& who, const std::vector<Fix>& fixes, const std::string& to = {}) {
        return who.call(203, {{"groupID", to.empty() ? group : to}, {"fixes", fixesText(fixes)}});
    }
    json readTrack(Installation& who, HttpTestClient::Fields fields = {}, const std::string& of = {}) {
        fields.emplace_back("groupID", of.empty() ? group : of);
        return who.call(204, fields);
    }
    // Every entry of the group's track, page by page.
    json wholeTrack(Installation& who, const std::string& of = {}) {
        json all = json::array();
        for (;;) {
            HttpTestClient::Fields fields;
            if (!all.empty()) fields.emplace_back("after", all.back().at("id").get<std::string>());
            const auto page = readTrack(who, fields, of);
            EXPECT_TRUE(page.is_array()) << page;
            if (!page.is_array()) return all;
            for (const auto& entry : page) all.push_back(entry);
            if (page.size() < 5000) return all;
        }
    }
    std::int64_t rowsOf(const std::string& of) const {
        return std::stoll(database->value("SELECT COUNT(*) FROM tracks WHERE group_id = " + of));
    }
    // The member's position as 201 lists it (to Dan, whose downloads are not looking at the map).
    json positionOf(const Installation& who) {
        for (const auto& p : dan->call(201, {{"groupID", group}}))
            if (p.at("deviceID") == deviceIdOf(who)) return p;
        return nullptr;
    }
    // The member's entry in a position push, null when it has none.
    static json entryOf(const json& push, const Installation& who) {
        if (push.value("acme-action", 0) != 303) return nullptr;
        for (const auto& entry : push.at("positions"))
            if (entry.at("userID") == who.userId()) return entry;
        return nullptr;
    }
    // The deviceID under which the members' records show the member's device.
    std::string deviceIdOf(const Installation& who) {
        for (const auto& m : dan->call(309, {{"groupID", group}}))
            if (m.at("User").at("userID") == who.userId() && m.at("Device").is_object())
                return m.at("Device").at("deviceID");
        return {};
    }

    std::unique_ptr<Installation> ann, ben, cid, dan, eve;
    std::int64_t t0 = 0;
    std::string group;
    std::unique_ptr<PushListener> benPushes;
};

TEST_P(TrackTest, LiveReportsGoIntoTheTrackAndOnlyTheNewestBecomesThePosition) {
    // Each report in turn; only a fix at least as new as the position kept moves it.
    const struct {
        double lati;
        std::int64_t at;
        bool kept;  // a new entry of the track
    } reports[] = {
        {47.2, t0 - 60, true},
        {47.2, t0 - 60, false},    // the same fix again
        {47.1, t0 - 600, true},    // older than the position: track only
        {46.0, t0 - 8000, false},  // before the window opened: neither
    };
    std::int64_t rows = 0;
    for (const auto& r : reports) {
        EXPECT_EQ(report(*ann, r.lati, r.at), kReported) << r.lati;
        rows += r.kept ? 1 : 0;
        EXPECT_EQ(rowsOf(group), rows) << r.lati;
    }
    for (const auto* bad : {"2026-13-01T10:00:00", "2026-12-13 10:00:00", "yesterday", ""})
        EXPECT_EQ(ann->call(200, {{"lati", "44.0"}, {"longi", "11.5"}, {"time", bad}}), kMalformedTime) << bad;

    const auto position = positionOf(*ann);
    EXPECT_EQ(position.at("lati"), 47.2) << position;
    EXPECT_EQ(position.at("synchronized"), WallClock::format(t0 - 60));
    // Without a time the fix counts as made when it arrives: the newest now.
    const auto before = WallClock::now();
    ASSERT_EQ(report(*ann, 47.0, std::nullopt), kReported);
    const auto after = WallClock::now();
    EXPECT_EQ(positionOf(*ann).at("lati"), 47.0);
    const auto track = wholeTrack(*dan);
    ASSERT_EQ(track.size(), 3u) << track;
    EXPECT_EQ(track[0], (json{{"id", track[0].at("id")}, {"userID", ann->userId()}, {"deviceID", deviceIdOf(*ann)},
                              {"lati", 47.2}, {"longi", 11.5}, {"time", WallClock::format(t0 - 60)}}));
    EXPECT_EQ(track[1].at("time"), WallClock::format(t0 - 600));
    const auto last = WallClock::parse(track[2].at("time").get<std::string>()).value_or(0);
    EXPECT_TRUE(last >= before && last <= after) << track[2];
    EXPECT_EQ(track[2].at("lati"), 47.0);
    // A device clock running ahead: the fix counts as made when it arrives, so the live
    // position still goes through, and nothing is kept in the future.
    ASSERT_EQ(report(*ann, 45.0, WallClock::now() + 900), kReported);
    for (const auto& entry : wholeTrack(*dan))
        EXPECT_LE(WallClock::parse(entry.at("time").get<std::string>()).value_or(0), WallClock::now()) << entry;

    // Ben was pushed the position with the fix's time.
    ASSERT_TRUE(benPushes->waitFor([&](const json& p) {
        const auto entry = entryOf(p, *ann);
        return entry.is_object() && entry.at("lati") == 47.2 && entry.at("synchronized") == WallClock::format(t0 - 60);
    }));
    // An older fix is not pushed. Restarted, the service has no frame held that a push could
    // hide in: Ann's would go out at once, before Cid's.
    benPushes.reset();
    server->terminate();
    server->start();
    benPushes = std::make_unique<PushListener>(server->port(), ben->deviceId(), "be03");
    ASSERT_EQ(report(*ann, 47.05, t0 - 700), kReported);
    ASSERT_EQ(report(*cid, 48.0, std::nullopt), kReported);
    ASSERT_TRUE(benPushes->waitFor([&](const json& p) { return entryOf(p, *cid).is_object(); }));
    for (const auto& p : benPushes->received()) EXPECT_TRUE(entryOf(p, *ann).is_null()) << p;
}

TEST_P(TrackTest, BatchesKeepTheNewFixesInsideTheWindowOnce) {
    const auto full = fixesFrom(t0 - 6000, 500);
    EXPECT_EQ(sendFixes(*ann, full), storedReply(500));
    // Ann had no position yet: the batch's newest is it, and is pushed.
    EXPECT_EQ(positionOf(*ann).at("synchronized"), WallClock::format(t0 - 5501));
    ASSERT_TRUE(benPushes->waitFor([&](const json& p) {
        const auto entry = entryOf(p, *ann);
        return entry.is_object() && entry.at("synchronized") == WallClock::format(t0 - 5501);
    }));
    ASSERT_EQ(report(*ann, 47.9, t0 - 300), kReported);
    const struct {
        const char* what;
        std::vector<Fix> fixes;
        int stored;
    } batches[] = {
        {"the same batch again", full, 0},
        {"a fix the live report brought", {{t0 - 300, 47.9}}, 0},
        {"before the window", {{t0 - 7201, 46.0}}, 0},
        {"after the window", {{t0 + 3601, 46.0}}, 0},
        {"too far ahead of the clock", {{t0 + 1000, 46.0}}, 0},
        {"one new among old ones", {{t0 - 6000, 47.0}, {t0 - 400, 47.8}, {t0 - 300, 47.9}, {t0 - 7300, 46.0}}, 1},
    };
    std::int64_t rows = 501;
    for (const auto& b : batches) {
        EXPECT_EQ(sendFixes(*ann, b.fixes), storedReply(b.stored)) << b.what;
        rows += b.stored;
        EXPECT_EQ(rowsOf(group), rows) << b.what;
    }
    // None of them was newer than the live report's fix.
    EXPECT_EQ(positionOf(*ann).at("lati"), 47.9);
    EXPECT_EQ(positionOf(*ann).at("synchronized"), WallClock::format(t0 - 300));

    // Dan has not joined: his fixes are kept, but he has no position.
    EXPECT_EQ(sendFixes(*dan, {{t0 - 100, 45.5}}), storedReply(1));
    EXPECT_EQ(wholeTrack(*ann).back().at("userID"), dan->userId());
    EXPECT_EQ(dan->call(201, {{"groupID", group}}).size(), 1u);
}

TEST_P(TrackTest, AMalformedBatchIsRefusedWhole) {
    auto tooMany = fixesFrom(t0 - 6000, 501);
    const std::string valid = R"({"lati":47.5,"longi":11.5,"time":")" + WallClock::format(t0 - 60) + R"("})";
    for (const auto& bad : {
             fixesText(tooMany),
             std::string("[]"),
             std::string("not json"),
             valid,
             "[" + valid + R"(,{"lati":47.5,"longi":11.5}])",
             "[" + valid + R"(,{"lati":91,"longi":11.5,"time":"2026-12-13T10:05:00"}])",
             "[" + valid + R"(,{"lati":"47.5","longi":11.5,"time":"2026-12-13T10:05:00"}])",
             "[" + valid + R"(,{"lati":47.5,"longi":11.5,"time":"2026-12-13 10:05:00"}])",
             "[" + valid + R"(,[47.5,11.5]])",
         }) {
        EXPECT_EQ(ann->call(203, {{"groupID", group}, {"fixes", bad}}), kMalformedFixes) << bad.substr(0, 200);
    }
    EXPECT_EQ(rowsOf(group), 0);
    EXPECT_TRUE(positionOf(*ann).is_null());
}

TEST_P(TrackTest, MembersReadTheTracksPageByPage) {
    // Eleven batches: more than one page of entries.
    for (int batch = 0; batch < 11; ++batch)
        ASSERT_EQ(sendFixes(*ann, fixesFrom(t0 - 7000 + batch * 500, 500)), storedReply(500)) << batch;
    const auto first = readTrack(*dan);
    ASSERT_EQ(first.size(), 5000u);
    const auto all = wholeTrack(*dan);
    ASSERT_EQ(all.size(), 5500u);
    std::set<std::string> times;
    for (std::size_t i = 0; i < all.size(); ++i) {
        times.insert(all[i].at("time").get<std::string>());
        if (i > 0) {
            ASSERT_LT(std::stoll(all[i - 1].at("id").get<std::string>()), std::stoll(all[i].at("id").get<std::string>()));
        }
    }
    EXPECT_EQ(times.size(), 5500u);
    EXPECT_EQ(readTrack(*dan, {{"after", all.back().at("id").get<std::string>()}}), json::array());
    // `since` leaves out what was made before it.
    const auto recent = readTrack(*dan, {{"since", WallClock::format(t0 - 7000 + 5000)}});
    ASSERT_EQ(recent.size(), 500u);
    EXPECT_EQ(recent.front().at("time"), WallClock::format(t0 - 2000));
    EXPECT_EQ(readTrack(*dan, {{"since", "soon"}}), (json{{"code", 1}, {"info", "Malformed field since"}}));

    // Outsiders neither read nor send.
    EXPECT_EQ(readTrack(*eve), kNotMember);
    EXPECT_EQ(sendFixes(*eve, {{t0 - 60, 47.0}}), kNotMember);
    EXPECT_EQ(rowsOf(group), 5500);
}

TEST_P(TrackTest, TracksGoOnceTheRetentionAfterTheEndHasPassed) {
    // Three more groups, each with a fix, whose ends are then moved into the past.
    struct Case {
        const char* what;
        std::int64_t endedAgo;
        std::vector<std::string> extraArguments;
        bool kept;
        std::string group;
    };
    std::vector<Case> cases = {
        {"within the retention", 23 * 3600, {}, true, {}},
        {"past the retention", 25 * 3600, {}, false, {}},
        {"past a shorter retention", 2 * 3600, {"--track-retention", "90m"}, false, {}},
    };
    for (auto& c : cases) {
        c.group = newGroup(t0 - 7200, t0 + 3600);
        ASSERT_EQ(sendFixes(*ann, {{t0 - 60, 47.0}}, c.group), storedReply(1)) << c.what;
    }
    // Deleting a group deletes its track at once.
    ASSERT_EQ(sendFixes(*ann, {{t0 - 60, 47.0}}), storedReply(1));
    ASSERT_EQ(ann->call(303, {{"groupID", group}}), kOk);
    EXPECT_EQ(rowsOf(group), 0);

    benPushes.reset();
    for (auto& c : cases) {
        const auto end = WallClock::now() - c.endedAgo;
        database->execute("UPDATE travel_groups SET start_time = " + std::to_string(end - 7200) +
                          ", end_time = " + std::to_string(end) + " WHERE id = " + c.group);
        // Restarted with the case's options, the server purges at once.
        server->terminate();
        auto extra = std::vector<std::string>{"--social-config", social->writeConfig(database->directory())};
        extra.insert(extra.end(), c.extraArguments.begin(), c.extraArguments.end());
        server = std::make_unique<ServerProcess>(database->url(), database->directory(), extra);
        server->start();
        for (auto* who : {ann.get(), dan.get()}) who->setPort(server->port());
        // The first reply comes after the first purge.
        EXPECT_EQ(readTrack(*dan, {}, c.group).size(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(rowsOf(c.group), c.kept ? 1 : 0) << c.what;
        // Fixes made before the end still arrive until the retention has passed, and never
        // bring a purged track back.
        EXPECT_EQ(sendFixes(*ann, {{end - 60, 47.1}, {end + 60, 47.2}}, c.group), storedReply(c.kept ? 1 : 0))
            << c.what;
    }
}

TEST_P(TrackTest, AnEndedGroupsTrackIsNotServedBeforeThePurge) {
    ASSERT_EQ(sendFixes(*ann, {{t0 - 60, 47.0}}), storedReply(1));
    database->execute("UPDATE travel_groups SET end_time = " + std::to_string(WallClock::now() - 25 * 3600) +
                      " WHERE id = " + group);
    EXPECT_EQ(readTrack(*dan), json::array());
}

INSTANTIATE_TEST_SUITE_P(Server, TrackTest, ::testing::Values("sqlite", "postgresql"), engineName);

TEST(TrackRetentionOption, TakesANumberWithItsUnit) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::int64_t> seconds;  // none: refused as a usage error
    } cases[] = {
        {{}, 24 * 3600},
        {{"--track-retention", "90s"}, 90},
        {{"--track-retention", "30m"}, 1800},
        {{"--track-retention", "2h"}, 7200},
        {{"--track-retention", "7d"}, 7 * 86400},
        {{"--track-retention", "0s"}, 0},
        {{"--track-retention", "24"}, std::nullopt},
        {{"--track-retention", "h"}, std::nullopt},
        {{"--track-retention", "-1h"}, std::nullopt},
        {{"--track-retention", "1.5h"}, std::nullopt},
        {{"--track-retention", "3w"}, std::nullopt},
        {{"--track-retention", "99999999999999d"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // No installed configuration file: the defaults are the program's own.
        std::vector<std::string> argv = {"kelpa-server", "--config", ""};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> pointers;
        for (auto& a : argv) pointers.push_back(a.data());
        int exitCode = 0;
        const auto options = Options::parse(static_cast<int>(pointers.size()), pointers.data(), exitCode);
        const auto shown = c.arguments.empty() ? std::string("(default)") : c.arguments.back();
        ASSERT_EQ(options.has_value(), c.seconds.has_value()) << shown;
        if (options) {
            EXPECT_EQ(options->trackRetentionSeconds, *c.seconds) << shown;
        } else {
            EXPECT_NE(exitCode, 0) << shown;
        }
    }
}

}  // namespace
}  // namespace kelpa::server::testing
