// share: a tiny track replayed on the virtual clock; reports in track order at the track's
// pace, downloads on the travel mode's interval.
#include "KelpactlFixture.h"

#include "platform/FormEncoding.h"
#include "platform/HeadlessMainQueue.h"
#include "platform/push/ScriptedPushService.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <future>
#include <map>

using namespace kelpa;
using namespace kelpa::cli::test;

namespace {

// Three fixes at 0 s, 5 s and 25 s.
constexpr const char* kTrack = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="kelpa tests" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><trkseg>
    <trkpt lat="47.5" lon="11.25"><time>2026-03-02T08:00:00Z</time></trkpt>
    <trkpt lat="47.51" lon="11.26"><time>2026-03-02T08:00:05Z</time></trkpt>
    <trkpt lat="47.52" lon="11.27"><time>2026-03-02T08:00:25Z</time></trkpt>
  </trkseg></trk>
</gpx>)";

// The reply to every download in these tests: a single position for DEV8, the device that
// memberJSON gives Bob (8) when he is joined. The text-output test prints exactly this line.
json bobsPosition() {
    return json::array({{{"deviceID", "DEV8"}, {"lati", 47.2}, {"longi", 11.3}, {"synchronized", "2026-03-02T08:59:00"}}});
}

// Group 12 with Ann (7) as leader and Bob (8) always joined. With annJoined false, Ann has no
// device, which the tests use for a user who shares in no group. The type picks the travel mode:
// 1, 2 and 3 are printed or named as car, bike and pedestrian in these tests.
json sharingGroup(int type, bool annJoined = true) {
    return groupJSON("12", type, json::array({memberJSON("7", "Ann", "12", annJoined, true), memberJSON("8", "Bob", "12", true)}));
}

// Decodes the form body and reads its action field. A request without one yields nullopt, and none
// of the responders below matches nullopt.
std::optional<int> actionOf(const platform::HttpRequest& request) {
    auto value = field(platform::FormEncoding::decode(request.body), "action");
    return value ? std::optional<int>(std::stoi(*value)) : std::nullopt;
}

// Shared setup for the simpler share tests: a track file, Ann signed in, and a responder that
// answers reports (200) with reportReply and downloads (201) with Bob's position.
class Share : public Kelpactl {
protected:
    std::string track;
    // Read by the responder at each report, so a test that assigns it before run changes the reply
    // to every report of that run.
    json reportReply = kOk;

    void SetUp() override {
        track = writeFile("track.gpx", kTrack).string();
        signedIn("7");
        // Reports and downloads as often as they come.
        t.http().setResponder([this](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto action = actionOf(request);
            if (action == 200) return platform::FakeHttpClient::json(reportReply);
            if (action == 201) return platform::FakeHttpClient::json(bobsPosition());
            // Other actions get no answer from the responder. They are served by the replies
            // queued through signedIn and groupsAre.
            return std::nullopt;
        });
    }

    // The user's groups, for the load at sign-in and the one of `share`.
    void groupsAre(const json& groups) {
        t.http().queueJSONForAction(301, groups);
        t.http().queueJSONForAction(301, groups);
    }
};

// The local times of the loop's entries.
std::vector<std::string> times(const json& entries) {
    // Keeps what follows the first 11 characters of each time, so "2026-03-02T09:00:05" becomes
    // "09:00:05". The expected times are local and one hour after the track's UTC times.
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry["time"].get<std::string>().substr(11));
    return result;
}

