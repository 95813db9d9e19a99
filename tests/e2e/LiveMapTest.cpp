// Two installations of the application, without a renderer, sharing positions in one car
// group through the real kelpa-server: each replays its own track, and each live map ends up
// with the other's pin where the other last reported, and none of its own.
#include "HeadlessApp.h"

#include "client/location/MapViewController.h"
#include "client/model/Device.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/location/FixStore.h"
#include "platform/location/TrackLocationProvider.h"
#include "platform/maps/MapDriver.h"
#include "tests/server/TripFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace kelpa::e2e {
namespace {

using namespace std::chrono_literals;

struct Point {
    double lat;
    double lon;
};

// A GPX track of points `step` seconds apart.
std::filesystem::path writeTrack(const std::filesystem::path& file, const std::vector<Point>& points, int step = 1) {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
    for (size_t i = 0; i < points.size(); ++i) {
        out << fmt::format("<trkpt lat=\"{:.6f}\" lon=\"{:.6f}\"><time>2026-12-10T10:00:{:02}Z</time></trkpt>\n",
                           points[i].lat, points[i].lon, i * static_cast<std::size_t>(step));
    }
    out << "</trkseg></trk></gpx>\n";
    return file;
}

class LiveMap : public server::testing::ServerFixture {
protected:
    std::unique_ptr<HeadlessApp> app(const std::string& name, const std::vector<Point>& track, int step = 1) {
        const auto home = std::filesystem::path(database->directory()) / name;
        auto instance = std::make_unique<HeadlessApp>(home, "http://127.0.0.1:" + std::to_string(server->port()),
                                                      std::make_shared<platform::SimulatedRadio>());
        const auto file = writeTrack(std::filesystem::path(database->directory()) / (name + ".gpx"), track, step);
        instance->inside([&] { instance->env()->location = platform::TrackLocationProvider::create(file); });
        return instance;
    }

    // Ann and Bob signed up, each app launched and showing the live map.
    void signUpAndOpen(HeadlessApp& ann, HeadlessApp& bob) {
        apps = {&ann, &bob};
        ASSERT_TRUE(ann.signUp("Ann", "+491701110001", server->outboxPath()));
        ASSERT_TRUE(bob.signUp("Bob", "+491701110002", server->outboxPath()));
        for (auto* who : apps) {
            who->launch();
            ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] {
                return who->inside([&] { return who->driver().frontmostClass() == "MapViewController"; });
            }));
        }
    }

    // Joins the group and loads its members, so this device's member record is there to report.
    void join(HeadlessApp& who, const std::string& groupID) {
        bool done = false;
        who.inside([&] {
            Group::getGroupFromID(groupID, [&](std::shared_ptr<Group> group, Info) {
                ASSERT_TRUE(group);
                group->joinWithCompletitionHandler([&, group](std::int32_t code, Info) {
                    ASSERT_EQ(code, 0);
                    group->members.reset();
                    group->loadMembersWithCompletitionHandler([&](auto, Info) { done = true; });
                });
            });
        });
        ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] { return done; }));
    }

    static std::optional<double> ownReportedLatitude(HeadlessApp& who) {
        return who.inside([]() -> std::optional<double> {
            auto group = Group::getJoinedGroup();
            auto me = User::getCurrentUser();
            auto member = group && me ? group->getMemberFromUser(*me) : nullptr;
            if (!member || !member->device || !member->device->position) return std::nullopt;
            return member->device->position->lati;
        });
    }

    static std::vector<std::string> pinTitles(HeadlessApp& who) {
        return who.inside([&] {
            std::vector<std::string> titles;
            platform::MapDriver map(who.driver(), "map");
            if (auto view = map.map()) {
                for (const auto& pin : view->annotations()) titles.push_back(pin->title().value_or(""));
            }
            return titles;
        });
    }

    static std::optional<platform::LocationCoordinate2D> pinOf(HeadlessApp& who, const std::string& title) {
        return who.inside([&]() -> std::optional<platform::LocationCoordinate2D> {
            platform::MapDriver map(who.driver(), "map");
            auto pin = map.pin(title);
            if (!pin) return std::nullopt;
            return pin->coordinate();
        });
    }

    std::vector<HeadlessApp*> apps;
};

