// How soon the other members see a member move: ten installations on the real clock against
// a real kelpa-server, each with the live map on screen and a car replaying a track in real
// time. For each position a member reports, the time from the report going out to each other
// member's pin standing there; p50 and p99 over every pin that showed a reported position.
// With pushes (the app's way) or with the download timer alone (--timer-only).
//   live-latency --service http://127.0.0.1:PORT [--timer-only] [--seconds 60] [--members 10]
#include "BenchGroup.h"
#include "client/app/AppDelegate.h"
#include "client/location/KelpaAnnotation.h"
#include "client/model/Device.h"
#include "client/model/Functions.h"
#include "client/service/API.h"
#include "platform/FormEncoding.h"
#include "platform/push/WebSocketPushService.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

using namespace kelpa;
using namespace kelpa::bench;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

// A place as a pin stands at it (single precision), to match reports with pins.
using Place = std::pair<float, float>;

// When each position report went out, by the place reported; shared by all installations.
class ReportTimes {
public:
    void sent(Place place) {
        std::lock_guard lock(mutex_);
        times_.emplace(place, Steady::now());
    }
    std::optional<Steady::time_point> when(Place place) const {
        std::lock_guard lock(mutex_);
        auto found = times_.find(place);
        return found == times_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    mutable std::mutex mutex_;
    std::map<Place, Steady::time_point> times_;
};

class TimedReports : public platform::HttpClient {
public:
    TimedReports(std::shared_ptr<platform::HttpClient> inner, ReportTimes& times) : inner_(std::move(inner)), times_(times) {}
    std::optional<platform::HttpResponse> send(const platform::HttpRequest& request) override {
        const auto form = platform::FormEncoding::decode(request.body);
        auto field = [&](const char* name) -> std::optional<std::string> {
            for (const auto& [key, value] : form)
                if (key == name) return value;
            return std::nullopt;
        };
        if (field("action") == "200" && field("lati") && field("longi"))
            times_.sent({std::stof(*field("lati")), std::stof(*field("longi"))});
        return inner_->send(request);
    }

private:
    std::shared_ptr<platform::HttpClient> inner_;
    ReportTimes& times_;
};

// What the app does with its push stream: registers the token, routes each push.
class PushRouter : public platform::PushReceiver {
public:
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override {
        Device::updateDeviceToken(tokenBytes);
        registered = true;
    }
    void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
    void didReceiveRemoteNotification(const nlohmann::json& payload) override {
        AppDelegate::routeRemoteNotification(payload);
    }
    bool registered = false;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("How soon the members of a car group see each other move on the live map");
    std::string service;
    bool timerOnly = false;
    int seconds = 60;
    int members = 10;
    app.add_option("--service", service, "kelpa-server base address")->required();
    app.add_flag("--timer-only", timerOnly, "No push connection: positions arrive with the downloads alone");
    app.add_option("--seconds", seconds, "Seconds of driving measured")->check(CLI::PositiveNumber);
    app.add_option("--members", members, "Members of the group")->check(CLI::Range(2, 50));
    CLI11_PARSE(app, argc, argv);

    const auto work = std::filesystem::temp_directory_path() / fmt::format("kelpa-live-latency-{}", ::getpid());
    const auto start = std::chrono::system_clock::now();
    ReportTimes reports;
    std::vector<BenchInstallation> group;
    for (int i = 0; i < members; ++i) {
        group.push_back(makeInstallation(work / fmt::format("m{}", i), service, platform::HeadlessMainQueue::ClockMode::Real,
                                         start, [&](auto curl) { return std::make_shared<TimedReports>(curl, reports); }));
    }
    std::string error;
    if (!formGroup(group, start, 2, error)) {
        std::cerr << "live-latency: " << error << "\n";
        return 1;
    }
    std::vector<std::shared_ptr<PushRouter>> routers;
    if (!timerOnly) {
        for (auto& m : group) {
            auto router = std::make_shared<PushRouter>();
            routers.push_back(router);
            m.inside([&] {
                m.env->push = std::make_shared<platform::WebSocketPushService>(
                    [] { return API::serviceBaseURL(); }, [] { return Functions::getUUID(); }, m.env->preferences);
                m.env->push->registerForRemoteNotifications(router);
            });
            if (!m.waitFor(router->registered)) {
                std::cerr << "live-latency: no push token\n";
                return 1;
            }
        }
    }
    for (int i = 0; i < members; ++i) group[i].openMap(writeCarTrack(work / fmt::format("m{}.gpx", i), i, seconds + 30));

    // Each member's view: the places its pins have stood at, so each shows counts once.
    std::vector<std::set<Place>> seen(group.size());
    std::vector<double> delays;
    const auto end = Steady::now() + std::chrono::seconds(seconds);
    while (Steady::now() < end) {
        for (size_t j = 0; j < group.size(); ++j) {
            group[j].run(2ms);
            group[j].inside([&] {
                for (const auto& pin : group[j].map->memberAnnotations) {
                    const Place place{static_cast<float>(pin->coordinate().latitude),
                                      static_cast<float>(pin->coordinate().longitude)};
                    if (!seen[j].insert(place).second) continue;
                    if (auto sent = reports.when(place))
                        delays.push_back(std::chrono::duration<double, std::milli>(Steady::now() - *sent).count());
                }
            });
        }
    }
    std::cout << fmt::format("{} s, {} members, {}\n", seconds, members,
                             timerOnly ? "download timer alone" : "pushed positions and the download timer");
    std::cout << fmt::format("  positions shown  {:>8}\n", delays.size());
    std::cout << fmt::format("  delay p50        {:>8.0f} ms\n", percentile(delays, 0.50));
    std::cout << fmt::format("  delay p99        {:>8.0f} ms\n", percentile(delays, 0.99));
    std::cout << fmt::format("  delay max        {:>8.0f} ms\n", percentile(delays, 1.0));

    for (auto& m : group) m.close();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