TEST(ShareTrack, ReportsTheTrackInOrderAndDownloadsOnTheTravelModesInterval) {
    struct Case {
        const char* name;
        int type;
        std::vector<std::string> options;
        std::vector<std::string> reports;    // local times of the reports
        std::vector<std::string> downloads;  // local times of the downloads
    };
    // Reports follow the track offsets 0, 5 and 25 s divided by --speed: at 5 they become 0, 1 and
    // 5 s. The car downloads every 10 s (10, 20) and the bike every 20 s; each also downloads once
    // at the track's end (25 s, or 5 s at speed 5). The pedestrian gets only the one at the end.
    // With --duration 45s, the loop keeps downloading every 10 s up to 40 s, and no download falls
    // at 25. --once does one of each at 0 s.
    const std::vector<Case> cases = {
        {"car", 1, {}, {"09:00:00", "09:00:05", "09:00:25"}, {"09:00:10", "09:00:20", "09:00:25"}},
        {"bike", 2, {}, {"09:00:00", "09:00:05", "09:00:25"}, {"09:00:20", "09:00:25"}},
        {"pedestrian", 3, {}, {"09:00:00", "09:00:05", "09:00:25"}, {"09:00:25"}},
        {"five times as fast", 1, {"--speed", "5"}, {"09:00:00", "09:00:01", "09:00:05"}, {"09:00:05"}},
        {"for 45 s", 1, {"--duration", "45s"}, {"09:00:00", "09:00:05", "09:00:25"},
         {"09:00:10", "09:00:20", "09:00:30", "09:00:40"}},
        {"once", 1, {"--once"}, {"09:00:00"}, {"09:00:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Harness for each case, so queued replies and recorded forms never carry over
        // from one case to the next.
        Harness h;
        h.signedIn("7");
        const auto path = h.writeFile("track.gpx", kTrack).string();
        // Two group lists are queued, one for the load at sign-in and one for share's own load.
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(c.type)}));
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(c.type)}));
        h.t.http().setResponder([](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto action = actionOf(request);
            if (action == 200) return platform::FakeHttpClient::json(kOk);
            if (action == 201) return platform::FakeHttpClient::json(bobsPosition());
            return std::nullopt;
        });
        std::vector<std::string> arguments = {"--json", "share", path};
        // Options come after the track path, matching the order share is called with elsewhere.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto outcome = h.run(arguments);
        // ASSERT returns from the whole test body, so a failing case also skips the cases after
        // it.
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        auto document = outcome.document();
        EXPECT_EQ(times(document["reports"]), c.reports);
        EXPECT_EQ(times(document["downloads"]), c.downloads);

        // Reports must carry the GPX attribute text as written (47.51, not 47.510000), in track
        // order. Indexing track[i] relies on the size check below, since no case expects more than
        // three reports.
        const std::vector<std::pair<std::string, std::string>> track = {{"47.5", "11.25"}, {"47.51", "11.26"}, {"47.52", "11.27"}};
        auto reports = h.t.http().formsForAction(200);
        ASSERT_EQ(reports.size(), c.reports.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(field(reports[i], "lati"), track[i].first) << i;
            EXPECT_EQ(field(reports[i], "longi"), track[i].second) << i;
            EXPECT_EQ(field(reports[i], "userID"), "7");
        }
        for (const auto& form : h.t.http().formsForAction(201)) EXPECT_EQ(field(form, "groupID"), "12");
        EXPECT_EQ(h.requestsFor(201), c.downloads.size());
    }
}

