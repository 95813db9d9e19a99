/*
 * Sets up headless client installations for benchmarks, writes synthetic car tracks, and takes a
 * set of installations through registration, group creation and joining. Each BenchInstallation
 * owns its own environment, main queue and HTTP client. Every call into the client goes through
 * inside(), so that code runs under that installation's environment scope. waitFor pumps the queue
 * until a completion flag set by a callback turns true. The expected order is makeInstallation,
 * then formGroup, then openMap, then run as needed, and close last.
 */
#include "BenchGroup.h"

#include "client/app/TabPlaceholderViewController.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/WorkerPool.h"
#include "platform/location/TrackLocationProvider.h"
#include "platform/ui/NavigationController.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>

namespace kelpa::bench {

using namespace std::chrono_literals;

void BenchInstallation::openMap(const std::filesystem::path& track) {
    // The location source is swapped before any screen is built. The closing runUntilIdle lets the
    // work queued by installing the tabs run before openMap returns.
    inside([&] {
        env->location = platform::TrackLocationProvider::create(track);
        window = std::make_shared<platform::ui::Window>();
        map = std::make_shared<MapViewController>();
        tabs = std::make_shared<platform::ui::TabBarController>();
        tabs->setViewControllers({platform::ui::NavigationController::initWithRootViewController(map),
                                  platform::ui::NavigationController::initWithRootViewController(
                                      std::make_shared<TabPlaceholderViewController>("Groups"))});
        window->setRootViewController(tabs);
        loop->runUntilIdle();
    });
}

void BenchInstallation::close() {
    inside([&] {
        // window is null if openMap never ran, but close still drops the location and push
        // services.
        if (window) window->setRootViewController(nullptr);
        tabs.reset();
        map.reset();
        env->location.reset();
        env->push.reset();
        loop->runUntilIdle();
    });
}

BenchInstallation makeInstallation(const std::filesystem::path& home, const std::string& service,
                                   platform::HeadlessMainQueue::ClockMode clock,
                                   platform::MainQueue::Clock::time_point start, const HttpWrap& wrap) {
    BenchInstallation m;
    std::filesystem::create_directories(home / "Documents");
    // Each installation gets a queue of its own, on the given clock mode and starting at the given
    // time.
    m.loop = std::make_shared<platform::HeadlessMainQueue>(clock, start);
    m.curl = std::make_shared<platform::CurlHttpClient>();
    m.env = std::make_shared<platform::Environment>();
    m.env->mainQueue = m.loop;
    m.env->workers = std::make_shared<platform::WorkerPool>();
    // The wrap gets the curl client and may return another client in front of it. m.curl always
    // keeps the bare curl client either way.
    m.env->http = wrap ? wrap(m.curl) : std::shared_ptr<platform::HttpClient>(m.curl);
    m.env->preferences = std::make_shared<platform::Preferences>(home / "preferences.json");
    m.env->notifications = std::make_shared<platform::NotificationCenter>();
    m.env->documentsDirectory = home / "Documents";
    // Client log lines are discarded.
    m.env->logSink = [](std::string_view) {};
    // This runs inside the installation's scope, as every call into the client does.
    m.inside([&] { API::setServiceBaseURL(service); });
    return m;
}

std::filesystem::path writeCarTrack(const std::filesystem::path& file, int member, int seconds) {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"kelpa bench\"><trk><trkseg>\n";
    // Each member's circle sits 0.01° of latitude further north, so member 3 is centred at 48.03,
    // 11.0.
    const double centreLat = 48.0 + member * 0.01, centreLon = 11.0;
    const double radius = 0.02;  // degrees of latitude, about 2.2 km
    // The loop includes both ends, so `seconds` = 60 writes 61 fixes.
    for (int s = 0; s <= seconds; ++s) {
        // This is the angle in radians at 14 m/s on a 2200 m radius; at s = 100 it is about 0.64
        // rad. Longitude swings 1.5 times as far as latitude.
        const double angle = s * 14.0 / 2200.0;  // 14 m/s along the circle
        // The clock fields come from s; for example, s = 3725 gives 01:02:05.
        out << fmt::format("<trkpt lat=\"{:.7f}\" lon=\"{:.7f}\"><time>2026-12-10T{:02}:{:02}:{:02}Z</time></trkpt>\n",
                           centreLat + radius * std::sin(angle), centreLon + 1.5 * radius * std::cos(angle),
                           s / 3600, s / 60 % 60, s % 60);
    }
    out << "</trkseg></trk></gpx>\n";
    return file;
}

std::optional<std::string> formGroup(std::vector<BenchInstallation>& group, platform::MainQueue::Clock::time_point start,
                                     int hours, std::string& error) {
    const auto members = group.size();
    // The start time in milliseconds goes into each address, so repeated runs register distinct
    // users.
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count();
    std::vector<std::shared_ptr<User>> users(members);
    for (size_t i = 0; i < members; ++i) {
        bool done = false;
        group[i].inside([&] {
            auto user = std::make_shared<User>();
            user->displayName = fmt::format("Driver {}", i + 1);
            API::registerNewUser(user, fmt::format("driver{}-{}@bench.test", i, stamp),
                                 Functions::getHashedStringFromString("bench secret"), [&](std::int32_t code) {
                                     // Only code 0 counts as success; any other code leaves a null
                                     // user, which the check below rejects.
                                     users[i] = code == 0 ? User::getCurrentUser() : nullptr;
                                     done = true;
                                 });
        });
        // The comma expression stores the failing step in `error` and returns no identifier.
        if (!group[i].waitFor(done) || !users[i]) return error = "registration failed", std::nullopt;
        bool uploaded = false;
        group[i].inside([&] {
            std::vector<std::uint8_t> pixels(256 * 256 * 4);
            // The pattern depends on i, so every member uploads a different picture.
            for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<std::uint8_t>((p * (i + 3)) % 251);
            users[i]->setProfileImage(std::make_shared<const platform::Image>(platform::Image{256, 256, pixels}),
                                      [&](std::int32_t, Info) { uploaded = true; });
        });
        // The upload's result code is ignored; only the completion is waited for.
        if (!group[i].waitFor(uploaded)) return error = "picture upload failed", std::nullopt;
    }

    std::optional<std::string> groupID;
    bool created = false;
    group[0].inside([&] {
        auto tour = std::make_shared<Group>();
        tour->jDescription = "Convoy";
        tour->GroupType = 1;
        tour->startTime = start - 1h;
        // With hours = 2, the group is open from start − 1h to start + 2h.
        tour->endTime = start + 1h * hours;
        // The first user creates the group, so only the others are invited.
        RecordList<User> invited(users.begin() + 1, users.end());
        // `tour` is captured by value so the group outlives the call until the callback reads its
        // groupID.
        Group::newGroup(tour, invited, {}, [&, tour](std::int32_t code, Info, Info, Info) {
            if (code == 0) groupID = tour->groupID;
            created = true;
        });
    });
    if (!group[0].waitFor(created) || !groupID) return error = "group creation failed", std::nullopt;
    for (auto& member : group) {
        bool done = false;
        member.inside([&] {
            Group::getGroupFromID(*groupID, [&](std::shared_ptr<Group> tour, Info) {
                // A missing group or a failed join still sets done. Success is then judged by
                // getJoinedGroup below.
                if (!tour) return void(done = true);
                tour->joinWithCompletitionHandler([&, tour](std::int32_t code, Info) {
                    if (code != 0) return void(done = true);
                    tour->members.reset();
                    tour->loadMembersWithCompletitionHandler([&](auto, Info) { done = true; });
                });
            });
        });
        // Every installation joins, the creator included. Each must end with a joined group.
        if (!member.waitFor(done) || !member.inside([] { return Group::getJoinedGroup() != nullptr; }))
            return error = "joining failed", std::nullopt;
    }
    return groupID;
}

}  // namespace kelpa::bench