TEST_P(LiveMap, EachMapShowsTheOtherMemberWhereItLastReported) {
    const std::vector<Point> annTrack{{48.1000, 11.5000}, {48.1010, 11.5010}, {48.1020, 11.5020}};
    const std::vector<Point> bobTrack{{48.2000, 11.6000}, {48.2010, 11.6010}, {48.2020, 11.6020}};
    auto ann = app("ann", annTrack);
    auto bob = app("bob", bobTrack);
    // Both open the app on the live map, signed in at start.
    ASSERT_NO_FATAL_FAILURE(signUpAndOpen(*ann, *bob));

    // Ann makes a car group for today with Bob invited; both join it.
    auto bobUser = bob->inside([] { return User::getCurrentUser(); });
    ASSERT_TRUE(bobUser);
    auto convoy = ann->createGroup("Convoy", 1, {bobUser});
    ASSERT_TRUE(convoy && convoy->groupID);
    const auto groupID = convoy->groupID;

    join(*ann, *groupID);
    join(*bob, *groupID);
    EXPECT_EQ(ann->inside([&] { return ann->driver().text("groupStatus"); }), "Convoy");

    // Both have reported the end of their track...
    ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] {
        return ownReportedLatitude(*ann) == annTrack.back().lat && ownReportedLatitude(*bob) == bobTrack.back().lat;
    }));
    // ...and each map has the other there: pushed at once, or by the next download.
    auto at = [](const std::optional<platform::LocationCoordinate2D>& pin, const Point& point) {
        return pin && pin->latitude == static_cast<float>(point.lat) && pin->longitude == static_cast<float>(point.lon);
    };
    ASSERT_TRUE(HeadlessApp::runUntil(
        apps, [&] { return at(pinOf(*ann, "Bob"), bobTrack.back()) && at(pinOf(*bob, "Ann"), annTrack.back()); },
        30s));
    for (const auto& title : pinTitles(*ann)) EXPECT_NE(title, "Ann");
    for (const auto& title : pinTitles(*bob)) EXPECT_NE(title, "Bob");
    EXPECT_TRUE(ann->logged("Position Updated"));
    // The downloads go on beside the pushes.
    EXPECT_TRUE(HeadlessApp::runUntil(apps, [&] { return bob->logged("positions downloaded"); }, 30s));
}

// Signing out from the profile tab while joined leaves the group as the user who joined it: the
// others see the member no longer joined.
TEST_P(LiveMap, SigningOutWhileJoinedLeavesTheGroup) {
    auto ann = app("ann", {{48.1000, 11.5000}});
    auto bob = app("bob", {{48.2000, 11.6000}});
    ASSERT_NO_FATAL_FAILURE(signUpAndOpen(*ann, *bob));
    auto bobUser = bob->inside([] { return User::getCurrentUser(); });
    ASSERT_TRUE(bobUser);
    auto walk = ann->createGroup("Walk", 3, {bobUser});
    ASSERT_TRUE(walk && walk->groupID);
    join(*ann, *walk->groupID);
    join(*bob, *walk->groupID);
    const auto annID = ann->inside([] { return User::getCurrentUser()->userID; });

    // Whether Ann is joined, as Bob's app reads the members from the service now.
    // The group as the service gives it now carries its members: one answer, no reload (a
    // reload would answer twice, the second time after this call has returned).
    auto annJoinedForBob = [&]() -> std::optional<bool> {
        struct Answer {
            std::optional<bool> joined;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        bob->inside([&] {
            Group::getGroupFromID(*walk->groupID, [answer, annID](std::shared_ptr<Group> group, Info) {
                if (!group) {
                    answer->done = true;
                    return;
                }
                group->loadMembersWithCompletitionHandler([answer, annID](std::optional<RecordList<Member>> members, Info) {
                    for (const auto& m : members.value_or(RecordList<Member>{})) {
                        if (m->user && m->user->userID == annID) answer->joined = m->joined.has_value();
                    }
                    answer->done = true;
                });
            });
        });
        EXPECT_TRUE(HeadlessApp::runUntil(apps, [&] { return answer->done; }));
        return answer->joined;
    };
    ASSERT_EQ(annJoinedForBob(), true);

    ann->inside([&] {
        ann->driver().pickTab(3);
        ASSERT_EQ(ann->driver().frontmostClass(), "ProfileViewController");
        ASSERT_TRUE(ann->driver().tap("logout"));
    });
    // Nothing is shared for Ann at once; the service hears of the leave when its reply is in.
    EXPECT_FALSE(ann->inside([] { return Group::getJoinedGroup() != nullptr; }));
    EXPECT_TRUE(HeadlessApp::runUntil(apps, [&] { return annJoinedForBob() == false; }));
    EXPECT_FALSE(ann->logged("failed to unjoin"));
    EXPECT_EQ(ann->inside([&] { return ann->driver().frontmostClass(); }), "AuthViewController");
}

// The service hangs (it takes connections and answers nothing) while Ann drives: neither app
// waits for it. Every turn of their main queues stays short, Ann's own marker follows her
// fixes, Bob's downloads keep being made and his buttons work; when the service answers
// again, Bob sees where Ann went.
TEST_P(LiveMap, AHungServiceHoldsNeitherAppUp) {
    std::vector<Point> annTrack;
    for (int i = 0; i < 60; ++i) annTrack.push_back({48.1000 + i * 0.0002, 11.5000});
    auto ann = app("ann", annTrack);
    auto bob = app("bob", {{48.2000, 11.6000}});
    ASSERT_NO_FATAL_FAILURE(signUpAndOpen(*ann, *bob));
    auto bobUser = bob->inside([] { return User::getCurrentUser(); });
    auto convoy = ann->createGroup("Convoy", 1, {bobUser});
    ASSERT_TRUE(convoy && convoy->groupID);
    join(*ann, *convoy->groupID);
    join(*bob, *convoy->groupID);
    ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] { return pinOf(*bob, "Ann").has_value(); }, 30s));

    auto ownMarker = [&] {
        return ann->inside([&] {
            auto map = platform::MapDriver(ann->driver(), "map").map();
            auto me = map ? map->userLocation() : nullptr;
            return me ? std::optional(me->coordinate()) : std::nullopt;
        });
    };
    auto downloads = [&] {
        const auto lines = bob->logLines();
        return std::count(lines.begin(), lines.end(), "download positions");
    };
    const auto annBefore = pinOf(*bob, "Ann");
    server->pause();
    const auto markerBefore = ownMarker();
    const auto downloadsBefore = downloads();
    auto longest = std::chrono::steady_clock::duration::zero();
    const auto until = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < until) {
        for (auto* who : apps) {
            const auto began = std::chrono::steady_clock::now();
            who->pump();
            longest = std::max(longest, std::chrono::steady_clock::now() - began);
        }
    }
    EXPECT_LT(longest, 2s);  // a request waited for would hold it 30 s (sanitizer builds are slow)
    EXPECT_NE(ownMarker(), markerBefore);
    EXPECT_GT(downloads(), downloadsBefore);
    const auto regionBefore = bob->inside([&] { return platform::MapDriver(bob->driver(), "map").map()->region(); });
    bob->inside([&] { EXPECT_TRUE(bob->driver().tap("showEveryone")); });
    EXPECT_NE(bob->inside([&] { return platform::MapDriver(bob->driver(), "map").map()->region(); }), regionBefore);

    server->resume();
    // Ten fixes on from where Bob last saw her.
    EXPECT_TRUE(HeadlessApp::runUntil(
        apps, [&] { auto pin = pinOf(*bob, "Ann"); return pin && pin->latitude > annBefore->latitude + 0.0019; },
        40s));
}