// --once reports the first fix alone, though the next ones were recorded at the same time.
// On the real clock a step due at once would go out while the first report is on its way:
// the service answers that report only after every timer due by then has fired.
TEST(ShareTrack, OnceReportsOnlyTheFirstFixWhenTheFirstFixesShareATime) {
    Harness h;
    // The main queue runs on the real clock here, so a step that is due at once can actually fire
    // while the first report's reply is being held.
    auto queue = std::make_shared<platform::HeadlessMainQueue>(platform::HeadlessMainQueue::ClockMode::Real);
    h.t.env().mainQueue = queue;
    h.signedIn("7");
    const auto path = h.writeFile("same-time.gpx", R"(<?xml version="1.0"?>
<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>
  <trkpt lat="47.5" lon="11.25"><time>2026-03-02T08:00:00Z</time></trkpt>
  <trkpt lat="47.51" lon="11.26"><time>2026-03-02T08:00:00Z</time></trkpt>
  <trkpt lat="47.52" lon="11.27"><time>2026-03-02T08:00:00Z</time></trkpt>
  <trkpt lat="47.53" lon="11.28"><time>2026-03-02T08:00:05Z</time></trkpt>
</trkseg></trk></gpx>)");
    h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
    h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
    // Shared with the responder. Only the first report sees false, so only that one is held.
    auto held = std::make_shared<std::atomic<bool>>(false);
    h.t.http().setResponder([queue, held](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
        const auto action = actionOf(request);
        if (action == 200) {
            // exchange returns the previous value and sets true in one step, so any later report
            // answers at once.
            if (!held->exchange(true)) {
                auto fired = std::make_shared<std::promise<void>>();
                auto waited = fired->get_future();
                // Blocks this reply until a task posted now has run on the main queue. The promise
                // is fulfilled from inside that task.
                queue->postAfter(std::chrono::nanoseconds(0), [fired] { fired->set_value(); });
                waited.wait_for(std::chrono::seconds(10));  // a bound, not a pause: it fires at once
            }
            return platform::FakeHttpClient::json(kOk);
        }
        if (action == 201) return platform::FakeHttpClient::json(bobsPosition());
        return std::nullopt;
    });
    auto outcome = h.run({"--json", "share", path.string(), "--once"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    auto document = outcome.document();
    // Although three fixes share 08:00:00, only the first is reported, and just one download
    // follows.
    EXPECT_EQ(document["reports"].size(), 1u);
    EXPECT_EQ(document["downloads"].size(), 1u);
    const auto reports = h.t.http().formsForAction(200);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(field(reports[0], "lati"), "47.5");
    EXPECT_EQ(h.requestsFor(201), 1u);
}

// A log with two damaged sentences is shared all the same; --verbose says what was dropped.
TEST(ShareTrack, SaysUnderVerboseHowManyDamagedNmeaSentencesItSkipped) {
    // Runs the same damaged log once without and once with --verbose. Sharing must succeed either
    // way.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        Harness h;
        h.signedIn("7");
        const auto path = h.writeFile("drive.nmea",
                                      "$GPRMC,080000,A,4730.000,N,01115.000,E,0.0,0.0,020326,,,A*79\r\n"
                                      "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*00\r\n"
                                      "$GPGGA,0800$GPRMC,080005,A,4730.600,N,01115.600,E,0.0,0.0,020326,,,A*7C\r\n")
                              .string();
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
        h.t.http().setResponder([](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto action = actionOf(request);
            if (action == 200) return platform::FakeHttpClient::json(kOk);
            if (action == 201) return platform::FakeHttpClient::json(bobsPosition());
            return std::nullopt;
        });
        std::vector<std::string> arguments = {"share", path};
        if (verbose) arguments.insert(arguments.begin(), "--verbose");
        auto outcome = h.run(arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        // Two reports go out in both runs, so skipping the damaged sentences never stops the
        // share.
        EXPECT_EQ(h.requestsFor(200), 2u);
        // The note names the count, the file, and the first damaged line with its reason, and it
        // must appear word for word.
        const std::string note = "skipped 2 damaged NMEA sentences in " + path +
                                 " (the first at line 2: checksum mismatch (computed 74, sentence says 00))\n";
        // The note must be missing without --verbose and present with it.
        EXPECT_EQ(outcome.err.find(note) != std::string::npos, verbose) << outcome.err;
    }
}

TEST_F(Share, PrintsReportsAndTheMembersPositionsAsText) {
    groupsAre(json::array({sharingGroup(1)}));
    // With --once the whole run happens at 09:00:00. Positions print with six decimals, and each
    // member line shows the device, the position, the local sync time and the name.
    auto outcome = run({"share", track, "--once"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "09:00:00 sharing in group 12 (Trip 12, car): 3 positions, positions every 10 s\n"
              "09:00:00 reported 47.500000,11.250000\n"
              "09:00:00 positions:\n"
              "  DEV8  47.200000,11.300000  2026-03-02 08:59  Bob\n"
              "09:00:00 done: 1 reports, 1 downloads\n");
}

TEST_F(Share, WithAGroupJoinsItAndReloadsTheMembersFirst) {
    // The 312 reply is group 12 with Ann not joined. 305 answers the join, and the 309 reply lists
    // the members with Ann joined.
    t.http().queueJSONForAction(312, sharingGroup(1, false));
    t.http().queueJSONForAction(305, kOk);
    t.http().queueJSONForAction(309, sharingGroup(1)["Members"]);
    auto outcome = run({"share", track, "--group", "12", "--once"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    std::vector<std::string> actions;
    // Forms come in the order they were sent. Sign-in (101) and group-list (301) requests are left
    // out, so only the order of the join steps and the first report and download is checked.
    for (const auto& form : t.http().forms()) {
        auto action = field(form, "action").value_or("?");
        if (action != "101" && action != "301") actions.push_back(action);
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"312", "305", "309", "200", "201"}));
    EXPECT_EQ(field(t.http().formsForAction(305)[0], "groupID"), "12");
}

// Whether Ann has no device in her only group or has no groups at all, share ends with exit code 1
// and the same message. No report is sent.
TEST(ShareTrack, EndsWithoutReportingWhenThisUserSharesInNoGroup) {
    struct Case {
        const char* name;
        json groups;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no joined group", json::array({sharingGroup(1, false)}), "no group joined: run kelpactl join ID, or share --group ID"},
        {"no groups", json::array(), "no group joined: run kelpactl join ID, or share --group ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.signedIn("7");
        h.t.http().queueJSONForAction(301, c.groups);
        h.t.http().queueJSONForAction(301, c.groups);
        auto outcome = h.run({"share", h.writeFile("track.gpx", kTrack).string()});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err, c.message + "\n");
        EXPECT_EQ(h.requestsFor(200), 0u);
    }
}

TEST_F(Share, AFailedReportIsPrintedAndTheLoopGoesOnButEndsWithFailure) {
    groupsAre(json::array({sharingGroup(1)}));
    reportReply = {{"code", 1}, {"info", "not a member"}};
    // At speed 5 the three fixes go out at 0, 1 and 5 s. Every reply carries code 1, yet all three
    // are sent, and the run ends with code 1.
    auto outcome = run({"share", track, "--speed", "5"});
    EXPECT_EQ(outcome.code, 1);
    // Each failure is printed on stderr with the fix and the service's info text.
    EXPECT_NE(outcome.err.find("09:00:00 report of 47.500000,11.250000 failed: not a member"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(requestsFor(200), 3u);
    EXPECT_NE(outcome.out.find("done: 3 reports, 1 downloads, some failed"), std::string::npos) << outcome.out;
}

// Twelve fixes a second apart, each 20 m north of the one before: a car at 72 km/h.
std::string straightDrive() {
    // 20 / 111195 degrees of latitude is 20 m at 111195 m per degree. Fix i lies at 47.5 +
    // i·20/111195 with seven decimals, at second i; fix 3, for example, is 47.5005396.
    std::string gpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="kelpa tests" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>)";
    for (int i = 0; i < 12; ++i) {
        gpx += fmt::format(R"(<trkpt lat="{:.7f}" lon="11.25"><time>2026-03-02T08:00:{:02}Z</time></trkpt>)",
                           47.5 + i * 20 / 111195.0, i);
    }
    return gpx + "</trkseg></trk></gpx>";
}

TEST(ShareTrack, TheBatterySaverHoldsFixesBackUntilSomebodyElseLooks) {
    struct Case {
        const char* name;
        bool replyWatched;
        // Viewers pushed when the report of this fix arrives.
        std::map<int, std::vector<std::string>> pushedAt;
        std::vector<int> reported;  // the fixes reported
    };
    // With nobody looking, every third fix is reported (0, 3, 6, 9), 60 m apart. In the third case
    // the push at fix 0 makes Bob a viewer, so each fix goes out up to 4. The push at 4 leaves
    // only Ann, so the gap returns to three fixes: 7, then 10.
    const Case cases[] = {
        {"nobody looks: every 60 m", false, {}, {0, 3, 6, 9}},
        {"the reply says somebody looks", true, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"Bob opens the map after the first report and closes it after the fifth", false,
         {{0, {"8"}}, {4, {"7"}}}, {0, 1, 2, 3, 4, 7, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto push = std::make_shared<platform::ScriptedPushService>();
        h.t.env().push = push;
        h.signedIn("7");
        const auto path = h.writeFile("drive.gpx", straightDrive()).string();
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
        h.t.http().queueJSONForAction(301, json::array({sharingGroup(1)}));
        // As the service does: the viewers change, they are pushed, and replies say so from then.
        std::atomic<bool> bobLooks = false;
        // Captures by reference. This holds because run finishes within this loop pass, while c,
        // push and bobLooks are still alive.
        h.t.http().setResponder([&](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto action = actionOf(request);
            if (action == 200) {
                const auto lati = std::stod(*field(platform::FormEncoding::decode(request.body), "lati"));
                // Inverts straightDrive: (lati − 47.5) · 111195 / 20, rounded. For example,
                // 47.5005396 gives 3.
                const int fix = static_cast<int>(std::lround((lati - 47.5) * 111195.0 / 20));
                if (auto viewers = c.pushedAt.find(fix); viewers != c.pushedAt.end()) {
                    // bobLooks is true only when the pushed viewers are exactly Bob. A push naming
                    // Ann alone clears it.
                    bobLooks = viewers->second == std::vector<std::string>{"8"};
                    push->deliver({{"acme-action", 304}, {"groupID", "12"}, {"viewers", viewers->second}});
                }
                return platform::FakeHttpClient::json({{"code", 0}, {"watched", c.replyWatched || bobLooks}});
            }
            if (action == 201) return platform::FakeHttpClient::json(bobsPosition());
            // Unlike the other responders, this one answers any other action with a plain success.
            return platform::FakeHttpClient::json(kOk);
        });
        auto outcome = h.run({"--json", "share", path, "--saver"});
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        std::vector<int> reported;
        for (const auto& form : h.t.http().formsForAction(200))
            reported.push_back(static_cast<int>(std::lround((std::stod(*field(form, "lati")) - 47.5) * 111195.0 / 20)));
        EXPECT_EQ(reported, c.reported);
        // Each fix that is not reported counts as held back; for example, 12 − 4 = 8 when nobody
        // looks.
        EXPECT_EQ(outcome.document()["heldBack"], 12 - c.reported.size());
        // The push service is registered exactly once for the whole run.
        EXPECT_EQ(push->registrations(), 1);
    }
}

}  // namespace