// Ann drives on while the service is down and her app is closed and opened again: once the
// service is back, it holds every fix her phone made, once each, in the order made.
TEST_P(LiveMap, ADriveThroughAnOutageAndARestartLosesNoFix) {
    // Two seconds apart, so that no two fixes share the wire's second even when the test
    // holds the main queue up while it stops the service.
    constexpr int kStep = 2;
    std::vector<Point> before, after;
    for (int i = 0; i < 4; ++i) before.push_back({48.1000 + i * 0.001, 11.5000});
    for (int i = 4; i < 6; ++i) after.push_back({48.1000 + i * 0.001, 11.5000});
    auto ann = app("ann", before, kStep);
    auto bob = app("bob", {{48.2000, 11.6000}});
    ASSERT_NO_FATAL_FAILURE(signUpAndOpen(*ann, *bob));
    bob.reset();
    // Cid reads the tracks as a member who never joins.
    auto cid = install();
    cid.registerEmail("cid@example.org", "Cid");
    auto cidUser = std::make_shared<User>();
    cidUser->userID = cid.userId();
    auto drive = ann->createGroup("Drive", 1, {cidUser});
    ASSERT_TRUE(drive && drive->groupID);
    const auto groupID = *drive->groupID;
    apps = {ann.get()};
    join(*ann, groupID);

    ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] { return ann->logged("Position Updated"); }));
    server->terminate();
    auto kept = [](HeadlessApp& who) {
        return who.inside([] { return platform::Environment::current()->fixStore->count(); });
    };
    // The rest of the drive is made offline; then the app is closed and opened again.
    ASSERT_TRUE(HeadlessApp::runUntil(apps, [&] { return kept(*ann) == 4; }));
    const auto lastFix = ann->inside([&] {
        return platform::Environment::current()
            ->fixStore->fixes(User::getCurrentUser()->userID.value_or(""), groupID, {})
            .back()
            .location.timestamp;
    });
    ann.reset();
    // Closed for a moment at least: a fix the new run makes within the second of the old
    // run's last one would be the same fix to the service, which counts in seconds.
    HeadlessApp::runUntil({}, [&] { return std::chrono::system_clock::now() > lastFix + 1s; });
    server->start();
    ann = app("ann", after, kStep);
    apps = {ann.get()};
    ann->launch();

    auto serviceTrack = [&] {
        std::vector<std::pair<std::string, double>> fixes;
        for (const auto& entry : cid.call(204, {{"groupID", groupID}}))
            fixes.emplace_back(entry.value("time", ""), entry.value("lati", 0.0));
        std::sort(fixes.begin(), fixes.end());
        return fixes;
    };
    ASSERT_TRUE(HeadlessApp::runUntil(
        apps, [&] { return kept(*ann) == 6 && serviceTrack().size() >= 6; }, 40s))
        << serviceTrack().size();
    EXPECT_TRUE(ann->logged("Fixes sent: 3 of 3 new") || ann->logged("Fixes sent: 2 of 2 new"));
    const auto track = serviceTrack();
    ASSERT_EQ(track.size(), 6u);
    for (std::size_t i = 0; i < track.size(); ++i) {
        EXPECT_NEAR(track[i].second, 48.1000 + static_cast<double>(i) * 0.001, 1e-9) << track[i].first;
        if (i > 0) {
            EXPECT_LT(track[i - 1].first, track[i].first);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveMap, ::testing::Values("sqlite"), server::testing::engineName);

}  // namespace
}  // namespace kelpa::e2e
